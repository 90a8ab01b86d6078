// The event list window; see event_list.h.
#include "ui/event_list.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "desktop/file_names.h"
#include "desktop/qt_text.h"
#include "os/file.h"
#include "player/texts.h"

namespace kesto::ui {
namespace {

using namespace player::texts;

using desktop::U;

// Milliseconds between looks at the player's rows; ticks while the window is hidden do nothing.
constexpr int PollMs = 1500;
constexpr int Width = 460, Height = 420;
// The filter's choices after "all", in this order. Each is stored as its enum value, which Fill
// compares with a row's kind, so a kind left out here would still be listed under all kinds but
// could not be picked alone.
constexpr player::EventListRow::Kind Kinds[] = {player::EventListRow::Activity, player::EventListRow::Bookmark,
                                                player::EventListRow::Damaged, player::EventListRow::Break};

// With both ends given, std::equal returns false for lists of different length instead of reading
// past the shorter one.
bool SameRows(const std::vector<player::EventListRow>& a, const std::vector<player::EventListRow>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.What == y.What && x.Frame == y.Frame && x.When == y.When && x.Detail == y.Detail;
  });
}

}  // namespace

EventList::EventList(player::Player& player, player::PlayerWindow& window, ShowFrame showFrame, QWidget* owner)
    : QWidget(owner, Qt::Window), player_(player), window_(window), showFrame_(std::move(showFrame)) {
  setObjectName("EventList");
  setWindowTitle(U(EventListTitleText));
  resize(Width, Height);
  KindFilter = new QComboBox(this);
  // A value below zero means no filter to Fill.
  KindFilter->addItem(U(AllKindsText), -1);
  for (const auto kind : Kinds) KindFilter->addItem(U(player::KindText(kind)), static_cast<int>(kind));
  Table = new QTableWidget(0, 4, this);
  Table->setHorizontalHeaderLabels(
      {U(EventTimeColumnText), U(EventFrameColumnText), U(EventKindColumnText), U(EventNoteColumnText)});
  Table->horizontalHeader()->setStretchLastSection(true);
  Table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  Table->verticalHeader()->setVisible(false);
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table->setSelectionMode(QAbstractItemView::SingleSelection);
  Table->installEventFilter(this);
  EditButton = new QPushButton(U(EditBookmarkText), this);
  DeleteButton = new QPushButton(U(DeleteBookmarkText), this);
  ExportButton = new QPushButton(U(ExportBookmarksText), this);
  ImportButton = new QPushButton(U(ImportBookmarksText), this);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {EditButton, DeleteButton, ExportButton, ImportButton}) buttons->addWidget(button);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(KindFilter);
  layout->addWidget(Table, 1);
  layout->addLayout(buttons);

  // Connected only after the kinds are added: the first addItem moves the current index from -1 to
  // 0, and the signal would run Fill while Table is still null.
  connect(KindFilter, &QComboBox::currentIndexChanged, this, [this] { Fill(); });
  connect(Table, &QTableWidget::cellDoubleClicked, this, [this](int row) { GoToRow(row); });
  connect(Table, &QTableWidget::itemSelectionChanged, this, [this] {
    const bool bookmark = ChosenBookmark().has_value();
    EditButton->setEnabled(bookmark);
    DeleteButton->setEnabled(bookmark);
  });
  connect(EditButton, &QPushButton::clicked, this, [this] {
    if (const auto frame = ChosenBookmark()) player_.EditBookmark(*frame);
  });
  connect(DeleteButton, &QPushButton::clicked, this, [this] {
    if (const auto frame = ChosenBookmark()) player_.DeleteBookmark(*frame);
  });
  connect(ExportButton, &QPushButton::clicked, this, &EventList::ExportClicked);
  connect(ImportButton, &QPushButton::clicked, this, &EventList::ImportClicked);
  poll_.setInterval(PollMs);
  connect(&poll_, &QTimer::timeout, this, [this] {
    if (isVisible()) Refresh();
  });
  poll_.start();
  Refresh();
}

void EventList::Refresh() {
  auto rows = player_.EventListRows();
  // Unchanged rows leave the table alone, so the timer does not disturb selection or scrolling. An
  // empty table is filled regardless: in a new window with no rows both lists are empty and equal,
  // yet Fill must run once to turn the bookmark buttons off.
  if (SameRows(rows, rows_) && Table->rowCount() > 0) return;
  rows_ = std::move(rows);
  Fill();
}

