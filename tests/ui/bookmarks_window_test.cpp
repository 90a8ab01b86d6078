// Bookmarks in the main window: B's note box (Enter keeps, Escape drops),
// Ctrl+B and Ctrl+Shift+B, the marks on the timeline, the event list's rows,
// filter and double-click, and the bookmarks of a recording kept across a
// restart of the window.
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

#include "tests/support/environment.h"
#include "tests/ui/window_fixture.h"
#include "ui/event_list.h"

namespace kesto::ui::testing {
namespace {

class BookmarksWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    form1_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form1_));
  }

  void Press(QKeySequence key) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form1_;
    QTest::keySequence(target, key);
  }

  // B at frame, the note typed into the box and the box left with key.
  void BookmarkWithKey(std::int32_t frame, const QString& note, Qt::Key key) {
    Player().GoToFrame(frame);
    AnswerDialog<QInputDialog>([this] { Press(Qt::Key_B); },
                               [&](QInputDialog* box) {
                                 auto* line = box->findChild<QLineEdit*>();
                                 ASSERT_NE(line, nullptr);
                                 line->setText(note);
                                 QTest::keyClick(line, key);
                               });
    // The box gone, the keys go to the main window again.
    form1_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form1_));
  }

  int Frame() { return Player().Context().CurrentFrame; }

  // Before the windows: their own data folder, which a restart keeps.
  kesto::testing::ScopedVariable dataHome_{"XDG_DATA_HOME", root_ + "data"};
};

TEST_F(BookmarksWindowTest, BKeepsTheNoteOnEnterAndDropsItOnEscape) {
  // After the other functions' former items, one after the other.
  const auto items = form1_->N3->actions();
  const qsizetype add = items.indexOf(form1_->AddBookmarkItem);
  ASSERT_GT(add, 1);
  ASSERT_LT(add + 1, items.size());
  EXPECT_EQ(items[add]->text().toStdString(), "添加书签…");
  EXPECT_EQ(items[add + 1]->text().toStdString(), "事件列表");
  Open(WriteRecording(8, 8));
  BookmarkWithKey(5, "a man at the gate", Qt::Key_Return);
  BookmarkWithKey(2, "never mind", Qt::Key_Escape);
  ASSERT_EQ(Player().Bookmarks().size(), 1u);
  EXPECT_EQ(Player().Bookmarks()[0].Frame, 5);
  EXPECT_EQ(Player().Bookmarks()[0].Note, "a man at the gate");
  EXPECT_TRUE(boxes_.Records().empty());

  // The mark on the timeline tells the note under the pointer.
  const auto when = recording::ParseTimeText(Player().Bookmarks()[0].Stamp);
  ASSERT_TRUE(when);
  const double x = form1_->Timeline1->XOf(*when);
  EXPECT_EQ(form1_->Timeline1->BookmarkNoteAt(x).value_or(""), "a man at the gate");
  EXPECT_FALSE(form1_->Timeline1->BookmarkNoteAt(form1_->Timeline1->XOf(*when - std::chrono::seconds(3))));
}

TEST_F(BookmarksWindowTest, CtrlBAndCtrlShiftBGoToTheNextAndPreviousBookmark) {
  Open(WriteRecording(10, 10));
  BookmarkWithKey(3, "three", Qt::Key_Return);
  BookmarkWithKey(7, "seven", Qt::Key_Return);
  Player().GoToFrame(0);
  Press(QKeySequence(Qt::CTRL | Qt::Key_B));
  EXPECT_EQ(Frame(), 3);
  Press(QKeySequence(Qt::CTRL | Qt::Key_B));
  EXPECT_EQ(Frame(), 7);
  Press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
  EXPECT_EQ(Frame(), 3);
  EXPECT_EQ(form1_->StatusLine->currentMessage().toStdString(), "第 1 个书签，共 2 个：three");
}

TEST_F(BookmarksWindowTest, TheEventListListsFiltersAndGoesToARow) {
  Open(WriteRecording(10, 10));
  BookmarkWithKey(6, "six", Qt::Key_Return);
  BookmarkWithKey(2, "two", Qt::Key_Return);
  Press(Qt::Key_L);
  EventList* list = form1_->Events();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
  EXPECT_FALSE(list->isModal());
  QTableWidget* table = list->Table;
  ASSERT_GE(table->rowCount(), 2);
  // Bookmarks by frame, with their time, kind and note.
  std::vector<std::pair<QString, QString>> bookmarks;
  for (int row = 0; row < table->rowCount(); ++row) {
    if (table->item(row, 2)->text() == QString::fromUtf8("书签")) {
      bookmarks.push_back({table->item(row, 1)->text(), table->item(row, 3)->text()});
    }
  }
  EXPECT_EQ(bookmarks, (std::vector<std::pair<QString, QString>>{{"2", "two"}, {"6", "six"}}));

  list->KindFilter->setCurrentIndex(list->KindFilter->findText(QString::fromUtf8("书签")));
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->item(0, 0)->text().toStdString(), "2010/04/01 09:00:02");

  list->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(list));
  const QRect cell = table->visualItemRect(table->item(1, 1));
  // A double-click as the system delivers it: a click, then the second
  // press that is the double-click.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(Frame(), 6);
  table->selectRow(0);
  QTest::keyClick(table, Qt::Key_Return);
  EXPECT_EQ(Frame(), 2);

  // Deleted there, gone from the player and the list.
  table->selectRow(0);
  ASSERT_TRUE(list->DeleteButton->isEnabled());
  list->DeleteButton->click();
  ASSERT_EQ(Player().Bookmarks().size(), 1u);
  EXPECT_EQ(Player().Bookmarks()[0].Frame, 6);
  EXPECT_EQ(table->rowCount(), 1);
}

TEST_F(BookmarksWindowTest, ABookmarkSurvivesARestartOfTheWindow) {
  const std::string folder = WriteRecording(8, 8);
  Open(folder);
  BookmarkWithKey(4, "kept", Qt::Key_Return);
  // A restart: the windows go, new ones come up on the same settings and
  // data folder.
  windows_.reset();
  windows_ = std::make_unique<ProgramWindows>(player::PlayerPaths{root_ + "capture/", root_ + "tmp/tmp.jpg"},
                                              [this] { return volumes_; });
  form1_ = &windows_->Main;
  form1_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form1_));
  Open(folder);
  ASSERT_EQ(Player().Bookmarks().size(), 1u);
  EXPECT_EQ(Player().Bookmarks()[0].Frame, 4);
  EXPECT_EQ(Player().Bookmarks()[0].Note, "kept");
}

}  // namespace
}  // namespace kesto::ui::testing
