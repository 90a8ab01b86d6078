// Exporting from the main window: the stretch marked with I and O, the
// export dialog, the save and folder dialogs, and the jobs run behind a
// progress dialog on a worker thread.
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <QSettings>
#include <QStandardPaths>

#include "os/sha256.h"
#include "video/video_writer.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/shell_output.h"
#include "tests/support/small_volume.h"
#include "ui/export_dialog.h"
#include "ui/job_runner.h"
#include "tests/ui/folder_openings.h"
#include "tests/ui/window_fixture.h"

namespace kesto::ui::testing {
namespace {

using kesto::testing::ShellOutput;

// What the user chooses in the export dialog; the stretch as marked where
// from or to is missing.
struct Choices {
  QString form = "mkv";
  bool timeTrack = true;
  bool h264 = false;
  QString timeAt = "下方";  // the time place's button
  int rate = 0;
  std::optional<int> from, to;
};

class ExportTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // No folder exported to yet, and the system's Videos and Pictures
    // folders of the test's own, as the desktop's user folders name them.
    QSettings().remove(QStringLiteral("export"));
    for (const char* folder : {"Videos", "Pictures", "config"}) fs::create_directories(root_ + folder);
    configHome_ = qgetenv("XDG_CONFIG_HOME");
    if (OwnUserFolders) {
      std::ofstream(root_ + "config/user-dirs.dirs")
          << "XDG_VIDEOS_DIR=\"" << root_ << "Videos\"\nXDG_PICTURES_DIR=\"" << root_ << "Pictures\"\n";
      qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root_ + "config"));
      ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), Q(root_ + "Pictures"));
    }
    Activate();
  }
  void TearDown() override {
    qputenv("XDG_CONFIG_HOME", configHome_);
    WindowTest::TearDown();
  }

  // Keys reach the window's shortcuts while it is active: again after a
  // dialog.
  void Activate() {
    form1_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form1_));
  }

  void Press(QKeySequence key) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form1_;
    QTest::keySequence(target, key);
  }

  // What the export dialog Ctrl+E brings up shows; then cancelled.
  struct DialogSeen {
    QString title;
    int from = -1, to = -1, maximum = -1;
  };
  DialogSeen CancelExportDialog() {
    DialogSeen seen;
    Activate();
    AnswerDialog<ExportDialog>([this] { Press(QKeySequence(Qt::CTRL | Qt::Key_E)); }, [&](ExportDialog* dialog) {
      seen = {dialog->windowTitle(), dialog->From->value(), dialog->To->value(), dialog->To->maximum()};
      dialog->reject();
    });
    return seen;
  }

  // Exports through both dialogs, naming the file typed as the user typed
  // it; each name refused brings the save dialog back for the next one, and
  // an empty one cancels it. The boxes are ticked as given before the form
  // is chosen, as a user may have done.
  void ExportVideo(const QStringList& typed, const Choices& choices = {}) {
    saveDialogs_.clear();
    DialogAnswers answers;
    answers.Then<ExportDialog>([&](ExportDialog* dialog) {
      dialog->TimeTrack->setChecked(choices.timeTrack);
      dialog->H264->setChecked(choices.h264);
      for (QRadioButton* place : dialog->TimeAt->findChildren<QRadioButton*>()) {
        if (place->text() == choices.timeAt) place->click();
      }
      dialog->Form->setCurrentText(choices.form);
      dialog->Rate->setValue(choices.rate);
      if (choices.from) dialog->From->setValue(*choices.from);
      if (choices.to) dialog->To->setValue(*choices.to);
      QTest::keyClick(dialog->From, Qt::Key_Return);
    });
    for (const QString& name : typed) {
      answers.Then<QFileDialog>([this, name](QFileDialog* dialog) {
        // What the user typed over the name offered (selectFile leaves a
        // focused name box as it is).
        auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(box, nullptr);
        saveDialogs_.push_back(
            {dialog->windowTitle(), dialog->directory().absolutePath(), dialog->nameFilters(), box->text()});
        if (name.isEmpty()) {
          dialog->reject();
          return;
        }
        // Typed into the name box, as a user does: that lets go of a file
        // the dialog had picked in its list.
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        box->setFocus();
        box->setText(name);
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own, as OK runs it
      });
    }
    // A save dialog more than expected is closed and counted, never left
    // waiting.
    answers.Then<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(answers.Run([this] { form1_->ExportVideoItem->trigger(); }), typed.size() + 1);
  }
  void ExportVideo(const QString& typed, const Choices& choices = {}) { ExportVideo(QStringList{typed}, choices); }

  static bool VideoWriterFound() { return video::LoadVideoWriter().Ok(); }

  struct SaveDialogSeen {
    QString title, folder;
    QStringList filters;
    QString offered;  // the name in the name box
  };
  std::vector<SaveDialogSeen> saveDialogs_;  // of the last export, in turn

  // Exports the marked stretch's pictures, answering each folder dialog
  // with the next folder (noting where it started); an empty one cancels.
  // How many dialogs came.
  std::size_t ExportPictures(const std::vector<std::string>& folders) {
    folderDialogs_.clear();
    DialogAnswers answers;
    for (const std::string& folder : folders) {
      answers.Then<QFileDialog>([this, folder](QFileDialog* dialog) {
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        folderDialogs_.push_back(dialog->directory().absolutePath());
        if (folder.empty()) {
          dialog->reject();
          return;
        }
        dialog->setDirectory(Q(folder));
        static_cast<QDialog*>(dialog)->accept();
      });
    }
    answers.Then<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    return answers.Run([this] { form1_->ExportPicturesItem->trigger(); });
  }
  void Mark(int in, int out) {
    Player().GoToFrame(in);
    Press(Qt::Key_I);
    Player().GoToFrame(out);
    Press(Qt::Key_O);
  }
  // The folder a picture export's done box names.
  std::string DoneFolder() const {
    const QString prefix = "图片已导出到：";
    for (const auto& box : boxes_.Records()) {
      if (box.text.startsWith(prefix)) {
        return QDir::fromNativeSeparators(box.text.section('\n', 0, 0).mid(prefix.size())).toStdString();
      }
    }
    return {};
  }
  static std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string PictureName(int n) const {
    return "100401_09000" + std::to_string(n) + "_frame" + std::to_string(n) + ".jpg";
  }
  std::string Picture(int n) const { return std::string(jpegs_[n].Jpeg.begin(), jpegs_[n].Jpeg.end()); }

  std::vector<QString> folderDialogs_;  // where each folder dialog of the last export started
  QByteArray configHome_;
};

