#include "fuzz/fuzz_bodies.h"
#include "fuzz/fuzz_check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "imaging/jpeg_picture.h"
#include "os/file.h"
#include "recording/frame_reader.h"
#include "recording/recording_set.h"
#include "recording/slot.h"
#include "writer/test_picture.h"

namespace kesto::fuzz {
namespace {

using imaging::DrawResult;
using imaging::JpegPicture;
using imaging::RgbView;
using recording::RecordingSet;

const ScratchFolder& Scratch() {
  static const ScratchFolder folder;
  if (folder.Path().empty()) Fail("no scratch folder", __LINE__);
  return folder;
}

// One frame as the frame display reads it. Whatever the files hold, a frame
// that is found lies in an open file of the set, and a picture that was
// extracted is exactly the slot's JPEG bytes.
void ReadFrame(const RecordingSet& set, std::int32_t frame, os::RewrittenFile& tempPicture,
               recording::FrameBuffer& buffer) {
  recording::FrameReader reader(set, buffer);
  const recording::FrameHeaderRead read = reader.ReadHeader(frame);
  if (!read.Location) return;
  FUZZ_CHECK(read.Location->File >= 0 && read.Location->File < set.Index().FileCount);
  FUZZ_CHECK(read.Location->File < recording::MaxDataFiles);
  FUZZ_CHECK(set.DataFile(read.Location->File).IsOpen());

  if (!read.HeaderValid) return;
  FUZZ_CHECK(read.Header.Magic == recording::SlotMagic);
  FUZZ_CHECK(read.Header.JpegLength < recording::FrameBufferBytes);
  FUZZ_CHECK(!read.Stamp.Date.empty() && !read.Stamp.BaseName.empty());

  const auto extracted = reader.ExtractPicture(read, tempPicture);
  if (extracted != recording::ExtractStatus::Ok) return;
  const auto written = os::ReadWholeFile(tempPicture.Path(), recording::FrameBufferBytes);
  FUZZ_CHECK(written.has_value());
  FUZZ_CHECK(written->size() == read.Header.JpegLength);
  FUZZ_CHECK(std::memcmp(written->data(), buffer.data(), written->size()) == 0);
}

void ReadFrames(const RecordingSet& set, const std::string& tempPath) {
  static recording::FrameBuffer buffer;
  os::RewrittenFile tempPicture(tempPath);
  const std::int32_t total = set.TotalFrames();
  for (std::int32_t frame = 0; frame < std::min(total, FramesAtEachEnd); ++frame) {
    ReadFrame(set, frame, tempPicture, buffer);
  }
  for (std::int32_t frame = std::max(FramesAtEachEnd, total - FramesAtEachEnd); frame < total; ++frame) {
    ReadFrame(set, frame, tempPicture, buffer);
  }
  // Numbers outside the recording: the bar and the jump box never send
  // them, but nothing may break when they arrive.
  for (std::int32_t frame : {-1, total, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max()}) {
    ReadFrame(set, frame, tempPicture, buffer);
  }
}

// Pixels of one draw target, with a guard band behind the rows that the
// decoder must never touch.
class Target {
 public:
  Target(int width, int height, imaging::PixelLayout layout = imaging::PixelLayout::Rgb888)
      : width_(width), height_(height), layout_(layout) {
    pixels_.assign(Bytes() + Guard, Fill);
  }
  RgbView View() { return {pixels_.data(), width_, height_, width_ * imaging::BytesPerPixel(layout_), layout_}; }
  bool GuardIntact() const {
    return std::all_of(pixels_.end() - Guard, pixels_.end(), [](std::uint8_t b) { return b == Fill; });
  }
  int Height() const { return height_; }
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

 private:
  static constexpr std::size_t Guard = 64;
  static constexpr std::uint8_t Fill = 0xA5;
  std::size_t Bytes() const {
    return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) *
           static_cast<std::size_t>(imaging::BytesPerPixel(layout_));
  }

