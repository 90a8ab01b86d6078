// What the main window adds around its controls: keys that work whatever
// control has the focus, drops, where the open dialog starts, and the
// windows' frames and clock label on plain systems.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include "ui/go_to_time_dialog.h"
#include "tests/support/ring_index.h"
#include "tests/ui/window_fixture.h"

namespace kesto::ui::testing {
namespace {

class KeysTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    QSettings().clear();
    form1_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form1_));
    ASSERT_TRUE(QTest::qWaitForWindowActive(form1_));
  }

  // A key as the user presses it: to whatever control has the focus.
  void Press(QKeySequence key) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form1_;
    QTest::keySequence(target, key);
  }

  int Frame() { return Player().Context().CurrentFrame; }
};

TEST_F(KeysTest, MoveKeysWorkWhereverTheFocusIs) {
  Open(WriteRecording(1000, 3));  // frames past the pictures are bad, but they count
  for (QWidget* focus : {static_cast<QWidget*>(form1_->TrackBar1), static_cast<QWidget*>(form1_->BitBtn5),
                         static_cast<QWidget*>(form1_->TrackBar2)}) {
    SCOPED_TRACE(focus->objectName().toStdString());
    focus->setFocus();
    Player().GoToFrame(0);
    const struct {
      QKeySequence key;
      int frame;
    } steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Period, 2}, {Qt::Key_Left, 1}, {Qt::Key_Comma, 0},
                 {Qt::Key_End, 999},  {Qt::Key_Left, 998},  {Qt::Key_Home, 0}};
    for (const auto& step : steps) {
      Press(step.key);
      EXPECT_EQ(Frame(), step.frame) << step.key.toString().toStdString();
    }
  }
  // End reached the recording's own last frame, where the bar alone
  // would round to an earlier one.
  Press(Qt::Key_End);
  EXPECT_EQ(Frame(), 999);
  EXPECT_LT(Player().FrameFromBar(), 999);
  EXPECT_TRUE(boxes_.Records().empty());
}

TEST_F(KeysTest, TheJumpBoxKeepsItsOwnKeysAndLetsTheOthersThrough) {
  Open(WriteRecording(10, 10));
  form1_->MaskEdit1->setFocus();
  ASSERT_TRUE(form1_->MaskEdit1->hasFocus());
  form1_->MaskEdit1->setCursorPosition(3);
  Press(Qt::Key_Right);  // the box's cursor moves, the frame stays
  EXPECT_EQ(form1_->MaskEdit1->cursorPosition(), 4);
  Press(Qt::Key_Home);
  EXPECT_EQ(form1_->MaskEdit1->cursorPosition(), 0);
  EXPECT_EQ(Frame(), 0);
  Press(Qt::Key_Period);  // not the box's: the window steps
  EXPECT_EQ(Frame(), 1);
  EXPECT_EQ(form1_->MaskEdit1->Text(), "0000000");
  Press(Qt::Key_S);  // a snapshot, not a letter in the box
  EXPECT_TRUE(form1_->MaskEdit1->hasFocus());
  ASSERT_EQ(boxes_.Records().size(), 1u);
  EXPECT_TRUE(fs::exists(root_ + "capture/100401_090001_1.jpg"));
}

TEST_F(KeysTest, EnterAndEscapeInTheJumpBoxGiveTheArrowsBackToTheWindow) {
  Open(WriteRecording(10, 10));
  auto* box = form1_->MaskEdit1;
  box->setFocus();
  box->setCursorPosition(6);
  Press(Qt::Key_4);  // "0000004"
  EXPECT_EQ(Frame(), 4);
  Press(Qt::Key_Left);  // still the box's
  EXPECT_EQ(Frame(), 4);
  Press(Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), form1_);
  Press(Qt::Key_Right);
  EXPECT_EQ(Frame(), 5);

  // Enter with a gap between the digits is refused and the box keeps the
  // keys, until Escape abandons the edit.
  box->setFocus();
  box->setCursorPosition(1);
  Press(Qt::Key_Delete);  // "0_00004"
  Press(Qt::Key_Return);
  ASSERT_EQ(boxes_.Records().size(), 1u);
  EXPECT_TRUE(box->hasFocus());
  Press(Qt::Key_Right);
  EXPECT_EQ(box->cursorPosition(), 2);
  EXPECT_EQ(Frame(), 5);  // the places hold no number
  Press(Qt::Key_Escape);  // back to "0000004", which jumps there
  EXPECT_EQ(box->Text(), "0000004");
  EXPECT_EQ(QApplication::focusWidget(), form1_);
  Press(Qt::Key_Left);
  EXPECT_EQ(Frame(), 3);

  // Escape with nothing to abandon hands the keys back as well.
  box->setFocus();
  Press(Qt::Key_Escape);
  EXPECT_EQ(QApplication::focusWidget(), form1_);
  Press(Qt::Key_Left);
  EXPECT_EQ(Frame(), 2);
  EXPECT_EQ(boxes_.Records().size(), 1u);
}

