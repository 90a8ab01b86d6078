// Every fixed caption and message of the program, in the two languages the
// recorder's owners use. The main window shows the Chinese member, the clock
// window the English one; nothing switches them. Plain strings, kept below
// the player so that it names its messages without knowing any window.
#pragma once

#include <initializer_list>
#include <string>

namespace kesto::player::texts {

// A Chinese member (element 0) and an English member (element 1), UTF-8.
struct UiTextPair {
  std::string Chinese;
  std::string English;

  const std::string& operator[](int element) const { return element == 0 ? Chinese : English; }
};

// The element each window shows.
inline constexpr int MainElement = 0;
inline constexpr int ClockElement = 1;

enum class TextKey {
  // Main window.
  TitleText,
  PlayText,
  PauseText,
  TotalFramesText,
  SavedToText,
  GoToText,
  FileMenuText,
  OpenFileText,
  OpenCollectionText,
  AboutText,
  OtherFunctionsText,
  SyncTimeText,
  ZoomInText,
  VersionText,
  NotLoadedText,
  UnknownFileText,
  IncompleteText,
  SaveFailedText,
  // Clock-sync window.
  ClockTitleText,
  ExpressTimeText,
  SyncToText,
  InsertCardText,
  CreateFailText,
};

const UiTextPair& TextPair(TextKey key);
const std::string& Text(TextKey key, int element);

// Main-window texts are always shown in element 0, clock-window texts in 1.
inline const std::string& MainText(TextKey key) { return Text(key, MainElement); }
inline const std::string& ClockText(TextKey key) { return Text(key, ClockElement); }

// Texts outside the tables.
inline constexpr const char* NoDateText = "----/--/--";
inline constexpr const char* NoTimeText = "--:--:--";
inline constexpr const char* NoFrameText = "-------";
inline constexpr const char* JumpStartText = "0000000";
inline constexpr const char* JumpResetText = "0";
inline constexpr const char* SpeedLabelText = "Speed:";
inline constexpr const char* StepBackText = "-1";
inline constexpr const char* StepForwardText = "+1";
inline constexpr const char* ZoomCaptionText = "Zoom In";
// Centred on the dimmed former picture when the frame asked for cannot be shown.
inline constexpr const char* PictureUnavailableText = "此帧画面无法显示";
// The main window's caption while a recording is open: the title, then the
// recording's folder.
inline constexpr const char* RecordingCaptionText = "%1 - %2";
// Shown in the picture area until a recording is open.
inline constexpr const char* NothingOpenHintText = "按 Ctrl+O 打开录像，或把录像文件夹拖到这里";
// Below the unknown-file message of a recording whose index names data
// files its folder lacks: the files missing, then the question whether to
// open one that is there on its own.
inline constexpr const char* MissingFilesText = "缺少 %1";
inline constexpr const char* OpenPresentFileText = "是否单独打开现有的 %1？";
// Going to a date and time from the main window.
inline constexpr const char* GoToTimeItemText = "转到时间…";
inline constexpr const char* GoToTimeTitleText = "转到时间";
inline constexpr const char* NoFrameAtTimeText = "录像中没有这个时间或之后的画面。";
// Reading every frame's stamp for going to a time: the progress dialog's
// title when a search has to wait for it, and the note beside the menus
// while it is read as the recording opens (its percentage).
inline constexpr const char* StampIndexTitleText = "正在读取录像时间…";
inline constexpr const char* TimeSearchTitleText = "正在查找时间…";
inline constexpr const char* StampIndexProgressText = "正在读取录像时间… %1%";
// Below it, what the recording holds: its first and its last stamp, or
// that no frame has a readable one.
inline constexpr const char* RecordingStartsText = "录像开始：";
inline constexpr const char* RecordingEndsText = "录像结束：";
inline constexpr const char* NoStampsText = "录像中没有可读的时间。";
// Checking the recording from the main window.
inline constexpr const char* CheckItemText = "检查录像…";
inline constexpr const char* CheckTitleText = "检查录像";
inline constexpr const char* CheckCancelText = "取消";
inline constexpr const char* CheckCancelledText = "已取消";
// Good, incomplete, bad and unreadable frames, in that order.
inline constexpr const char* CheckSummaryText = "正常 %1 帧，不完整 %2 帧，损坏 %3 帧，无法读取 %4 帧";
inline constexpr const char* CheckColumnTexts[] = {"帧", "时间", "类别", "详情"};
// The kinds of CheckRow: a gap, a step backwards, an incomplete frame, a bad
// one, an unreadable one.
inline constexpr const char* CheckKindTexts[] = {"间隔", "倒退", "不完整", "损坏", "无法读取"};
// The check's header: the recording checked (its folder, then the file picked).
inline constexpr const char* CheckRecordingText = "录像：%1（%2）";
inline constexpr const char* CheckFolderText = "录像：%1";  // a recording opened as a folder
// When another recording has been opened since the check.
inline constexpr const char* CheckStaleText = "录像已更换，请重新检查。";
inline constexpr const char* CheckAgainText = "重新检查";
// Activity: playback showing the events alone, a check item of the other
// functions' menu.
inline constexpr const char* SkipQuietItemText = "跳过无活动片段";
// The timeline's context menu: the whole recording across it.
inline constexpr const char* TimelineFitAllText = "适合全部";
// Exporting a stretch of the recording from the main window: a video, or
// its frames as pictures; the stretch is marked with I and O.
inline constexpr const char* ExportVideoItemText = "导出视频…";
inline constexpr const char* ExportPicturesItemText = "导出图片…";
inline constexpr const char* ExportVideoTitleText = "导出视频";
inline constexpr const char* ExportFromText = "起始帧";
inline constexpr const char* ExportToText = "结束帧";
inline constexpr const char* ExportFormText = "格式";
inline constexpr const char* ExportTimeTrackText = "时间字幕";
inline constexpr const char* ExportH264Text = "H.264（手机、浏览器可播放）";
inline constexpr const char* ExportActivityOnlyText = "仅导出活动片段";
// Where H.264 draws the time: in a band added below the picture, or in one
// of its corners.
inline constexpr const char* ExportTimeAtText = "时间显示位置";
inline constexpr const char* ExportTimeBelowText = "下方";
inline constexpr const char* ExportTimeTopLeftText = "左上角";
inline constexpr const char* ExportTimeBottomRightText = "右下角";
// The rate row: frames a second, where 0 keeps the recording's own timing.
inline constexpr const char* ExportRateText = "帧率：";
inline constexpr const char* ExportRateStampsText = "按录像时间";
inline constexpr const char* ExportSaveTitleText = "保存视频";
// The save dialog's filter: the form's name, then its extension.
inline constexpr const char* ExportFilterText = "%1 视频 (*.%2)";
inline constexpr const char* ExportExistsText = "文件已存在，未替换：%1";
inline constexpr const char* ExportProgressText = "正在导出视频…";
// The video, the frames written, the frames skipped.
inline constexpr const char* ExportDoneText = "视频已导出：%1\n写入 %2 帧，跳过 %3 帧";
// After it, for H.264: the written frames of another size than the first,
// and the video's size they were scaled into.
inline constexpr const char* ExportScaledText = "\n其中 %1 帧大小不同，已缩放为 %2×%3";
inline constexpr const char* ExportPicturesTitleText = "选择保存图片的文件夹";
inline constexpr const char* ExportPicturesProgressText = "正在导出图片…";
// The folder, the pictures written, the frames skipped, and of those the
// ones whose file was already there.
inline constexpr const char* ExportPicturesDoneText = "图片已导出到：%1\n写入 %2 张，跳过 %3 帧（其中 %4 帧的文件已存在，未替换）";
// After either done box: the frames written though the decoder warned about
// their pictures.
inline constexpr const char* ExportIncompleteText = "\n其中 %1 帧画面不完整（解码有警告），也已写入";
// The picture export's done box offers to show the folder it made.
inline constexpr const char* ExportOpenFolderText = "打开文件夹";
inline constexpr const char* FolderNotShownText = "无法打开文件管理器，文件夹位于：";
// An export whose file or folder could not be written (read-only, full,
// gone): the place, then what to do; the dialog comes back.
inline constexpr const char* ExportWriteFailedText = "无法写入：%1\n磁盘可能只读、已满或已被移除，请另选位置。";
// The snapshot folder: choosing another (other functions' menu), and the
// folder named when the file browser cannot show it or it is not made yet.
inline constexpr const char* SnapshotFolderItemText = "收藏夹位置…";
inline constexpr const char* SnapshotFolderTitleText = "选择收藏夹位置";
inline constexpr const char* SnapshotFolderNotYetText = "收藏夹还没有图片，第一次截图时建立：";
inline constexpr const char* SnapshotFolderNotShownText = "无法打开文件管理器，收藏夹位于：";
// The verified copy of the open recording's folder (File menu): the item,
// the folder dialog, the progress, a chosen folder that is not empty or
// would not do, a copy that failed (why below it), and the done box: the
// folder and the files copied.
inline constexpr const char* AcquireItemText = "复制录像并校验…";
inline constexpr const char* AcquireTitleText = "选择存放副本的新文件夹或空文件夹";
inline constexpr const char* AcquireProgressText = "正在复制并校验录像…";
inline constexpr const char* AcquireNotEmptyText = "文件夹不是空的：%1\n请新建或选择一个空文件夹。";
inline constexpr const char* AcquireNotDoneText = "无法复制到：%1";
inline constexpr const char* AcquireFailedText = "复制失败，未完成的副本已删除：%1\n原因已记在其中的 acquisition.json。";
inline constexpr const char* AcquireDoneText =
    "录像已复制并校验：%1\n%2 个文件，副本与原件的 SHA-256 一致；校验值在 SHA256SUMS，记录在 acquisition.json。";
// The report of the open recording (File menu): the item, the save dialog
// and its file kinds, the progress, a name already taken, a report that
// could not be made (why below it), and the done box.
inline constexpr const char* ReportItemText = "生成报告…";
inline constexpr const char* ReportTitleText = "保存录像报告";
inline constexpr const char* ReportFileName = "录像报告.pdf";
inline constexpr const char* ReportFilterText = "PDF 文件 (*.pdf);;网页 (*.html)";
inline constexpr const char* ReportProgressText = "正在检查每一帧并生成报告…";
inline constexpr const char* ReportTakenText = "文件已存在，不会覆盖：%1\n请换一个名称。";
inline constexpr const char* ReportNotDoneText = "无法生成报告：%1";
inline constexpr const char* ReportDoneText = "报告已保存：%1";

// Every frame on the card (other functions' menu, key A): the item; the
// caption's mark while it is shown; beside the frame number, a frame the
// recording's own numbering leaves out; the dialog while the card is
// surveyed; a folder with no frame in any data file; and why such a frame
// takes no bookmark.
inline constexpr const char* AllFramesItemText = "显示全部帧";
inline constexpr const char* AllFramesCaptionText = "%1（显示全部帧）";
inline constexpr const char* OutsideIndexText = "索引之外";
inline constexpr const char* SurveyTitleText = "正在查看卡上的每一帧…";
inline constexpr const char* NoFramesOnCardText = "数据文件中没有可显示的帧";
inline constexpr const char* OutsideIndexBookmarkText =
    "此帧在录像的编号之外：书签只记在录像自己编号的帧上。";

}  // namespace kesto::player::texts