TEST_F(ExportTest, MarksPresetTheDialogAndANewRecordingClearsThem) {
  Open(WriteRecording(10, 10));
  ASSERT_GE(form1_->N2->actions().size(), 5);
  EXPECT_EQ(form1_->N2->actions().at(3), form1_->ExportVideoItem);
  EXPECT_EQ(form1_->N2->actions().at(4), form1_->ExportPicturesItem);
  EXPECT_EQ(form1_->ExportVideoItem->text(), "导出视频…");
  EXPECT_EQ(form1_->ExportPicturesItem->text(), "导出图片…");

  const DialogSeen whole = CancelExportDialog();
  EXPECT_EQ(whole.title, "导出视频");
  EXPECT_EQ(whole.from, 0);
  EXPECT_EQ(whole.to, 9);
  EXPECT_EQ(whole.maximum, 9);

  const struct {
    int in, out;  // -1: not marked
    int from, to;
  } cases[] = {{3, 7, 3, 7}, {5, -1, 5, 9}, {-1, 4, 0, 4}, {7, 2, 2, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "I at " << c.in << ", O at " << c.out);
    Open(WriteRecording(10, 10));  // clears the marks
    EXPECT_FALSE(Player().Marks().In || Player().Marks().Out);
    // The jump box lets I and O through, as it does S.
    Activate();
    form1_->MaskEdit1->setFocus();
    for (const auto& [frame, key] : {std::pair(c.in, Qt::Key_I), std::pair(c.out, Qt::Key_O)}) {
      if (frame < 0) continue;
      Player().GoToFrame(frame);
      Press(key);
    }
    EXPECT_TRUE(form1_->MaskEdit1->hasFocus());
    const DialogSeen seen = CancelExportDialog();
    EXPECT_EQ(seen.from, c.from);
    EXPECT_EQ(seen.to, c.to);
  }

  Open(WriteRecording(4, 4, "other"));
  EXPECT_FALSE(Player().Marks().In || Player().Marks().Out);
  const DialogSeen other = CancelExportDialog();
  EXPECT_EQ(other.from, 0);
  EXPECT_EQ(other.to, 3);
  EXPECT_TRUE(boxes_.Records().empty());
}

TEST_F(ExportTest, WithoutARecordingNothingAsksAndTheMarksStayUnset) {
  std::size_t dialogs = 0;
  for (const auto& trigger : std::initializer_list<std::function<void()>>{
           [&] { Press(QKeySequence(Qt::CTRL | Qt::Key_E)); },
           [&] { form1_->ExportPicturesItem->trigger(); },
           [&] { Press(Qt::Key_I); },
           [&] { Press(Qt::Key_O); }}) {
    // Should a dialog come up after all, it is closed and counted.
    dialogs += DialogAnswers().Then<QDialog>([](QDialog* dialog) { dialog->reject(); }).Run(trigger);
  }
  EXPECT_EQ(dialogs, 0u);
  EXPECT_FALSE(Player().Marks().In || Player().Marks().Out);
  ASSERT_EQ(boxes_.Records().size(), 4u);
  for (const auto& box : boxes_.Records()) EXPECT_EQ(box.text, "你还没加载文件呢！");
}

