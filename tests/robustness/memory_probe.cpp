// robustness_memory_probe FOLDER TEMPDIR: opens the recording in FOLDER with
// a player whose window loads and draws every picture with JpegPicture into
// a 352 x 288 picture area, as the main window does, and shows every frame
// forwards and then backwards. Prints the frame total, the count of each
// display status in the forward pass after frame 0, and the process's peak
// resident memory (kB) after frame 0 and at the end, so a test can bound
// what the frames cost.
#include <cstdio>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "tests/player/fake_window.h"
#include "imaging/jpeg_picture.h"
#include "tests/support/process_status.h"

namespace {

using kesto::player::FrameStatus;

using kesto::testing::StatusKb;

// The fake window's controls with the real picture, loaded and drawn as the
// main window does: from the bytes just written to the temporary file,
// stretched into the picture area.
class JpegWindow : public kesto::player::testing::FakeWindow {
 public:
  bool LoadPicture(std::span<const std::uint8_t> jpeg) override { return picture_.LoadBytes(jpeg.data(), jpeg.size()); }
  kesto::imaging::DrawResult DrawPicture() override {
    return picture_.Draw({area_.data(), kesto::player::PictureWidth, kesto::player::PictureHeight,
                          kesto::player::PictureWidth * 3});
  }

 private:
  kesto::imaging::JpegPicture picture_;
  std::vector<std::uint8_t> area_ =
      std::vector<std::uint8_t>(kesto::player::PictureWidth * kesto::player::PictureHeight * 3, 0xFF);
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 64;
  JpegWindow window;
  kesto::player::Player player(window, {std::string(argv[2]) + "/capture/", std::string(argv[2]) + "/tmp.jpg"});
  window.player = &player;

  player.OpenPath(std::string(argv[1]) + "/record_0.tag");  // shows frame 0
  const long hwmAfterFirst = StatusKb("VmHWM");
  const std::int32_t total = player.Recording().TotalFrames();
  int counts[4] = {};
  for (std::int32_t frame = 1; frame < total; ++frame) ++counts[player.ShowFrame(frame)];
  // Once more backwards: memory that one frame kept would add up.
  for (std::int32_t frame = total - 2; frame >= 0; --frame) player.ShowFrame(frame);

  std::printf("%d %d %d %d %ld %ld\n", total, counts[kesto::player::FrameOk], counts[kesto::player::FrameBad],
              counts[kesto::player::FrameReadError], hwmAfterFirst, StatusKb("VmHWM"));
  return 0;
}