  int width_, height_;
  imaging::PixelLayout layout_;
  std::vector<std::uint8_t> pixels_;
};

void CheckDraw(JpegPicture& picture, Target& target) {
  const DrawResult result = picture.Draw(target.View());
  FUZZ_CHECK(result.rowsWritten >= 0 && result.rowsWritten <= target.Height());
  if (result.ok) FUZZ_CHECK(result.rowsWritten == target.Height());
  FUZZ_CHECK(target.GuardIntact());
}

// A picture the decoder must still draw after whatever came before it.
struct KnownPicture {
  std::vector<std::uint8_t> jpeg;
  std::vector<std::uint8_t> pixels;  // drawn at 64 x 48 by a fresh picture

  KnownPicture() : jpeg(writer::EncodeJpeg(writer::DrawScene(64, 48, 7))) {
    JpegPicture fresh;
    Target target(64, 48);
    if (!fresh.LoadBytes(jpeg.data(), jpeg.size()) || !fresh.Draw(target.View()).ok) {
      Fail("the known picture does not draw", __LINE__);
    }
    pixels = target.Pixels();
  }
};

}  // namespace

void RunRecording(const std::uint8_t* data, std::size_t size) {
  const ScratchFolder& scratch = Scratch();
  scratch.Clear();
  const RecordingInput input = RecordingInput::Decode(data, size);
  std::string path;
  if (!WriteRecording(input, scratch, &path)) return;

  RecordingSet set;
  const recording::OpenResult result = set.Open(path);
  if (result == recording::OpenUnknown) return;
  if (result == recording::OpenIndexed) {
    FUZZ_CHECK(set.Index().Usable());
    FUZZ_CHECK(set.TotalFrames() == set.Index().FrameTotal());
  }
  ReadFrames(set, scratch.TempPicturePath());
}

void RunTagFile(const std::uint8_t* data, std::size_t size) {
  const ScratchFolder& scratch = Scratch();
  scratch.Clear();
  const std::string path = scratch.RecordingFolder() + "clip.tag";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) return;
  }

  RecordingSet set;
  const recording::OpenResult result = set.Open(path);
  FUZZ_CHECK(result != recording::OpenIndexed);  // there is no index
  if (result == recording::OpenUnknown) {
    // Only a file too short for a header, or one claiming 0-byte slots.
    FUZZ_CHECK(size < recording::SlotHeaderBytes || recording::SlotHeader::Parse(data).SlotSize == 0);
    return;
  }
  FUZZ_CHECK(size >= recording::SlotHeaderBytes);
  const std::uint32_t slotSize = recording::SlotHeader::Parse(data).SlotSize;
  FUZZ_CHECK(set.TotalFrames() == static_cast<std::int64_t>(size / slotSize));
  ReadFrames(set, scratch.TempPicturePath());
}

void RunJpeg(const std::uint8_t* data, std::size_t size) {
  static const KnownPicture known;
  static Target pictureArea(352, 288);
  static Target zoomArea(640, 480);
  // Small pictures shrink too, through the window's 32-bit pixels.
  static Target thumbnail(13, 7, imaging::PixelLayout::Rgb32);

  JpegPicture picture;
  // The player draws after a failed load too: the former (here: no) picture.
  const bool loaded = picture.LoadBytes(data, size);
  if (loaded) {
    FUZZ_CHECK(picture.Width() >= 0 && picture.Width() <= JpegPicture::MaxDimension);
    FUZZ_CHECK(picture.Height() >= 0 && picture.Height() <= JpegPicture::MaxDimension);
  }
  const long pixels = static_cast<long>(picture.Width()) * picture.Height();
  if (pixels <= FuzzMaxDrawnPixels) {
    CheckDraw(picture, pictureArea);
    CheckDraw(picture, zoomArea);
    CheckDraw(picture, thumbnail);
    if (pixels > 0) {
      Target own(picture.Width(), picture.Height());
      CheckDraw(picture, own);
    }
  }

  // The same decoder then draws a good picture exactly as a fresh one does.
  FUZZ_CHECK(picture.LoadBytes(known.jpeg.data(), known.jpeg.size()));
  Target target(64, 48);
  FUZZ_CHECK(picture.Draw(target.View()).ok);
  FUZZ_CHECK(target.Pixels() == known.pixels);
}

}  // namespace kesto::fuzz