TEST_F(ExportTest, TheBoxesFollowWhatTheFormCanCarry) {
  ExportDialog dialog(2, 8, 9, {{0, 1}, {7, 9}}, form1_);
  QStringList labels;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
  for (const char* caption : {"起始帧", "结束帧", "格式", "帧率：", "时间字幕", "H.264（手机、浏览器可播放）",
                              "仅导出活动片段"}) {
    EXPECT_TRUE(labels.contains(QString::fromUtf8(caption))) << caption;
  }
  EXPECT_TRUE(dialog.TimeTrack->isChecked());
  EXPECT_FALSE(dialog.H264->isChecked());
  dialog.H264->setChecked(true);

  const struct {
    const char* form;
    const char* extension;
    bool carries;
  } forms[] = {{"avi", ".avi", false}, {"mp4", ".mp4", true}, {"avi", ".avi", false}, {"mkv", ".mkv", true}};
  for (const auto& f : forms) {
    SCOPED_TRACE(f.form);
    dialog.Form->setCurrentText(f.form);
    EXPECT_STREQ(dialog.Format().Extension, f.extension);
    EXPECT_EQ(dialog.H264->isEnabled(), f.carries);
    // What was ticked comes back with a form that carries it; H.264 draws
    // the time into the picture, so the time track is off beside it.
    EXPECT_EQ(dialog.H264Chosen(), f.carries);
    EXPECT_FALSE(dialog.TimeTrack->isEnabled() && f.carries);
    EXPECT_FALSE(dialog.TimeTrackChosen());
    dialog.H264->setChecked(false);
    EXPECT_EQ(dialog.TimeTrack->isEnabled(), f.carries);
    EXPECT_EQ(dialog.TimeTrackChosen(), f.carries);
    dialog.H264->setChecked(true);
  }

  // Where H.264 draws the time: below the picture unless a corner is
  // chosen, a choice offered with H.264 alone.
  EXPECT_EQ(dialog.TimeAt->title(), "时间显示位置");
  QStringList places;
  for (const QRadioButton* place : dialog.TimeAt->findChildren<QRadioButton*>()) places << place->text();
  EXPECT_EQ(places, (QStringList{"下方", "左上角", "右下角"}));
  EXPECT_TRUE(dialog.TimeBelow->isChecked());
  EXPECT_EQ(dialog.Request().Time, video::TimePlace::Below);
  const struct {
    QRadioButton* button;
    video::TimePlace place;
  } choices[] = {{dialog.TimeTopLeft, video::TimePlace::TopLeft},
                 {dialog.TimeBottomRight, video::TimePlace::BottomRight},
                 {dialog.TimeBelow, video::TimePlace::Below}};
  for (const auto& choice : choices) {
    choice.button->click();
    EXPECT_EQ(dialog.Request().Time, choice.place);
  }
  EXPECT_TRUE(dialog.TimeAt->isEnabled());
  dialog.H264->setChecked(false);
  EXPECT_FALSE(dialog.TimeAt->isEnabled());
  dialog.H264->setChecked(true);
  dialog.Form->setCurrentText("avi");
  EXPECT_FALSE(dialog.TimeAt->isEnabled());
  dialog.Form->setCurrentText("mkv");
  EXPECT_TRUE(dialog.TimeAt->isEnabled());

  // The rate: the stamps' timing at 0, which reads so and is where the box
  // starts, else a constant rate up to 60, read as kesto-tag's --fps reads
  // the same number.
  EXPECT_EQ(dialog.Rate->minimum(), 0);
  EXPECT_EQ(dialog.Rate->maximum(), 60);
  EXPECT_EQ(dialog.Rate->value(), 0);
  EXPECT_EQ(dialog.Rate->text(), "按录像时间");
  EXPECT_FALSE(dialog.RateChosen());
  EXPECT_FALSE(dialog.Request().Rate);
  for (const int rate : {1, 12, 60}) {
    SCOPED_TRACE(rate);
    dialog.Rate->setValue(rate);
    EXPECT_EQ(dialog.Rate->text(), QString::number(rate));
    const auto chosen = dialog.Request().Rate;
    ASSERT_TRUE(chosen);
    const auto asTyped = jobs::ParseFrameRate(std::to_string(rate));
    ASSERT_TRUE(asTyped);
    EXPECT_EQ(std::pair(chosen->Num, chosen->Den), std::pair(rate, 1));
    EXPECT_EQ(std::pair(chosen->Num, chosen->Den), std::pair(asTyped->Num, asTyped->Den));
  }
  dialog.Rate->setValue(61);
  EXPECT_EQ(dialog.Rate->value(), 60);

  // Events alone are offered while one falls in the stretch, and asked for
  // only when ticked.
  EXPECT_TRUE(dialog.ActivityOnly->isEnabled());
  EXPECT_FALSE(dialog.Request().Pieces.has_value());
  dialog.ActivityOnly->setChecked(true);
  EXPECT_TRUE(dialog.Request().Pieces.has_value());
  dialog.From->setValue(2);
  dialog.To->setValue(6);
  EXPECT_FALSE(dialog.ActivityOnly->isEnabled());
  EXPECT_FALSE(dialog.Request().Pieces.has_value());
  dialog.To->setValue(8);

  // A stretch that would run backwards cannot be accepted.
  QPushButton* ok = dialog.Buttons->button(QDialogButtonBox::Ok);
  EXPECT_TRUE(ok->isEnabled());
  dialog.From->setValue(9);
  EXPECT_FALSE(ok->isEnabled());
  dialog.To->setValue(9);
  EXPECT_TRUE(ok->isEnabled());
}

