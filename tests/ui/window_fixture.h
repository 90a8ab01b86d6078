// The three windows as the program creates them, in a fresh folder, with
// every message box captured.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "desktop/message_box.h"
#include "tests/support/file_contents.h"
#include "tests/support/frame_slots.h"
#include "tests/support/temp_folder.h"
#include "writer/recording_writer.h"
#include "writer/test_picture.h"
#include "ui/program_windows.h"

// Qt's strings in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace kesto::ui::testing {

namespace fs = std::filesystem;

using kesto::testing::ReadText;

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
// Whether a test can give the user's own folders (Documents, Pictures,
// Videos) folders of its own: the desktop's user-dirs file names them on
// Linux; Windows takes them from the user's profile, which nothing moves
// for one process.
#ifdef _WIN32
inline constexpr bool OwnUserFolders = false;
#else
inline constexpr bool OwnUserFolders = true;
#endif
inline constexpr char NoOwnUserFolders[] = "Windows takes the user's folders from the profile, which a test cannot move";
// Whether the tests can run this system's own tools (ffprobe, pdftotext)
// through a shell: a Windows program under Wine cannot.
#ifdef _WIN32
inline constexpr bool HostTools = false;
#else
inline constexpr bool HostTools = true;
#endif
inline constexpr char NoHostTools[] = "the Linux tools that read the file back do not run from a Windows program";

// A path as the windows show it: with the system's own separators.
inline QString Shown(const std::string& path) { return QDir::toNativeSeparators(Q(path)); }
inline QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

// Answers the modal dialogs a trigger brings up, one after the other, from
// a timer, as a user would once each shows: each answer goes to the next
// visible dialog of its type that no earlier answer had.
class DialogAnswers {
 public:
  template <typename T>
  DialogAnswers& Then(std::function<void(T*)> answer) {
    steps_.push_back([answer = std::move(answer)](QWidget* widget) {
      auto* dialog = qobject_cast<T*>(widget);
      if (dialog == nullptr) return false;
      answer(dialog);
      return true;
    });
    return *this;
  }

  // Runs trigger, which returns once its dialogs are closed; how many of
  // the answers were given.
  std::size_t Run(const std::function<void()>& trigger) {
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (given_ == steps_.size()) {
        poll.stop();
        return;
      }
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || Answered(widget)) continue;
        answered_.push_back(widget);
        if (steps_[given_](widget)) {
          ++given_;
          return;
        }
        answered_.pop_back();
      }
    });
    poll.start(10);
    trigger();
    return given_;
  }

 private:
  bool Answered(QWidget* widget) const {
    for (const auto& seen : answered_) {
      if (seen == widget) return true;
    }
    return false;
  }

  std::vector<std::function<bool(QWidget*)>> steps_;
  std::vector<QPointer<QWidget>> answered_;
  std::size_t given_ = 0;
};

// Answers the modal dialog of type T that trigger brings up.
template <typename T>
void AnswerDialog(const std::function<void()>& trigger, const std::function<void(T*)>& answer) {
  DialogAnswers().Then<T>(answer).Run(trigger);
}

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

  // Opens a recording and waits, as a person would, until its stamps are
  // read beside the window.
  void Open(const std::string& folder) {
    form1_->GetPlayer().OpenPath(folder + "record_0.tag");
    EXPECT_TRUE(QTest::qWaitFor([this] { return !form1_->ReadingStamps(); }, 10000));
  }

  player::Player& Player() { return form1_->GetPlayer(); }
  std::string FrameText() const { return form1_->Label1->text().toStdString(); }

  kesto::testing::TempFolder folder_;
  const std::string root_ = folder_.Path();
  std::vector<desktop::Volume> volumes_;
  std::vector<writer::SlotSpec> jpegs_;
  desktop::MessageBoxCapture boxes_;
  std::unique_ptr<ProgramWindows> windows_;
  TForm1* form1_ = nullptr;
  TForm2* form2_ = nullptr;
  TForm3* form3_ = nullptr;
};

}  // namespace kesto::ui::testing
