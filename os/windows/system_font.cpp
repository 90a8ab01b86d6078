// The message font on Windows, from the system's non-client metrics.
#include "os/system_font.h"

#include <windows.h>

#include "os/windows/win32.h"

namespace kesto::os {

std::optional<SystemFont> MessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return std::nullopt;
  const LOGFONTW& font = metrics.lfMessageFont;
  const std::wstring family(font.lfFaceName, ::wcsnlen(font.lfFaceName, LF_FACESIZE));
  if (family.empty() || font.lfHeight == 0) return std::nullopt;
  // The height is in the screen's pixels, negative for the characters'
  // own height without their leading.
  HDC screen = ::GetDC(nullptr);
  const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ::ReleaseDC(nullptr, screen);
  const int pixels = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
  return SystemFont{windows::Utf8(family), pixels * 72.0 / (dpi > 0 ? dpi : 96)};
}

}  // namespace kesto::os