TEST_F(KeysTest, AShorterNumberTypedInTheJumpBoxThenEnterJumpsThere) {
  Open(WriteRecording(10, 10));
  auto* box = form1_->MaskEdit1;
  box->setFocus();
  box->selectAll();
  Press(Qt::Key_7);  // "7______": no number yet
  EXPECT_EQ(Frame(), 0);
  Press(Qt::Key_Return);
  EXPECT_EQ(box->Text(), "______7");
  EXPECT_EQ(Frame(), 7);
  EXPECT_EQ(QApplication::focusWidget(), form1_);
  EXPECT_TRUE(boxes_.Records().empty());
}

TEST_F(KeysTest, SpacePlaysAndAMoveKeyStopsPlaybackFirst) {
  Open(WriteRecording(8, 8));
  form1_->TrackBar2->SetPosition(form1_->TrackBar2->Maximum());  // fastest
  Press(Qt::Key_Space);  // plays to the end inside the key's handler
  EXPECT_EQ(Frame(), 7);
  EXPECT_EQ(form1_->BitBtn2->text(), "播放");

  Player().GoToFrame(0);
  form1_->TrackBar2->SetPosition(0);  // slowest, so the key comes mid-way
  QTimer::singleShot(700, form1_, [this] { Press(Qt::Key_Home); });
  Press(Qt::Key_Space);
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(FrameText(), "0");
  EXPECT_EQ(form1_->BitBtn2->text(), "播放");
}

TEST_F(KeysTest, TPlaysAtTheRecordingsPaceWhoseRateTheBracketsSetBesideTheSpeedBar) {
  Open(WriteRecording(8, 8));  // a frame a second
  QLabel* rate = form1_->PaceRateLabel;
  EXPECT_TRUE(rate->text().isEmpty());
  // Beside the speed bar, inside the client, over no listed control.
  EXPECT_TRUE(form1_->centralWidget()->rect().contains(rate->geometry()));
  for (QWidget* control : {static_cast<QWidget*>(form1_->TrackBar2), static_cast<QWidget*>(form1_->Label8),
                           static_cast<QWidget*>(form1_->Panel2)}) {
    EXPECT_FALSE(rate->geometry().intersects(control->geometry())) << control->objectName().toStdString();
  }
  // An item of the other functions' menu, a check item.
  EXPECT_TRUE(form1_->N3->actions().contains(form1_->RecordingPaceItem));
  EXPECT_TRUE(form1_->RecordingPaceItem->isCheckable());
  EXPECT_EQ(form1_->RecordingPaceItem->text(), QString::fromUtf8("按录像时间播放"));
  Press(Qt::Key_T);
  EXPECT_TRUE(form1_->RecordingPaceItem->isChecked());
  EXPECT_TRUE(Player().RecordingPace());
  EXPECT_TRUE(rate->isVisible());
  const struct {
    Qt::Key key;
    int presses;
    const char* shown;
  } steps[] = {{Qt::Key_BracketRight, 1, "×2"},  {Qt::Key_BracketRight, 9, "×64"}, {Qt::Key_Backslash, 1, "×1"},
               {Qt::Key_BracketLeft, 1, "×1/2"}, {Qt::Key_BracketLeft, 5, "×1/4"}, {Qt::Key_Backslash, 1, "×1"}};
  for (const auto& step : steps) {
    for (int n = 0; n < step.presses; ++n) Press(step.key);
    EXPECT_EQ(rate->text(), QString::fromUtf8(step.shown));
  }
  // At x64 the seven seconds after frame 0 play through inside the key's handler.
  for (int n = 0; n < 6; ++n) Press(Qt::Key_BracketRight);
  Press(Qt::Key_Space);
  EXPECT_EQ(Frame(), 7);
  EXPECT_EQ(Player().LastPaceReport().Shown + Player().LastPaceReport().PassedOver, 7);
  EXPECT_EQ(form1_->BitBtn2->text(), "播放");

  Press(Qt::Key_T);
  EXPECT_FALSE(Player().RecordingPace());
  EXPECT_TRUE(rate->text().isEmpty());
}

