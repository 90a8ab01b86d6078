// Finds and loads the video writer module (os/trusted_module.h says from
// where, and why there alone).
#include "video/video_writer.h"
#include "os/trusted_module.h"

namespace kesto::video {
namespace {

constexpr const char* ModuleName = KESTO_VIDEO_MODULE_FILE;  // "kesto-tag-video.so"
constexpr const char* What = "video writer";

}  // namespace

os::Result<std::string> VideoModulePath() { return os::OwnModulePath(ModuleName, What); }

os::Result<std::unique_ptr<VideoWriter>> LoadVideoWriter() {
  const auto found = os::LoadOwnModuleEntry(ModuleName, What, KESTO_TAG_VIDEO_ENTRY);
  if (!found.Ok()) return os::Failure{found.Error()};
  auto entry = reinterpret_cast<CreateVideoWriterEntry>(found->Entry);
  std::unique_ptr<VideoWriter> writer(entry());
  if (writer == nullptr) return os::Failure{found->Path + ": the video writer module made no writer"};
  return writer;
}

}  // namespace kesto::video
