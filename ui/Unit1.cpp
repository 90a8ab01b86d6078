// The main window's binding: its controls laid out, their events, keys and
// drops bound to the player, and the PlayerWindow the player reaches it by.
#include "ui/Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenuBar>
#include <QMimeData>
#include <QResizeEvent>
#include <QSettings>
#include <QShortcut>
#include <QStyle>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "desktop/file_names.h"
#include "desktop/glyph_label.h"
#include "desktop/message_box.h"
#include "desktop/qt_text.h"
#include "os/file.h"
#include "desktop/pump_wait.h"
#include "desktop/tick_count.h"
#include "desktop/window_place.h"
#include "recording/recording_set.h"
#include "player/texts.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/check_window.h"
#include "ui/adjust_panel.h"
#include "ui/event_list.h"
#include "ui/go_to_time_dialog.h"
#include "ui/job_runner.h"
#include "ui/painting.h"
#include "ui/picture_region.h"
#include "ui/recording_overview.h"

namespace kesto::ui {

using namespace player::texts;
namespace {

// The client area below the menu.
constexpr int ClientWidth = 571;
constexpr int ClientHeight = 343;
// The timeline under the client, across its width (the control's own height
// at the window's font; tests/e2e/player_e2e.sh counts on it).
constexpr int TimelineHeight = 72;
// The status line under the timeline, and how long a note stays in it
// (tests/e2e/player_e2e.sh counts on the height too).
constexpr int StatusHeight = 20;
constexpr int StatusNoteMs = 8000;

// The menu bar's height at a window width, as the main window's layout
// gives it (its height for that width, which may differ from its size hint,
// as it does under Windows' fonts).
int MenuBarHeight(const QMenuBar* bar, int width) {
  const int forWidth = bar->heightForWidth(std::max(width, bar->minimumWidth()));
  return forWidth >= 0 ? forWidth : bar->sizeHint().height();
}

using desktop::Q;
using desktop::U;

// The folder a recording was last opened from, kept between runs.
const QString LastFolderKey = QStringLiteral("open/lastFolder");
const QString WindowPlaceKey = QStringLiteral("window/place");
// The snapshot folder the user chose, kept between runs.
const QString SnapshotFolderKey = QStringLiteral("snapshots/folder");

QPushButton* MakeButton(QWidget* parent, const QString& text, QRect place, bool bold) {
  auto* button = new QPushButton(text, parent);
  button->setGeometry(place);
  button->setFont(PixelFont(16, bold));
  button->setFocusPolicy(Qt::TabFocus);
  Paint(button, Navy);
  return button;
}

QFrame* MakeInfoPanel(QWidget* parent, QRect place) {
  auto* panel = new QFrame(parent);
  panel->setGeometry(place);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setLineWidth(2);
  Paint(panel, White, Desktop);
  return panel;
}

}  // namespace

TForm1::TForm1(player::PlayerPaths paths, QWidget* parent)
    : QMainWindow(parent),
      player_(*this, std::move(paths)),
      exportFlow_(this, *this, player_),
      acquireFlow_(this, *this, player_),
      reportFlow_(this, *this, player_) {
  setObjectName("Form1");
  setFont(PixelFont(11, false));
  BuildControls();
  BuildMenu();
  BindEvents();
  BindKeys();
  setAcceptDrops(true);
  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::SetCompanions(TForm2* clockSync, TForm3* zoom) {
  form2_ = clockSync;
  form3_ = zoom;
}

void TForm1::BuildControls() {
  auto* client = new QWidget(this);
  client->setFixedSize(ClientWidth, ClientHeight);
  setCentralWidget(client);
  // The timeline goes under the listed client, which is the listed size at
  // the window's first size: the window grows by the timeline's height, and
  // the main window's layout keeps the client, sized by resizeEvent, at its
  // top left.
  Timeline1 = new desktop::Timeline(this);
  Timeline1->setObjectName("Timeline1");
  Timeline1->FitAllAction()->setText(U(player::texts::TimelineFitAllText));
  // Not the main window's own status bar: placed by hand like the timeline,
  // so the listed client keeps its place.
  StatusLine = new QStatusBar(this);
  StatusLine->setObjectName("StatusLine");
  StatusLine->setSizeGripEnabled(false);
  // "索引之外" while the frame shown lies outside the recording's numbering.
  OutsideIndexNote = new QLabel(U(player::texts::OutsideIndexText), StatusLine);
  OutsideIndexNote->setObjectName("OutsideIndexNote");
  StatusLine->addPermanentWidget(OutsideIndexNote);
  OutsideIndexNote->hide();

  Panel1 = new QFrame(client);
  Panel1->setGeometry(10, 10, 360, 300);
  Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Panel1->setLineWidth(1);
  Image1 = new desktop::PictureCanvas(QSize(player::PictureWidth, player::PictureHeight), Panel1);
  Image1->setObjectName("Image1");
  Image1->move(2, 4);
  RegionFrame = new QFrame(Panel1);
  RegionFrame->setObjectName("RegionFrame");
  RegionFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
  RegionFrame->setStyleSheet("QFrame { color: yellow; background: transparent; }");
  RegionFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
  RegionFrame->hide();
  // Over the picture's top left while any adjustment is on.
  AdjustedLine = new QLabel(Image1);
  AdjustedLine->setObjectName("AdjustedLine");
  AdjustedLine->setTextFormat(Qt::PlainText);
  AdjustedLine->setStyleSheet("QLabel { color: white; background: rgba(0, 0, 0, 160); padding: 1px 4px; }");
  AdjustedLine->setAttribute(Qt::WA_TransparentForMouseEvents);
  AdjustedLine->move(4, 4);
  AdjustedLine->hide();
  NothingOpenHint = MakeLabel(Panel1, U(NothingOpenHintText), Image1->geometry(), 13, false, Qt::darkGray,
                              std::nullopt, Qt::AlignCenter);
  NothingOpenHint->setObjectName("NothingOpenHint");
  NothingOpenHint->setWordWrap(true);
  // A click goes through to the picture, which answers it as without the hint.
  NothingOpenHint->setAttribute(Qt::WA_TransparentForMouseEvents);

  TrackBar1 = new desktop::TrackBar(client);
  TrackBar1->setObjectName("TrackBar1");
  TrackBar1->setGeometry(0, 312, 369, 25);
  TrackBar1->SetMaximum(20);
  TrackBar1->SetTickMarks(QSlider::TicksBelow, 1);

  Label8 = MakeLabel(client, SpeedLabelText, QRect(376, 312, 51, 20), 16, false, Navy);
  Label8->setObjectName("Label8");
  FitText(Label8);  // the system's 16-pixel sans is wider than the box's 51
  TrackBar2 = new desktop::TrackBar(client);
  TrackBar2->setObjectName("TrackBar2");
  TrackBar2->setGeometry(432, 310, 129, 27);
  TrackBar2->SetMaximum(10);
  TrackBar2->SetPosition(5);
  TrackBar2->SetTickMarks(QSlider::TicksBelow, 1);
  // Above the speed bar's right end, in the gap under the frame panel: the
  // rate of playback at the recording's pace, empty at the bar's pace.
  PaceRateLabel = MakeLabel(client, QString(), QRect(432, 297, 129, 13), 11, true, Navy, std::nullopt,
                            Qt::AlignRight | Qt::AlignVCenter);
  PaceRateLabel->setObjectName("PaceRateLabel");

  BitBtn4 = MakeButton(client, StepBackText, QRect(376, 42, 49, 33), true);
  BitBtn2 = MakeButton(client, QString(), QRect(440, 35, 57, 46), false);
  BitBtn5 = MakeButton(client, StepForwardText, QRect(512, 42, 41, 33), true);
  BitBtn4->setObjectName("BitBtn4");
  BitBtn2->setObjectName("BitBtn2");
  BitBtn5->setObjectName("BitBtn5");

  Panel3 = MakeInfoPanel(client, QRect(376, 120, 185, 89));
  Label9 = MakeLabel(Panel3, QString(), QRect(8, 24, 81, 16), 13, true, White);
  MaskEdit1 = new desktop::JumpBox(Panel3);
  MaskEdit1->setObjectName("MaskEdit1");
  MaskEdit1->setGeometry(96, 16, 81, 28);
  MaskEdit1->setFont(PixelFont(16, true));
  FitText(MaskEdit1, desktop::JumpBox::Places, QStringLiteral("0123456789_"));
  Paint(MaskEdit1, Blue, White);
  MaskEdit1->SetText(JumpStartText);
  Label7 = MakeLabel(Panel3, QString(), QRect(8, 64, 81, 16), 13, true, White);
  Label5 = MakeLabel(Panel3, "0", QRect(96, 56, 82, 25), 19, true, White, Teal, Qt::AlignRight | Qt::AlignTop);

  Panel2 = MakeInfoPanel(client, QRect(376, 216, 185, 81));
  // The frame's number, date and time change with every frame played.
  using desktop::GlyphLabel;
  Label1 = MakeLabel<GlyphLabel>(Panel2, NoFrameText, QRect(16, 8, 161, 29), 24, true, White, Teal,
                                 Qt::AlignRight | Qt::AlignTop);
  // The date and time fill their boxes with the panel's own colour: an opaque
  // label repaints alone, where a see-through one has the panel and its
  // bevel painted again behind it on every change.
  Label2 = MakeLabel<GlyphLabel>(Panel2, NoDateText, QRect(8, 48, 97, 25), 13, true, White, Desktop,
                                 Qt::AlignRight | Qt::AlignTop);
  Label3 = MakeLabel<GlyphLabel>(Panel2, NoTimeText, QRect(112, 48, 65, 25), 13, true, White, Desktop,
                                 Qt::AlignRight | Qt::AlignTop);
  Label1->setObjectName("Label1");
  Label2->setObjectName("Label2");
  Label3->setObjectName("Label3");
  Label5->setObjectName("Label5");
}

void TForm1::BuildMenu() {
  QMenuBar* bar = menuBar();
  N2 = bar->addMenu(QString());
  N8 = N2->addAction(QString());
  N9 = N2->addAction(QString());
  GoToTimeItem = N2->addAction(QString::fromUtf8(GoToTimeItemText));
  ExportVideoItem = N2->addAction(U(ExportVideoItemText));
  ExportPicturesItem = N2->addAction(U(ExportPicturesItemText));
  AcquireItem = N2->addAction(U(AcquireItemText));
  ReportItem = N2->addAction(U(ReportItemText));
  SaveViewItem = N2->addAction(U(SaveViewItemText));
  N3 = bar->addMenu(QString());
  N4 = N3->addAction(QString());
  N10 = N3->addAction(QString());
  CheckItem = N3->addAction(QString::fromUtf8(CheckItemText));
  SkipQuietItem = N3->addAction(U(SkipQuietItemText));
  SkipQuietItem->setCheckable(true);
  SnapshotFolderItem = N3->addAction(U(SnapshotFolderItemText));
  RecordingPaceItem = N3->addAction(U(RecordingPaceItemText));
  RecordingPaceItem->setCheckable(true);
  connect(RecordingPaceItem, &QAction::toggled, this, [this](bool on) { player_.SetRecordingPace(on); });
  AllFramesItem = N3->addAction(U(AllFramesItemText));
  AllFramesItem->setCheckable(true);
  connect(AllFramesItem, &QAction::toggled, this, &TForm1::AllFramesToggled);
  AddBookmarkItem = N3->addAction(U(AddBookmarkItemText));
  EventListItem = N3->addAction(U(EventListItemText));
  FullScreenItem = N3->addAction(U(FullScreenItemText));
  FullScreenItem->setCheckable(true);
  AdjustItem = N3->addAction(U(AdjustItemText));
  OpenFolderItem = N2->addAction(U(OpenFolderItemText));
  QuitItem = N2->addAction(U(QuitItemText));
  N1 = bar->addMenu(QString());
  N5 = N1->addAction(QString());  // the version; choosing it does nothing
  ProgramVersionItem = N1->addAction(U(ProgramVersionText).arg(QStringLiteral(KESTO_VERSION)));
  N2->setObjectName("N2");
  N3->setObjectName("N3");
  N1->setObjectName("N1");
  // Beside the menus, out of the listed layout: how far reading the stamps
  // of a recording just opened has got.
  StampNote = new QLabel(bar);
  StampNote->setTextFormat(Qt::PlainText);
  bar->setCornerWidget(StampNote, Qt::TopRightCorner);
}

void TForm1::BindEvents() {
  connect(N8, &QAction::triggered, this, &TForm1::N8Click);
  connect(N9, &QAction::triggered, this, &TForm1::N9Click);
  connect(GoToTimeItem, &QAction::triggered, this, &TForm1::GoToTimeClick);
  connect(CheckItem, &QAction::triggered, this, &TForm1::CheckClick);
  connect(ExportVideoItem, &QAction::triggered, this, &TForm1::ExportVideoClick);
  connect(ExportPicturesItem, &QAction::triggered, this, &TForm1::ExportPicturesClick);
  connect(AcquireItem, &QAction::triggered, this, &TForm1::AcquireClick);
  connect(ReportItem, &QAction::triggered, this, &TForm1::ReportClick);
  connect(N4, &QAction::triggered, this, &TForm1::N4Click);
  connect(SkipQuietItem, &QAction::toggled, this, [this](bool on) { player_.SetSkipQuiet(on); });
  connect(N10, &QAction::triggered, this, &TForm1::N10Click);
  connect(SnapshotFolderItem, &QAction::triggered, this, &TForm1::SnapshotFolderClick);
  connect(AddBookmarkItem, &QAction::triggered, this, [this] {
    player_.StopPlayback();  // the frame shown is the one marked
    player_.AddBookmark();
  });
  connect(EventListItem, &QAction::triggered, this, &TForm1::EventListClick);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
  connect(BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
  connect(TrackBar1, &desktop::TrackBar::changed, this, &TForm1::TrackBar1OnChange);
  connect(TrackBar2, &desktop::TrackBar::changed, this, &TForm1::SpdOnChange);
  connect(MaskEdit1, &desktop::JumpBox::changed, this, &TForm1::MaskEditOnChange);
  connect(Image1, &desktop::PictureCanvas::clicked, this, &TForm1::Image1Click);
  connect(Timeline1, &desktop::Timeline::TimeChosen, this, &TForm1::TimelineChosen);
  connect(Timeline1, &desktop::Timeline::HoverAt, this, &TForm1::TimelineHover);
  connect(FullScreenItem, &QAction::triggered, this, &TForm1::SetFullScreen);
  connect(AdjustItem, &QAction::triggered, this, &TForm1::AdjustClick);
  connect(SaveViewItem, &QAction::triggered, this, [this] { player_.SaveView(); });
  connect(OpenFolderItem, &QAction::triggered, this, &TForm1::OpenFolderClick);
  connect(QuitItem, &QAction::triggered, this, &TForm1::close);
  overview_ = new RecordingOverview(*Timeline1, *StampNote, player_, this);
  region_ = new RegionDrawer(*Image1, *RegionFrame, player_, [this] { overview_->Rescore(); }, this);
}

void TForm1::FormCreate() {
  // The picture area starts as a white 352 x 288 surface (the canvas's own).
  // The snapshot folder is made by the first snapshot, not here: a folder
  // the user chose before takes the place of the one the program was given.
  player_.SetSnapshotFolder(desktop::PathBytes(QSettings().value(SnapshotFolderKey).toString()));
  player_.SpeedChange();
  setWindowTitle(Q(MainText(TextKey::TitleText)));
  N2->setTitle(Q(MainText(TextKey::FileMenuText)));
  N8->setText(Q(MainText(TextKey::OpenFileText)));
  N9->setText(Q(MainText(TextKey::OpenCollectionText)));
  N3->setTitle(Q(MainText(TextKey::OtherFunctionsText)));
  N4->setText(Q(MainText(TextKey::SyncTimeText)));
  N10->setText(Q(MainText(TextKey::ZoomInText)));
  N1->setTitle(Q(MainText(TextKey::AboutText)));
  N5->setText(Q(MainText(TextKey::VersionText)));
  BitBtn2->setText(Q(MainText(TextKey::PlayText)));
  Label7->setText(Q(MainText(TextKey::TotalFramesText)));
  Label9->setText(Q(MainText(TextKey::GoToText)));
  FitText(Label7);
  FitText(Label9);
  MaskEdit1->SetText(JumpStartText);  // already its text: notifies nothing

  // The first size is the listed one, and the smallest.
  const QSize first(ClientWidth, ClientHeight + TimelineHeight + StatusHeight + MenuBarHeight(menuBar(), ClientWidth));
  setMinimumSize(first);
  resize(first);
  PlaceOnScreen();
}

void TForm1::PlaceOnScreen() {
  // The listed place on first start, else where the window was last; moved
  // the least that keeps it whole on the screen it lands on, its title bar
  // (not yet known before it is shown) counted in.
  const QPoint listed(549, 237);
  const QVariant last = QSettings().value(WindowPlaceKey);
  const QPoint wanted = last.canConvert<QPoint>() ? last.toPoint() : listed;
  const QSize framed = size() + QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight));
  const QRect room = desktop::AvailableRoomAt(wanted + QPoint(framed.width() / 2, framed.height() / 2));
  const bool fits = room.contains(QRect(wanted, framed));
  // A first start on a screen too small for the listed place: centred.
  move(desktop::PlaceInside(fits || last.isValid() ? std::optional(wanted) : std::nullopt, framed, room));
}

// --- PlayerWindow ---------------------------------------------------------

void TForm1::SetFrameNumberText(const std::string& text) { Label1->setText(Q(text)); }
void TForm1::SetDateText(const std::string& text) { Label2->setText(Q(text)); }
void TForm1::SetTimeText(const std::string& text) { Label3->setText(Q(text)); }
void TForm1::FrameShown(std::optional<recording::StampTime> when) { Timeline1->SetShownTime(when); }

// The bar shades the marked steps; the timeline the marked times, when both
// ends' frames have a stamp to place them by.
void TForm1::MarksChanged(const std::optional<player::MarkedBounds>& marked) {
  TrackBar1->SetMarked(marked ? std::optional(std::pair{marked->FirstStep, marked->LastStep}) : std::nullopt);
  Timeline1->SetMarked(marked && marked->From && marked->To
                           ? std::optional(desktop::TimelineSpan{*marked->From, *marked->To})
                           : std::nullopt);
}

bool TForm1::LoadPicture(std::span<const std::uint8_t> jpeg) { return Image2.LoadBytes(jpeg.data(), jpeg.size()); }

imaging::DrawResult TForm1::DrawPicture() {
  const imaging::DrawResult result = Image1->ShowFrame(Image2);
  // The zoom window follows when asked to; a failed draw is told it by
  // ShowPictureUnavailable.
  if (form3_ != nullptr && result.ok) form3_->Follow(Image1->Shown());
  return result;
}

void TForm1::DrawAdjusted(const imaging::RgbImage& picture) {
  Image1->ShowImage(picture);
  // The zoom window, when it follows, keeps showing the frame as recorded.
  if (form3_ != nullptr) form3_->Follow(Image2);
}

void TForm1::SetAdjustedText(const std::string& text) {
  AdjustedLine->setText(Q(text));
  AdjustedLine->adjustSize();
  AdjustedLine->setVisible(!text.empty());
}

std::optional<jobs::PictureRegion> TForm1::VisiblePart() const {
  if (!Image1->View().Zoomed()) return std::nullopt;
  // Every frame pixel the area shows some of.
  const QRectF shown = Image1->VisibleFrame();
  const QSize frame = Image1->View().Frame();
  const int left = std::clamp(static_cast<int>(std::floor(shown.left())), 0, frame.width());
  const int top = std::clamp(static_cast<int>(std::floor(shown.top())), 0, frame.height());
  const int right = std::clamp(static_cast<int>(std::ceil(shown.right())), left, frame.width());
  const int bottom = std::clamp(static_cast<int>(std::ceil(shown.bottom())), top, frame.height());
  return jobs::PictureRegion{left, top, right - left, bottom - top};
}

void TForm1::AdjustClick() {
  if (adjuster_ == nullptr) {
    adjuster_ = new AdjustPanel(player_, [this](bool on) { Image1->SetSmooth(on); }, this);
    desktop::PlaceBeside(*adjuster_, *this);
  }
  adjuster_->Refresh();
  adjuster_->show();
  adjuster_->raise();
}

void TForm1::ShowPictureUnavailable(const std::string& text) {
  Image1->ShowUnavailable(Q(text));
  if (form3_ != nullptr) form3_->FollowUnavailable(Q(text));
}

int TForm1::BarWidth() const { return TrackBar1->width(); }
void TForm1::SetBarMaximum(int maximum) { TrackBar1->SetMaximum(maximum); }
int TForm1::BarPosition() const { return TrackBar1->Position(); }
void TForm1::SetBarPosition(int position) { TrackBar1->SetPosition(position); }
int TForm1::SpeedBarMaximum() const { return TrackBar2->Maximum(); }
int TForm1::SpeedBarPosition() const { return TrackBar2->Position(); }
void TForm1::SetLastFrameText(const std::string& text) { Label5->setText(Q(text)); }
void TForm1::SetJumpText(const std::string& text) { MaskEdit1->SetText(Q(text)); }
std::optional<int> TForm1::JumpNumber() const { return MaskEdit1->Number(); }

std::string TForm1::PlayCaption() const { return BitBtn2->text().toStdString(); }

void TForm1::SetPlayCaption(const std::string& caption, player::CaptionColour colour) {
  BitBtn2->setText(Q(caption));
  Paint(BitBtn2, colour == player::CaptionColour::Red ? Red : Navy);
}

void TForm1::ShowMessage(const std::string& text, player::MessageIcon icon, const std::string& details) {
  desktop::ShowMessageBox(this, Q(text), Q(MainText(TextKey::TitleText)),
                           icon == player::MessageIcon::Error ? desktop::MessageIcon::Error
                                                              : desktop::MessageIcon::None,
                           Q(details));
}

bool TForm1::AskQuestion(const std::string& text, const std::string& details) {
  return desktop::AskMessageBox(this, Q(text), Q(MainText(TextKey::TitleText)), desktop::MessageIcon::Error,
                                Q(details));
}

std::optional<std::string> TForm1::AskRecordingPath() {
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);  // the file need not exist
  // Name filters match in any letter case: "RECORD_0.TAG" is listed too.
  dialog.setNameFilter(U(RecordingFilesFilterText));
  dialog.setDefaultSuffix("tag");
  dialog.setDirectory(DialogFolder());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return desktop::PathBytes(dialog.selectedFiles().first());
}