TEST_F(KeysTest, ZoomSnapshotOpenAndQuitKeys) {
  Open(WriteRecording(3, 3));
  Press(Qt::Key_Z);
  ASSERT_TRUE(form3_->isVisible());
  form3_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form3_));
  QTest::keyClick(form3_, Qt::Key_Escape);
  EXPECT_FALSE(form3_->isVisible());

  form1_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form1_));
  EXPECT_EQ(form1_->N8->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
  Press(QKeySequence(Qt::CTRL | Qt::Key_Q));
  EXPECT_FALSE(form1_->isVisible());
  // Closing asked the application to quit, which would end every event loop
  // of the later tests at once; running the main loop briefly takes it back.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  QCoreApplication::exec();
}

QMimeData* Urls(const QStringList& paths) {
  auto* mime = new QMimeData;
  QList<QUrl> urls;
  for (const QString& path : paths) urls.push_back(QUrl::fromLocalFile(path));
  mime->setUrls(urls);
  return mime;
}

TEST_F(KeysTest, DroppedRecordingsOpenAndOtherDropsAreRefused) {
  const std::string folder = WriteRecording(4, 4);
  { std::ofstream(root_ + "notes.txt") << "x"; }
  const struct {
    QStringList paths;
    bool accepted;
  } cases[] = {
      {{Q(folder)}, true},
      {{Q(folder + "record_0.tag")}, true},
      {{Q(folder + "index.cfg")}, true},
      {{Q(root_ + "notes.txt")}, false},
      {{Q(folder + "record_0.tag"), Q(folder + "index.cfg")}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paths.join(' ').toStdString());
    std::unique_ptr<QMimeData> mime(Urls(c.paths));
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form1_, &enter);
    EXPECT_EQ(enter.isAccepted(), c.accepted);
  }

  std::unique_ptr<QMimeData> mime(Urls({Q(folder + "index.cfg")}));
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form1_, &drop);
  EXPECT_EQ(Player().Context().State, player::StateLoaded);
  EXPECT_EQ(form1_->Label5->text(), "3");
  EXPECT_EQ(FrameText(), "0");
}

// A pick that opens nothing leaves the window showing the recording that was
// open, which keeps working; a set missing a data file offers the file that
// is there, and only a Yes opens it.
TEST_F(KeysTest, AFailedOpenLeavesTheRecordingShownAndItsKeysWorking) {
  const std::string folder = WriteRecording(5, 5);
  Open(folder);
  Press(Qt::Key_Right);
  Press(Qt::Key_Right);
  ASSERT_EQ(FrameText(), "2");
  const QString caption = form1_->windowTitle();
  const QImage picture = form1_->Image1->Surface();
  { std::ofstream(root_ + "notes.tag") << "x"; }
  boxes_.Clear();
  Player().OpenPath(root_ + "notes.tag");
  ASSERT_EQ(boxes_.Records().size(), 1u);
  EXPECT_EQ(boxes_.Records()[0].text, "文件无法识别！");
  EXPECT_EQ(boxes_.Records()[0].details, Shown(root_ + "notes.tag") + "\nnot a recording: shorter than a slot header");
  EXPECT_FALSE(boxes_.Records()[0].question);
  EXPECT_EQ(form1_->windowTitle(), caption);
  EXPECT_EQ(form1_->Label5->text(), "4");
  EXPECT_EQ(FrameText(), "2");
  EXPECT_EQ(form1_->Image1->Surface(), picture);
  Press(Qt::Key_Right);
  EXPECT_EQ(FrameText(), "3");
  EXPECT_NE(form1_->Image1->Surface(), picture);
  Press(Qt::Key_End);
  EXPECT_EQ(FrameText(), "4");

  const std::string partial = root_ + "partial/";
  fs::create_directories(partial);
  ASSERT_TRUE(writer::WriteIndex(partial, kesto::testing::LinearIndex(2, 3)));
  ASSERT_TRUE(writer::WriteDataFile(writer::DataFilePath(partial, 0),
                                    std::vector<writer::SlotSpec>{kesto::testing::SceneSlot(0), kesto::testing::SceneSlot(1),
                                                                  kesto::testing::SceneSlot(2)}));
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    boxes_.Clear();
    boxes_.AnswerYes(yes);
    Player().OpenPath(partial);
    ASSERT_EQ(boxes_.Records().size(), 1u);
    EXPECT_TRUE(boxes_.Records()[0].question);
    EXPECT_EQ(boxes_.Records()[0].text, "文件无法识别！");
    EXPECT_EQ(boxes_.Records()[0].caption, "Kesto播放器");
    EXPECT_EQ(boxes_.Records()[0].details, Shown(partial) + "\n缺少 record_1.tag\n是否单独打开现有的 record_0.tag？");
  }
  EXPECT_TRUE(QTest::qWaitFor([this] { return !form1_->ReadingStamps(); }, 10000));
  EXPECT_EQ(form1_->windowTitle(), "Kesto播放器 - " + Shown(QDir(Q(partial)).absolutePath()));
  EXPECT_EQ(form1_->Label5->text(), "2");
  EXPECT_EQ(FrameText(), "0");
  Press(Qt::Key_Right);
  EXPECT_EQ(FrameText(), "1");
}

