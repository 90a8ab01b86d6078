/*
 * Finds a caption by its key and language, and fills numbered marks in message texts. Text goes
 * through TextPair to the one table, and both hand out references into it rather than copies.
 * Filled stands apart: it builds a new string and does not use the table.
 */
#include "player/texts.h"

#include <map>

namespace kesto::player::texts {
namespace {

const std::map<TextKey, UiTextPair>& Tables() {
  // Built on first use, before any window exists, and kept for the process.
  static const std::map<TextKey, UiTextPair> tables = {
      {TextKey::TitleText, {"Kesto播放器", "Quelby Player"}},
      {TextKey::PlayText, {"播放", "Play"}},
      {TextKey::PauseText, {"暂停", "Pause"}},
      {TextKey::TotalFramesText, {"总帧数", "Total frame"}},
      {TextKey::SavedToText, {"图片存储于：", "Picture save to: "}},
      {TextKey::GoToText, {"跳转至", "GoTo"}},
      {TextKey::FileMenuText, {"文件", "File"}},
      {TextKey::OpenFileText, {"打开文件", "Open file"}},
      {TextKey::OpenCollectionText, {"打开收藏夹", "Open collection"}},
      {TextKey::AboutText, {"关于", "About"}},
      {TextKey::OtherFunctionsText, {"其他功能", "Other functions"}},
      {TextKey::SyncTimeText, {"同步时间", "Sync time"}},
      {TextKey::ZoomInText, {"图片放大", "Zoom in"}},
      {TextKey::VersionText, {"版本:Pimola V3.5(2011/1/5)", "Version:Pimola V3.5(2011/1/5)"}},
      {TextKey::NotLoadedText, {"你还没加载文件呢！", "Please Load file!"}},
      {TextKey::UnknownFileText, {"文件无法识别！", "Unknow file"}},
      {TextKey::IncompleteText, {"录像文件系统不完整！", "The record file system is incomplete!"}},
      {TextKey::SaveFailedText, {"图片保存失败！", "Picture not saved!"}},
      {TextKey::ClockTitleText, {"Tavik播放器", "Tavik Player"}},
      {TextKey::ExpressTimeText, {"时间传递", "Express time"}},
      {TextKey::SyncToText, {"时间传输至：", "Time sync to: "}},
      {TextKey::InsertCardText,
       {",请尽快将SD卡插入Tavik中同步时间!", ", Insert the SD Card into the Tavik for time sync up!"}},
      {TextKey::CreateFailText,
       {"文件不能建立，请确定选择的磁盘驱动器是否正确！", "Can't create the file, please check your disc!"}},
  };
  return tables;
}

}  // namespace

// A key without a row makes at() throw std::out_of_range, so a new TextKey needs its row in the
// table above.
const UiTextPair& TextPair(TextKey key) { return Tables().at(key); }

const std::string& Text(TextKey key, int element) { return TextPair(key)[element]; }

}  // namespace kesto::player::texts

namespace kesto::player::texts {

std::string Filled(std::string text, std::initializer_list<std::string> values) {
  // One pass, so that a value holding "%2" stays as it is.
  std::string filled;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // A mark has one digit, 1 to 9: "%12" is value 1 followed by a plain "2". A "%" at the very
    // end is copied.
    const bool mark = text[at] == '%' && at + 1 < text.size() && text[at + 1] >= '1' && text[at + 1] <= '9';
    // Without a mark n equals the number of values, so the character is copied as it stands, as is
    // a mark numbered past them.
    const std::size_t n = mark ? static_cast<std::size_t>(text[at + 1] - '1') : values.size();
    if (n < values.size()) {
      filled += *(values.begin() + n);
      // Steps onto the digit; the loop's own step then passes it.
      ++at;
    } else {
      filled += text[at];
    }
  }
  return filled;
}

}  // namespace kesto::player::texts