TEST_F(ExportTest, AnExistingVideoIsNeverReplacedAndTheSaveDialogComesBack) {
  if (!OwnUserFolders) GTEST_SKIP() << NoOwnUserFolders;
  const std::string folder = WriteRecording(10, 10);
  Open(folder);
  fs::create_directories(folder + "other");
  { std::ofstream(folder + "taken.mkv") << "keep"; }
  { std::ofstream(folder + "other/taken.mkv") << "keep"; }
  // Typed with or without its extension, the name is the same file; each
  // refusal brings the save dialog back where the refused name was, until
  // the user gives up.
  ExportVideo({Q(folder) + "taken.mkv", Q(folder) + "taken", Q(folder) + "other/taken", ""});
  const QString refused = "文件已存在，未替换：";
  ASSERT_EQ(boxes_.Records().size(), 3u);
  EXPECT_EQ(boxes_.Records()[0].text, refused + Q(folder + "taken.mkv"));
  EXPECT_EQ(boxes_.Records()[1].text, refused + Q(folder + "taken.mkv"));
  EXPECT_EQ(boxes_.Records()[2].text, refused + Q(folder + "other/taken.mkv"));
  for (const auto& box : boxes_.Records()) EXPECT_EQ(box.icon, desktop::MessageIcon::Error);
  EXPECT_EQ(ReadText(folder + "taken.mkv"), "keep");
  EXPECT_EQ(ReadText(folder + "other/taken.mkv"), "keep");

  // The first save dialog starts in the system's Videos folder, never the
  // recording's, offering the recording's name and the form; those after a
  // refusal offer the refused name in its folder.
  ASSERT_EQ(saveDialogs_.size(), 4u);
  const struct {
    std::string folder;
    QString offered;
  } seen[] = {{root_ + "Videos", "rec.mkv"}, {folder, "taken.mkv"}, {folder, "taken.mkv"}, {folder + "other", "taken.mkv"}};
  for (std::size_t i = 0; i < std::size(seen); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(saveDialogs_[i].title, "保存视频");
    EXPECT_EQ(saveDialogs_[i].folder, QDir(Q(seen[i].folder)).absolutePath());
    EXPECT_EQ(saveDialogs_[i].filters, QStringList{"MKV 视频 (*.mkv)"});
    EXPECT_EQ(saveDialogs_[i].offered, seen[i].offered);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);  // index, data, taken, other
}

// After a refused name, the video made under the next one is the one the
// export dialog asked for: its stretch, form, boxes and rate all kept.
TEST_F(ExportTest, ARefusedNameKeepsEveryChoiceOfTheExportDialog) {
  if (!VideoWriterFound()) GTEST_SKIP() << "no video writer module beside the test: " << video::LoadVideoWriter().Error();
  const std::string folder = WriteRecording(20, 20, "rec", 6);  // frame 6 bad
  Open(folder);
  { std::ofstream(folder + "taken.mp4") << "keep"; }
  Choices choices;
  choices.form = "mp4";
  choices.timeTrack = false;
  choices.h264 = true;
  choices.timeAt = "右下角";
  choices.rate = 10;
  choices.from = 3;
  choices.to = 12;
  ExportVideo({Q(folder) + "taken", Q(folder) + "lapse"}, choices);

  const std::string video = folder + "lapse.mp4";
  ASSERT_EQ(boxes_.Records().size(), 2u);
  EXPECT_EQ(boxes_.Records()[0].text, "文件已存在，未替换：" + Shown(folder + "taken.mp4"));
  EXPECT_EQ(boxes_.Records()[1].text, "视频已导出：" + Shown(video) + "\n写入 9 帧，跳过 1 帧");
  ASSERT_EQ(saveDialogs_.size(), 2u);
  EXPECT_EQ(saveDialogs_[1].filters, QStringList{"MP4 视频 (*.mp4)"});
  EXPECT_EQ(ReadText(folder + "taken.mp4"), "keep");
  // H.264, the time in the picture's corner (no band below it), no time
  // track, and the nine good frames of 3 to 12 a tenth of a second apart.
  if (!HostTools) return;  // ffprobe reads them
  EXPECT_EQ(ShellOutput("ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0 '" + video + "'"),
            "352,288\n");
  EXPECT_EQ(ShellOutput("ffprobe -v error -select_streams v -show_entries stream=codec_name -of csv=p=0 '" + video +
                        "'; ffprobe -v error -select_streams s -show_entries stream=codec_name -of csv=p=0 '" + video +
                        "'"),
            "h264\n");
  EXPECT_EQ(ShellOutput("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 '" + video +
                        "' | sort -g | tr '\\n' ' '"),
            "0.000000 0.100000 0.200000 0.300000 0.400000 0.500000 0.600000 0.700000 0.800000 ");
}

