/*
 * Turns libjpeg's fatal errors into jumps and its warnings into a count, and looks up message
 * texts by code. The caller must have run setjmp on Jump before a fatal error can arise.
 */
#include "imaging/jpeg_errors.h"

#include <algorithm>
#include <type_traits>

namespace kesto::imaging {
namespace {

static_assert(std::is_standard_layout_v<JpegErrors>);

[[noreturn]] void JumpOut(j_common_ptr info) { std::longjmp(JpegErrors::Of(info).Jump, 1); }

// The first warning's code is kept to say what was wrong with the picture.
void CountWarning(j_common_ptr info, int msgLevel) {
  // Levels of zero and up are trace messages, not warnings.
  if (msgLevel >= 0) return;
  if (info->err->num_warnings++ == 0) JpegErrors::Of(info).FirstWarning = info->err->msg_code;
}

void PrintNothing(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* JpegErrors::Install() {
  // Sets all the handlers, so the overrides must come after it.
  jpeg_std_error(&Manager);
  Manager.error_exit = JumpOut;
  Manager.emit_message = CountWarning;
  Manager.output_message = PrintNothing;
  Reset();
  return &Manager;
}

void JpegErrors::Reset() {
  Manager.msg_code = 0;
  Manager.num_warnings = 0;
  FirstWarning = 0;
  Stopped = false;
}

std::string JpegMessage(int code) {
  jpeg_error_mgr errors{};
  jpeg_std_error(&errors);
  if (code <= 0 || code > errors.last_jpeg_message || errors.jpeg_message_table[code] == nullptr) {
    return "libjpeg message " + std::to_string(code);
  }
  std::string text = errors.jpeg_message_table[code];
  // Without a '%', find gives npos and min keeps the whole text.
  text.resize(std::min(text.size(), text.find('%')));
  // A text ending in "type 0x%02x" is cut to "type 0x", then "type ", then "type".
  if (text.ends_with("0x")) text.resize(text.size() - 2);
  while (!text.empty() && (text.back() == ' ' || text.back() == ':' || text.back() == '=')) text.pop_back();
  return text;
}

}  // namespace kesto::imaging
