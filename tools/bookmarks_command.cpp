// bookmarks PATH: the bookmarks kept for a recording in the user's data
// folder (see jobs/recording_notes.h), listed, added to, removed from,
// written to a JSON file of their own and read back from one.
#include <string>
#include <vector>

#include "jobs/recording_notes.h"
#include "os/output_file.h"
#include "os/file.h"
#include "recording/frame_bounds.h"
#include "recording/frame_reader.h"
#include "tools/command_line.h"
#include "tools/json_object.h"
#include "tools/options.h"
#include "tools/terminal_text.h"

namespace kesto::tag {
namespace {

using jobs::Bookmark;

// An empty list still prints an object with an empty "bookmarks" array in JSON, while the text
// form prints nothing.
void PrintBookmarks(const std::vector<Bookmark>& bookmarks, bool json, Streams streams) {
  if (json) {
    std::vector<JsonObject> list;
    for (const Bookmark& bookmark : bookmarks) {
      list.push_back(JsonObject()
                         .AddNumber("frame", bookmark.Frame)
                         .AddString("stamp", bookmark.Stamp)
                         .AddString("note", bookmark.Note)
                         .AddNumber("created", bookmark.CreatedSeconds));
    }
    streams.Out << JsonObject().AddObjects("bookmarks", list).Text() << "\n";
    return;
  }
  for (const Bookmark& bookmark : bookmarks) {
    streams.Out << "frame " << bookmark.Frame << "  " << Printable(bookmark.Stamp) << "  " << Printable(bookmark.Note)
                << "\n";
  }
}

// None for a text that is no whole number; whether the recording has such a frame is not looked at
// here.
std::optional<std::int64_t> FrameArgument(const std::string& text) { return recording::ParseWholeNumber(text); }

}  // namespace

// The command line is checked in full before the recording is opened. list and export then return
// early without saving, while add, remove and import change the loaded notes in memory and share
// the one Save at the end, so a failure on the way leaves the stored notes as they were.
int BookmarksCommand(Arguments arguments, Streams streams) {
  const Options options(arguments, {{"--json", false}});
  if (!options.Parsed().Ok()) return UsageError(streams, options.Parsed().Error());
  const auto& positional = options.Positional();
  if (positional.empty()) return UsageError(streams, "bookmarks takes a path");
  const std::string& path = positional[0];
  const std::string action = positional.size() > 1 ? positional[1] : "list";
  // The count includes the path and the action themselves: "PATH add 12 note" is 4, "PATH remove
  // 12" is 3. Zero marks an unknown action, so a new action needs its count here as well as its
  // branch below.
  const std::size_t wanted = action == "list" ? 2 : action == "add" ? 4 : action == "remove" || action == "export" || action == "import" ? 3 : 0;
  if (wanted == 0) return UsageError(streams, "bookmarks does not know \"" + action + "\": list, add, remove, export or import");
  // A bare PATH has one argument where list wants two; it is let through because the action
  // defaulted to list.
  if (positional.size() != wanted && !(action == "list" && positional.size() == 1)) {
    return UsageError(streams, action == "add"      ? "bookmarks PATH add takes a frame number and a note"
                               : action == "list" ? "bookmarks PATH takes nothing more to list"
                                                  : "bookmarks PATH " + action + " takes one more argument");
  }
  // Set for add and remove alone, and those are the branches that dereference it.
  std::optional<std::int64_t> frame;
  if (action == "add" || action == "remove") {
    frame = FrameArgument(positional[2]);
    if (!frame) return UsageError(streams, "frame number \"" + positional[2] + "\" is not a whole number");
  }

  recording::ReadableRecording recording;
  if (recording.Open(path) == recording::OpenUnknown) return NoRecording(streams, path, false);
  // This identity is the key for both Load and Save, so the changed notes go back under the files
  // they were loaded for.
  const auto files = jobs::FilesOf(recording.Set(), recording.Result());
  if (!files) return Fail(streams, path, "the recording's files cannot be read to tell them from others");
  const auto store = jobs::NotesStore::OfUser();
  if (!store) return Fail(streams, path, "no data folder: neither XDG_DATA_HOME nor HOME is set");
  // The notes are loaded and saved as a whole and only Bookmarks is changed between, so anything
  // else they hold reaches Save as it was loaded.
  auto notes = store->Load(*files);
  if (!notes.Ok()) return Fail(streams, notes.AsStatus());

  if (action == "list") {
    PrintBookmarks(notes->Bookmarks, options.Has("--json"), streams);
    return ExitOk;
  }
  if (action == "export") {
    // The text needs a name of its own because the byte view given to WriteNewOutput points into
    // it.
    const std::string text = jobs::BookmarksJson(notes->Bookmarks);
    const os::Status written =
        os::WriteNewOutput(positional[2], {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (!written.Ok()) return Fail(streams, positional[2], written.Error());
    return ExitOk;
  }
  if (action == "add") {
    auto bookmark = jobs::MakeBookmark(recording.Reader(), recording.TotalFrames(), *frame, positional[3]);
    if (!bookmark.Ok()) return Fail(streams, path, bookmark.Error());
    jobs::PutBookmark(notes->Bookmarks, std::move(*bookmark));
  } else if (action == "remove") {
    if (!jobs::RemoveBookmark(notes->Bookmarks, static_cast<std::int32_t>(*frame))) {
      return Fail(streams, path, "no bookmark at frame " + std::to_string(*frame));
    }
  } else {
    // The size limit is the one for the notes' own files, so a huge file named by mistake is not
    // read into memory.
    const auto text = os::ReadWholeFile(positional[2], jobs::NotesStore::MaxFileBytes);
    if (!text) return Fail(streams, positional[2], os::WhyUnreadable(positional[2]).value_or("cannot read it"));
    const auto imported = jobs::BookmarksFromJson(*text);
    if (!imported.Ok()) return Fail(streams, positional[2], imported.Error());
    // A pass of its own before the first PutBookmark: one frame past the end refuses the whole
    // file. In a recording of 100 frames a bookmark at 99 passes and one at 100 does not.
    for (const Bookmark& bookmark : *imported) {
      if (bookmark.Frame >= recording.TotalFrames()) {
        return Fail(streams, positional[2], "frame " + std::to_string(bookmark.Frame) + " is not in the recording");
      }
    }
    // The imported bookmarks join those already kept; the list is not emptied first.
    for (const Bookmark& bookmark : *imported) jobs::PutBookmark(notes->Bookmarks, bookmark);
  }
  if (const os::Status saved = store->Save(*files, *notes); !saved.Ok()) return Fail(streams, saved);
  // With --json a change answers with the whole list as it was saved; without it, success is
  // silent.
  if (options.Has("--json")) PrintBookmarks(notes->Bookmarks, true, streams);
  return ExitOk;
}

}  // namespace kesto::tag