// Rebuilds the table from rows_ without asking the player. The item in column 1 carries the frame
// in UserRole and the kind in UserRole + 1; ChosenBookmark, GoToRow and the next Fill read these,
// not the text shown.
void EventList::Fill() {
  // The row chosen stays chosen while it is listed.
  std::optional<std::pair<int, std::int32_t>> chosen;
  // Copied out before setRowCount(0) deletes the items. Kind and frame together are the key,
  // because row numbers shift as rows arrive.
  if (const auto* item = Table->currentItem(); item != nullptr) {
    const auto* first = Table->item(item->row(), 1);
    chosen = {first->data(Qt::UserRole + 1).toInt(), first->data(Qt::UserRole).toInt()};
  }
  const int only = KindFilter->currentData().toInt();
  Table->setRowCount(0);
  for (const player::EventListRow& row : rows_) {
    if (only >= 0 && static_cast<int>(row.What) != only) continue;
    const int at = Table->rowCount();
    Table->insertRow(at);
    auto* frame = new QTableWidgetItem(QString::number(row.Frame));
    frame->setData(Qt::UserRole, row.Frame);
    frame->setData(Qt::UserRole + 1, static_cast<int>(row.What));
    frame->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Table->setItem(at, 0, new QTableWidgetItem(U(row.When)));
    Table->setItem(at, 1, frame);
    Table->setItem(at, 2, new QTableWidgetItem(U(player::KindText(row.What))));
    Table->setItem(at, 3, new QTableWidgetItem(U(row.Detail)));
    // With the bookmark at frame 120 chosen in row 3, two new earlier rows put it in row 5, and it
    // is selected there. If it is gone or filtered out, nothing is selected.
    if (chosen && chosen->first == static_cast<int>(row.What) && chosen->second == row.Frame) Table->selectRow(at);
  }
  // Set here too: a fill that starts and ends with no selection sends no selection signal, and new
  // buttons start enabled.
  const bool bookmark = ChosenBookmark().has_value();
  EditButton->setEnabled(bookmark);
  DeleteButton->setEnabled(bookmark);
}

// Reads column 1 of the selected row, where Fill keeps frame and kind. Empty without a selection
// or on a row of another kind, which makes the edit and delete handlers do nothing.
std::optional<std::int32_t> EventList::ChosenBookmark() const {
  const auto rows = Table->selectionModel()->selectedRows(1);
  if (rows.isEmpty()) return std::nullopt;
  const QModelIndex at = rows.first();
  if (at.data(Qt::UserRole + 1).toInt() != static_cast<int>(player::EventListRow::Bookmark)) return std::nullopt;
  return at.data(Qt::UserRole).toInt();
}

void EventList::GoToRow(int row) {
  // currentRow is -1 when no cell is current, as when Enter is pressed in an empty table.
  if (row < 0 || row >= Table->rowCount()) return;
  showFrame_(Table->item(row, 1)->data(Qt::UserRole).toInt());
}

// Returning true keeps a key from the table, so Delete is swallowed even on a row that is no
// bookmark. Other keys, such as the arrows, go on to the table.
bool EventList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Table && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      GoToRow(Table->currentRow());
      return true;
    }
    if (key == Qt::Key_Delete) {
      if (const auto frame = ChosenBookmark()) player_.DeleteBookmark(*frame);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}


void EventList::ExportClicked() {
  QFileDialog dialog(this, U(ExportBookmarksText), QDir::homePath());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // An existing file is refused, never replaced.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilter(U(BookmarksFilterText));
  // A name typed without an extension gets this one: "night" becomes "night.json".
  dialog.setDefaultSuffix("json");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::string path = desktop::PathBytes(dialog.selectedFiles().first());
  const os::Status written = player_.ExportBookmarks(path);
  if (written.Ok()) {
    window_.ShowStatus(Filled(BookmarksExportedText, {os::ShownPath(path)}));
  } else {
    window_.ShowMessage(BookmarksNotKeptText, player::MessageIcon::Error, os::ShownPath(path) + "\n" + written.Error());
  }
}

void EventList::ImportClicked() {
  QFileDialog dialog(this, U(ImportBookmarksText), QDir::homePath());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(U(BookmarksFilterText));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // The result is dereferenced only when Ok. The table is not touched here; imported rows show at
  // a later Refresh.
  const auto imported = player_.ImportBookmarks(desktop::PathBytes(dialog.selectedFiles().first()));
  if (imported.Ok()) {
    window_.ShowStatus(Filled(BookmarksImportedText, {std::to_string(*imported)}));
  } else {
    window_.ShowMessage(BookmarksNotImportedText, player::MessageIcon::Error, imported.Error());
  }
}

}  // namespace kesto::ui
