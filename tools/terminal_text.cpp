/*
 * Copies text one UTF-8 character at a time and writes control bytes, DEL and bytes that begin no
 * valid character as escapes.
 */
#include "tools/terminal_text.h"

#include <cstdio>

namespace kesto::tag {

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    const std::size_t length = Utf8CharLength(text, at);
    if (length == 0 || c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out.append(text.substr(at, length));
      at += length;
      continue;
    }
    // One byte only, so the next is judged afresh: in "\xC3A" the lone lead byte is escaped and
    // the A still printed.
    ++at;
  }
  return out;
}

}  // namespace kesto::tag
