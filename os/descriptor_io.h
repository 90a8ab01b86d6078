// Calls on the standard streams, which someone else owns and closes: the
// progress line is drawn on the error stream only at a terminal, and what
// the program prints is UTF-8.
#pragma once

namespace kesto::os {

// True when the standard error stream goes to a terminal.
bool StandardErrorIsTerminal();

// While it lives, a console the program writes to shows UTF-8 as such: on
// Windows its output code page is UTF-8 (names, the window's texts), and
// the one it had comes back afterwards. Nothing to do on POSIX systems.
class Utf8Console {
 public:
  Utf8Console();
  ~Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  // The code page to give back; 0: none was changed (none ever on POSIX).
  [[maybe_unused]] unsigned former_ = 0;
};

}  // namespace kesto::os
