// A gathered report written out: as JSON for programs, and as one HTML
// page, in Chinese and English side by side, that the PDF is drawn from.
#include <cstdio>
#include <string>

#include "jobs/json_text.h"
#include "jobs/report_job.h"
#include "recording/stamp_time.h"

namespace kesto::jobs {
namespace {

// Writes one ReportContent out twice over, from the same fields and without touching the
// recording. ReportJson builds a tree of JsonValue objects and prints it at the end, while
// ReportHtml appends to the single string inside a Page from top to bottom, so its calls stand in
// the order the reader sees. Page does no escaping of its own: text that comes from the recording,
// the notes or the file system has to pass through Escaped or Hash before it is handed over. A
// missing stamp becomes an empty string here, which the JSON turns into null and the page leaves
// blank.
std::string StampOf(const std::optional<recording::StampTime>& when) {
  return when ? recording::TimeText(*when) : std::string();
}

// Text made safe for HTML; bytes that are no UTF-8 pass as they are, which
// a browser shows as a replacement mark rather than misreading the page.
std::string Escaped(const std::string& text) {
  std::string out;
  // Only a lower bound, as each escaped character grows; the string still enlarges itself when
  // needed.
  out.reserve(text.size());
  for (const char c : text) {
    // Each input character is looked at once and the output never again, so the ampersand that
    // begins an entity is not escaped a second time.
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      // Needed for text placed inside an attribute. Single quotes pass unchanged, so attributes
      // built from this text have to be written with double quotes.
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Packs three bytes into 24 bits and cuts them into four 6-bit digits. The bytes 77, 97, 110 make
// 5071214, whose digits 19, 22, 5 and 46 read "TWFu".
std::string Base64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // The exact final length, as every started group of three takes four characters: 4 bytes give (4
  // + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap to a huge number for an input of no bytes
  // or one.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    // The first digit needs no mask, since v never has more than 24 bits and the shift leaves six.
    out += {Digits[v >> 18], Digits[(v >> 12) & 63], Digits[(v >> 6) & 63], Digits[v & 63]};
  }
  // One byte left over fills two digits and two padding signs, so 77 alone gives "TQ==". Two left
  // over fill three digits and one sign, so 77, 97 give "TWE=". A length divisible by three enters
  // neither branch.
  if (i + 1 == bytes.size()) {
    const unsigned v = bytes[i] << 16;
    out += {Digits[v >> 18], Digits[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += {Digits[v >> 18], Digits[(v >> 12) & 63], Digits[(v >> 6) & 63], '='};
  }
  return out;
}

// Builds the page a section and a table at a time.
class Page {
 public:
  // Takes a literal from this file and adds it unescaped, as the other methods here do with their
  // text.
  void Heading(const char* text) { html_ += std::string("<h2>") + text + "</h2>\n"; }
  void Line(const std::string& text) { html_ += "<p>" + text + "</p>\n"; }
  // Opens a table that stays open until EndTable; Row and Wide belong between the two. Nothing
  // compares the number of cells with the number of heads, so a column added here must be added to
  // each Row and to the count given to Wide.
  void Table(std::initializer_list<const char*> heads) {
    html_ += "<table><tr>";
    for (const char* head : heads) html_ += std::string("<th>") + head + "</th>";
    html_ += "</tr>\n";
  }
  void Row(std::initializer_list<std::string> cells) {
    html_ += "<tr>";
    for (const std::string& cell : cells) html_ += "<td>" + cell + "</td>";
    html_ += "</tr>\n";
  }
  // A cell across the whole row, for a digest kept on one line.
  void Wide(int columns, const std::string& cell) {
    // columns has to equal the number of heads of the open table: 3 for the files, 4 for the
    // outputs.
    html_ += "<tr><td colspan=\"" + std::to_string(columns) + "\">" + cell + "</td></tr>\n";
  }
  void EndTable() { html_ += "</table>\n"; }
  // For markup the other methods do not offer, such as the page's frame, the smaller bookmark
  // headings and the pictures.
  void Raw(const std::string& text) { html_ += text; }
  const std::string& Html() const { return html_; }

 private:
  std::string html_;
};

// The class picks the small, fixed-width, unwrapped style from the page's style block, which keeps
// all 64 digits on one line.
std::string Hash(const std::string& hex) { return "<span class=\"hash\">" + Escaped(hex) + "</span>"; }

}  // namespace

// Some fields are always there and become null when unknown, such as sha256, acquisition, index
// and outside_index. Others, such as problem, acquired_sha256, survey_problem and notes_problem,
// are left out when empty. A program reading the answer relies on that difference, so keep a field
// in its group when changing it.
std::string ReportJson(const ReportContent& content, int indent) {
  const auto text = [](const std::string& value) { return JsonValue::String(value); };
  const auto number = [](std::int64_t value) { return JsonValue::Number(value); };
  const auto textOrNull = [](const std::string& value) {
    return value.empty() ? JsonValue::Null() : JsonValue::String(value);
  };
  // The lambda returns by value, so the content is moved out of the temporary object before that
  // object ends.
  const auto stamped = [&](const std::optional<StampedFrame>& frame) {
    if (!frame) return JsonValue::Null();
    return std::move(
        JsonValue::Object().Set("frame", number(frame->Frame)).Set("stamp", text(recording::TimeText(frame->When))));
  };
  JsonValue report = JsonValue::Object();
  report.Set("folder", text(content.Folder))
      .Set("opened", text(content.Opened))
      .Set("total_frames", number(content.TotalFrames));
  JsonValue files = JsonValue::Array();
  for (const ReportFile& file : content.Files) {
    JsonValue entry = JsonValue::Object();
    // number takes a signed 64-bit value, hence the cast of the unsigned size.
    entry.Set("name", text(file.Name))
        .Set("size", number(static_cast<std::int64_t>(file.Size)))
        .Set("modified", text(file.Modified))
        .Set("sha256", textOrNull(file.Sha256));
    if (!file.Problem.empty()) entry.Set("problem", text(file.Problem));
    if (!file.Acquired.empty()) entry.Set("acquired_sha256", text(file.Acquired));
    files.Add(std::move(entry));
  }
  report.Set("files", std::move(files));
  if (content.Acquisition) {
    const ReportAcquisition& a = *content.Acquisition;
    JsonValue findings = JsonValue::Array();
    for (const std::string& finding : a.Findings) findings.Add(text(finding));
    // findings is moved into the tree here and must not be used afterwards.
    report.Set("acquisition", std::move(JsonValue::Object()
                                            .Set("source", text(a.Source))
                                            .Set("program", text(a.Program))
                                            .Set("version", text(a.Version))
                                            .Set("started", text(a.Started))
                                            .Set("recorded_result", text(a.Result))
                                            .Set("checked_same", JsonValue::Bool(a.CheckedSame))
                                            .Set("findings", std::move(findings))));
  } else {
    report.Set("acquisition", JsonValue::Null());
  }
  if (content.Index) {
    const recording::RecordingIndex& index = *content.Index;
    JsonValue counts = JsonValue::Array();
    for (const std::uint32_t count : index.SlotCount) counts.Add(number(count));
    report.Set("index", std::move(JsonValue::Object()
                                      .Set("current_file", number(index.CurrentFile))
                                      .Set("write_position", number(index.WritePosition))
                                      .Set("slot_counts", std::move(counts))
                                      .Set("file_count", number(index.FileCount))
                                      .Set("filled_count", number(index.FilledCount))
                                      .Set("wrapped", JsonValue::Bool(index.Wrapped()))));
  } else {
    report.Set("index", JsonValue::Null());
  }
  report.Set("first", stamped(content.First))
      .Set("last", stamped(content.Last))
      .Set("gap_seconds", number(content.GapSeconds))
      .Set("break_count", number(content.BreakCount));
  // Breaks holds only the first ones found, so this array can be shorter than break_count says.
  JsonValue breaks = JsonValue::Array();
  for (const recording::TimelineBreak& b : content.Breaks) {
    breaks.Add(std::move(JsonValue::Object()
                             .Set("kind", text(b.What == recording::TimelineBreak::Gap ? "gap" : "backwards"))
                             .Set("from_frame", number(b.FromFrame))
                             .Set("to_frame", number(b.ToFrame))
                             .Set("from", text(recording::TimeText(b.From)))
                             .Set("to", text(recording::TimeText(b.To)))
                             .Set("seconds", number(b.Seconds()))));
  }
  report.Set("breaks", std::move(breaks))
      .Set("good", number(content.Good))
      .Set("incomplete", number(content.Incomplete))
      .Set("bad", number(content.Bad))
      .Set("unreadable", number(content.Unreadable))
      .Set("outside_index", content.OutsideIndex ? number(*content.OutsideIndex) : JsonValue::Null());
  // Goes with a null outside_index and tells why. An outside_index of 0 means something else: the
  // survey finished and found nothing beyond the index.
  if (!content.SurveyProblem.empty()) report.Set("survey_problem", text(content.SurveyProblem));
  report.Set("activity_scanned", JsonValue::Bool(content.ActivityScanned));
  // Empty both when nothing was scanned and when a scan found nothing; activity_scanned tells the
  // two apart.
  JsonValue events = JsonValue::Array();
  for (const ActivityEvent& e : content.Events) {
    events.Add(std::move(JsonValue::Object()
                             .Set("first_frame", number(e.FirstFrame))
                             .Set("last_frame", number(e.LastFrame))
                             .Set("first_stamp", textOrNull(StampOf(e.FirstStamp)))
                             .Set("last_stamp", textOrNull(StampOf(e.LastStamp)))
                             .Set("peak_frame", number(e.PeakFrame))));
  }
  report.Set("events", std::move(events));
  JsonValue bookmarks = JsonValue::Array();
  for (const ReportBookmark& b : content.Bookmarks) {
    JsonValue entry = JsonValue::Object();
    entry.Set("frame", number(b.Mark.Frame))
        .Set("stamp", text(b.Mark.Stamp))
        .Set("note", text(b.Mark.Note))
        .Set("jpeg_sha256", textOrNull(b.JpegSha256))
        .Set("jpeg_bytes", number(static_cast<std::int64_t>(b.Jpeg.size())));
    if (!b.Problem.empty()) entry.Set("problem", text(b.Problem));
    bookmarks.Add(std::move(entry));
  }
  report.Set("bookmarks", std::move(bookmarks));
  JsonValue outputs = JsonValue::Array();
  for (const MadeOutput& o : content.Outputs) {
    // written stays a plain count of seconds since 1970, whereas modified and made are already
    // text.
    outputs.Add(std::move(JsonValue::Object()
                              .Set("kind", text(o.Kind))
                              .Set("path", text(o.Path))
                              .Set("from", number(o.From))
                              .Set("to", number(o.To))
                              .Set("sha256", text(o.Sha256))
                              .Set("written", number(o.WrittenSeconds))));
  }
  report.Set("outputs", std::move(outputs));
  // When this is present, the empty bookmarks and outputs above mean that they were not read, not
  // that there are none.
  if (!content.NotesProblem.empty()) report.Set("notes_problem", text(content.NotesProblem));
  report.Set("made", text(content.Made))
      .Set("program", text(content.Program))
      .Set("version", text(content.Version))
      .Set("interrupted", JsonValue::Bool(content.Cancelled));
  // Only the sign of indent counts: 0 and 4 give the same layout.
  return indent < 0 ? report.Line() : report.Text();
}

// Headings and labels are literals in both languages and go in as they are. Numbers need no
// escaping either, so Escaped stands around the remaining strings taken from content.
std::string ReportHtml(const ReportContent& content) {
  Page page;
  // The charset has to be declared for the Chinese labels to be read as UTF-8 when the page is
  // opened from disk, where no server names the encoding.
  page.Raw(
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>录像报告 Recording report</title>\n"
      "<style>body{font-family:'WenQuanYi Micro Hei','Microsoft YaHei',sans-serif;font-size:10pt;margin:1.5em}"
      "h1{font-size:16pt}h2{font-size:12pt;margin-top:1.2em;border-bottom:1px solid #888}"
      "table{border-collapse:collapse;margin:0.4em 0}th,td{border:1px solid #aaa;padding:2px 5px;text-align:left;"
      "vertical-align:top}th{background:#eee}.hash{font-family:'DejaVu Sans "
      "Mono',monospace;font-size:8pt;white-space:nowrap}"
      "img{display:block;margin:0.3em 0}</style></head><body>\n"
      "<h1>录像报告 Recording report</h1>\n");
  page.Line("录像文件夹 Recording folder: " + Escaped(content.Folder));
  page.Line("打开方式 Opened as: " + Escaped(content.Opened) + "; 帧数 frames: " + std::to_string(content.TotalFrames));
  page.Line("报告生成 Made: " + Escaped(content.Made) + " — " + Escaped(content.Program) + " " +
            Escaped(content.Version));
  // Placed ahead of the figures, so that nobody reads partial counts as final.
  if (content.Cancelled) page.Line("<b>已中止，报告不完整 Stopped early: this report is incomplete</b>");

  page.Heading("文件 Files");
  page.Table({"名称 Name", "大小 Size (bytes)", "修改时间 Modified"});
  for (const ReportFile& file : content.Files) {
    // Each file takes two rows, or three when a verified copy's record names it: the facts, the
    // digest across all columns, and the digest from the time of acquisition.
    page.Row({"<b>" + Escaped(file.Name) + "</b>", std::to_string(file.Size), Escaped(file.Modified)});
    page.Wide(3,
              file.Sha256.empty() ? "无法读取 Unreadable: " + Escaped(file.Problem) : "SHA-256 " + Hash(file.Sha256));
    if (!file.Acquired.empty()) {
      page.Wide(3, "采集时 When acquired " + Hash(file.Acquired) +
                       (file.Acquired == file.Sha256 ? " 相同 same" : " <b>不同 differs</b>"));
    }
  }
  page.EndTable();

  if (content.Acquisition) {
    const ReportAcquisition& a = *content.Acquisition;
    page.Heading("采集 Acquisition");
    page.Line("来源 Source: " + Escaped(a.Source) + "; 开始 started: " + Escaped(a.Started) + "; " +
              Escaped(a.Program) + " " + Escaped(a.Version) + "; 记录的结果 recorded result: " + Escaped(a.Result));
    // One side of the + has to be a std::string, as two character pointers cannot be added.
    page.Line(std::string("再次校验 Checked again now: ") +
              (a.CheckedSame ? "全部相同 every file the same" : "<b>不相同 not the same</b>"));
    for (const std::string& finding : a.Findings) page.Line(Escaped(finding));
  }

  page.Heading("索引 Index");
  if (content.Index) {
    const recording::RecordingIndex& index = *content.Index;
    std::string counts;
    // The separator goes before each count but the first, so 500, 500 and 120 come out as "500,
    // 500, 120".
    for (const std::uint32_t count : index.SlotCount) counts += (counts.empty() ? "" : ", ") + std::to_string(count);
    page.Table({"CurrentFile", "WritePosition", "SlotCount", "FileCount", "FilledCount", "已循环 Wrapped"});
    page.Row({std::to_string(index.CurrentFile), std::to_string(index.WritePosition), counts,
              std::to_string(index.FileCount), std::to_string(index.FilledCount), index.Wrapped() ? "yes" : "no"});
    page.EndTable();
  } else {
    page.Line("无索引 No index: the recording is one data file on its own");
  }

  page.Heading("时间 Stamps");
  const auto stamped = [](const std::optional<StampedFrame>& frame) {
    return frame ? recording::TimeText(frame->When) + " (帧 frame " + std::to_string(frame->Frame) + ")"
                 : std::string("无 none");
  };
  page.Line("第一个 First: " + stamped(content.First) + "; 最后 last: " + stamped(content.Last));
  // This is the full count, while the table below has only the breaks that were kept.
  page.Line("间断 Breaks (backwards, or gaps over " + std::to_string(content.GapSeconds) +
            " s): " + std::to_string(content.BreakCount));
  if (!content.Breaks.empty()) {
    page.Table({"种类 Kind", "从 From", "到 To", "秒 Seconds"});
    for (const recording::TimelineBreak& b : content.Breaks) {
      page.Row({b.What == recording::TimelineBreak::Gap ? "间隔 gap" : "倒退 backwards",
                recording::TimeText(b.From) + " (" + std::to_string(b.FromFrame) + ")",
                recording::TimeText(b.To) + " (" + std::to_string(b.ToFrame) + ")", std::to_string(b.Seconds())});
    }
    page.EndTable();
  }

  page.Heading("帧的检查 Frames checked");
  page.Table({"完好 Good", "不完整 Incomplete", "损坏 Bad", "无法读取 Unreadable", "索引之外 Outside the index"});
  // The last cell shows a number only after a finished survey; otherwise it gives the reason in
  // place of a 0 that would read as a result.
  page.Row({std::to_string(content.Good), std::to_string(content.Incomplete), std::to_string(content.Bad),
            std::to_string(content.Unreadable),
            content.OutsideIndex
                ? std::to_string(*content.OutsideIndex)
                : "未调查 not surveyed" +
                      (content.SurveyProblem.empty() ? std::string() : ": " + Escaped(content.SurveyProblem))});
  page.EndTable();

  page.Heading("活动 Activity");
  // Three outcomes are kept apart: no scan kept, a scan without events, and a scan with events.
  // Testing Events alone would merge the first two.
  if (!content.ActivityScanned) {
    page.Line("未扫描 Not scanned (kesto-tag activity, or the window's activity scan, keeps one)");
  } else if (content.Events.empty()) {
    page.Line("无活动 No activity found");
  } else {
    page.Table({"从 From", "到 To", "最强 Peak frame"});
    for (const ActivityEvent& e : content.Events) {
      page.Row({std::to_string(e.FirstFrame) + " " + StampOf(e.FirstStamp),
                std::to_string(e.LastFrame) + " " + StampOf(e.LastStamp), std::to_string(e.PeakFrame)});
    }
    page.EndTable();
  }

  page.Heading("书签 Bookmarks");
  // GatherReport fills either the problem or the lists, so after a problem the loop below has
  // nothing to go through, and "None" is printed only when the notes were really read.
  if (!content.NotesProblem.empty()) page.Line("无法读取 Cannot read them: " + Escaped(content.NotesProblem));
  if (content.NotesProblem.empty() && content.Bookmarks.empty()) page.Line("无 None");
  for (const ReportBookmark& b : content.Bookmarks) {
    page.Raw("<h3>帧 Frame " + std::to_string(b.Mark.Frame) + " — " + Escaped(b.Mark.Stamp) + "</h3>\n");
    if (!b.Mark.Note.empty()) page.Line("备注 Note: " + Escaped(b.Mark.Note));
    if (b.Jpeg.empty()) {
      page.Line("无图像 No picture: " + Escaped(b.Problem));
    } else {
      // The picture travels inside the page as text, about a third larger than its bytes: 30000
      // bytes become 40000 characters.
      page.Raw("<p><img alt=\"frame " + std::to_string(b.Mark.Frame) + "\" src=\"data:image/jpeg;base64," +
               Base64(b.Jpeg) + "\"></p>\n");
      // The digest is over the JPEG bytes before Base64, so decoding the image data and hashing
      // the result gives this value again.
      page.Line("JPEG SHA-256: " + Hash(b.JpegSha256) + " (" + std::to_string(b.Jpeg.size()) + " bytes)");
    }
  }

  page.Heading("导出与快照 Snapshots, views and exports");
  if (content.Outputs.empty()) page.Line("无 None");
  if (!content.Outputs.empty()) {
    page.Table({"种类 Kind", "文件 File", "帧 Frames", "写入 Written"});
    for (const MadeOutput& o : content.Outputs) {
      // Turned into UTC text in the same way as the files' modification times, so the two can be
      // compared by eye.
      page.Row({Escaped(o.Kind), Escaped(o.Path), std::to_string(o.From) + "–" + std::to_string(o.To),
                recording::TimeText(recording::StampTime{std::chrono::seconds{o.WrittenSeconds}}) + " UTC"});
      page.Wide(4, "SHA-256 " + Hash(o.Sha256));
    }
    page.EndTable();
  }
  page.Raw("</body></html>\n");
  return page.Html();
}

}  // namespace kesto::jobs