// Where the open dialog starts and what it filters; it is then cancelled.
struct DialogSeen {
  QString folder;
  QStringList filters;
};

DialogSeen CancelOpenDialog(TForm1* form) {
  DialogSeen seen;
  AnswerDialog<QFileDialog>([form] { form->N8->trigger(); }, [&](QFileDialog* dialog) {
    seen = {dialog->directory().absolutePath(), dialog->nameFilters()};
    dialog->reject();
  });
  return seen;
}

// A folder whose name is not UTF-8 (Qt shows its byte 0xFF as U+FFFD): a
// drop names it by its bytes, and the open dialog's choice, made of Qt's
// text, is taken back to them.
TEST_F(KeysTest, ARecordingInAFolderWhoseNameIsNotTextOpens) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names files in Unicode: a name that is not UTF-8 cannot be made there";
#endif
  const std::string folder = WriteRecording(4, 4, "rec\xff");
  std::unique_ptr<QMimeData> mime(new QMimeData);
  // As a file manager drops it: the bytes percent-encoded.
  mime->setUrls({QUrl::fromEncoded("file://" + QByteArray::fromStdString(folder + "record_0.tag").toPercentEncoding("/"))});
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form1_, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form1_, &drop);
  EXPECT_EQ(Player().Context().State, player::StateLoaded);
  EXPECT_EQ(form1_->Label5->text(), "3");
  EXPECT_TRUE(form1_->windowTitle().contains(QStringLiteral("rec\uFFFD"))) << form1_->windowTitle().toStdString();
  EXPECT_TRUE(boxes_.Records().empty());
  // The open dialog starts in the nearest folder Qt can name.
  EXPECT_EQ(CancelOpenDialog(form1_).folder, QDir(Q(root_)).absolutePath());

  // Picked in the dialog, as Qt shows it: the folder, and a file in it.
  Open(WriteRecording(2, 2, "plain"));
  for (const std::string& picked : {folder, folder + "record_0.tag"}) {
    SCOPED_TRACE(picked);
    EXPECT_EQ(form1_->Label5->text(), "1");
    AnswerDialog<QFileDialog>([this] { form1_->N8->trigger(); }, [&](QFileDialog* dialog) {
      auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(box, nullptr);
      box->setText(Q(picked));
      static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(Player().Context().State, player::StateLoaded);
    EXPECT_EQ(form1_->Label5->text(), "3");
    EXPECT_TRUE(boxes_.Records().empty());
    Open(root_ + "plain/");
  }
}

TEST_F(KeysTest, TheOpenDialogListsTagFilesInAnyLetterCase) {
  const std::string folder = WriteRecording(2, 2);
  { std::ofstream(folder + "CLIP.TAG") << "x"; }
  { std::ofstream(folder + "notes.txt") << "x"; }
  Open(folder);
  QStringList listed;
  AnswerDialog<QFileDialog>([this] { form1_->N8->trigger(); }, [&](QFileDialog* dialog) {
    auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    // The dialog lists the folder in the background.
    const bool filled = QTest::qWaitFor([&] {
      listed.clear();
      const QModelIndex root = view->rootIndex();
      for (int row = 0; row < view->model()->rowCount(root); ++row) {
        listed << view->model()->index(row, 0, root).data().toString();
      }
      return listed.size() >= 2;
    });
    EXPECT_TRUE(filled);
    dialog->reject();
  });
  listed.sort();
  EXPECT_EQ(listed, (QStringList{"CLIP.TAG", "index.cfg", "record_0.tag"}));
}

// The file menu's folder item opens a recording folder chosen as a folder,
// starting where the open dialog starts; its last item quits, by Ctrl+Q.
TEST_F(KeysTest, TheFileMenuOpensAFolderAndEndsWithQuit) {
  const QList<QAction*> items = form1_->N2->actions();
  ASSERT_GE(items.size(), 3);
  EXPECT_EQ(items.back(), form1_->QuitItem);
  EXPECT_EQ(form1_->QuitItem->text(), "退出");
  EXPECT_EQ(form1_->QuitItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  EXPECT_EQ(items[items.size() - 2], form1_->OpenFolderItem);
  EXPECT_EQ(form1_->OpenFolderItem->text(), "打开文件夹…");

  const std::string folder = WriteRecording(3, 3);
  QString started;
  AnswerDialog<QFileDialog>([this] { form1_->OpenFolderItem->trigger(); }, [&](QFileDialog* dialog) {
    started = dialog->directory().absolutePath();
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    dialog->setDirectory(Q(folder));
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(started, QDir::homePath());
  EXPECT_EQ(Player().Context().State, player::StateLoaded);
  EXPECT_EQ(form1_->Label5->text(), "2");
  EXPECT_EQ(CancelOpenDialog(form1_).folder, QDir(Q(folder)).absolutePath());
}

// Each menu item with a key of its own shows it: the key is the item's
// shortcut, and no window shortcut besides it makes the key ambiguous.
TEST_F(KeysTest, MenuItemsShowTheirKeys) {
  const std::pair<QAction*, QKeySequence> items[] = {
      {form1_->N8, QKeySequence(Qt::CTRL | Qt::Key_O)},       {form1_->GoToTimeItem, QKeySequence(Qt::CTRL | Qt::Key_G)},
      {form1_->ExportVideoItem, QKeySequence(Qt::CTRL | Qt::Key_E)}, {form1_->QuitItem, QKeySequence(Qt::CTRL | Qt::Key_Q)},
      {form1_->N10, QKeySequence(Qt::Key_Z)},                 {form1_->SkipQuietItem, QKeySequence(Qt::Key_K)},
      {form1_->RecordingPaceItem, QKeySequence(Qt::Key_T)},   {form1_->AddBookmarkItem, QKeySequence(Qt::Key_B)},
      {form1_->EventListItem, QKeySequence(Qt::Key_L)},       {form1_->FullScreenItem, QKeySequence(Qt::Key_F11)},
      {form1_->AllFramesItem, QKeySequence(Qt::Key_A)},       {form1_->AdjustItem, QKeySequence(Qt::Key_J)},
      {form1_->SaveViewItem, QKeySequence(Qt::SHIFT | Qt::Key_S)},
  };
  const QList<QShortcut*> shortcuts = form1_->findChildren<QShortcut*>();
  for (const auto& [item, key] : items) {
    EXPECT_EQ(item->shortcut(), key) << item->text().toStdString();
    for (const QShortcut* shortcut : shortcuts) EXPECT_NE(shortcut->key(), key) << key.toString().toStdString();
  }
}

TEST_F(KeysTest, TheOpenDialogStartsWhereRecordingsAre) {
  const DialogSeen fresh = CancelOpenDialog(form1_);
  EXPECT_EQ(fresh.folder, QDir::homePath());
  EXPECT_EQ(fresh.filters, QStringList{"录像文件 (*.tag index.cfg)"});

  const std::string folder = WriteRecording(2, 2);
  Open(folder);
  EXPECT_EQ(CancelOpenDialog(form1_).folder, QDir(Q(folder)).absolutePath());

  // A new window remembers the folder from the settings.
  ProgramWindows later({root_ + "capture/", root_ + "tmp/tmp2.jpg"}, [] { return std::vector<desktop::Volume>{}; });
  EXPECT_EQ(CancelOpenDialog(&later.Main).folder, QDir(Q(folder)).absolutePath());
}

// The go-to dialog's title and preset, and whether it offered OK for what
// was typed into it as a user would type; then Enter, or Escape where OK
// was not offered.
struct GoToSeen {
  QString title, preset, format;
  bool offered = false;
};

GoToSeen AnswerGoTo(TForm1* form, const QString& typed) {
  GoToSeen seen;
  form->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(form));
  AnswerDialog<GoToTimeDialog>([form] { QTest::keySequence(form, QKeySequence(Qt::CTRL | Qt::Key_G)); },
                               [&](GoToTimeDialog* dialog) {
                                 seen.title = dialog->windowTitle();
                                 seen.preset = dialog->Editor->text();
                                 seen.format = dialog->Format->text();
                                 // Typed one key at a time into the editor itself: on an
                                 // X server without a window manager the first dialog's
                                 // focus may lag behind its activation; the end-to-end
                                 // run types through X as a person does.
                                 EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
                                 QTest::keyClicks(dialog->Editor, typed);
                                 seen.offered = dialog->Ok->isEnabled();
                                 QTest::keyClick(dialog->Editor, Qt::Key_Return);
                                 if (dialog->isVisible()) dialog->reject();
                               });
  return seen;
}

TEST_F(KeysTest, GoToADateAndTimeTypedAsPeopleWriteIt) {
  Open(WriteRecording(10, 10));
  EXPECT_EQ(form1_->N2->actions().at(2), form1_->GoToTimeItem);
  EXPECT_EQ(form1_->GoToTimeItem->text(), "转到时间…");
  const struct {
    const char* typed;
    std::optional<int> frame;  // none: OK not offered, the frame stays
  } cases[] = {
      {"20100401090007", 7},       {"2010-04-01 09:00:07", 7}, {"2010/04/01 09:00:05", 5},
      {"2010-04-01T09:00:06", 6},  {"20100401 090004", 4},     {"2010-04-01 09:00:08x", 8},
      {"2010-04-01 09:00", std::nullopt}, {"2010-04-31 09:00:00", std::nullopt},
      {"09:00:03", 3},             {"9:00", 0},                {"25:00", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Player().GoToFrame(2);
    const GoToSeen seen = AnswerGoTo(form1_, QString::fromUtf8(c.typed));
    EXPECT_EQ(seen.title, "转到时间");
    EXPECT_EQ(seen.preset, "2010-04-01 09:00:02");  // the frame shown, selected: typing replaces it
    EXPECT_EQ(seen.format, "格式：2025-01-01 00:05:00，或只写时刻 14:30:00");
    EXPECT_EQ(seen.offered, c.frame.has_value());
    EXPECT_EQ(Frame(), c.frame.value_or(2));
    EXPECT_EQ(FrameText(), std::to_string(c.frame.value_or(2)));
  }
  EXPECT_TRUE(boxes_.Records().empty());
  // A time of day alone: the status line names the day it was found on.
  EXPECT_EQ(form1_->StatusLine->currentMessage(),
            "2010-04-01 09:00:00：有此时刻的第 1 天，共 1 天（再转到同一时刻即去下一天）");

  EXPECT_TRUE(AnswerGoTo(form1_, "2010-04-01 10:00:00").offered);  // after the last frame
  EXPECT_EQ(Frame(), 2);
  ASSERT_EQ(boxes_.Records().size(), 1u);
  EXPECT_EQ(boxes_.Records()[0].text, "录像中没有这个时间或之后的画面。");
  EXPECT_EQ(boxes_.Records()[0].details, "录像开始：2010-04-01 09:00:00\n录像结束：2010-04-01 09:00:09");
  EXPECT_EQ(boxes_.Records()[0].caption, "Kesto播放器");
}

TEST_F(KeysTest, PageKeysMoveAMinuteOfRecordingTime) {
  Open(WriteRecording(200, 200));  // one frame a second
  // The stamps were read beside the window as the recording opened.
  EXPECT_TRUE(Player().HasStampIndex());
  EXPECT_TRUE(form1_->StampNote->text().isEmpty());
  Press(Qt::Key_PageDown);
  EXPECT_EQ(Frame(), 60);
  Press(Qt::Key_PageDown);
  EXPECT_EQ(Frame(), 120);
  Press(Qt::Key_PageUp);
  EXPECT_EQ(Frame(), 60);
}

// F centres the timeline on the frame shown, Shift+F shows the whole
// recording again, as the timeline's context menu does.
TEST_F(KeysTest, FCentresTheTimelineOnTheShownFrameAndShiftFFitsTheRecording) {
  Open(WriteRecording(200, 200));  // one frame a second
  const std::optional<desktop::TimelineSpan> all = form1_->Timeline1->Recording();
  ASSERT_TRUE(all);
  EXPECT_EQ(all->To - all->From, std::chrono::seconds(199));
  EXPECT_EQ(form1_->Timeline1->FitAllAction()->text(), QStringLiteral("适合全部"));
  form1_->Timeline1->ShowSpan({all->From, all->From + std::chrono::seconds(10)});
  Player().GoToFrame(100);
  Press(Qt::Key_F);
  EXPECT_EQ(form1_->Timeline1->Shown(),
            (desktop::TimelineSpan{all->From + std::chrono::seconds(95), all->From + std::chrono::seconds(105)}));
  Press(QKeySequence(Qt::SHIFT | Qt::Key_F));
  EXPECT_EQ(form1_->Timeline1->Shown(), *all);
}

// I and O mark the stretch to export: the position bar shades it behind its
// groove and the timeline across its band, until another recording opens.
TEST_F(KeysTest, TheMarkedStretchShowsOnTheBarAndTheTimeline) {
  Open(WriteRecording(200, 200));  // one frame a second, a bar step a frame
  const desktop::TimelineTime start = form1_->Timeline1->Recording()->From;
  Player().GoToFrame(50);
  Press(Qt::Key_I);
  Player().GoToFrame(120);
  Press(Qt::Key_O);
  EXPECT_EQ(form1_->TrackBar1->Marked(), (std::pair{50, 120}));
  EXPECT_EQ(form1_->Timeline1->Marked(),
            (desktop::TimelineSpan{start + std::chrono::seconds(50), start + std::chrono::seconds(120)}));
  const QColor shade(255, 214, 90);
  const auto shadedAt = [&](QWidget* widget, int x) {
    const QImage picture = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) count += picture.pixelColor(x, y) == shade ? 1 : 0;
    return count;
  };
  const QRect barShade = form1_->TrackBar1->MarkedRect();
  EXPECT_GT(shadedAt(form1_->TrackBar1, barShade.center().x()), 0);
  EXPECT_EQ(shadedAt(form1_->TrackBar1, barShade.left() - 4), 0);
  const auto timelineX = [this, start](int second) {
    return static_cast<int>(std::lround(form1_->Timeline1->XOf(start + std::chrono::seconds(second))));
  };
  EXPECT_GT(shadedAt(form1_->Timeline1, timelineX(85)), 0);
  EXPECT_EQ(shadedAt(form1_->Timeline1, timelineX(30)), 0);
  EXPECT_EQ(shadedAt(form1_->Timeline1, timelineX(150)), 0);

  Open(WriteRecording(20, 20, "other"));
  EXPECT_FALSE(form1_->TrackBar1->Marked());
  EXPECT_FALSE(form1_->Timeline1->Marked());
}

TEST_F(KeysTest, FixedSizeWindowsOfferNoMaximiseAndThePlainClockFits) {
  EXPECT_FALSE(form3_->windowFlags() & Qt::WindowMaximizeButtonHint);
  const QDateTime afternoon(QDate(2026, 12, 15), QTime(11, 22, 5));
  EXPECT_EQ(TForm2::ClockLabelText(afternoon, QLocale::c()), "2026-12-15 11:22:05");
  // Shown in the clock window, the whole text lies inside it.
  if (QLocale::system().language() != QLocale::C) GTEST_SKIP() << "the system's locale is not the C locale";
  TForm2 clock(nullptr, [] { return std::vector<desktop::Volume>{}; }, [&] { return afternoon; });
  clock.Timer1Timer();
  EXPECT_EQ(clock.Label1->text(), TForm2::ClockLabelText(afternoon));
  EXPECT_LE(clock.Label1->geometry().right(), clock.width()) << clock.Label1->text().toStdString();
}

}  // namespace
}  // namespace kesto::ui::testing
