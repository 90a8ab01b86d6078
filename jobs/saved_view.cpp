// The saved view and its record; see saved_view.h.
#include "jobs/saved_view.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "imaging/png_file.h"
#include "jobs/json_object.h"
#include "os/output_file.h"
#include "os/file.h"
#include "os/sha256.h"
#include "recording/stamp_time.h"

namespace kesto::jobs {
namespace {

// Gives two lowercase digits for each byte, so a byte of 10 becomes "0a" and a SHA-256 digest 64
// characters. The third char of pair holds the terminating null that snprintf writes.
std::string HexOf(const os::Sha256Digest& digest) {
  std::string text;
  for (const std::uint8_t byte : digest) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

// A vector of 32-bit numbers does not convert to one of 64-bit numbers by itself, so the frame
// numbers are copied over one by one for the record.
std::vector<std::int64_t> Wide(const std::vector<std::int32_t>& frames) {
  return std::vector<std::int64_t>(frames.begin(), frames.end());
}

// Each step as {"step": NAME, VALUE NAME: NUMBER...}, averaging first, as
// applied; automatic levels with the levels they found.
std::vector<JsonObject> StepsJson(const ViewRequest& request, int averaged,
                                  const imaging::AppliedAdjustments& applied) {
  std::vector<JsonObject> steps;
  // One frame alone is not an averaging, so it adds no step. The value is how many frames went
  // into the picture, which can differ from the "average" that was asked for.
  if (averaged > 1) {
    JsonObject step;
    steps.push_back(step.AddString("step", "average").AddNumber("value", averaged));
  }
  for (const imaging::AdjustmentStep& adjustment : request.Adjust.Steps()) {
    JsonObject step;
    step.AddString("step", adjustment.Name);
    for (const auto& value : adjustment.Values) step.AddDecimal(value.Name, value.Number);
    // What the picture gave: the levels stretched to 0 and 255.
    if (adjustment.Name == "auto-levels")
      step.AddNumber("low", applied.LevelsLow).AddNumber("high", applied.LevelsHigh);
    steps.push_back(step);
  }
  return steps;
}

}  // namespace

// Averaging comes first and yields the whole frame's pixels; the region check, the hash, the
// adjustments and the crop follow, and the record is filled last from what those steps found. A
// failure at any step returns before a view exists.
std::variant<MadeView, ViewFailure> MakeView(const recording::RecordingSet& set, FrameAverager& averager,
                                             const ViewRequest& request) {
  const auto averaged = averager.Average(request.Frame, request.Average);
  if (!averaged.Ok()) return ViewFailure{false, averaged.Error()};
  const imaging::RgbImage& whole = *averaged->Picture;
  // With no visible part asked for, the region becomes the whole frame from 0,0, so the check, the
  // crop and the record's "visible" need no second case.
  const PictureRegion visible = request.Visible.value_or(PictureRegion{0, 0, whole.Width, whole.Height});
  // Checked before the crop relies on it. This is the one failure with VisibleMisses set, by which
  // a caller can tell a wrong region from a frame that gives no picture.
  if (const os::Status fits = visible.FitsIn(whole.Width, whole.Height); !fits.Ok()) {
    return ViewFailure{true, fits.Error()};
  }
  // The frame's own bytes, read again: the averager keeps pixels only.
  recording::FrameReader& reader = averager.Reader();
  const recording::FrameRead read = reader.ReadFrame(request.Frame);
  // An Incomplete frame is refused here too. The location is tested because the record
  // dereferences it below for the data file and the slot.
  if (read.State != recording::FrameState::Good || !read.Location) {
    return ViewFailure{false, reader.Where(read) + ": " + read.Problem};
  }
  // The hash covers the JPEG bytes as read from the slot, before averaging or adjusting, so it
  // identifies the recorded frame and not the saved picture.
  const auto digest = os::Sha256Of(read.Jpeg);
  if (!digest.Ok()) return ViewFailure{false, digest.Error()};

  MadeView view;
  view.Averaged = averaged->Averaged;
  view.LeftOut = averaged->LeftOut;
  // Adjusted whole, then cut: automatic levels measure the frame, and the
  // sharpening's blur at the visible part's edges takes the real neighbours,
  // as the window's picture does.
  imaging::RgbImage adjusted = whole;
  // Works in place on the copy and returns the levels it found, which StepsJson needs for
  // "auto-levels". The averaged picture stays as it was.
  const imaging::AppliedAdjustments applied = imaging::ApplyAdjustments(request.Adjust, adjusted);
  view.Picture = imaging::CroppedImage(adjusted, visible.X, visible.Y, visible.Width, visible.Height);

  JsonObject place;
  place.AddNumber("x", visible.X)
      .AddNumber("y", visible.Y)
      .AddNumber("width", visible.Width)
      .AddNumber("height", visible.Height);
  JsonObject record;
  record.AddString("recording", recording::FolderOf(set.Path())).AddNumber("frame", request.Frame);
  if (read.When) {
    record.AddString("stamp", recording::IsoTimeText(*read.When));
  } else {
    record.AddNull("stamp");  // the bytes name no real date-time; date and time show them
  }
  // "average" is written as clamped: a request of 0 is recorded as 1, and one above MaxFrames as
  // MaxFrames. "averaged" and "left_out" then list the frames themselves. The frame's size is that
  // of the whole picture, against which "visible" is to be read.
  record.AddString("date", read.Stamp.Date)
      .AddString("time", read.Stamp.Time)
      .AddString("data_file", set.DataFilePath(read.Location->File))
      .AddNumber("slot", read.Location->Slot)
      .AddString("jpeg_sha256", HexOf(*digest))
      .AddNumber("frame_width", whole.Width)
      .AddNumber("frame_height", whole.Height)
      .AddObject("visible", place)
      .AddObjects("adjustments", StepsJson(request, static_cast<int>(view.Averaged.size()), applied))
      .AddNumber("average", std::clamp(request.Average, 1, FrameAverager::MaxFrames))
      .AddNumbers("averaged", Wide(view.Averaged))
      .AddNumbers("left_out", Wide(view.LeftOut))
      .AddString("program", request.Program)
      .AddString("version", request.Version);
  view.Record = record;
  return view;
}

// Both files are written in full under temporary names before either is published, so a failed
// write cannot leave a picture without its record. The picture is encoded before anything else, so
// an encoding error creates no file.
os::Status WriteView(const std::string& pngPath, const MadeView& view, const std::function<bool()>& stopped) {
  const std::string recordPath = RecordPath(pngPath);
  const auto png = imaging::EncodePng(view.Picture);
  if (!png.Ok()) return os::Failure{pngPath + ": " + png.Error()};
  // Tested early to refuse before any writing. A name can still be taken between this test and
  // Publish, so the results of Publish are checked as well.
  if (os::PathTaken(pngPath)) return os::Failure{pngPath + ": already exists; not replaced"};
  if (os::PathTaken(recordPath)) return os::Failure{recordPath + ": already exists; not replaced"};
  os::OutputFile picture;
  os::OutputFile record;
  const std::string text = view.Record.Text() + "\n";
  // A view of the text's own characters as bytes, without a copy: text must stay alive and
  // unchanged until the record is written.
  const auto recordBytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  const auto named = [](const std::string& path, const os::Status& status) {
    return status.Ok() ? status : os::Status{os::Failure{path + ": " + status.Error()}};
  };
  if (os::Status made = picture.Create(pngPath); !made.Ok()) return named(pngPath, made);
  if (os::Status made = picture.Write(*png); !made.Ok()) return named(pngPath, made);
  if (os::Status made = record.Create(recordPath); !made.Ok()) return named(recordPath, made);
  if (os::Status made = record.Write(recordBytes); !made.Ok()) return named(recordPath, made);
  // A stop returns success with neither file named, so the status alone does not tell it from a
  // finished save; a caller that needs to know must ask its own stop flag. The function is tested
  // first because calling an empty std::function throws.
  if (stopped && stopped()) return {};
  // The picture goes first. When it fails, the record has no name yet and nothing needs taking
  // back.
  if (os::Status published = picture.Publish(); !published.Ok()) return named(pngPath, published);
  if (os::Status published = record.Publish(); !published.Ok()) {
    // A picture without its record says nothing of how it was made.
    (void)os::RemoveFile(pngPath);
    return named(recordPath, published);
  }
  return {};
}

}  // namespace kesto::jobs