std::string TForm1::RecordingFolder() const { return recording::FolderOf(openedPath_); }

QString TForm1::DialogFolder() const {
  if (!openedPath_.empty()) return desktop::TextFolder(openedPath_);
  const QString last = QSettings().value(LastFolderKey).toString();
  if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  return QDir::homePath();
}

void TForm1::RecordingOpened(const std::string& path) {
  openedPath_ = path;
  NothingOpenHint->hide();
  recordingCaption_ = U(RecordingCaptionText)
                          .arg(Q(MainText(TextKey::TitleText)),
                               QDir::toNativeSeparators(QDir(desktop::PathText(RecordingFolder())).absolutePath()));
  setWindowTitle(recordingCaption_);
  QSettings().setValue(LastFolderKey, QDir(desktop::TextFolder(path)).absolutePath());
  if (checker_) checker_->RecordingChanged(path);
  // Another recording, another camera: the whole frame again.
  Image1->ResetView();
  // The region kept for this recording, before the scan tells its scores.
  region_->Restore(RecordingFolder());
  overview_->Start(path);
}

void TForm1::AllFramesToggled(bool on) {
  player_.StopPlayback();
  player_.SetAllFrames(on);
  // Cancelled or refused: the item shows the numbering that is shown.
  const QSignalBlocker quiet(AllFramesItem);
  AllFramesItem->setChecked(player_.AllFramesShown() != nullptr);
}

