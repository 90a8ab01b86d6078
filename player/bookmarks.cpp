// The bookmarks of the open recording, the record of what was written from
// it, and the event list's rows: kept in the user's data folder through
// jobs/recording_notes.h.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "os/output_file.h"
#include "os/file.h"
#include "player/player.h"
#include "player/texts.h"

namespace kesto::player {
namespace {

using texts::Filled;
using texts::MainText;
using texts::TextKey;

std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// An absent time gives empty text, so a row without a readable stamp shows no time at all.
std::string WhenOf(const std::optional<recording::StampTime>& when) { return when ? WindowTimeText(*when) : ""; }

}  // namespace

// The switch has no default, so a compiler with switch warnings on points out a kind added without
// a text here. The empty text after it serves a value that none of the cases covers.
const char* KindText(EventListRow::Kind kind) {
  switch (kind) {
    case EventListRow::Activity: return texts::ActivityKindText;
    case EventListRow::Bookmark: return texts::BookmarkKindText;
    case EventListRow::Damaged: return texts::DamagedKindText;
    case EventListRow::Break: return texts::BreakKindText;
  }
  return "";
}

// A set notesDir_ wins over the user's own folder. The store is looked up anew for every load and
// save, and the result is empty when no folder can be told.
std::optional<jobs::NotesStore> Player::NotesStoreNow() const {
  if (!notesDir_.empty()) return jobs::NotesStore(notesDir_);
  return jobs::NotesStore::OfUser();
}

// The former recording's notes go first, so a failure leaves an empty list and not another
// recording's bookmarks. Each failure sets notesProblem_, which then blocks SaveNotes until a
// later load succeeds. An empty notesProblem_ therefore also means that files_ holds a value.
void Player::LoadNotes() {
  notes_ = {};
  notesProblem_.clear();
  files_ = jobs::FilesOf(recording_, opened_);
  if (!files_) {
    notesProblem_ = recording_.Path() + ": the recording's files cannot be read to tell them from others";
  } else if (const auto store = NotesStoreNow(); !store) {
    notesProblem_ = "no data folder: neither XDG_DATA_HOME nor HOME is set";
  } else if (auto loaded = store->Load(*files_); loaded.Ok()) {
    notes_ = std::move(*loaded);
  } else {
    // A damaged notes file is left as it is, for the user to look at: none
    // is saved over it.
    notesProblem_ = loaded.Error();
  }
  window_.BookmarksChanged(notes_.Bookmarks);
}

bool Player::SaveNotes(bool inBox) {
  const auto store = NotesStoreNow();
  // The order of the tests matters: notesProblem_ comes first because *files_ may be read only
  // when loading went well. The store is tested again, as it is looked up afresh. A failed save
  // leaves notesProblem_ alone, so the next change tries again with the whole of notes_.
  os::Status saved = !notesProblem_.empty() ? os::Status(os::Failure{notesProblem_})
                     : !store              ? os::Status(os::Failure{"no data folder: neither XDG_DATA_HOME nor HOME is set"})
                                           : store->Save(*files_, notes_);
  if (saved.Ok()) return true;
  if (!inBox) {
    window_.ShowStatus(std::string(texts::BookmarksNotKeptText) + ": " + saved.Error());
    return false;
  }
  window_.ShowMessage(texts::BookmarksNotKeptText, MessageIcon::Error, saved.Error());
  return false;
}

void Player::AddBookmark() {
  if (!GuardLoaded()) return;
  const auto own = OwnNumber(context_.CurrentFrame);
  if (!own) {
    window_.ShowMessage(texts::BookmarkNotAddedText, MessageIcon::Error, texts::OutsideIndexBookmarkText);
    return;
  }
  const std::int32_t frame = *own;
  // Built on recording_ alone, unlike Reader(): the frame is in the recording's own numbering
  // here, and a reader of all the card's frames could take the same number for another picture.
  recording::FrameReader reader(recording_, buffer_);
  auto made = jobs::MakeBookmark(reader, recording_.TotalFrames(), frame, {});
  if (!made.Ok()) {
    window_.ShowMessage(texts::BookmarkNotAddedText, MessageIcon::Error, made.Error());
    return;
  }
  const auto there = std::find_if(notes_.Bookmarks.begin(), notes_.Bookmarks.end(),
                                  [frame](const jobs::Bookmark& b) { return b.Frame == frame; });
  // A frame that is marked already offers its present note for editing. No answer leaves
  // everything as it was, while an empty note still makes a bookmark.
  const auto note = window_.AskNote(Filled(texts::BookmarkNoteLabelText, {std::to_string(frame), made->Stamp}),
                                    there == notes_.Bookmarks.end() ? std::string() : there->Note);
  if (!note) return;
  made->Note = *note;
  jobs::PutBookmark(notes_.Bookmarks, std::move(*made));
  window_.BookmarksChanged(notes_.Bookmarks);
  // When saving fails the bookmark stays in the list for this session, and SaveNotes has told the
  // user why; the success text is held back.
  if (SaveNotes()) window_.ShowStatus(Filled(texts::BookmarkAddedText, {std::to_string(frame)}));
}

void Player::EditBookmark(std::int32_t shown) {
  // -1 stands for a frame the recording's index does not number, as frame numbers start at 0.
  const std::int32_t frame = OwnNumber(shown).value_or(-1);
  const auto there = std::find_if(notes_.Bookmarks.begin(), notes_.Bookmarks.end(),
                                  [frame](const jobs::Bookmark& b) { return b.Frame == frame; });
  if (there == notes_.Bookmarks.end()) return;
  const auto note = window_.AskNote(Filled(texts::BookmarkNoteLabelText, {std::to_string(frame), there->Stamp}), there->Note);
  // An unchanged note is treated like a cancelled one, which spares a needless write of the notes.
  if (!note || *note == there->Note) return;
  there->Note = *note;
  window_.BookmarksChanged(notes_.Bookmarks);
  (void)SaveNotes();
}

void Player::DeleteBookmark(std::int32_t shown) {
  const auto frame = OwnNumber(shown);
  if (!frame || !jobs::RemoveBookmark(notes_.Bookmarks, *frame)) return;
  window_.BookmarksChanged(notes_.Bookmarks);
  (void)SaveNotes();
}

void Player::NextBookmark() {
  if (!GuardLoaded()) return;
  const auto& marks = notes_.Bookmarks;
  // The search takes the first match, so it relies on the bookmarks being in frame order. With
  // bookmarks at 10, 40 and 90, frame 40 leads to 90. A frame outside the own numbering counts as
  // -1 and leads to the first bookmark.
  const std::int32_t here = OwnNumber(context_.CurrentFrame).value_or(-1);
  GoToBookmark(std::find_if(marks.begin(), marks.end(), [here](const jobs::Bookmark& b) { return b.Frame > here; }),
               true);
}

void Player::PreviousBookmark() {
  if (!GuardLoaded()) return;
  const auto& marks = notes_.Bookmarks;
  // A frame outside the own numbering counts as lying past every bookmark.
  const std::int32_t here = OwnNumber(context_.CurrentFrame).value_or(recording_.TotalFrames());
  const auto before =
      std::find_if(marks.rbegin(), marks.rend(), [here](const jobs::Bookmark& b) { return b.Frame < here; });
  // A reverse iterator's base() points one element further on, hence the step back. With bookmarks
  // at 10, 40 and 90 and frame 40 shown, the search stops at 10, base() is at 40 and prev gives
  // 10. rend() must be sorted out first: its base() is begin(), which has nothing before it.
  GoToBookmark(before == marks.rend() ? marks.end() : std::prev(before.base()), false);
}

// The end of the list means that no bookmark was found; later then only chooses which text says
// so.
void Player::GoToBookmark(std::vector<jobs::Bookmark>::const_iterator bookmark, bool later) {
  const auto& marks = notes_.Bookmarks;
  if (bookmark == marks.end()) {
    window_.ShowStatus(later ? texts::NoLaterBookmarkText : texts::NoEarlierBookmarkText);
    return;
  }
  // Copied first: going there shows the frame, which may tell the window
  // the bookmarks again.
  const jobs::Bookmark found = *bookmark;
  // The place in the list, counted from 1, is worked out while the iterator still holds, before
  // GoToFrame.
  const std::string which = std::to_string(bookmark - marks.begin() + 1), count = std::to_string(marks.size());
  GoToFrame(ShownNumber(found.Frame));
  window_.ShowStatus(Filled(texts::BookmarkOfText, {which, count, found.Note}));
}

// Writes the list as it stands in memory, including bookmarks that could not be saved to the
// notes.
os::Status Player::ExportBookmarks(const std::string& path) const {
  const std::string text = jobs::BookmarksJson(notes_.Bookmarks);
  return os::WriteNewOutput(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

os::Result<std::size_t> Player::ImportBookmarks(const std::string& path) {
  if (!GuardLoaded()) return os::Failure{"no recording is open"};
  const auto text = os::ReadWholeFile(path, jobs::NotesStore::MaxFileBytes);
  if (!text) return os::Failure{path + ": " + os::WhyUnreadable(path).value_or("cannot read it")};
  const auto imported = jobs::BookmarksFromJson(*text);
  if (!imported.Ok()) return os::Failure{path + ": " + imported.Error()};
  // All bookmarks are checked before the first is put in the list, so one bad frame leaves the
  // list untouched. In a recording of 500 frames, 499 is the last one accepted.
  for (const jobs::Bookmark& bookmark : *imported) {
    // Bookmarks of a longer recording are not this one's.
    if (bookmark.Frame >= recording_.TotalFrames()) {
      return os::Failure{path + ": frame " + std::to_string(bookmark.Frame) + " is not in the recording"};
    }
  }
  for (const jobs::Bookmark& bookmark : *imported) jobs::PutBookmark(notes_.Bookmarks, bookmark);
  window_.BookmarksChanged(notes_.Bookmarks);
  if (!SaveNotes()) return os::Failure{path + ": read, but the bookmarks cannot be kept"};
  // Counts the bookmarks in the file, including those on frames that were marked before.
  return imported->size();
}

void Player::RememberOutput(const std::string& kind, const std::string& path, std::int32_t from, std::int32_t to,
                            const std::optional<os::Sha256Digest>& sha256) {
  RememberOutputs({{kind, path, from, to, sha256 ? jobs::HexOf(*sha256) : std::string(), 0}});
}

// A file whose digest cannot be had is still remembered, just without one.
void Player::RememberFile(const std::string& kind, const std::string& path, std::int32_t from, std::int32_t to) {
  const auto digest = jobs::DigestOfFile(path, jobs::MostDigestedBytes);
  RememberOutput(kind, path, from, to, digest.Ok() ? std::optional(*digest) : std::nullopt);
}

// Outputs handed over together share one time and one save. If that save fails they stay in
// notes_, and the message goes to the status line instead of a box.
void Player::RememberOutputs(std::vector<jobs::MadeOutput> outputs) {
  if (context_.State != StateLoaded || outputs.empty()) return;
  const std::int64_t now = NowSeconds();
  for (jobs::MadeOutput& output : outputs) {
    output.WrittenSeconds = now;
    notes_.Outputs.push_back(std::move(output));
  }
  (void)SaveNotes(false);
}

// Rows are gathered source by source and then sorted by frame. The sort is stable, so on the same
// frame an activity comes before a bookmark, then damage, then a break. Bookmarks are kept in the
// recording's own numbering and are turned into the shown one for this list.
std::vector<EventListRow> Player::EventListRows() const {
  std::vector<EventListRow> rows;
  for (const jobs::ActivityEvent& event : KnownEvents()) {
    // Both ends count: frames 120 to 149 are 30. The first operand is widened so that the sum is
    // done in 64 bits.
    const std::int64_t frames = std::int64_t{event.LastFrame} - event.FirstFrame + 1;
    // A fraction to a rounded percentage: 0.347 becomes 35.
    const auto peak = static_cast<long long>(std::lround(event.Peak * 100));
    rows.push_back({EventListRow::Activity, event.FirstFrame, WhenOf(event.FirstStamp),
                    Filled(texts::EventDetailText, {std::to_string(frames), std::to_string(peak)})});
  }
  for (const jobs::Bookmark& bookmark : notes_.Bookmarks) {
    // The stamp as read, in the window's form of it.
    std::string when = bookmark.Stamp;
    // Only the first ten characters, the length of a YYYY-MM-DD date, have their hyphens replaced;
    // the minimum keeps a shorter or empty stamp within bounds.
    std::replace(when.begin(), when.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(when.size(), 10)), '-', '/');
    rows.push_back({EventListRow::Bookmark, ShownNumber(bookmark.Frame), when, bookmark.Note});
  }
  if (activity_) {
    const auto& problems = activity_->Skipped.Problems;
    for (const auto& [first, last] : activity_->Skipped.Frames.Ranges()) {
      // A range is explained by the problem noted at its first frame. Without one, the row has no
      // time and gives just the frame numbers.
      const auto problem = std::find_if(problems.begin(), problems.end(), [first](const jobs::FrameProblem& p) {
        return p.Frame == first;
      });
      std::string detail = Filled(texts::DamagedDetailText, {std::to_string(first), std::to_string(last)});
      if (problem != problems.end()) detail += ": " + problem->What;
      rows.push_back({EventListRow::Damaged, first, problem != problems.end() ? WhenOf(problem->When) : "", detail});
    }
  }
  const auto stretches = RecordedStretches();
  // A break lies between two neighbouring stretches, so none or a single one gives no row.
  for (std::size_t i = 1; i < stretches.size(); ++i) {
    const Stretch& before = stretches[i - 1];
    const Stretch& after = stretches[i];
    // Negative when the later stretch starts before the earlier one ends, as after a clock set
    // back: an end at 12:00:00 and a start at 11:59:30 give -30 and the backwards text, while a
    // start at 12:01:30 gives a gap of 90 seconds.
    const std::int64_t seconds = (after.From - before.To).count();
    rows.push_back({EventListRow::Break, after.FirstFrame, WindowTimeText(after.From),
                    seconds < 0 ? std::string(texts::BackwardsDetailText)
                                : Filled(texts::GapDetailText, {recording::DurationText(seconds)})});
  }
  // The frames are numbered in the order they were recorded.
  std::stable_sort(rows.begin(), rows.end(), [](const EventListRow& a, const EventListRow& b) { return a.Frame < b.Frame; });
  return rows;
}

}  // namespace kesto::player