namespace kesto::player::texts {

// Bookmarks: the other functions' items, the note box (its title, and the
// frame and stamp it is for), what Ctrl+B and Ctrl+Shift+B say, and when
// the bookmarks cannot be kept.
inline constexpr const char* AddBookmarkItemText = "添加书签…";
inline constexpr const char* EventListItemText = "事件列表";
inline constexpr const char* BookmarkNoteTitleText = "书签备注";
inline constexpr const char* BookmarkNoteLabelText = "第 %1 帧（%2）的备注：";
inline constexpr const char* BookmarkAddedText = "已在第 %1 帧添加书签";
inline constexpr const char* BookmarkOfText = "第 %1 个书签，共 %2 个：%3";
inline constexpr const char* NoLaterBookmarkText = "后面没有书签了";
inline constexpr const char* NoEarlierBookmarkText = "前面没有书签了";
inline constexpr const char* BookmarkNotAddedText = "无法在此帧添加书签";
inline constexpr const char* BookmarksNotKeptText = "书签无法保存";
// The event list: its title, its columns, the kinds and the filter of all,
// its buttons and their dialogs.
inline constexpr const char* EventListTitleText = "事件列表";
inline constexpr const char* EventTimeColumnText = "时间";
inline constexpr const char* EventFrameColumnText = "帧";
inline constexpr const char* EventKindColumnText = "类型";
inline constexpr const char* EventNoteColumnText = "说明";
inline constexpr const char* AllKindsText = "全部";
inline constexpr const char* ActivityKindText = "活动";
inline constexpr const char* BookmarkKindText = "书签";
inline constexpr const char* DamagedKindText = "损坏帧";
inline constexpr const char* BreakKindText = "中断";
inline constexpr const char* EditBookmarkText = "编辑书签…";
inline constexpr const char* DeleteBookmarkText = "删除书签";
inline constexpr const char* ExportBookmarksText = "导出书签…";
inline constexpr const char* ImportBookmarksText = "导入书签…";
inline constexpr const char* BookmarksFilterText = "书签 (*.json)";
inline constexpr const char* BookmarksExportedText = "书签已导出：%1";
inline constexpr const char* BookmarksImportedText = "已导入 %1 个书签";
inline constexpr const char* BookmarksNotImportedText = "无法导入书签";
// The details of the event list's rows: an event's length and peak, a
// stretch of damaged frames, a break's length or a step back in time.
inline constexpr const char* EventDetailText = "%1 帧，最大变化 %2%";
inline constexpr const char* DamagedDetailText = "第 %1 至 %2 帧";
inline constexpr const char* GapDetailText = "中断 %1";
inline constexpr const char* BackwardsDetailText = "时间倒退";
// While what an export wrote is read back for its SHA-256, to be kept with
// the recording's bookmarks.
inline constexpr const char* RememberingText = "正在计算导出文件的 SHA-256…";

// A text with "%1", "%2" ... replaced by values in order.
std::string Filled(std::string text, std::initializer_list<std::string> values);

// The status line under the timeline: what N and Shift+N found. While the
// first scan of the recording goes on they answer from the events found so
// far, and say so.
inline constexpr const char* EventOfText = "第 %1 个活动事件，共 %2 个";
inline constexpr const char* NoLaterEventText = "后面没有活动事件了";
inline constexpr const char* NoEarlierEventText = "前面没有活动事件了";
inline constexpr const char* ScanningEventOfText = "第 %1 个活动事件；仍在查找活动，目前找到 %2 个";
inline constexpr const char* ScanningNoLaterText = "仍在查找活动：目前找到的 %1 个事件中，后面没有了";
inline constexpr const char* ScanningNoEarlierText = "仍在查找活动：目前找到的 %1 个事件中，前面没有了";
// A stale index found when a recording opens: the frames after the newest
// it admits that go on from it; and the dialog while a long run of them is
// counted.
inline constexpr const char* StaleIndexText = "索引可能已过期：录像最后还有 %1 帧未编号";
inline constexpr const char* StaleIndexTitleText = "正在查找未编号的帧…";
// Going to a time of day given alone: the formats the box takes, beside it;
// the frame found, the day's place among the days that have the time and
// their number; and the box when no day has it.
inline constexpr const char* GoToTimeFormatText = "格式：2025-01-01 00:05:00，或只写时刻 14:30:00";
inline constexpr const char* TimeOfDayDayText = "%1：有此时刻的第 %2 天，共 %3 天（再转到同一时刻即去下一天）";
inline constexpr const char* NoDayAtTimeText = "录像中没有哪一天有这个时刻的画面。";
// Playback at the recording's own pace (other functions' menu, key T):
// the item; the status line over a break it does not wait out, where the
// clock went back, and at the end, the frames it passed over to keep up.
inline constexpr const char* RecordingPaceItemText = "按录像时间播放";
inline constexpr const char* PaceRateText = "×%1";  // beside the speed bar: "×4", "×1/2"
inline constexpr const char* PaceSkippedText = "跳过 %1";
inline constexpr const char* PaceClockBackText = "时间倒退 %1";
inline constexpr const char* PacePassedOverText = "跟不上录像时间，略过了 %1 帧";
// The clock window, in its English: its button with no volume chosen, when
// some are listed and when none is.
inline constexpr const char* ChooseCardVolumeText = "Choose the SD card's drive first: nothing was written.";
inline constexpr const char* NoCardVolumeText =
    "No SD card found: insert it, then open this window again. Nothing was written.";
}  // namespace kesto::player::texts