void TForm1::NumberingChanged(const recording::AllFrames* all) {
  {
    const QSignalBlocker quiet(AllFramesItem);
    AllFramesItem->setChecked(all != nullptr);
  }
  if (!recordingCaption_.isEmpty()) {
    setWindowTitle(all != nullptr ? U(AllFramesCaptionText).arg(recordingCaption_) : recordingCaption_);
  }
  OutsideIndexNote->hide();
  if (all != nullptr) {
    Timeline1->SetOutsideIndex({all->OutsideStamps().begin(), all->OutsideStamps().end()});
  } else {
    Timeline1->SetOutsideIndex({});
  }
  // What the window found by frame number was found in the other numbering.
  if (checker_) checker_->RecordingChanged(openedPath_, player_.SharedAllFrames());
  overview_->NumberingChanged(openedPath_);
}

void TForm1::FrameOutsideIndex(bool outside) { OutsideIndexNote->setVisible(outside); }

bool TForm1::ScanningActivity() const { return overview_->ScanningActivity(); }
bool TForm1::ReadingStamps() const { return overview_->ReadingStamps(); }

void TForm1::RunBeside(const std::string& label, const std::function<void(const jobs::JobControl&)>& work) {
  RunWithProgress(this, Q(label), work);
}

void TForm1::PumpWait(int ms) { desktop::PumpWait(ms); }
std::int64_t TForm1::NowUs() const { return desktop::TickCountUs(); }
void TForm1::SetPaceRateText(const std::string& text) { PaceRateLabel->setText(Q(text)); }

