// The one libjpeg error manager of the tree. libjpeg reports a fatal error by
// calling error_exit, whose default ends the process; this one jumps back to
// the caller's setjmp(errors.Jump) instead. Warnings are counted, never
// printed (the programs have no console output of libjpeg's).
#pragma once

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <string>

#include <jpeglib.h>

namespace kesto::imaging {

// Standard layout with the libjpeg manager first, so libjpeg's err pointer
// leads back to it.
struct JpegErrors {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  int FirstWarning = 0;  // msg_code of the first warning since the last reset
  bool Stopped = false;  // set by a progress monitor that gave up the work

  // The manager for a (de)compressor's err field: fatal errors leave by
  // Jump, warnings are counted.
  jpeg_error_mgr* Install();
  // Forgets the last error and the warnings, before a new piece of work.
  void Reset();

  static JpegErrors& Of(j_common_ptr info) { return *reinterpret_cast<JpegErrors*>(info->err); }
};

// libjpeg's text for a message code, without its printf fields
// ("Corrupt JPEG data"); "libjpeg message N" for a code it does not know.
std::string JpegMessage(int code);

}  // namespace kesto::imaging
