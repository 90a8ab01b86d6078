// A player on a fake window over small recordings written into a fresh
// temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "os/file.h"
#include "tests/player/fake_window.h"
#include "tests/support/file_contents.h"
#include "tests/support/frame_slots.h"
#include "tests/support/temp_folder.h"
#include "writer/recording_writer.h"

namespace kesto::player::testing {

namespace fs = std::filesystem;

// The picture bytes of frame n: enough of a JPEG for the fake window.
inline std::vector<std::uint8_t> FramePicture(int n, const std::string& extra = "") {
  const std::string text = "\xFF\xD8 frame " + std::to_string(n) + extra;
  return {text.begin(), text.end()};
}

inline writer::SlotSpec GoodSlot(int n) {
  writer::SlotSpec slot;
  slot.Stamp = kesto::testing::FrameStamp(n);
  slot.Jpeg = FramePicture(n);
  return slot;
}

using kesto::testing::ReadText;

inline std::string AsText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ + "rec");
    fs::create_directories(root_ + "tmp");
    window_.player = &player_;
    player_.SetNotesFolder(NotesDir());
    player_.SpeedChange();  // as the main window does when it is created
  }

  // A one-file recording, not wrapped, of the given slots; returns its folder.
  std::string WriteRecording(const std::vector<writer::SlotSpec>& slots, const std::string& name = "rec") {
    const std::string folder = root_ + name + "/";
    EXPECT_TRUE(os::MakeDirectories(folder).Ok());  // a UTF-8 name of any length
    EXPECT_TRUE(writer::WriteIndex(folder, writer::SingleFileIndex(static_cast<std::uint32_t>(slots.size()))));
    EXPECT_TRUE(writer::WriteDataFile(writer::DataFilePath(folder, 0), slots));
    return folder;
  }

  std::string WriteGoodRecording(int frames, const std::string& name = "rec") {
    std::vector<writer::SlotSpec> slots;
    for (int n = 0; n < frames; ++n) slots.push_back(GoodSlot(n));
    return WriteRecording(slots, name);
  }

  // Opens a folder through the Open command, as a user would.
  void Open(const std::string& folder) {
    window_.nextDialogPath = folder + "record_0.tag";
    player_.OpenCommand();
  }

  kesto::testing::TempFolder folder_;
  const std::string root_ = folder_.Path();
  FakeWindow window_;
  // Bookmarks and the record of snapshots go to the test's own data folder.
  Player player_{window_, {root_ + "capture/", root_ + "tmp/tmp.jpg"}};
  std::string NotesDir() const { return root_ + "data/kesto-player/"; }
};

}  // namespace kesto::player::testing
