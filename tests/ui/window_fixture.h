// The three windows as the program creates them, in a fresh folder, with
// every message box captured.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/message_box.h"
#include "tests/support/file_contents.h"
#include "tests/support/frame_slots.h"
#include "tests/support/temp_folder.h"
#include "tools/writer/recording_writer.h"
#include "tools/writer/test_picture.h"
#include "ui/program_windows.h"

namespace kesto::ui::testing {

namespace fs = std::filesystem;

using kesto::testing::ReadText;

inline QString Q(const std::string& text) { return QString::fromStdString(text); }

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ + "tmp");
    windows_ = std::make_unique<ProgramWindows>(player::PlayerPaths{root_ + "capture/", root_ + "tmp/tmp.jpg"},
                                                [this] { return volumes_; });
    form1_ = &windows_->Main;
    form2_ = &windows_->ClockSync;
    form3_ = &windows_->Zoom;
    form1_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form1_));
  }

  void TearDown() override {
    windows_.reset();
  }

  // A one-file recording whose first `pictures` slots hold real 352 x 288
  // frames stamped one second apart; the index may offer more frames.
  std::string WriteRecording(int frames, int pictures, const std::string& name = "rec",
                             int badSlot = -1) {
    const std::string folder = root_ + name + "/";
    fs::create_directories(folder);
    EXPECT_TRUE(writer::WriteIndex(folder, writer::SingleFileIndex(static_cast<std::uint32_t>(frames))));
    std::vector<writer::SlotSpec> written;
    for (int n = 0; n < pictures; ++n) {
      writer::SlotSpec slot = kesto::testing::SceneSlot(n);
      if (n == badSlot) slot.Magic = 0;
      written.push_back(slot);
    }
    EXPECT_TRUE(writer::WriteDataFile(writer::DataFilePath(folder, 0), written));
    jpegs_ = written;
    return folder;
  }

  void Open(const std::string& folder) { form1_->GetPlayer().OpenPath(folder + "record_0.tag"); }

  player::Player& Player() { return form1_->GetPlayer(); }
  std::string FrameText() const { return form1_->Label1->text().toStdString(); }

  kesto::testing::TempFolder folder_;
  const std::string root_ = folder_.Path();
  std::vector<platform::Volume> volumes_;
  std::vector<writer::SlotSpec> jpegs_;
  platform::MessageBoxCapture boxes_;
  std::unique_ptr<ProgramWindows> windows_;
  TForm1* form1_ = nullptr;
  TForm2* form2_ = nullptr;
  TForm3* form3_ = nullptr;
};

}  // namespace kesto::ui::testing
