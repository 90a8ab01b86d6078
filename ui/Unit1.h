// The main window: the picture, the frame information, the navigation
// controls and the menu. It lays out controls and binds their events to the
// player; the player reaches it back through PlayerWindow.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "imaging/jpeg_picture.h"
#include "desktop/jump_box.h"
#include "desktop/picture_canvas.h"
#include "desktop/timeline.h"
#include "desktop/track_bar.h"
#include "player/player.h"
#include "ui/acquire_flow.h"
#include "ui/report_flow.h"
#include "ui/export_flow.h"

namespace kesto::ui {

class TForm2;
class TForm3;
class CheckWindow;
class EventList;
class RegionDrawer;
class RecordingOverview;
class AdjustPanel;

class TForm1 : public QMainWindow, public player::PlayerWindow {
  Q_OBJECT

 public:
  explicit TForm1(player::PlayerPaths paths, QWidget* parent = nullptr);
  ~TForm1() override;

  // The clock-sync and zoom windows, created after this one.
  void SetCompanions(TForm2* clockSync, TForm3* zoom);

  player::Player& GetPlayer() { return player_; }

  // Controls, under the names the rest of the program and the tests use.
  QFrame* Panel1 = nullptr;
  desktop::PictureCanvas* Image1 = nullptr;
  imaging::JpegPicture Image2;  // the off-screen picture
  desktop::TrackBar* TrackBar1 = nullptr;
  QLabel* Label8 = nullptr;
  desktop::TrackBar* TrackBar2 = nullptr;
  QPushButton* BitBtn4 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* BitBtn5 = nullptr;
  QFrame* Panel3 = nullptr;
  QLabel* Label9 = nullptr;
  desktop::JumpBox* MaskEdit1 = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label5 = nullptr;
  QFrame* Panel2 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  // Under the listed layout, across the whole client: the recording's time,
  // its stretches, activity, damaged frames and the shown frame.
  desktop::Timeline* Timeline1 = nullptr;
  // Over the picture area until a recording is open: how to open one.
  QLabel* NothingOpenHint = nullptr;
  QLabel* StampNote = nullptr;  // beside the menus while a recording's stamps are read
  // Under the timeline: short notes of what a key found (ShowStatus).
  QStatusBar* StatusLine = nullptr;
  QLabel* PaceRateLabel = nullptr;  // beside the speed bar: "×4" at the recording's pace
  QMenu* N2 = nullptr;
  QAction* N8 = nullptr;
  QAction* N9 = nullptr;
  QAction* GoToTimeItem = nullptr;  // "转到时间…", after the original items
  QAction* ExportVideoItem = nullptr;     // "导出视频…"
  QAction* ExportPicturesItem = nullptr;  // "导出图片…"
  QAction* AcquireItem = nullptr;         // "复制录像并校验…"
  QAction* ReportItem = nullptr;          // "生成报告…"
  QMenu* N3 = nullptr;
  QAction* N4 = nullptr;
  QAction* N10 = nullptr;
  QAction* CheckItem = nullptr;  // "检查录像…", after the original items
  QAction* SkipQuietItem = nullptr;  // "跳过无活动片段", a check item
  QAction* SnapshotFolderItem = nullptr;  // "收藏夹位置…"
  QAction* RecordingPaceItem = nullptr;  // "按录像时间播放", a check item
  QAction* AllFramesItem = nullptr;      // "显示全部帧", a check item
  QLabel* OutsideIndexNote = nullptr;    // in the status line: "索引之外"
  QAction* AddBookmarkItem = nullptr;     // "添加书签…"
  QAction* EventListItem = nullptr;       // "事件列表"
  QAction* FullScreenItem = nullptr;      // "全屏", a check item
  // The region events are looked for in, outlined on the picture.
  QFrame* RegionFrame = nullptr;
  QMenu* N1 = nullptr;
  QAction* N5 = nullptr;
  QAction* OpenFolderItem = nullptr;      // "打开文件夹…", at the file menu's end
  QAction* QuitItem = nullptr;            // "退出", Ctrl+Q, the file menu's last
  QAction* ProgramVersionItem = nullptr;  // this program's version, under N5

