/*
 * Makes the sample recordings the benchmarks run on and hands out their JPEG pictures. A recording
 * is drawn and written only when its folder has no mark file; otherwise the one on disk is used
 * again. Either way it is then opened through RecordingSet, so the frame count in the returned
 * Ring is what the player's own reader finds, not what was asked for. ReadPictures takes such a
 * Ring and loads chosen frames into memory, which lets a decoder be timed apart from file reading.
 * Failures are thrown as std::runtime_error.
 */
#include "bench/bench_recordings.h"

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "recording/frame_reader.h"
#include "recording/recording_set.h"
#include "recording/slot.h"
#include "tests/support/ring_index.h"
#include "writer/recording_writer.h"
#include "writer/sample_recording.h"
#include "writer/test_picture.h"

namespace kesto::bench {
namespace {

namespace fs = std::filesystem;

// 4 × 512 = 2,048 slots are written, since bench_main.cpp plays 2,000 frames in a row and counts
// its starting frame back from TotalFrames. A folder already marked complete keeps its old layout
// when these values change.
constexpr int FileCount = 4;
constexpr std::uint32_t SlotsPerFile = 512;
constexpr std::uint16_t CurrentFile = 2;
constexpr std::uint32_t WritePosition = 300;

// Written last, so a run that was interrupted while writing starts over.
constexpr const char* CompleteMark = "complete";

void WriteRing(const std::string& folder, int width, int height) {
  fs::create_directories(folder);
  for (int file = 0; file < FileCount; ++file) {
    const std::string path = writer::DataFilePath(folder, file);
    const bool written = writer::WriteDataFile(path, SlotsPerFile, [&](std::uint32_t slot) {
      // Counts on from file to file, so slot 300 of file 2 is number 2 × 512 + 300 = 1324 and no
      // two slots share a scene number.
      const std::int64_t number = static_cast<std::int64_t>(file) * SlotsPerFile + slot;
      writer::SlotSpec content;
      content.Stamp = writer::SampleStamp(number);
      content.Jpeg = writer::EncodeJpeg(writer::DrawScene(width, height, number));
      if (content.Jpeg.size() > writer::SlotJpegCapacity) {
        throw std::runtime_error(path + ": a picture does not fit its slot");
      }
      return content;
    });
    if (!written) throw std::runtime_error(path + ": cannot write");
  }
  const writer::IndexSpec index = testing::WrappedRing(CurrentFile, WritePosition, SlotsPerFile, FileCount);
  // The || stops at a failed index, so the mark is never put beside an index that was not written.
  // The folder must end in a slash, as the mark's name is appended directly.
  if (!writer::WriteIndex(folder, index) || !writer::WriteFile(folder + CompleteMark, {})) {
    throw std::runtime_error(folder + ": cannot write the index");
  }
}

void WritePaced(const std::string& folder, int width, int height, int perSecond, int frames) {
  fs::create_directories(folder);
  const std::string path = writer::DataFilePath(folder, 0);
  const bool written = writer::WriteDataFile(path, static_cast<std::uint32_t>(frames), [&](std::uint32_t slot) {
    writer::SlotSpec content;
    // Whole-number division gives perSecond slots in a row the same stamp: at 8 a second, slots 0
    // to 7 use sample 0 and slots 8 to 15 use sample 1. perSecond must not be zero.
    content.Stamp = writer::SampleStamp(slot / perSecond);
    content.Jpeg = writer::EncodeJpeg(writer::DrawScene(width, height, slot));
    return content;
  });
  if (!written || !writer::WriteIndex(folder, writer::SingleFileIndex(static_cast<std::uint32_t>(frames))) ||
      !writer::WriteFile(folder + CompleteMark, {})) {
    throw std::runtime_error(folder + ": cannot write");
  }
}

// Opens the recording in folder as the player would, for its frame count.
std::int32_t OpenedFrames(const std::string& folder) {
  recording::RecordingSet set;
  if (set.Open(folder + recording::IndexFileName) != recording::OpenIndexed) {
    throw std::runtime_error(folder + ": the recording does not open");
  }
  return set.TotalFrames();
}

}  // namespace

Ring EnsurePacedRecording(const std::string& root, int width, int height, int perSecond, int frames) {
  Ring paced;
  paced.Folder = root + "/paced-" + std::to_string(width) + "x" + std::to_string(height) + "-" +
                 std::to_string(perSecond) + "fps/";
  paced.Width = width;
  paced.Height = height;
  if (!fs::exists(paced.Folder + CompleteMark)) WritePaced(paced.Folder, width, height, perSecond, frames);
  paced.TotalFrames = OpenedFrames(paced.Folder);
  return paced;
}

Ring EnsureRing(const std::string& root, int width, int height) {
  Ring ring;
  ring.Folder = root + "/ring-" + std::to_string(width) + "x" + std::to_string(height) + "/";
  ring.Width = width;
  ring.Height = height;
  if (!fs::exists(ring.Folder + CompleteMark)) WriteRing(ring.Folder, width, height);
  ring.TotalFrames = OpenedFrames(ring.Folder);
  return ring;
}

// The result follows the order of frames, and a frame listed twice is read and returned twice. One
// unreadable frame fails the whole call, so callers can divide by the number they asked for.
std::vector<JpegBytes> ReadPictures(const Ring& ring, const std::vector<std::int32_t>& frames) {
  recording::RecordingSet set;
  if (set.Open(ring.Folder + recording::IndexFileName) != recording::OpenIndexed) {
    throw std::runtime_error(ring.Folder + ": the ring does not open");
  }
  auto buffer = std::make_unique<recording::FrameBuffer>();
  recording::FrameReader reader(set, *buffer);
  std::vector<JpegBytes> pictures;
  pictures.reserve(frames.size());
  for (const std::int32_t frame : frames) {
    const recording::FrameRead read = reader.ReadFrame(frame);
    if (read.State != recording::FrameState::Good) {
      throw std::runtime_error("frame " + std::to_string(frame) + " cannot be read: " + read.Problem);
    }
    // Copied out so that the pictures outlive the reader and its buffer, which end with this
    // function.
    pictures.emplace_back(read.Jpeg.begin(), read.Jpeg.end());
  }
  return pictures;
}

}  // namespace kesto::bench
