// The three windows as the program creates them, in a fresh folder, with
// every message box captured.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/message_box.h"
#include "tools/writer/recording_writer.h"
#include "tools/writer/test_picture.h"
#include "ui/program_windows.h"

namespace kesto::ui::testing {

namespace fs = std::filesystem;

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline QString Q(const std::string& text) { return QString::fromStdString(text); }

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kesto-ui-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern + "/";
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
    fs::remove_all(root_);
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
      writer::SlotSpec slot;
      slot.Stamp = {10, 4, 1, 9, static_cast<std::uint8_t>(n / 60), static_cast<std::uint8_t>(n % 60)};
      slot.Jpeg = writer::EncodeJpeg(writer::DrawScene(352, 288, n));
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

  std::string root_;
  std::vector<platform::Volume> volumes_;
  std::vector<writer::SlotSpec> jpegs_;
  platform::MessageBoxCapture boxes_;
  std::unique_ptr<ProgramWindows> windows_;
  TForm1* form1_ = nullptr;
  TForm2* form2_ = nullptr;
  TForm3* form3_ = nullptr;
};

}  // namespace kesto::ui::testing
