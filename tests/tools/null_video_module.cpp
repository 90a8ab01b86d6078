// A video writer module whose entry makes no writer, as a broken or foreign
// module might: export must refuse it plainly, not crash.
#include "video/video_writer.h"

extern "C" __attribute__((visibility("default"))) kesto::video::VideoWriter* kesto_tag_create_video_writer() {
  return nullptr;
}
