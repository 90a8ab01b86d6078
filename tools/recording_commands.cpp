// info and frame: read a recording the way the player does and tell what
// they found.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix_file.h"
#include "recording/frame_locator.h"
#include "recording/recording_set.h"
#include "recording/slot.h"
#include "tools/command_line.h"
#include "tools/json_object.h"
#include "tools/output_file.h"
#include "tools/recording_reader.h"

namespace kesto::tag {
namespace {

using recording::OpenResult;
using recording::RecordingSet;

// The path of data file n of the recording opened from picked, for messages.
std::string DataFilePath(const std::string& picked, OpenResult result, int n) {
  if (result == recording::OpenSingleFile) return picked;
  const std::string folder = recording::FolderOf(picked);
  const char* name = recording::DataFileNames[static_cast<std::size_t>(n)];
  return platform::FindEntryIgnoringCase(folder, name).value_or(folder + name);
}

}  // namespace

int InfoCommand(Arguments arguments, Streams streams) {
  if (arguments.size() != 1) return UsageError(streams, "info takes one path");
  const std::string& path = arguments[0];
  RecordingSet set;
  const OpenResult result = set.Open(path);
  const recording::RecordingIndex& index = set.Index();
  std::int64_t counts[recording::MaxDataFiles];
  for (int i = 0; i < recording::MaxDataFiles; ++i) counts[i] = index.SlotCount[static_cast<std::size_t>(i)];
  streams.Out << JsonObject()
                     .AddString("result", OpenResultName(result))
                     .AddNumber("total_frames", set.TotalFrames())
                     .AddNumber("file_count", index.FileCount)
                     .AddNumber("filled_count", index.FilledCount)
                     .AddNumber("current_file", index.CurrentFile)
                     .AddNumber("write_position", index.WritePosition)
                     .AddNumbers("slot_count", counts)
                     .AddBool("wrapped", index.Wrapped())
                     .Text()
              << "\n";
  if (result == recording::OpenUnknown) return Fail(streams, path, "not a recording");
  return ExitOk;
}

int FrameCommand(Arguments arguments, Streams streams) {
  std::vector<std::string> positional;
  std::optional<std::string> outPath;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--out") {
      if (i + 1 == arguments.size()) return UsageError(streams, "--out needs a file");
      outPath = arguments[++i];
    } else if (arguments[i].starts_with("--")) {
      return UsageError(streams, "unknown option \"" + arguments[i] + "\"");
    } else {
      positional.push_back(arguments[i]);
    }
  }
  if (positional.size() != 2) return UsageError(streams, "frame takes a path and a frame number");
  const std::string& path = positional[0];
  const auto frame = ParseWholeNumber(positional[1]);
  if (!frame) return UsageError(streams, "frame number \"" + positional[1] + "\" is not a whole number");

  RecordingSet set;
  const OpenResult result = set.Open(path);
  if (result == recording::OpenUnknown) return Fail(streams, path, "not a recording");

  JsonObject json;
  json.AddNumber("frame", *frame);
  auto answer = [&](const char* status) { streams.Out << json.AddString("status", status).Text() << "\n"; };

  const std::int32_t total = set.TotalFrames();
  if (*frame < 0 || *frame >= total) {
    answer("read-error");
    return Fail(streams, path,
                "frame " + std::to_string(*frame) +
                    (total > 0 ? " is outside 0 to " + std::to_string(total - 1) : " of a recording without frames"));
  }
  const auto location = recording::LocateFrame(set.Index(), static_cast<std::int32_t>(*frame));
  if (!location) {
    answer("read-error");
    return Fail(streams, path, "frame " + std::to_string(*frame) + " lies in no data file");
  }
  json.AddNumber("file", location->File).AddNumber("slot", location->Slot);
  const std::string where =
      DataFilePath(path, result, location->File) + ": slot " + std::to_string(location->Slot);

  const platform::FileHandle& file = set.DataFile(location->File);
  auto buffer = std::make_unique<recording::FrameBuffer>();
  const recording::SlotRead slot = recording::ReadSlotHeader(file, location->Slot, *buffer);
  if (slot.Status == recording::SlotStatus::ReadError) {
    answer("read-error");
    return Fail(streams, where, "cannot read the slot header");
  }
  if (slot.Status == recording::SlotStatus::Bad) {
    answer("bad");
    return Fail(streams, where, "not a valid frame slot");
  }
  json.AddString("date", slot.Stamp.Date)
      .AddString("time", slot.Stamp.Time)
      .AddString("base_name", slot.Stamp.BaseName)
      .AddNumber("jpeg_length", slot.Header.JpegLength);

  const bool read = file.ReadExactly(buffer->data(), slot.Header.JpegLength,
                                     recording::SlotOffset(location->Slot) + recording::SlotHeaderBlockBytes);
  answer(read ? "ok" : "read-error");
  if (!read) return Fail(streams, where, "cannot read its " + std::to_string(slot.Header.JpegLength) + " JPEG bytes");
  if (!outPath) return ExitOk;
  // Written like any file the user asks for, not like the player's private
  // temporary picture: with the usual permissions.
  const std::string problem = WriteWholeOutput(*outPath, std::span(buffer->data(), slot.Header.JpegLength));
  return problem.empty() ? ExitOk : Fail(streams, *outPath, problem);
}

}  // namespace kesto::tag