void TForm1::ShowStatus(const std::string& text) {
  if (text.empty()) {
    StatusLine->clearMessage();
  } else {
    StatusLine->showMessage(Q(text), StatusNoteMs);
  }
}

bool TForm1::OpenFolderInBrowser(const std::string& folder) {
  return QDesktopServices::openUrl(desktop::LocalFileUrl(folder));
}

void TForm1::ShowZoom(const std::string& path, bool shown, const std::string& unavailableText) {
  if (form3_ == nullptr) return;
  if (shown) {
    form3_->ShowPicture(path);
  } else {
    form3_->ShowUnavailable(Q(unavailableText));
  }
}

// --- Event handlers ---------------------------------------------------------

void TForm1::N8Click() { player_.OpenCommand(); }
void TForm1::N9Click() { player_.OpenSnapshotFolder(); }

void TForm1::N4Click() {
  if (form2_ == nullptr) return;
  form2_->show();
  form2_->raise();
  form2_->activateWindow();
}

void TForm1::N10Click() { player_.Zoom(); }

void TForm1::OpenFolderClick() {
  const QString chosen = QFileDialog::getExistingDirectory(this, U(OpenFolderItemText), DialogFolder());
  if (chosen.isEmpty()) return;
  player_.StopPlayback();
  player_.OpenPath(desktop::PathBytes(chosen));
}