TEST_F(ExportTest, TheMarkedStretchBecomesTheVideoTheDialogAskedFor) {
  if (!VideoWriterFound()) GTEST_SKIP() << "no video writer module beside the test: " << video::LoadVideoWriter().Error();
  const std::string folder = WriteRecording(20, 20, "rec", 6);  // frame 6 bad
  Open(folder);
  Player().GoToFrame(2);
  Press(Qt::Key_I);
  Player().GoToFrame(11);
  Press(Qt::Key_O);

  // What the boxes ask for reaches the video: its picture codec, then its
  // time track's, if any (none where the time is drawn into the picture
  // already); and the frames' times, by their stamps (frame 2's at 0) or at
  // the rate.
  const std::vector<double> stamped = {0, 1, 2, 3, 5, 6, 7, 8, 9};
  const struct {
    QString typed, form;
    bool timeTrack, h264;
    int rate;
    QString written, streams;
    std::vector<double> times;
  } cases[] = {
      {"clip", "mkv", true, false, 0, "clip.mkv", "mjpeg subrip", stamped},
      {"plain", "mkv", false, false, 4, "plain.mkv", "mjpeg", {0, .25, .5, .75, 1, 1.25, 1.5, 1.75, 2}},
      // The done box names the file as given, "%2" and all.
      {"odd%2", "mkv", false, false, 0, "odd%2.mkv", "mjpeg", stamped},
      {"clip", "avi", true, true, 1, "clip.avi", "mjpeg", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"phone.mp4", "mp4", true, true, 0, "phone.mp4", "h264", stamped},
      {"shared", "mkv", true, true, 60, "shared.mkv", "h264",
       {0, 1 / 60., 2 / 60., 3 / 60., 4 / 60., 5 / 60., 6 / 60., 7 / 60., 8 / 60.}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written.toStdString());
    boxes_.Clear();
    Choices choices;
    choices.form = c.form;
    choices.timeTrack = c.timeTrack;
    choices.h264 = c.h264;
    choices.rate = c.rate;
    ExportVideo(Q(folder) + c.typed, choices);
    const std::string video = folder + c.written.toStdString();
    ASSERT_EQ(boxes_.Records().size(), 1u);
    EXPECT_EQ(boxes_.Records()[0].text, "视频已导出：" + Shown(video) + "\n写入 9 帧，跳过 1 帧");
    EXPECT_EQ(boxes_.Records()[0].icon, desktop::MessageIcon::None);
    if (!HostTools) continue;  // ffprobe reads what was written
    const std::string streams = ShellOutput("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name "
                                            "-of csv=p=0 '" + video + "'; ffprobe -v error -select_streams s "
                                            "-show_entries stream=codec_name -of csv=p=0 '" + video + "'");
    EXPECT_EQ(Q(streams).simplified(), c.streams);
    // H.264 draws the time in a band below the picture unless told otherwise.
    EXPECT_EQ(ShellOutput("ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0 '" + video + "'"),
              c.h264 && c.form != "avi" ? "352,310\n" : "352,288\n");
    const QStringList times = Q(ShellOutput("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time "
                                            "-of csv=p=0 '" + video + "' | sort -g"))
                                  .split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(static_cast<std::size_t>(times.size()), c.times.size());
    for (std::size_t i = 0; i < c.times.size(); ++i) EXPECT_NEAR(times[static_cast<int>(i)].toDouble(), c.times[i], 0.002) << i;
  }
  // The window goes on.
  QTest::mouseClick(form1_->BitBtn5, Qt::LeftButton);
  EXPECT_EQ(Player().Context().CurrentFrame, 12);
}

TEST_F(ExportTest, AFailedExportShowsTheJobsReasonAndLeavesNoFile) {
  if (!VideoWriterFound()) GTEST_SKIP() << "no video writer module beside the test: " << video::LoadVideoWriter().Error();
  const std::string folder = WriteRecording(20, 3);  // frames 3 on hold no picture
  Open(folder);
  Player().GoToFrame(5);
  Press(Qt::Key_I);
  ExportVideo(Q(folder) + "nothing.mkv");
  ASSERT_EQ(boxes_.Records().size(), 1u);
  EXPECT_EQ(boxes_.Records()[0].icon, desktop::MessageIcon::Error);
  EXPECT_FALSE(boxes_.Records()[0].text.isEmpty());
  EXPECT_FALSE(boxes_.Records()[0].text.startsWith("视频已导出")) << boxes_.Records()[0].text.toStdString();
  EXPECT_FALSE(fs::exists(folder + "nothing.mkv"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);  // index, data
}

TEST_F(ExportTest, PicturesGoIntoANewFolderOfTheirOwnThatTheDoneBoxOffersToShow) {
  Open(WriteRecording(6, 6, "rec", 2));  // frame 2 bad
  Mark(1, 3);
  const std::string out = root_ + "pictures";
  fs::create_directories(out);
  { std::ofstream(out + "/100401_090001_frame1-3") << "keep"; }  // takes the folder's first name
  { std::ofstream(out + "/notes.txt") << "keep"; }
  const FolderOpenings opened;
  boxes_.TakeOffers(true);
  ASSERT_EQ(ExportPictures({out}), 1u);
  const std::string made = out + "/100401_090001_frame1-3_2";
  ASSERT_EQ(boxes_.Records().size(), 1u);
  EXPECT_EQ(boxes_.Records()[0].text, "图片已导出到：" + Shown(made) + "\n写入 2 张，跳过 1 帧（其中 0 帧的文件已存在，未替换）");
  EXPECT_EQ(boxes_.Offers()[0], "打开文件夹");
  EXPECT_EQ(opened.Folders, QStringList{Q(made)});
  EXPECT_EQ(Names(made), (std::vector<std::string>{PictureName(1), PictureName(3)}));
  for (int n : {1, 3}) EXPECT_EQ(ReadText(made + "/" + PictureName(n)), Picture(n)) << n;
  EXPECT_EQ(Names(out), (std::vector<std::string>{"100401_090001_frame1-3", "100401_090001_frame1-3_2", "notes.txt"}));
  EXPECT_EQ(ReadText(out + "/100401_090001_frame1-3"), "keep");

  // Again, the offer declined: another new folder, nothing shown; the
  // dialog starts where the last export went.
  boxes_.Clear();
  boxes_.TakeOffers(false);
  ASSERT_EQ(ExportPictures({out}), 1u);
  EXPECT_EQ(folderDialogs_, std::vector<QString>{Q(out)});
  EXPECT_EQ(DoneFolder(), out + "/100401_090001_frame1-3_3");
  EXPECT_EQ(Names(out + "/100401_090001_frame1-3_3").size(), 2u);
  EXPECT_EQ(opened.Folders.size(), 1);
  // Without a file browser, a box says where the folder is.
  boxes_.Clear();
  boxes_.TakeOffers(true);
  {
    const FolderOpenings none;
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));  // offscreen Qt shows no folder
    ASSERT_EQ(ExportPictures({out}), 1u);
  }
  ASSERT_EQ(boxes_.Records().size(), 2u);
  EXPECT_EQ(boxes_.Records()[1].text, "无法打开文件管理器，文件夹位于：" + Shown(out + "/100401_090001_frame1-3_4"));
}