namespace kesto::player::texts {
// The main window's picture: full screen (the other functions' menu, F11),
// and the zoom window following the frame shown.
inline constexpr const char* FullScreenItemText = "全屏";
inline constexpr const char* ZoomFollowsText = "跟随播放";
}  // namespace kesto::player::texts

namespace kesto::player::texts {
// Looking closely: the adjustments' panel (the other functions' menu, J),
// the line over the picture while any is on, and the saved view (the file
// menu, Shift+S).
inline constexpr const char* AdjustItemText = "调整画面…";
inline constexpr const char* AdjustPanelTitleText = "调整画面";
inline constexpr const char* AdjustResetText = "恢复原样";
inline constexpr const char* AdjustSmoothText = "平滑放大";
inline constexpr const char* AdjustAutoLevelsText = "自动色阶";
inline constexpr const char* AdjustBrightnessText = "亮度";
inline constexpr const char* AdjustContrastText = "对比度";
inline constexpr const char* AdjustGammaText = "伽马";
inline constexpr const char* AdjustSharpenText = "锐化";
inline constexpr const char* AdjustSharpenAmountText = "锐化强度";
inline constexpr const char* AdjustSharpenRadiusText = "锐化半径";
inline constexpr const char* AdjustAverageText = "平均帧数";
inline constexpr const char* AdjustAverageNoteText = "平均前后几帧，只适用于固定不动的摄像机；移动的物体会变模糊。";
// "已调整：自动色阶，平均 8 帧": the steps on, then the frames averaged.
inline constexpr const char* AdjustedPrefixText = "已调整：";
inline constexpr const char* AdjustedSeparatorText = "，";
inline constexpr const char* AdjustedAverageText = "平均 %1 帧";
inline constexpr const char* SaveViewItemText = "保存当前画面…";
// Shift+S while every frame on the card is shown: the saved view's record
// names the frame as the recording numbers it.
inline constexpr const char* SaveViewOwnNumberingText = "保存当前画面只用于录像自己编号的帧：请先关闭“显示全部帧”。";
// The file menu's folder item and its quit item, the open dialog's filter
// (a data file or the index), and the about menu's line for this program.
inline constexpr const char* OpenFolderItemText = "打开文件夹…";
inline constexpr const char* QuitItemText = "退出";
inline constexpr const char* RecordingFilesFilterText = "录像文件 (*.tag index.cfg)";
inline constexpr const char* ProgramVersionText = "Kesto-Player %1";
}  // namespace kesto::player::texts