void TForm1::SnapshotFolderClick() {
  // Starts where the pictures go now, or above it while it is not made.
  QString shown = Q(player_.Context().CaptureDir);
  while (!shown.isEmpty() && !QFileInfo(shown).isDir() && QFileInfo(shown).path() != shown) {
    shown = QFileInfo(shown).path();
  }
  const QString chosen = QFileDialog::getExistingDirectory(this, U(SnapshotFolderTitleText), shown);
  if (chosen.isEmpty()) return;
  player_.SetSnapshotFolder(desktop::PathBytes(chosen));
  QSettings().setValue(SnapshotFolderKey, chosen);
}

void TForm1::BitBtn2Click() { player_.PlayButtonPress(); }
void TForm1::BitBtn4Click() { player_.StepBack(); }
void TForm1::BitBtn5Click() { player_.StepForward(); }
void TForm1::TrackBar1OnChange() { player_.BarChange(); }
void TForm1::SpdOnChange() { player_.SpeedChange(); }
void TForm1::MaskEditOnChange() { player_.Jump(); }
void TForm1::Image1Click() { player_.TakeSnapshot(); }

void TForm1::TimelineHover(desktop::TimelineTime when, QPoint) { overview_->Hover(when); }

void TForm1::TimelineChosen(desktop::TimelineTime when) {
  Move([this, when] { player_.GoToNearTime(when); });
}

