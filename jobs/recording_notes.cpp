// A recording's bookmarks and the record of what was made from it, kept in
// the user's data folder; see recording_notes.h.
#include "jobs/recording_notes.h"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "os/cache_folder.h"
#include "os/output_file.h"
#include "os/file.h"
#include "recording/stamp_time.h"

namespace kesto::jobs {
namespace {

using nlohmann::json;

// Load refuses a file whose kind differs from this, so a changed text would shut out the notes
// already kept.
constexpr std::string_view NotesKind = "kesto-player notes";
constexpr std::string_view BookmarksKind = "kesto-player bookmarks";
constexpr int Layout = 1;

std::string KeyOf(const RecordingFiles& files) {
  // Any change in the files' identities, paths, index bytes or sampled headers gives another key,
  // and with it another notes file.
  const auto digest = os::Sha256Of(IdentityBytes(files));
  // Without a digest the files are told by nothing: nothing is kept.
  return digest.Ok() ? HexOf(*digest) : std::string();
}

json BookmarkJson(const Bookmark& bookmark) {
  // The json library makes an object of these braces because each inner list is a pair that begins
  // with a string.
  return {{"frame", bookmark.Frame}, {"stamp", bookmark.Stamp}, {"note", bookmark.Note},
          {"created", bookmark.CreatedSeconds}};
}

// Each member of its kind, or a failure naming it; json's own exceptions
// end at the caller's catch.
Bookmark BookmarkOf(const json& item) {
  Bookmark bookmark;
  // at() throws when the member is missing, so a bookmark must have a frame. value() below falls
  // back to its default when the member is missing, but still throws when it is there with the
  // wrong type.
  bookmark.Frame = item.at("frame").get<std::int32_t>();
  if (bookmark.Frame < 0) throw std::out_of_range("a bookmark's frame is below 0");
  bookmark.Stamp = item.value("stamp", std::string());
  bookmark.Note = item.value("note", std::string());
  bookmark.CreatedSeconds = item.value("created", std::int64_t{0});
  return bookmark;
}

MadeOutput OutputOf(const json& item) {
  MadeOutput output;
  // All but the time written are required: one output without its path, say, makes Load report the
  // whole file as damaged.
  output.Kind = item.at("kind").get<std::string>();
  output.Path = item.at("path").get<std::string>();
  output.From = item.at("from").get<std::int32_t>();
  output.To = item.at("to").get<std::int32_t>();
  output.Sha256 = item.at("sha256").get<std::string>();
  output.WrittenSeconds = item.value("written", std::int64_t{0});
  return output;
}

std::vector<Bookmark> BookmarksOf(const json& list) {
  std::vector<Bookmark> bookmarks;
  // Going through PutBookmark sorts a list that comes in any order and lets the later of two equal
  // frames win: 30, 10, 30 becomes 10 and the second 30.
  for (const json& item : list) PutBookmark(bookmarks, BookmarkOf(item));
  return bookmarks;
}

std::string Dumped(const json& document) {
  // A note is the window's UTF-8; a path may be any bytes, whose stray ones
  // become U+FFFD rather than losing the whole file.
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// A view, not a copy: text must outlive the span. In Save the dumped text is a temporary that
// lasts just until the write returns.
std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

void PutBookmark(std::vector<Bookmark>& bookmarks, Bookmark bookmark) {
  // The list must already be sorted by frame, and stays so with at most one bookmark a frame. Into
  // 10, 30 a bookmark at 20 goes before 30, while another at 30 replaces the one there.
  const auto at = std::lower_bound(bookmarks.begin(), bookmarks.end(), bookmark.Frame,
                                   [](const Bookmark& b, std::int32_t frame) { return b.Frame < frame; });
  if (at != bookmarks.end() && at->Frame == bookmark.Frame) *at = std::move(bookmark);
  else bookmarks.insert(at, std::move(bookmark));
}

bool RemoveBookmark(std::vector<Bookmark>& bookmarks, std::int32_t frame) {
  // Erasing the first match is enough, since PutBookmark keeps one bookmark a frame. The order of
  // the rest is unchanged.
  const auto at = std::find_if(bookmarks.begin(), bookmarks.end(), [frame](const Bookmark& b) { return b.Frame == frame; });
  if (at == bookmarks.end()) return false;
  bookmarks.erase(at);
  return true;
}

std::string BookmarksJson(const std::vector<Bookmark>& bookmarks) {
  // Starts as an array, not a default json, so that no bookmarks are written as [] and not as
  // null.
  json list = json::array();
  for (const Bookmark& bookmark : bookmarks) list.push_back(BookmarkJson(bookmark));
  return Dumped({{"kind", BookmarksKind}, {"layout", Layout}, {"bookmarks", list}});
}

os::Result<std::vector<Bookmark>> BookmarksFromJson(std::string_view text) {
  // With exceptions turned off, bad text comes back as a discarded value, which is tested next.
  const json document = json::parse(text, nullptr, false);
  if (document.is_discarded()) return os::Failure{"not a JSON document"};
  try {
    // A notes file of the data folder holds bookmarks the same way.
    if (!document.is_object() || !document.contains("bookmarks")) return os::Failure{"no \"bookmarks\" in it"};
    // All or nothing: one bad item throws, and the caller gets the failure instead of a partial
    // list.
    return BookmarksOf(document.at("bookmarks"));
  } catch (const std::exception& e) {
    return os::Failure{std::string("not bookmarks: ") + e.what()};
  }
}

std::string HexOf(const os::Sha256Digest& digest) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t b : digest) {
    // The high half of the byte comes first, so 0x3A gives "3a" and a digest's 32 bytes give 64
    // characters.
    text += Hex[b >> 4];
    text += Hex[b & 0xF];
  }
  return text;
}

os::Result<Bookmark> MakeBookmark(recording::FrameReader& reader, std::int32_t total, std::int64_t frame,
                                  std::string note) {
  // frame is 64 bits wide and is checked before it is narrowed below, so a number too large for 32
  // bits is refused here and not wrapped into a valid frame. With a total of 0 every frame is
  // refused.
  if (frame < 0 || frame >= total) {
    return os::Failure{"frame " + std::to_string(frame) +
                       (total > 0 ? " is outside 0 to " + std::to_string(total - 1) : " of a recording without frames")};
  }
  const recording::FrameHeaderRead read = reader.ReadHeader(static_cast<std::int32_t>(frame));
  if (!read.HeaderValid) {
    return os::Failure{reader.Where(read) + ": no readable frame there" + (read.Problem.empty() ? "" : ": " + read.Problem)};
  }
  Bookmark bookmark;
  bookmark.Frame = static_cast<std::int32_t>(frame);
  bookmark.Stamp = recording::StampText(read.Header);
  bookmark.Note = std::move(note);
  // Whole seconds since the start of 1970, in UTC.
  bookmark.CreatedSeconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return bookmark;
}

os::Result<os::Sha256Digest> DigestOfFile(const std::string& path, std::size_t maxBytes) {
  const auto bytes = os::ReadWholeFile(path, maxBytes);
  if (!bytes) {
    // ReadWholeFile gives nothing both for a file it cannot read and for one above maxBytes. When
    // WhyUnreadable finds no reason, the size is taken as the cause; the shift turns bytes into
    // MiB, so 67108864 reads as 64.
    return os::Failure{path + ": " + os::WhyUnreadable(path).value_or("larger than " + std::to_string(maxBytes >> 20) +
                                                                       " MiB, not read back to be hashed")};
  }
  return os::Sha256Of(BytesOf(*bytes));
}

std::optional<NotesStore> NotesStore::OfUser() {
  const auto folder = os::UserDataFolder("kesto-player");
  if (!folder) return std::nullopt;
  return NotesStore(*folder);
}

std::string NotesStore::PathOf(const RecordingFiles& files) const {
  // Half of the key's 64 characters name the file; the whole key stands inside it for Load to
  // compare. folder_ is joined as it is, so it must end with a separator.
  return folder_ + "notes-" + KeyOf(files).substr(0, 32) + ".json";
}

os::Result<RecordingNotes> NotesStore::Load(const RecordingFiles& files) const {
  if (os::Status own = os::RefuseLinkedCacheFolder(folder_); !own.Ok()) return os::Failure{own.Error()};
  const std::string path = PathOf(files);
  // No file yet means empty notes, not a failure. A file that is there but cannot be read does
  // fail, so the caller can tell it from an empty one before saving over it.
  if (!os::PathTaken(path)) return RecordingNotes{};
  const auto text = os::ReadWholeFile(path, MaxFileBytes);
  if (!text) return os::Failure{path + ": " + os::WhyUnreadable(path).value_or("cannot read it")};
  const json document = json::parse(*text, nullptr, false);
  if (document.is_discarded()) return os::Failure{path + ": damaged: not a JSON document"};
  try {
    // A kind or key that differs is reported as not this recording's; a missing one throws and is
    // reported as damage.
    if (document.at("kind").get<std::string>() != NotesKind || document.at("recording").get<std::string>() != KeyOf(files)) {
      return os::Failure{path + ": not this recording's notes"};
    }
    RecordingNotes notes;
    notes.Bookmarks = BookmarksOf(document.at("bookmarks"));
    // A file without "outputs" loads with none, whereas "bookmarks" is required.
    for (const json& item : document.value("outputs", json::array())) notes.Outputs.push_back(OutputOf(item));
    return notes;
  } catch (const std::exception& e) {
    return os::Failure{path + ": damaged: " + e.what()};
  }
}

os::Status NotesStore::Save(const RecordingFiles& files, const RecordingNotes& notes) const {
  // Before anything is made: a link must not get even the folder.
  if (os::Status own = os::RefuseLinkedCacheFolder(folder_); !own.Ok()) return own;
  const std::string key = KeyOf(files);
  // Without a key, PathOf would give all such recordings the same name, "notes-.json", and they
  // would overwrite each other's notes.
  if (key.empty()) return os::Failure{"the recording's files cannot be told apart from others"};
  json bookmarks = json::array(), outputs = json::array();
  for (const Bookmark& bookmark : notes.Bookmarks) bookmarks.push_back(BookmarkJson(bookmark));
  for (const MadeOutput& output : notes.Outputs) {
    outputs.push_back({{"kind", output.Kind}, {"path", output.Path}, {"from", output.From}, {"to", output.To},
                       {"sha256", output.Sha256}, {"written", output.WrittenSeconds}});
  }
  // Load does not read "files" back: the recording is recognized by its key.
  const json document = {{"kind", NotesKind}, {"layout", Layout}, {"recording", key},
                         {"files", files.DataPaths}, {"bookmarks", bookmarks}, {"outputs", outputs}};
  if (os::Status made = os::MakeFolders(folder_); !made.Ok()) return made;
  const std::string path = PathOf(files);
  // The document replaces the file as a whole and nothing is merged, so notes must hold everything
  // to be kept, including what Load returned earlier.
  if (os::Status written = os::WriteReplacingOutput(path, BytesOf(Dumped(document))); !written.Ok()) {
    return os::Failure{path + ": " + written.Error()};
  }
  return {};
}

}  // namespace kesto::jobs
