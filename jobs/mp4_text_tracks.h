// Turns off the "enabled" flag of a finished mp4's text tracks. libavformat's
// mp4 writer enables the first track of each kind that no stream marks
// default, and players read an enabled text track as one to show, so a
// time track beside a picture that already shows the time would show it
// twice. The track stays in the file for anyone who picks it.
#pragma once

#include "platform/result.h"

namespace kesto::jobs {

// Patches the file open in fd (readable and writable) in place; an mp4
// without text tracks is left as it is. Fails when the file's boxes do not
// hold together.
platform::Status DisableMp4TextTracks(int fd);

}  // namespace kesto::jobs