void TForm1::ExportVideoClick() { exportFlow_.Video(openedPath_); }
void TForm1::ExportPicturesClick() { exportFlow_.Pictures(openedPath_); }
void TForm1::AcquireClick() { acquireFlow_.Run(openedPath_); }
void TForm1::ReportClick() { reportFlow_.Run(openedPath_); }

void TForm1::CheckClick() {
  if (!player_.GuardLoaded()) return;
  // A new check each time, of the recording open now; the former one stops.
  checker_ = std::make_unique<CheckWindow>(
      openedPath_,
      [this](std::int32_t frame) {
        player_.StopPlayback();
        player_.GoToFrame(frame);
      },
      nullptr, player_.SharedAllFrames());
  checker_->show();
  checker_->raise();
  checker_->activateWindow();
}

void TForm1::EventListClick() {
  if (eventList_ == nullptr) {
    eventList_ = new EventList(player_, *this, [this](std::int32_t frame) {
      player_.StopPlayback();
      player_.GoToFrame(frame);
    }, this);
    desktop::PlaceBeside(*eventList_, *this);
  }
  eventList_->Refresh();
  eventList_->show();
  eventList_->raise();
  eventList_->activateWindow();
}

std::optional<std::string> TForm1::AskNote(const std::string& prompt, const std::string& initial) {
  // Enter keeps the note, Escape drops it: QInputDialog's own keys.
  QInputDialog box(this);
  box.setObjectName("BookmarkNote");
  box.setWindowTitle(U(BookmarkNoteTitleText));
  box.setLabelText(Q(prompt));
  box.setTextValue(Q(initial));
  if (box.exec() != QDialog::Accepted) return std::nullopt;
  return box.textValue().toStdString();
}