  // PlayerWindow.
  void SetFrameNumberText(const std::string& text) override;
  void SetDateText(const std::string& text) override;
  void SetTimeText(const std::string& text) override;
  void FrameShown(std::optional<recording::StampTime> when) override;
  bool LoadPicture(std::span<const std::uint8_t> jpeg) override;
  imaging::DrawResult DrawPicture() override;
  void ShowPictureUnavailable(const std::string& text) override;
  int BarWidth() const override;
  void SetBarMaximum(int maximum) override;
  int BarPosition() const override;
  void SetBarPosition(int position) override;
  int SpeedBarMaximum() const override;
  int SpeedBarPosition() const override;
  void SetLastFrameText(const std::string& text) override;
  void MarksChanged(const std::optional<player::MarkedBounds>& marked) override;
  void SetJumpText(const std::string& text) override;
  std::optional<int> JumpNumber() const override;
  std::string PlayCaption() const override;
  void SetPlayCaption(const std::string& caption, player::CaptionColour colour) override;
  using PlayerWindow::ShowMessage;
  void ShowMessage(const std::string& text, player::MessageIcon icon, const std::string& details) override;
  bool AskQuestion(const std::string& text, const std::string& details) override;
  std::optional<std::string> AskRecordingPath() override;
  void PumpWait(int ms) override;
  std::int64_t NowUs() const override;
  void SetPaceRateText(const std::string& text) override;
  bool OpenFolderInBrowser(const std::string& folder) override;
  void ShowZoom(const std::string& path, bool shown, const std::string& unavailableText) override;
  void RunBeside(const std::string& label, const std::function<void(const jobs::JobControl&)>& work) override;
  void RecordingOpened(const std::string& path) override;
  void NumberingChanged(const recording::AllFrames* all) override;
  void FrameOutsideIndex(bool outside) override;
  void ShowStatus(const std::string& text) override;
  std::optional<std::string> AskNote(const std::string& prompt, const std::string& initial) override;
  void BookmarksChanged(const std::vector<jobs::Bookmark>& bookmarks) override;
  void DrawAdjusted(const imaging::RgbImage& picture) override;
  void SetAdjustedText(const std::string& text) override;
  std::optional<jobs::PictureRegion> VisiblePart() const override;

  // Looking closely: the adjustments' panel (J), made when first asked for;
  // the line over the picture while any is on; the saved view (Shift+S).
  void AdjustClick();
  AdjustPanel* Adjuster() const { return adjuster_; }
  QLabel* AdjustedLine = nullptr;
  QAction* AdjustItem = nullptr;
  QAction* SaveViewItem = nullptr;

 public slots:
  void N8Click();
  void AllFramesToggled(bool on);
  void N9Click();
  void N4Click();
  void N10Click();
  void SnapshotFolderClick();
  void BitBtn2Click();
  void BitBtn4Click();
  void BitBtn5Click();
  void TrackBar1OnChange();
  void SpdOnChange();
  void MaskEditOnChange();
  void Image1Click();
  void GoToTimeClick();
  void CheckClick();
  void EventListClick();
  void ExportVideoClick();
  void ExportPicturesClick();
  void AcquireClick();
  void ReportClick();
  void TimelineChosen(desktop::TimelineTime when);
  void TimelineHover(desktop::TimelineTime when, QPoint at);

  // The check window of the last check, while it is open.
  CheckWindow* Checker() const { return checker_.get(); }
  // The event list, once it has been opened.
  EventList* Events() const { return eventList_; }
  // Whether the stamps of the recording just opened are still being read.
  bool ReadingStamps() const;
  // Whether the activity of the recording just opened is still being found.
  bool ScanningActivity() const override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // The listed layout at the first size; beyond it the picture area takes
  // the room, the controls beside it keep to its right edge and the bars to
  // its foot.
  void resizeEvent(QResizeEvent* event) override;
  // A recording folder, a ".tag" file or "index.cfg" dropped on the window
  // opens as the Open command would open it.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildControls();
  void BuildMenu();
  void BindEvents();
  void BindKeys();
  // Runs a move of the keyboard: playback, when running, stops first.
  void Move(const std::function<void()>& move);
  // Where the open dialog starts: the open recording's folder, else the one
  // a recording was last opened from, else the home folder.
  QString DialogFolder() const;
  // The open recording's folder, which the window's title names.
  std::string RecordingFolder() const;
  void FormCreate();
  void Form1OnClose();
  // Full screen, or back to the window as it was.
  void SetFullScreen(bool on);
  // The open dialog's folder item: a recording folder chosen as a folder.
  void OpenFolderClick();
  // Where the window was last, or the listed place, on a screen.
  void PlaceOnScreen();

  player::Player player_;
  std::string openedPath_;  // the recording open now, as it was given, as bytes
  QString recordingCaption_;  // the caption of the recording open now, in its own numbering
  ExportFlow exportFlow_;
  AcquireFlow acquireFlow_;
  ReportFlow reportFlow_;
  std::unique_ptr<CheckWindow> checker_;
  EventList* eventList_ = nullptr;  // a child window, made when first asked for
  RecordingOverview* overview_ = nullptr;
  RegionDrawer* region_ = nullptr;
  TForm2* form2_ = nullptr;
  TForm3* form3_ = nullptr;
  AdjustPanel* adjuster_ = nullptr;
};

}  // namespace kesto::ui
