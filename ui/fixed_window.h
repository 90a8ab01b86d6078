// The frame of a window whose size is fixed: title, system menu, minimise
// and close, but no maximise button that would do nothing.
#pragma once

#include <Qt>

namespace kesto::ui {

inline constexpr Qt::WindowFlags FixedWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                    Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                                    Qt::WindowCloseButtonHint;

}  // namespace kesto::ui