void TForm1::BookmarksChanged(const std::vector<jobs::Bookmark>& bookmarks) {
  std::vector<desktop::TimelineBookmark> marks;
  for (const jobs::Bookmark& bookmark : bookmarks) {
    // A stamp naming no real time has no place on the time axis.
    if (const auto when = recording::ParseTimeText(bookmark.Stamp)) marks.push_back({*when, Q(bookmark.Note)});
  }
  Timeline1->SetBookmarks(std::move(marks));
  if (eventList_ != nullptr) eventList_->Refresh();
}

void TForm1::GoToTimeClick() {
  if (!player_.GuardLoaded()) return;
  player_.StopPlayback();
  const auto shown = player_.CurrentStamp();
  GoToTimeDialog dialog(shown ? *shown : ToStamp(QDateTime::currentDateTime()), this);
  if (dialog.exec() != QDialog::Accepted) return;
  if (const auto chosen = dialog.Chosen()) {
    player_.GoToGivenTime(*chosen);
  } else if (const auto time = dialog.ChosenTimeOfDay()) {
    player_.GoToTimeOfDay(*time);
  }
}

void TForm1::Form1OnClose() {
  if (!isFullScreen() && !isMaximized()) QSettings().setValue(WindowPlaceKey, pos());
  overview_->Stop();
  player_.WindowClose();
  // The program ends with this window, even while playback waits inside an
  // event or other windows are open.
  QCoreApplication::exit(0);
}

// --- Keys and drops -----------------------------------------------------------

