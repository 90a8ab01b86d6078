// The "事件列表" window beside the main one: the open recording's activity
// events, bookmarks, damaged frames and breaks in the order they were
// recorded, each with its time, frame, kind and note, filterable by kind.
// A double-click or Enter on a row shows its frame in the main window;
// bookmarks are edited and deleted here, and written to or read from a
// JSON file. Not modal: the main window goes on beside it.
#pragma once

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "player/player.h"

namespace kesto::ui {

class EventList : public QWidget {
  Q_OBJECT

 public:
  using ShowFrame = std::function<void(std::int32_t frame)>;

  // A window of its own over owner, which it stays with; window's boxes
  // and status line say how an export or import went.
  EventList(player::Player& player, player::PlayerWindow& window, ShowFrame showFrame, QWidget* owner);

  // Lists the player's rows again, keeping the row chosen where it stays.
  void Refresh();

  QComboBox* KindFilter = nullptr;  // all, or one kind
  QTableWidget* Table = nullptr;    // time, frame, kind, note
  QPushButton* EditButton = nullptr;
  QPushButton* DeleteButton = nullptr;
  QPushButton* ExportButton = nullptr;
  QPushButton* ImportButton = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Fill();
  // The bookmark's frame of the row chosen, when it is one.
  std::optional<std::int32_t> ChosenBookmark() const;
  void GoToRow(int row);
  void ExportClicked();
  void ImportClicked();

  player::Player& player_;
  player::PlayerWindow& window_;
  ShowFrame showFrame_;
  std::vector<player::EventListRow> rows_;
  // The scan and the stamps arrive after the recording opens: while shown,
  // the list looks for what came.
  QTimer poll_;
};

}  // namespace kesto::ui
