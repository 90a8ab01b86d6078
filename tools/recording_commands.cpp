// info and frame: read a recording the way the player does and tell what
// they found; frame gives the window's verdict on one frame.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "jobs/frame_verdict.h"
#include "jobs/stale_index.h"
#include "os/interrupt.h"
#include "os/output_file.h"
#include "recording/frame_bounds.h"
#include "recording/frame_reader.h"
#include "recording/stamp_time.h"
#include "tools/all_frames_option.h"
#include "tools/command_line.h"
#include "tools/json_object.h"
#include "tools/options.h"

namespace kesto::tag {

using recording::OpenResult;

namespace {

// Writes bytes as the new file path, like os::WriteNewOutput, but gives it
// its name only when no stopping signal came meanwhile: then the
// temporary file goes and nothing is left.
os::Status WriteFrameFile(const std::string& path, std::span<const std::uint8_t> bytes,
                          const os::InterruptScope& interrupt) {
  os::OutputFile file;
  if (os::Status created = file.Create(path); !created.Ok()) return created;
  if (os::Status written = file.Write(bytes); !written.Ok()) return written;
  if (interrupt.Signal() != 0) return {};
  return file.Publish();
}

}  // namespace

int InfoCommand(Arguments arguments, Streams streams) {
  // The answer is JSON with or without --json.
  const Options options(arguments, {{"--json", false}});
  if (!options.Parsed().Ok()) return UsageError(streams, options.Parsed().Error());
  if (options.Positional().size() != 1) return UsageError(streams, "info takes one path");
  const std::string& path = options.Positional()[0];
  recording::RecordingSet set;
  const OpenResult result = set.Open(path);
  const recording::RecordingIndex& index = set.Index();
  std::int64_t counts[recording::MaxDataFiles];
  for (int i = 0; i < recording::MaxDataFiles; ++i) counts[i] = index.SlotCount[static_cast<std::size_t>(i)];
  JsonObject json;
  json.AddString("path", path)
      .AddString("result", recording::OpenResultName(result))
      .AddNumber("total_frames", set.TotalFrames())
      .AddNumber("file_count", index.FileCount)
      .AddNumber("filled_count", index.FilledCount)
      .AddNumber("current_file", index.CurrentFile)
      .AddNumber("write_position", index.WritePosition)
      .AddNumbers("slot_count", counts)
      .AddBool("wrapped", index.Wrapped());
  // The data files the index names that the folder lacks, by name.
  if (!set.MissingDataFiles().empty()) json.AddStrings("missing", set.MissingDataFiles());
  if (result == recording::OpenUnknown) return FailAnswering(streams, &json, os::Failure{path + ": " + set.WhyUnknown()});
  // Frames the recorder wrote after the index last was: the ones that go
  // on from the newest it admits.
  const auto buffer = std::make_unique<recording::FrameBuffer>();
  const jobs::StaleIndex stale = jobs::FindStaleIndex(set, *buffer, -1);
  json.AddBool("stale_index", stale.Stale).AddNumber("stale_frames", stale.Frames);
  streams.Out << json.Text() << "\n";
  return ExitOk;
}

int FrameCommand(Arguments arguments, Streams streams) {
  // The answer is JSON with or without --json.
  const Options options(arguments, {{"--out", true, "a file"}, {"--json", false}, AllFramesOption});
  if (!options.Parsed().Ok()) return UsageError(streams, options.Parsed().Error());
  const auto& positional = options.Positional();
  if (positional.size() != 2) return UsageError(streams, "frame takes a path and a frame number");
  const std::string& path = positional[0];
  const auto frame = recording::ParseWholeNumber(positional[1]);
  if (!frame) return UsageError(streams, "frame number \"" + positional[1] + "\" is not a whole number");

  const auto outPath = options.Value("--out");
  // With a file to write, Ctrl-C, SIGTERM and SIGHUP stop the command as
  // they stop a job, so that no half-made file is left.
  std::optional<os::InterruptScope> interrupt;
  if (outPath) interrupt.emplace();

  recording::ReadableRecording recording;
  if (const auto failed = OpenForCommand(recording, path, options, streams, true)) return *failed;

  JsonObject json;
  json.AddNumber("frame", *frame);
  // In the numbering of every frame, the recording's own number of it too.
  const recording::AllFrames* all = recording.All();
  const bool inRange = *frame >= 0 && *frame < recording.TotalFrames();
  if (all != nullptr && inRange) {
    if (const auto own = all->OwnFrame(static_cast<std::int32_t>(*frame))) {
      json.AddNumber("own_frame", *own);
    } else {
      json.AddNull("own_frame");
    }
  }
  // One answer in every case; a failure also carries its "error".
  auto fail = [&](const char* status, const std::string& where, const std::string& what) {
    json.AddString("status", status);
    return FailAnswering(streams, &json, os::Failure{where + ": " + what});
  };

  const std::int32_t total = recording.TotalFrames();
  if (*frame < 0 || *frame >= total) {
    return fail("out-of-range", path,
                "frame " + std::to_string(*frame) +
                    (total > 0 ? " is outside 0 to " + std::to_string(total - 1) : " of a recording without frames"));
  }
  jobs::FrameJudge judge(recording.Reader());
  const recording::FrameRead read = judge.Judge(static_cast<std::int32_t>(*frame));
  if (!read.Location) return fail("read-error", path, read.Problem);
  json.AddNumber("file", read.Location->File).AddNumber("slot", read.Location->Slot);
  const std::string where = recording.Reader().Where(read);
  if (!read.HeaderValid) {
    const bool bad = read.State == recording::FrameState::Bad;
    return fail(bad ? "bad" : "read-error", where, bad ? "not a valid frame slot" : read.Problem);
  }
  if (read.When) {
    json.AddString("stamp", recording::IsoTimeText(*read.When));
  } else {
    json.AddNull("stamp");  // the bytes name no real date-time; date and time show them
  }
  // The window's texts for the stamp beside the ISO one.
  json.AddString("date", read.Stamp.Date)
      .AddString("time", read.Stamp.Time)
      .AddString("base_name", read.Stamp.BaseName)
      .AddNumber("jpeg_length", read.Header.JpegLength);
  const bool bad = read.State == recording::FrameState::Bad;
  switch (read.State) {
    case recording::FrameState::Bad:
      // A picture that cannot be drawn still has its slot's bytes, which a
      // user would try in another decoder; a slot without any has nothing.
      if (!outPath || read.Jpeg.empty()) return fail("bad", where, read.Problem);
      break;
    case recording::FrameState::Unreadable: return fail("read-error", where, read.Problem);
    case recording::FrameState::Incomplete: json.AddString("warning", read.Problem); break;
    case recording::FrameState::Good: break;
  }
  const char* status = bad ? "bad" : read.State == recording::FrameState::Good ? "ok" : "incomplete";
  if (outPath) {
    // Written like any file the user asks for: with the usual permissions,
    // and never over an existing file.
    const os::Status written = WriteFrameFile(*outPath, read.Jpeg, *interrupt);
    if (interrupt->Signal() != 0) {
      streams.Out << json.AddString("status", status).AddString("error", *outPath + ": interrupted").Text() << "\n";
      return Interrupted(streams, *outPath, interrupt->Signal());
    }
    if (!written.Ok()) return fail(status, *outPath, written.Error());
  }
  if (bad) return fail("bad", where, read.Problem + "; its JPEG bytes are written to " + *outPath);
  streams.Out << json.AddString("status", status).Text() << "\n";
  return ExitOk;
}

}  // namespace kesto::tag