void TForm1::BindKeys() {
  // Window shortcuts: they work whatever control has the focus, but the
  // jump box keeps its own editing keys.
  const auto bind = [this](QKeySequence key, auto handler) {
    connect(new QShortcut(key, this), &QShortcut::activated, this, handler);
  };
  bind(Qt::Key_Space, [this] { player_.PlayButtonPress(); });
  for (const auto key : {Qt::Key_Right, Qt::Key_Period}) bind(key, [this] { Move([this] { player_.StepForward(); }); });
  for (const auto key : {Qt::Key_Left, Qt::Key_Comma}) bind(key, [this] { Move([this] { player_.StepBack(); }); });
  bind(Qt::Key_Home, [this] { Move([this] { player_.GoToFrame(0); }); });
  bind(Qt::Key_End, [this] { Move([this] { player_.GoToLastFrame(); }); });
  bind(Qt::Key_S, [this] { Image1Click(); });
  bind(Qt::Key_PageDown, [this] { Move([this] { player_.StepMinute(+1); }); });
  bind(Qt::Key_PageUp, [this] { Move([this] { player_.StepMinute(-1); }); });
  bind(Qt::Key_I, [this] { player_.MarkIn(); });
  bind(Qt::Key_O, [this] { player_.MarkOut(); });
  bind(Qt::Key_N, [this] { Move([this] { player_.NextEvent(); }); });
  bind(QKeySequence(Qt::SHIFT | Qt::Key_N), [this] { Move([this] { player_.PreviousEvent(); }); });
  bind(Qt::Key_BracketRight, [this] { player_.PaceFaster(); });
  bind(Qt::Key_BracketLeft, [this] { player_.PaceSlower(); });
  bind(Qt::Key_Backslash, [this] { player_.PaceNormal(); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_B), [this] { Move([this] { player_.NextBookmark(); }); });
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), [this] { Move([this] { player_.PreviousBookmark(); }); });
  bind(Qt::Key_F, [this] { Timeline1->CentreOnShown(); });
  bind(QKeySequence(Qt::SHIFT | Qt::Key_F), [this] { Timeline1->FitAll(); });
  // The picture's zoom; the jump box keeps its digits (desktop/jump_box.cpp).
  for (const auto key : {Qt::Key_Plus, Qt::Key_Equal}) bind(key, [this] { Image1->Step(+1); });
  bind(Qt::Key_Minus, [this] { Image1->Step(-1); });
  bind(Qt::Key_0, [this] { Image1->ResetView(); });
  bind(Qt::Key_1, [this] { Image1->ShowActualSize(); });
  bind(Qt::Key_Escape, [this] {
    if (isFullScreen()) SetFullScreen(false);
  });
  // A menu item's own key is the item's shortcut, which the menu shows
  // beside it and which, like the shortcuts above, works wherever the focus
  // is in the window.
  N8->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  GoToTimeItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  ExportVideoItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  QuitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  N10->setShortcut(Qt::Key_Z);
  SkipQuietItem->setShortcut(Qt::Key_K);
  RecordingPaceItem->setShortcut(Qt::Key_T);
  AddBookmarkItem->setShortcut(Qt::Key_B);
  EventListItem->setShortcut(Qt::Key_L);
  FullScreenItem->setShortcut(Qt::Key_F11);
  AllFramesItem->setShortcut(Qt::Key_A);
  AdjustItem->setShortcut(Qt::Key_J);
  SaveViewItem->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_S));
}

void TForm1::Move(const std::function<void()>& move) {
  player_.StopPlayback();
  move();
}

namespace {

// The path a drop would open: one local folder, ".tag" file or "index.cfg".
// Kept as the bytes the drop names it by, which need not be text.
std::optional<std::string> DroppedRecording(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) return std::nullopt;
  const QUrl url = mime->urls().first();
  const std::string path = desktop::LocalFileBytes(url);
  if (path.empty()) return std::nullopt;
  const QFileInfo file(url.toLocalFile());  // its name's ASCII end reads the same as text
  const bool recording = os::IsDirectory(path) || file.suffix().compare("tag", Qt::CaseInsensitive) == 0 ||
                         file.fileName().compare(recording::IndexFileName, Qt::CaseInsensitive) == 0;
  if (!recording) return std::nullopt;
  return path;
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (DroppedRecording(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const auto path = DroppedRecording(event->mimeData());
  if (!path) return;
  event->acceptProposedAction();
  player_.StopPlayback();
  player_.OpenPath(*path);
}

void TForm1::SetFullScreen(bool on) {
  if (on) {
    showFullScreen();
  } else {
    showNormal();
  }
  FullScreenItem->setChecked(on);
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The client takes the room under the menu bar that the timeline and the
  // status line leave; never less than the listed client.
  QWidget* client = centralWidget();
  const int top = MenuBarHeight(menuBar(), width());
  const QSize room(std::max(ClientWidth, width()),
                   std::max(ClientHeight, height() - top - TimelineHeight - StatusHeight));
  if (client->size() != room) client->setFixedSize(room);
  const int wider = room.width() - ClientWidth;
  const int taller = room.height() - ClientHeight;
  // The picture grows; the controls right of it keep to its right edge, and
  // the position and speed bars to its foot, each beside its neighbours as
  // listed.
  Panel1->setGeometry(10, 10, 360 + wider, 300 + taller);
  Image1->setGeometry(2, 4, player::PictureWidth + wider, player::PictureHeight + taller);
  NothingOpenHint->setGeometry(Image1->geometry());
  TrackBar1->setGeometry(0, 312 + taller, 369 + wider, 25);
  Label8->move(376 + wider, 312 + taller);
  TrackBar2->move(432 + wider, 310 + taller);
  BitBtn4->move(376 + wider, 42);
  BitBtn2->move(440 + wider, 35);
  BitBtn5->move(512 + wider, 42);
  Panel3->move(376 + wider, 120);
  Panel2->move(376 + wider, 216);
  // Under the client, wherever the menu bar's height puts it.
  Timeline1->setGeometry(0, top + room.height(), room.width(), TimelineHeight);
  StatusLine->setGeometry(0, Timeline1->geometry().bottom() + 1, room.width(), StatusHeight);
}

void TForm1::closeEvent(QCloseEvent* event) {
  Form1OnClose();
  event->accept();
}

}  // namespace kesto::ui
