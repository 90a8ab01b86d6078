// view PATH N --out FILE.png: a frame as the window's adjusted picture
// shows it, with its record FILE.png.json, made by the window's own code
// (jobs/saved_view.h), so that a view saved in the window can be made
// again from its record's values and compared.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "jobs/saved_view.h"
#include "os/interrupt.h"
#include "recording/frame_bounds.h"
#include "recording/frame_reader.h"
#include "tools/command_line.h"
#include "tools/json_object.h"
#include "tools/options.h"
#include "tools/terminal_text.h"

namespace kesto::tag {
namespace {

// The whole text must be the number: "1.5" gives 1.5, while "1.5x" stops before the end and gives
// nothing. std::from_chars ignores the locale, so the decimal sign is always a point, and it takes
// neither leading spaces nor a plus sign. Ranges are not judged here.
std::optional<double> ParseNumber(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The adjustments the options ask for, or the complaint.
os::Result<imaging::Adjustments> ParseAdjustments(const Options& options) {
  // Starts from the defaults, and an option that is not given leaves its field as it is.
  imaging::Adjustments adjust;
  adjust.AutoLevels = options.Has("--auto-levels");
  // Pairs each option with the field it fills; the field is written only once its text has proved
  // to be a number.
  for (const auto& [name, value] : {std::pair{"--brightness", &adjust.Brightness},
                                    std::pair{"--contrast", &adjust.Contrast}, std::pair{"--gamma", &adjust.Gamma}}) {
    const auto text = options.Value(name);
    if (!text) continue;
    const auto number = ParseNumber(*text);
    if (!number) return os::Failure{std::string(name) + " \"" + *text + "\" is not a number"};
    *value = *number;
  }
  if (const auto text = options.Value("--sharpen")) {
    // "1.5,2" has its comma at 3 and splits into "1.5" and "2". Without a comma, find gives npos,
    // substr takes the whole text as the amount, and the radius is the default. "1.5," is refused
    // for its empty radius, and "1,2,3" because "2,3" is not one number.
    const std::size_t comma = text->find(',');
    const auto amount = ParseNumber(text->substr(0, comma));
    const auto radius = comma == std::string::npos ? std::optional<double>(imaging::Adjustments::DefaultSharpenRadius)
                                                   : ParseNumber(text->substr(comma + 1));
    if (!amount || !radius) return os::Failure{"--sharpen \"" + *text + "\" is not AMOUNT or AMOUNT,RADIUS"};
    adjust.SharpenAmount = *amount;
    adjust.SharpenRadius = *radius;
  }
  // Checked once all fields are set, so values from the options and defaults left in place are
  // judged together.
  if (const os::Status fits = adjust.Check(); !fits.Ok()) return os::Failure{fits.Error()};
  return adjust;
}

// The part of the JSON answer known before any picture is made. Failures after the recording is
// opened send it too, so a script learns which files and frame were meant.
JsonObject Answer(const std::string& out, std::int64_t frame) {
  JsonObject answer;
  answer.AddString("out", out).AddString("record_file", jobs::RecordPath(out)).AddNumber("frame", frame);
  return answer;
}

}  // namespace

// Everything the command line alone can decide is settled before the recording is opened. Then
// MakeView makes the picture and its record in memory, and WriteView puts them on disk. Only a
// crop that misses the frame is still a usage error after opening.
int ViewCommand(Arguments arguments, Streams streams) {
  const Options options(arguments, {{"--out", true, "a file"},
                                    {"--crop", true},
                                    {"--brightness", true},
                                    {"--contrast", true},
                                    {"--gamma", true},
                                    {"--auto-levels", false},
                                    {"--sharpen", true},
                                    {"--average", true},
                                    {"--json", false}});
  if (!options.Parsed().Ok()) return UsageError(streams, options.Parsed().Error());
  const auto& positional = options.Positional();
  if (positional.size() != 2) return UsageError(streams, "view takes a path and a frame number");
  const std::string& path = positional[0];
  const auto frame = recording::ParseWholeNumber(positional[1]);
  if (!frame) return UsageError(streams, "frame number \"" + positional[1] + "\" is not a whole number");
  const auto out = options.Value("--out");
  if (!out) return UsageError(streams, "view needs --out FILE.png");
  jobs::ViewRequest request;
  request.Program = "kesto-tag";
  request.Version = KESTO_VERSION;
  if (const auto crop = options.Value("--crop")) {
    // Parse sees only the text. Whether the region lies on the frame shows once MakeView has the
    // picture.
    const auto region = jobs::PictureRegion::Parse(*crop);
    if (!region.Ok()) return UsageError(streams, "--crop " + region.Error());
    request.Visible = *region;
  }
  if (const auto average = options.Value("--average")) {
    const auto count = recording::ParseWholeNumber(*average);
    // The missing number is tested first, since *count may not be read without one. The upper
    // bound also keeps the cast to int below from losing anything.
    if (!count || *count < 1 || *count > jobs::FrameAverager::MaxFrames) {
      return UsageError(streams, "--average \"" + *average + "\" is not a whole number from 1 to " +
                                     std::to_string(jobs::FrameAverager::MaxFrames));
    }
    request.Average = static_cast<int>(*count);
  }
  const auto adjust = ParseAdjustments(options);
  if (!adjust.Ok()) return UsageError(streams, adjust.Error());
  request.Adjust = *adjust;
  const bool json = options.Has("--json");
  // Ctrl-C, SIGTERM and SIGHUP leave no half-made file, as frame --out.
  os::InterruptScope interrupt;

  recording::ReadableRecording recording;
  // Only OpenUnknown ends here. Other results go on, and a recording without frames is caught by
  // the range test below.
  if (recording.Open(path) == recording::OpenUnknown) return NoRecording(streams, path, json);
  JsonObject answer = Answer(*out, *frame);
  // With 120 frames, 119 is the last one accepted. With none, every number fails, and the message
  // then names the lack of frames instead of a range "0 to -1".
  if (*frame < 0 || *frame >= recording.TotalFrames()) {
    const std::int32_t total = recording.TotalFrames();
    return FailAnswering(
        streams, json ? &answer : nullptr,
        os::Failure{path + ": frame " + std::to_string(*frame) +
                    (total > 0 ? " is outside 0 to " + std::to_string(total - 1) : " of a recording without frames")});
  }
  // Narrowing loses nothing: the number is now known to be below a total that fits in 32 bits.
  request.Frame = static_cast<std::int32_t>(*frame);
  // Needed without --average too, as MakeView takes its frames through it either way.
  jobs::FrameAverager averager(recording.Reader(), recording.TotalFrames());
  auto made = jobs::MakeView(recording.Set(), averager, request);
  if (const auto* failed = std::get_if<jobs::ViewFailure>(&made)) {
    // A crop outside the frame is a wrong command line, as a region is.
    if (failed->VisibleMisses) return UsageError(streams, "--crop " + failed->Reason);
    return FailAnswering(streams, json ? &answer : nullptr, os::Failure{path + ": " + failed->Reason});
  }
  // The failure case has returned, so made holds a view. This refers into made, which has to
  // outlive every use below.
  const jobs::MadeView& view = std::get<jobs::MadeView>(made);
  // WriteView is handed the signal test, so that it can stop on Ctrl-C while it writes.
  const os::Status written = jobs::WriteView(*out, view, [&] { return interrupt.Signal() != 0; });
  // Looked at before written, so that a write stopped by a signal is reported as an interruption
  // and not as a failed write.
  if (interrupt.Signal() != 0) {
    if (json) streams.Out << answer.AddString("error", *out + ": interrupted").Text() << "\n";
    return Interrupted(streams, *out, interrupt.Signal());
  }
  if (!written.Ok()) return FailAnswering(streams, json ? &answer : nullptr, written);
  if (json) {
    // The record joins the answer only after a successful write; its absence marks the answers of
    // failures.
    streams.Out << answer.AddObject("record", view.Record).Text() << "\n";
    return ExitOk;
  }
  streams.Out << "wrote " << Printable(*out) << " (" << view.Picture.Width << " × " << view.Picture.Height
              << " of frame " << *frame;
  // The mean is mentioned only from two frames on, as the mean of one is the frame itself.
  if (view.Averaged.size() > 1) streams.Out << ", the mean of " << view.Averaged.size() << " frames";
  streams.Out << ") and " << Printable(jobs::RecordPath(*out)) << "\n";
  // Frames left out are told but are no failure: the command still returns ExitOk.
  if (!view.LeftOut.empty()) {
    streams.Out << "left out of the average: " << view.LeftOut.size() << " (bad, unreadable or of another size)\n";
  }
  return ExitOk;
}

}  // namespace kesto::tag
