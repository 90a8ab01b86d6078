/*
 * Turns the program's arguments into one command's run and an exit status. RunCommandLine answers
 * help and version itself, else looks the first word up in the Commands table and calls the
 * function found there with the remaining arguments. PrintUsage lays out the same table, so a
 * command is added in one place for both. The other functions are the shared endings that commands
 * return through: each writes its complaint to Err and gives back the matching status. Results and
 * JSON answers go to Out, which keeps the two apart for a script.
 */
#include "tools/command_line.h"

#include <array>
#include <exception>

#include "recording/recording_set.h"
#include "os/interrupt.h"
#include "tools/terminal_text.h"

namespace kesto::tag {
namespace {

// Each entry is name, synopsis, summary and the function to run; the help lists them in this
// order. The size must follow the list: an entry too many does not compile, while one too few
// leaves an empty command that the help would print and an empty first argument would match. A
// newline in a summary is indented by PrintUsage, so the texts carry no indentation and no final
// newline. Neighbouring literals join without a gap, so a synopsis split in two needs the space at
// the end of its first part.
constexpr std::array<Command, 13> Commands = {{
    {"make-sample", "DIR", "write a demo recording into DIR, a new or empty folder", MakeSampleCommand},
    {"info", "PATH", "describe the recording that PATH belongs to", InfoCommand},
    {"frame", "PATH N [--out FILE] [--all-frames]",
     "read frame N and decode it as the window shows it; --out writes its JPEG bytes to a new\n"
     "FILE, never over one; status \"incomplete\" (it draws, but the decoder warned) still\n"
     "exits 0; status 1 when it is bad, unreadable or out of range, or FILE cannot be written;\n"
     "the bytes of a bad picture are still written, for another decoder to try",
     FrameCommand},
    {"verify", "PATH [--gap SECONDS] [--quick] [--all-frames] [--json]",
     "read and decode every frame as the window shows it, on all processors; count good,\n"
     "incomplete (drawn, but the decoder warned), bad (no frame, or no picture to draw) and\n"
     "unreadable ones and list the timeline's breaks (stamps going backwards, gaps over\n"
     "SECONDS, default 10); --quick reads the slots only, not decoding; status 1 unless every\n"
     "frame is good, and for a recording without frames, where nothing was checked",
     VerifyCommand},
    {"find", "PATH TIME [--sorted] [--all-frames] [--json]",
     "the first frame, in the recording's order, stamped at or after TIME; reads every frame\n"
     "before it; --sorted trusts the stamps to go forward and halves instead, walking after all\n"
     "where the frames it reads are out of order; status 1 when none is",
     FindCommand},
    {"extract", "PATH [--from A] [--to B] --dir OUT [--into-existing] [--all-frames] [--json]",
     "write each frame of A to B that the window shows (good or incomplete) into OUT as\n"
     "STAMP_frameN.jpg, the slot's JPEG bytes as they are (STAMP is YYMMDD_HHMMSS, e.g.\n"
     "241231_234005_frame0.jpg), listing the incomplete ones; never replaces a file: a frame\n"
     "whose file is there is reported and the rest go on, with status 1; OUT is made when\n"
     "missing, and an existing OUT that holds files is refused (status 2) unless\n"
     "--into-existing",
     ExtractCommand},
    {"export", "PATH [--from A] [--to B] [--fps RATE] [--gap SECONDS] [--no-time-track] [--h264] "
     "[--time-at top-left|bottom-right|below] [--events-only [--region X,Y,W,H]] [--all-frames] [--json] OUT",
     "write the frames of A to B that the window shows as MJPEG video, not re-encoded, to OUT\n"
     "(.mkv, .avi or .mp4), listing the incomplete ones; each frame is shown at its stamp's\n"
     "time, the frames of a second spread over it; a break (backwards, or a gap over SECONDS,\n"
     "default 10; AVI holds a frame at most 10 s, mp4 2147 s) is closed up and marked by a chapter;\n"
     "--fps gives a constant rate instead;\n"
     "mkv and mp4 carry each frame's date and time as a subtitle track unless --no-time-track;\n"
     "the subtitles carry the frame number too, \"不完整\" for an incomplete frame and what a\n"
     "closed-up break skips;\n"
     "--h264 re-encodes for phones and browsers (mkv, mp4) with the time drawn in, and then no\n"
     "subtitle track; the time goes with the frame number into a band added below the picture\n"
     "(the video is that much taller), or with --time-at top-left or bottom-right alone into\n"
     "that corner of the picture; the container's creation time is the\n"
     "first stamp read as local time, in UTC; the picture size is the first frame's that goes\n"
     "in (under 16 pixels a side it is skipped): --h264 fits one over 4096 a side into that and\n"
     "scales frames of another size into it, counting them; MJPEG skips them, with the reason;\n"
     "SECONDS is at most 8078572800, the longest step between stamps; never replaces a file;\n"
     "--events-only writes the events alone that activity finds from A to B (in X,Y,W,H with\n"
     "--region), a chapter each, the quiet between them closed up; status 1 when frames of\n"
     "A to B were left out (bad, unreadable, or not fit for the video), the video still written",
     ExportCommand},
    {"activity", "PATH [--from A] [--to B] [--region X,Y,W,H] [--all-frames] [--json]",
     "when the picture of a still camera changed from A to B: one line per event (a stretch of\n"
     "change, pauses of up to 2 s of stamp time joined) with its first and last frame, their\n"
     "times, its length and its peak (the largest share of the picture, or of the region,\n"
     "changed from one frame to the next); noise and changes of the whole picture's exposure\n"
     "do not count; --region counts change inside X,Y,W,H alone, in the frame's own pixels\n"
     "(X, Y from 0, W, H above 0, all of it in the frame, else status 2);\n"
     "bad, unreadable and incomplete frames are skipped and listed; the scan is kept in\n"
#ifdef _WIN32
     "%LOCALAPPDATA%\\kesto-player\\cache\\, never beside the recording,\n"
#else
     "$XDG_CACHE_HOME/kesto-player/ (else ~/.cache/kesto-player/), never beside the recording,\n"
#endif
     "and used again while its files are unchanged, whatever the region",
     ActivityCommand},
    {"acquire", "CARD_FOLDER CASE_FOLDER | --check CASE_FOLDER [--json]",
     "copy the recording folder CARD_FOLDER (index.cfg, the data files and every other file\n"
     "in it, listed as such) into CASE_FOLDER, new or empty (one that holds files is refused),\n"
     "reading each file once, read-only and keeping its access time where allowed, hashing it\n"
     "(SHA-256) on the way, then reading the copy back and comparing; writes SHA256SUMS (for\n"
     "sha256sum -c, in CASE_FOLDER) and acquisition.json (source, each file's size, time and\n"
     "SHA-256, start and end in UTC and local time, program, result); a read error names the\n"
     "file and the offset and fails the copy (status 1): the copies go, acquisition.json stays,\n"
     "saying \"failed\"; a stopped copy removes all it wrote; --check makes every digest of\n"
     "SHA256SUMS again and names each file that differs (status 1)",
     AcquireCommand},
    {"survey", "PATH [--json]",
     "every slot of every data file in PATH's folder, record_0.tag to record_3.tag whatever the\n"
     "index says, its header read (no picture decoded): per file its slots, the frames they hold,\n"
     "the ones the recording numbers and those outside; then each frame outside the numbering\n"
     "with its file, slot, stamp and reason: guard, newest (written last, left out of a wrapped\n"
     "ring's count), past-write-position, past-count, file-outside-index or no-index; and\n"
     "whether the index is stale (frames after the newest it admits go on from it, stamped\n"
     "at most 10 s apart); the recording's own numbering stays as it is; status 1 when the\n"
     "folder holds no data file that can be read",
     SurveyCommand},
    {"bookmarks", "PATH [add N NOTE | remove N | export FILE | import FILE] [--json]",
     "list the bookmarks kept for the recording, one line each: its frame, the frame's stamp\n"
     "and its note; add keeps a bookmark at frame N with NOTE (status 1 for a frame without a\n"
     "readable slot), in place of one there; remove drops frame N's (status 1 when there is\n"
     "none); export writes them as JSON to a new FILE, import adds those of such a FILE; they\n"
#ifdef _WIN32
     "are kept in %APPDATA%\\Kesto-Player\\, never\n"
#else
     "are kept in $XDG_DATA_HOME/kesto-player/ (else ~/.local/share/kesto-player/), never\n"
#endif
     "beside the recording, for its files as they are: a copy or a rewrite has none",
     BookmarksCommand},
    {"view", "PATH N --out FILE.png [--crop X,Y,W,H] [--brightness B] [--contrast C] [--gamma G] "
     "[--auto-levels] [--sharpen AMOUNT[,RADIUS]] [--average K] [--json]",
     "write frame N as the window's adjusted picture shows it, one recorded pixel a file pixel,\n"
     "to the new PNG file FILE.png, and beside it FILE.png.json, how it was made: the\n"
     "recording, the frame, its stamp, data file and slot, the SHA-256 of its JPEG bytes, the\n"
     "part kept, each step in order with its values, the frames averaged, the program; the\n"
     "window's saved view is the same, so a view made again from its record's values compares;\n"
     "never over an existing file; --crop keeps X,Y,W,H of the frame's pixels alone (all of it\n"
     "in the frame); --average K (1 to 16) takes the mean of the K frames around N, for a\n"
     "camera that does not move, bad and unreadable ones and those of another size left out\n"
     "and counted; then, in this order: --auto-levels maps the luma below which and above\n"
     "which 0.5 % of the picture lies to 0 and 255, one mapping for all three channels;\n"
     "--brightness B (-255 to 255) adds B to every level; --contrast C (0 to 10) multiplies\n"
     "the distance from mid-grey; --gamma G (0.1 to 10, above 1 lightens the dark parts);\n"
     "--sharpen AMOUNT (0 to 10) with RADIUS (0.3 to 20 pixels, default 1), an unsharp mask;\n"
     "a value outside its range is a wrong command line (status 2); status 1 when frame N\n"
     "is bad, unreadable or out of range, or a file cannot be written",
     ViewCommand},
    {"report", "PATH OUT.pdf|OUT.html [--json]",
     "the recording's report as evidence, to a new OUT (never over one): its folder, each file\n"
     "with size, modification time and SHA-256 (and a verified copy's own, checked again), the\n"
     "index, the first and last stamp and the breaks, the good, incomplete, bad and unreadable\n"
     "frames (every frame read as verify reads it), the frames outside the index, the activity\n"
     "kept from a scan, every bookmark with its note, its frame's picture and the SHA-256 of\n"
     "its JPEG bytes, the snapshots, views and exports made from it with their digests, and\n"
     "when and by what it was made; OUT.html is one page needing nothing else, OUT.pdf has\n"
     "numbered pages with the fonts embedded; --json prints the same as one JSON object",
     ReportCommand},
}};

// Printed as it stands, unlike the summaries, so its indentation and final newline are part of the
// text. The platform branches cut into the middle of one joined literal: only the last pair ends
// the statement, and both of its arms need the semicolon. The statuses are spelled out by hand and
// have to be kept in step with the Exit constants and os::InterruptedStatus. Outside Windows the
// interrupted ones are 128 plus the signal: SIGHUP 1 gives 129, SIGINT 2 gives 130, SIGTERM 15
// gives 143.
constexpr const char* Notes =
    "  --help, -h, help             this text\n"
    "  --version                    the program's version\n"
    "A and B are frame numbers or times; they default to the first and the last frame.\n"
    "TIME is \"YYYY-MM-DD HH:MM:SS\", \"YYYY/MM/DD HH:MM:SS\" or \"YYYY-MM-DDTHH:MM:SS\". A time\n"
    "as A is the first frame stamped at or after it, as B the last frame before the first one\n"
    "stamped after it.\n"
    "--all-frames: the frame numbers count every slot of record_0.tag to record_3.tag that\n"
    "holds a frame, whatever index.cfg says, oldest stamp first (those stamped alike in the\n"
    "order written), as the player's \"显示全部帧\" does; the folder is surveyed first, with\n"
    "its progress; frame then tells the recording's own number as \"own_frame\" (null for a\n"
    "frame outside it), and activity keeps no scan of them.\n"
    "--json: one JSON object on standard output, whatever happens once the command line is\n"
    "understood, an \"error\" member telling a failure; times in it are \"YYYY-MM-DDTHH:MM:SS\".\n"
    "info, frame and make-sample always answer so. A byte of a path (or of any text) in it that\n"
    "is not part of a UTF-8 character is written \"\\udcXX\", XX its value, as Python's\n"
    "os.fsdecode() would (surrogateescape): os.fsencode() of the string gives the path's bytes.\n"
    "verify, extract, export, activity, acquire, survey and report show their progress when\n"
    "standard error is a terminal.\n"
#ifdef _WIN32
    "Ctrl+C, Ctrl+Break or closing the console stops them, removes the file being\n"
    "written and ends with Windows' status for it, 0xC000013A. A new file is written as\n"
#else
    "Ctrl-C (SIGINT), SIGTERM or SIGHUP stops them, removes the file being written and\n"
    "ends with 128 + the signal's number: 130, 143 or 129. A new file is written as\n"
#endif
    "\".NAME.partNUMBER\" beside NAME (NAME cut short there when the whole would pass the 255\n"
    "bytes a file name may have) and renamed when complete; make-sample names its files only\n"
    "once all are complete, and stops as they do, removing the folders it made too; such files\n"
    "left by a run that was killed are never removed by another run, and are named in the\n"
    "error when they leave no free name.\n"
    "frame --out and view stop so too, leaving no file, though they show no progress.\n"
#ifdef _WIN32
    "export loads its video writer, kesto-tag-video.dll, by its full path from the program's\n"
    "own folder, trusted as the Qt libraries the system loads from there are.\n"
    "Status: 0 done, 1 failed or found fault, 2 wrong command line, 0xC000013A interrupted.\n";
#else
    "export loads its video writer, kesto-tag-video.so, from beside the program, else from\n"
    "../lib/kesto-player/ beside the program's folder, and only when the module and its folder\n"
    "belong to you or root and neither group nor others may write them.\n"
    "Status: 0 done, 1 failed or found fault, 2 wrong command line, 129, 130 or 143\n"
    "interrupted.\n";
#endif

// Meant for the first word alone. In second place RunCommandLine takes only "--help", so a file
// called "help" can still be a command's argument.
bool AsksForHelp(const std::string& word) { return word == "--help" || word == "-h" || word == "help"; }

}  // namespace

// A short entry is one line with the summary in a column; any other has its summary below,
// indented by six spaces.
void PrintUsage(std::ostream& out) {
  out << "usage: kesto-tag COMMAND ARGUMENTS\n";
  for (const Command& command : Commands) {
    std::string line = "  " + std::string(command.Name) + " " + std::string(command.Synopsis);
    // Long synopses and summaries go on lines of their own.
    std::string_view summary = command.Summary;
    // "  make-sample DIR" is 17 characters and its summary has one line, so both share a line. The
    // frame entry has a summary of several lines and is set apart although its synopsis alone
    // might not call for it.
    const bool own = line.size() > 30 || summary.find('\n') != std::string_view::npos;
    // Only pads, since a line over 30 characters has own set; without that test resize would cut
    // the synopsis short. With the two spaces that follow, the summary starts in column 33.
    if (!own) line.resize(30, ' ');
    out << line << (own ? "\n      " : "  ");
    // Copied byte by byte with only the newline replaced, so the UTF-8 characters in some
    // summaries come through whole.
    for (const char c : summary) {
      if (c == '\n') {
        out << "\n      ";
      } else {
        out << c;
      }
    }
    out << "\n";
  }
  out << Notes;
}

// For a complaint that does not name its place yet: where, usually a path, goes in front of what.
// Both pass through Printable because they can hold text from outside the program. The status is
// returned so that a command can end with "return Fail(...)".
int Fail(Streams streams, std::string_view where, std::string_view what) {
  streams.Err << "kesto-tag: " << Printable(where) << ": " << Printable(what) << "\n";
  return ExitFailed;
}

// For a failure whose text already says where it happened. It reads Error() without asking Ok(),
// so the caller must have found the failure first.
int Fail(Streams streams, const os::Status& failure) {
  streams.Err << "kesto-tag: " << Printable(failure.Error()) << "\n";
  return ExitFailed;
}

// A null answer means plain text. Otherwise the error is added to the caller's own object, which
// keeps the members it had, such as the path, and is printed to Out. The line on Err is written in
// both cases. The JSON takes the error text as it is, whereas Err gets it through Printable.
int FailAnswering(Streams streams, JsonObject* answer, const os::Status& failure) {
  if (answer != nullptr) streams.Out << answer->AddString("error", failure.Error()).Text() << "\n";
  return Fail(streams, failure);
}

// The reason is looked up only now, after opening has failed. The JSON holds path, result
// "unknown" and the error, the same shape OpenForCommand gives when a survey fails.
int NoRecording(Streams streams, const std::string& path, bool json) {
  JsonObject answer;
  answer.AddString("path", path).AddString("result", "unknown");
  return FailAnswering(streams, json ? &answer : nullptr,
                       os::Failure{path + ": " + recording::WhyNoRecording(path)});
}

// Nothing goes to Out here, not even with --json: a command line that was not understood gets no
// answer object, only the hint on Err and ExitUsage.
int UsageError(Streams streams, std::string_view complaint) {
  streams.Err << "kesto-tag: " << Printable(complaint) << "; try 'kesto-tag --help'\n";
  return ExitUsage;
}

// The status comes from the signal rather than from the Exit constants, so a calling shell can
// tell a stop from a failure. signal must be the one that stopped the job, as JobLine's Signal()
// reports it.
int Interrupted(Streams streams, std::string_view where, int signal) {
  streams.Err << "kesto-tag: " << Printable(where) << ": interrupted\n";
  return os::InterruptedStatus(signal);
}

// arguments starts at the command, without the program's name. The empty case goes first because
// everything after it reads arguments[0].
int RunCommandLine(Arguments arguments, Streams streams) {
  if (arguments.empty()) return UsageError(streams, "no command given");
  // "--help" as the second word prints the whole usage before the first word is looked up, so it
  // works after any word, known or not.
  if (AsksForHelp(arguments[0]) || (arguments.size() > 1 && arguments[1] == "--help")) {
    PrintUsage(streams.Out);
    return ExitOk;
  }
  if (arguments[0] == "--version") {
    streams.Out << "kesto-tag " << KESTO_VERSION << "\n";
    return ExitOk;
  }
  for (const Command& command : Commands) {
    if (arguments[0] != command.Name) continue;
    // An exception derived from std::exception, such as std::bad_alloc, ends here as a message and
    // ExitFailed instead of terminating the program. Commands report expected failures by their
    // status, so this is the last resort.
    try {
      // The command's name is dropped, so a command's first positional argument is its path or
      // folder. With nothing after the name the span is empty, and each command judges for itself
      // whether that will do.
      return command.Run(arguments.subspan(1), streams);
    } catch (const std::exception& error) {
      streams.Err << "kesto-tag: " << error.what() << "\n";
      return ExitFailed;
    }
  }
  // Reached only when no name matched, since a match returns from either the try or the catch.
  return UsageError(streams, "unknown command \"" + arguments[0] + "\"");
}

}  // namespace kesto::tag