// What an export wrote is kept with the recording's bookmarks for a
// report: each file, the frames it shows and the SHA-256 of its bytes.
TEST_F(ExportTest, WhatAnExportWroteIsRememberedWithItsDigest) {
  const std::string folder = WriteRecording(6, 6, "rec", 2);  // frame 2 bad
  Open(folder);
  Mark(1, 3);
  const std::string out = root_ + "pictures";
  fs::create_directories(out);
  ASSERT_EQ(ExportPictures({out}), 1u);
  const std::string made = DoneFolder();
  const auto digestOf = [](const std::string& bytes) {
    return jobs::HexOf(*os::Sha256Of({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
  };
  ASSERT_EQ(Player().MadeOutputs().size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const int n = i == 0 ? 1 : 3;
    const jobs::MadeOutput& picture = Player().MadeOutputs()[i];
    EXPECT_EQ(picture.Kind, "extract");
    EXPECT_EQ(picture.Path, made + "/" + PictureName(n));
    EXPECT_EQ(picture.From, n);
    EXPECT_EQ(picture.To, n);
    EXPECT_EQ(picture.Sha256, digestOf(Picture(n)));
  }

  if (!VideoWriterFound()) GTEST_SKIP() << "no video writer module beside the test: " << video::LoadVideoWriter().Error();
  Activate();
  ExportVideo(Q(folder) + "clip");
  ASSERT_EQ(Player().MadeOutputs().size(), 3u);
  const jobs::MadeOutput video = Player().MadeOutputs()[2];
  EXPECT_EQ(video.Kind, "export");
  EXPECT_EQ(video.Path, folder + "clip.mkv");
  EXPECT_EQ(video.From, 1);
  EXPECT_EQ(video.To, 3);
  EXPECT_EQ(video.Sha256, digestOf(ReadText(folder + "clip.mkv")));
  // Read back from the data folder when the recording opens again.
  Open(folder);
  ASSERT_EQ(Player().MadeOutputs().size(), 3u);
  EXPECT_EQ(Player().MadeOutputs()[2], video);
}

// The root folder, as a hurried answer to the folder dialog gave it: the
// pictures go into a new folder there, or, where the root takes none, the
// dialog comes back; never a picture among the root's own files.
TEST_F(ExportTest, PicturesNeverScatterIntoTheRootFolder) {
  if (!OwnUserFolders) GTEST_SKIP() << NoOwnUserFolders;
  Open(WriteRecording(6, 6));
  Mark(1, 3);
  const std::vector<std::string> rootBefore = Names("/");
  // Whatever this test made in the root goes, however it ends.
  struct RootTidy {
    const std::vector<std::string>& before;
    ~RootTidy() {
      for (const std::string& name : Names("/")) {
        if (name.rfind("100401_090001_frame1-3", 0) == 0 &&
            std::find(before.begin(), before.end(), name) == before.end()) {
          fs::remove_all("/" + name);
        }
      }
    }
  } tidy{rootBefore};
  const std::string fallback = root_ + "chosen";
  fs::create_directories(fallback);
  const std::size_t dialogs = ExportPictures({"/", fallback});
  const std::string made = DoneFolder();
  ASSERT_FALSE(made.empty());
  std::vector<std::string> rootAfter = Names("/");
  if (made.rfind("/100401_090001_frame1-3", 0) == 0) {
    // The root took a folder: one, the pictures in it, and no dialog again.
    EXPECT_EQ(dialogs, 1u);
    rootAfter.erase(std::find(rootAfter.begin(), rootAfter.end(), made.substr(1)));
  } else {
    EXPECT_EQ(dialogs, 2u);
    EXPECT_EQ(made, fallback + "/100401_090001_frame1-3");
    EXPECT_EQ(boxes_.Records()[0].text, "无法写入：/\n磁盘可能只读、已满或已被移除，请另选位置。");
    EXPECT_EQ(boxes_.Records()[0].icon, desktop::MessageIcon::Error);
  }
  EXPECT_EQ(rootAfter, rootBefore);
  EXPECT_EQ(Names(made), (std::vector<std::string>{PictureName(1), PictureName(2), PictureName(3)}));
}

TEST_F(ExportTest, AFolderThatTakesNoFilesBringsTheDialogBackWithTheStretchKept) {
  Open(WriteRecording(6, 6));
  Mark(2, 4);
  const std::string locked = root_ + "locked";
  fs::create_directories(locked);
  const kesto::testing::ReadOnlyFolder readOnly(locked);
  if (!readOnly.Active()) GTEST_SKIP() << kesto::testing::ReadOnlyFolder::WhyNot();
  const std::string open = root_ + "open";
  fs::create_directories(open);
  ASSERT_EQ(ExportPictures({locked, open}), 2u);
  ASSERT_EQ(boxes_.Records().size(), 2u);
  EXPECT_EQ(boxes_.Records()[0].text, "无法写入：" + Shown(locked) + "\n磁盘可能只读、已满或已被移除，请另选位置。");
  EXPECT_EQ(boxes_.Records()[0].details.left(static_cast<int>(locked.size()) + 2), Q(locked + ": "));
  // The dialog comes back where the refused folder was; the stretch is the
  // one marked.
  EXPECT_EQ(folderDialogs_, (std::vector<QString>{Q(root_ + "Pictures"), Q(locked)}));
  EXPECT_EQ(DoneFolder(), open + "/100401_090002_frame2-4");
  EXPECT_EQ(Names(open + "/100401_090002_frame2-4").size(), 3u);
  EXPECT_TRUE(fs::is_empty(locked));
}

// A volume that fills up on the way: what was written stays and the box
// says so, and the dialog comes back for another place.
TEST_F(ExportTest, AFullVolumeBringsTheDialogBack) {
  Open(WriteRecording(8, 8));
  const std::string full = root_ + "full";
  fs::create_directories(full);
  const kesto::testing::SmallVolume volume(full, 16);
  if (!volume.Active()) GTEST_SKIP() << kesto::testing::SmallVolume::WhyNot();
  const std::string open = root_ + "open";
  fs::create_directories(open);
  ASSERT_EQ(ExportPictures({full, open}), 2u);
  ASSERT_EQ(boxes_.Records().size(), 2u);
  const std::string partial = full + "/100401_090000_frame0-7";
  EXPECT_EQ(boxes_.Records()[0].text, "无法写入：" + Shown(partial) + "\n磁盘可能只读、已满或已被移除，请另选位置。");
  EXPECT_TRUE(boxes_.Records()[0].details.startsWith("图片已导出到：" + Shown(partial) + "\n写入 "))
      << boxes_.Records()[0].details.toStdString();
  EXPECT_LT(Names(partial).size(), 8u);
  EXPECT_EQ(DoneFolder(), open + "/100401_090000_frame0-7");
  EXPECT_EQ(Names(open + "/100401_090000_frame0-7").size(), 8u);

  if (!VideoWriterFound()) GTEST_SKIP() << "no video writer module beside the test: " << video::LoadVideoWriter().Error();
  fs::remove_all(partial);
  boxes_.Clear();
  ExportVideo({Q(full) + "/clip", Q(open) + "/clip"});
  ASSERT_EQ(boxes_.Records().size(), 2u);
  EXPECT_EQ(boxes_.Records()[0].text, "无法写入：" + Shown(full + "/clip.mkv") + "\n磁盘可能只读、已满或已被移除，请另选位置。");
  EXPECT_EQ(boxes_.Records()[0].details.left(static_cast<int>(full.size()) + 11), Q(full + "/clip.mkv: "));
  EXPECT_EQ(boxes_.Records()[1].text, "视频已导出：" + Shown(open + "/clip.mkv") + "\n写入 8 帧，跳过 0 帧");
  EXPECT_TRUE(fs::is_empty(full));  // the unfinished video went
}

TEST_F(ExportTest, AVideoFolderThatIsGoneBringsTheSaveDialogBackWithEveryChoiceKept) {
  if (!VideoWriterFound()) GTEST_SKIP() << "no video writer module beside the test: " << video::LoadVideoWriter().Error();
  const std::string folder = WriteRecording(20, 20, "rec", 6);  // frame 6 bad
  Open(folder);
  fs::create_directories(root_ + "out");
  Choices choices;
  choices.form = "mp4";
  choices.rate = 10;
  choices.from = 3;
  choices.to = 12;
  ExportVideo({Q(root_) + "gone/clip", Q(root_) + "out/clip"}, choices);
  ASSERT_EQ(boxes_.Records().size(), 2u);
  EXPECT_EQ(boxes_.Records()[0].text, "无法写入：" + Shown(root_ + "gone") + "\n磁盘可能只读、已满或已被移除，请另选位置。");
  EXPECT_EQ(boxes_.Records()[1].text, "视频已导出：" + Shown(root_ + "out/clip.mp4") + "\n写入 9 帧，跳过 1 帧");
  ASSERT_EQ(saveDialogs_.size(), 2u);
  EXPECT_EQ(saveDialogs_[1].filters, QStringList{"MP4 视频 (*.mp4)"});
  EXPECT_EQ(saveDialogs_[1].offered, "clip.mp4");
  EXPECT_FALSE(fs::exists(root_ + "gone"));
}

TEST_F(ExportTest, DialogsStartInTheLastExportFolderElseTheSystemsOwn) {
  if (!OwnUserFolders) GTEST_SKIP() << NoOwnUserFolders;
  Open(WriteRecording(4, 4));
  const auto starts = [this] {
    ExportVideo(QStringList{""});
    ExportPictures({""});
    EXPECT_EQ(saveDialogs_.size(), 1u);
    EXPECT_EQ(folderDialogs_.size(), 1u);
    return std::pair(saveDialogs_.at(0).folder, folderDialogs_.at(0));
  };
  EXPECT_EQ(starts(), std::pair(Q(root_ + "Videos"), Q(root_ + "Pictures")));
  const std::string elsewhere = root_ + "elsewhere";
  fs::create_directories(elsewhere);
  ASSERT_EQ(ExportPictures({elsewhere}), 1u);
  EXPECT_EQ(starts(), std::pair(Q(elsewhere), Q(elsewhere)));
  // Gone since: the system's folders again, or the home folder without them.
  fs::remove_all(elsewhere);
  EXPECT_EQ(starts(), std::pair(Q(root_ + "Videos"), Q(root_ + "Pictures")));
  fs::remove_all(root_ + "Videos");
  fs::remove_all(root_ + "Pictures");
  EXPECT_EQ(starts(), std::pair(QDir::homePath(), QDir::homePath()));
}

TEST_F(ExportTest, TheDoneBoxesCountTheIncompleteFramesThatWentIn) {
  const std::string folder = root_ + "rec/";
  fs::create_directories(folder);
  std::vector<writer::SlotSpec> frames;
  for (int n = 0; n < 4; ++n) frames.push_back(kesto::testing::SceneSlot(n));
  frames[2].Jpeg.resize(frames[2].Jpeg.size() / 4);  // draws, the rest grey, with the decoder's warning
  ASSERT_TRUE(writer::WriteIndex(folder, writer::SingleFileIndex(4)));
  ASSERT_TRUE(writer::WriteDataFile(writer::DataFilePath(folder, 0), frames));
  Open(folder);
  const std::string out = root_ + "out";
  fs::create_directories(out);
  ASSERT_EQ(ExportPictures({out}), 1u);
  ASSERT_EQ(boxes_.Records().size(), 1u);
  EXPECT_EQ(boxes_.Records()[0].text, "图片已导出到：" + Shown(out + "/100401_090000_frame0-3") + Q("\n写入 4 张，跳过 0 帧（其中 0 帧的"
                                        "文件已存在，未替换）\n其中 1 帧画面不完整（解码有警告），也已写入"));
  if (!VideoWriterFound()) GTEST_SKIP() << "no video writer module beside the test: " << video::LoadVideoWriter().Error();
  boxes_.Clear();
  ExportVideo(Q(out) + "/clip");
  ASSERT_EQ(boxes_.Records().size(), 1u);
  EXPECT_EQ(boxes_.Records()[0].text,
            "视频已导出：" + Shown(out + "/clip.mkv") + "\n写入 4 帧，跳过 0 帧\n其中 1 帧画面不完整（解码有警告），也已写入");
}

// The runner on its own, with a job that goes on until it is asked to stop.
TEST_F(ExportTest, CancelAsksTheJobToStopAndTheDialogWaitsForIt) {
  std::atomic<bool> returned{false};
  bool visibleAfterCancel = false, modal = false;
  int shownValue = -1;
  QString label;
  int result = 0;
  const std::size_t answered =
      DialogAnswers()
          .Then<QProgressDialog>([&](QProgressDialog* dialog) {
            label = dialog->labelText();
            modal = dialog->windowModality() == Qt::WindowModal;
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->value() > 0; }, 5000));
            shownValue = dialog->value();
            QPushButton* cancel = dialog->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->text(), "取消");
            QTest::keyClick(dialog, Qt::Key_Escape);  // asks, as the button does
            QTest::mouseClick(cancel, Qt::LeftButton);
            visibleAfterCancel = dialog->isVisible() && !returned;
          })
          .Run([&] {
            result = RunWithProgress<int>(form1_, "working", [&](const jobs::JobControl& control) {
              int done = 0;
              while (!control.Cancelled()) {
                control.Report(std::min(++done, 999), 1000);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
              // Still busy a while after the request.
              std::this_thread::sleep_for(std::chrono::milliseconds(200));
              returned = true;
              return done;
            });
          });
  EXPECT_EQ(answered, 1u);
  EXPECT_EQ(label, "working");
  EXPECT_TRUE(modal);
  EXPECT_GT(shownValue, 0);
  EXPECT_TRUE(visibleAfterCancel);
  EXPECT_TRUE(returned);
  EXPECT_GT(result, 0);
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(qobject_cast<QProgressDialog*>(widget) && widget->isVisible());
  }
}

}  // namespace
}  // namespace kesto::ui::testing
