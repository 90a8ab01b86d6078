/*
 * Builds seed inputs by assembling valid parts and then spoiling chosen fields. For recordings,
 * GoodSlot makes a slot, DataFile encodes slots into pieces, Indexed joins the files with an
 * index, and Named runs the result through RecordingInput::Encode. Index and files are never
 * compared with each other, which lets a seed claim more or less than its files hold. Tag and JPEG
 * seeds skip that layout and are the plain bytes of a file.
 */
#include "fuzz/seeds.h"

#include <tuple>

#include "fuzz/fuzz_input.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/ring_index.h"
#include "writer/recording_writer.h"
#include "writer/test_picture.h"

namespace kesto::fuzz {
namespace {

using testing::LinearIndex;
using testing::SceneJpeg;
using testing::WrappedRing;
using writer::IndexSpec;
using writer::JpegKind;
using writer::SlotSpec;

// --- recordings ------------------------------------------------------------------

std::vector<std::uint8_t> SmallJpeg(int n) {
  return writer::EncodeJpeg(writer::DrawScene(64, 48, n), 50);
}

SlotSpec GoodSlot(int n) {
  SlotSpec slot;
  // Only the last two fields follow n: frame 75 gets 1 and 15. They repeat after 3600 frames, so
  // longer runs would have equal stamps.
  slot.Stamp = {10, 4, 1, 9, static_cast<std::uint8_t>(n / 60 % 60), static_cast<std::uint8_t>(n % 60)};
  slot.Jpeg = SmallJpeg(n);
  return slot;
}

// A data file of slotCount slots whose slots listed in slots hold pieces.
DataFileSpec DataFile(std::uint16_t slotCount, const std::vector<std::pair<std::uint16_t, SlotSpec>>& slots) {
  DataFileSpec file;
  file.LengthSlots = slotCount;
  // Slots not listed stay zeros, since only the file's length covers them. A slot number of
  // slotCount or more would make the written file longer than LengthSlots.
  for (const auto& [slot, content] : slots) file.Pieces.push_back({slot, writer::EncodeSlot(content)});
  return file;
}

DataFileSpec FullDataFile(std::uint16_t slotCount, int firstFrame) {
  std::vector<std::pair<std::uint16_t, SlotSpec>> slots;
  for (std::uint16_t k = 0; k < slotCount; ++k) slots.emplace_back(k, GoodSlot(firstFrame + k));
  return DataFile(slotCount, slots);
}

// Leaves the other settings at their defaults: index file present, plain names, first data file
// opened. Callers change them on the result.
RecordingInput Indexed(const IndexSpec& index, std::vector<DataFileSpec> files) {
  RecordingInput input;
  input.Index = writer::EncodeIndex(index);
  input.DataFiles = std::move(files);
  return input;
}

std::vector<DataFileSpec> RingFiles(std::uint16_t slotsPerFile) {
  std::vector<DataFileSpec> files;
  // With 8 slots per file the files start at frames 0, 8, 16 and 24. Numbers follow file and slot
  // order whatever index is paired with them.
  for (int i = 0; i < 4; ++i) files.push_back(FullDataFile(slotsPerFile, i * slotsPerFile));
  return files;
}

// A one-file recording of five good slots with slot 2 replaced.
RecordingInput WithSlot(const SlotSpec& slot) {
  std::vector<std::pair<std::uint16_t, SlotSpec>> slots;
  // The replaced slot has two good neighbours on each side. Passing GoodSlot(2) gives an intact
  // recording, which several seeds below start from.
  for (std::uint16_t k = 0; k < 5; ++k) slots.emplace_back(k, k == 2 ? slot : GoodSlot(k));
  return Indexed(LinearIndex(1, 5), {DataFile(5, slots)});
}

Seed Named(const std::string& name, const RecordingInput& input) { return {name, input.Encode()}; }

}  // namespace

std::vector<Seed> RecordingSeeds() {
  std::vector<Seed> seeds;
  seeds.push_back(Named("linear-one-file", WithSlot(GoodSlot(2))));
  seeds.push_back(Named("linear-three-files", Indexed(LinearIndex(3, 4), {FullDataFile(4, 0), FullDataFile(4, 4),
                                                                      FullDataFile(4, 8)})));
  seeds.push_back(Named("ring-inside-file", Indexed(WrappedRing(1, 3, 8), RingFiles(8))));
  seeds.push_back(Named("ring-write-at-zero", Indexed(WrappedRing(3, 0, 8), RingFiles(8))));
  seeds.push_back(Named("ring-tail-zero", Indexed(WrappedRing(2, 6, 8), RingFiles(8))));
  seeds.push_back(Named("ring-tiny-current-file", Indexed([] {
                          IndexSpec index = WrappedRing(0, 1, 8);
                          // The index now gives file 0 three slots, while the file written still
                          // holds eight.
                          index.SlotCount[0] = 3;
                          return index;
                        }(), RingFiles(8))));

  RecordingInput upper = Indexed(WrappedRing(1, 3, 8), RingFiles(8));
  // With four files and the second one opened, the control byte comes out as 4 + 0x20 + 0x40 =
  // 0x64.
  upper.UpperCaseNames = true;
  upper.Open = OpenTarget::SecondDataFile;
  seeds.push_back(Named("ring-upper-case-names", upper));
  RecordingInput folder = WithSlot(GoodSlot(2));
  folder.Open = OpenTarget::Folder;
  seeds.push_back(Named("open-folder", folder));
  RecordingInput other = WithSlot(GoodSlot(2));
  other.Open = OpenTarget::OtherFile;
  seeds.push_back(Named("open-other-file", other));
  RecordingInput noIndex = WithSlot(GoodSlot(2));
  // Encode still stores the index bytes, so flipping this one control bit in the seed brings the
  // index file back.
  noIndex.HasIndex = false;
  seeds.push_back(Named("no-index-single-file", noIndex));

  // Broken slots.
  SlotSpec badMagic = GoodSlot(2);
  badMagic.Magic = 0xD8FF;
  seeds.push_back(Named("slot-bad-magic", WithSlot(badMagic)));
  SlotSpec longJpeg = GoodSlot(2);
  // The picture itself stays small, so the claimed length and the real one disagree. 65535 is the
  // most a 16-bit number holds; the next seed claims one more.
  longJpeg.JpegLength = 65535;
  seeds.push_back(Named("slot-jpeg-length-65535", WithSlot(longJpeg)));
  SlotSpec tooLong = GoodSlot(2);
  tooLong.JpegLength = 65536;
  seeds.push_back(Named("slot-jpeg-length-65536", WithSlot(tooLong)));
  SlotSpec empty = GoodSlot(2);
  empty.JpegLength = 0;
  seeds.push_back(Named("slot-jpeg-length-0", WithSlot(empty)));
  SlotSpec notJpeg = GoodSlot(2);
  // The 600 equal bytes contain no JPEG start marker, FF D8.
  notJpeg.Jpeg.assign(600, 0x5A);
  seeds.push_back(Named("slot-not-a-jpeg", WithSlot(notJpeg)));
  SlotSpec bare = GoodSlot(2);
  bare.Raw = SmallJpeg(2);
  seeds.push_back(Named("slot-jpeg-without-header", WithSlot(bare)));
  RecordingInput shortFile = WithSlot(GoodSlot(2));
  shortFile.DataFiles[0].LengthSlots = 2;
  // The pieces must go along with the length: one left at slot 2 or later would be written past
  // the end and grow the file again. The index still counts five slots.
  shortFile.DataFiles[0].Pieces.resize(2);
  seeds.push_back(Named("data-file-shorter-than-count", shortFile));

  // Index values at and beyond the format's limits.
  const std::pair<const char*, IndexSpec> indexes[] = {
      {"index-file-count-0", [] { IndexSpec i = LinearIndex(1, 5); i.FileCount = 0; return i; }()},
      {"index-file-count-5", [] { IndexSpec i = LinearIndex(1, 5); i.FileCount = 5; return i; }()},
      {"index-current-file-is-count", [] { IndexSpec i = LinearIndex(1, 5); i.CurrentFile = 1; return i; }()},
      {"index-slot-count-131072", [] { IndexSpec i = LinearIndex(1, 131072); return i; }()},
      {"index-slot-count-131073", [] { IndexSpec i = LinearIndex(1, 131073); return i; }()},
      {"index-write-position-max", [] { IndexSpec i = LinearIndex(1, 5); i.WritePosition = 0xFFFFFFFF; return i; }()},
      {"index-filled-count-max", [] { IndexSpec i = WrappedRing(0, 2, 5); i.FileCount = 1; i.FilledCount = 0xFFFF; return i; }()},
  };
  // Every index here gets the same single file of five good slots, so the seeds differ only in the
  // index. One that claims 131072 slots thus points far past the file's end.
  for (const auto& [name, index] : indexes) seeds.push_back(Named(name, Indexed(index, {FullDataFile(5, 0)})));
  RecordingInput shortIndex = WithSlot(GoodSlot(2));
  // Encode stores 40 as the index length, so the index file written is shorter than the 64 bytes
  // of a full one.
  shortIndex.Index.resize(40);
  seeds.push_back(Named("index-truncated", shortIndex));

  // A large sparse ring: most slots are holes, the ends hold pictures.
  IndexSpec large = WrappedRing(2, 60000, 65535);
  std::vector<DataFileSpec> files;
  for (int i = 0; i < 4; ++i) {
    // 65535 is the largest length the 16-bit field holds, about 2 GiB per file once written, yet
    // the seed carries just three slots for each. Slot 65534 is the last one, and 60005 lies a
    // little past the 60000 given to the ring. Pieces need no slot order, as each is written at
    // its own offset.
    files.push_back(DataFile(65535, {{0, GoodSlot(i)}, {65534, GoodSlot(i + 10)}, {60005, GoodSlot(i + 20)}}));
  }
  seeds.push_back(Named("ring-large-sparse", Indexed(large, files)));
  return seeds;
}

std::vector<Seed> TagFileSeeds() {
  std::vector<Seed> seeds;
  auto file = [](const std::vector<SlotSpec>& slots, std::size_t tail) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t k = 0; k < slots.size(); ++k) {
      // Pads the previous slot with zeros up to the next slot boundary. An encoded slot must not
      // exceed SlotBytes, or this resize would cut its end off. The last slot gets no padding
      // except what tail adds.
      bytes.resize(k * recording::SlotBytes, 0);
      const auto slot = writer::EncodeSlot(slots[k]);
      bytes.insert(bytes.end(), slot.begin(), slot.end());
    }
    bytes.resize(bytes.size() + tail, 0);
    return bytes;
  };
  std::vector<SlotSpec> good = {GoodSlot(0), GoodSlot(1), GoodSlot(2)};
  seeds.push_back({"three-slots", file(good, 0)});
  seeds.push_back({"three-slots-padded", file(good, recording::SlotBytes - 2000)});
  std::vector<SlotSpec> small = good;
  // Only the field changes: file() still places the slots SlotBytes apart, so the stated size and
  // the real spacing disagree.
  for (auto& slot : small) slot.SlotSize = 4096;
  seeds.push_back({"slot-size-4096", file(small, 0)});
  std::vector<SlotSpec> zero = good;
  zero[0].SlotSize = 0;
  seeds.push_back({"slot-size-0", file(zero, 0)});
  std::vector<SlotSpec> one = good;
  one[0].SlotSize = 1;
  seeds.push_back({"slot-size-1", file(one, 0)});
  std::vector<SlotSpec> broken = good;
  // Slot 0 stays good, so the file begins with a readable frame before the two broken ones.
  broken[1].Magic = 0;
  broken[2].JpegLength = 65535;
  seeds.push_back({"broken-slots", file(broken, 0)});
  std::vector<std::uint8_t> headerOnly = writer::EncodeSlot(GoodSlot(0));
  // Cuts the picture off, leaving a header that describes data the file does not have.
  headerOnly.resize(recording::SlotHeaderBytes);
  seeds.push_back({"header-only", headerOnly});
  return seeds;
}

std::vector<Seed> JpegSeeds() {
  std::vector<Seed> seeds;
  auto add = [&](const std::string& name, std::vector<std::uint8_t> bytes) {
    // Pictures over 65535 bytes are dropped without a message, so a larger size or another encoder
    // setting can make a seed vanish.
    if (bytes.size() <= 0xFFFF) seeds.push_back({name, std::move(bytes)});
  };
  add("baseline-352x288", SceneJpeg(352, 288, {JpegKind::Baseline420}));
  add("baseline-640x480", SceneJpeg(640, 480, {JpegKind::Baseline420, 40}));
  add("baseline-444-64x48", SceneJpeg(64, 48, {JpegKind::Baseline444}));
  add("progressive-352x288", SceneJpeg(352, 288, {JpegKind::Progressive}));
  add("grayscale-352x288", SceneJpeg(352, 288, {JpegKind::Grayscale}));
  add("cmyk-96x72", SceneJpeg(96, 72, {JpegKind::CmykAdobe}));
  add("restarts-128x96", SceneJpeg(128, 96, {JpegKind::Restarts}));
  add("arithmetic-128x96", SceneJpeg(128, 96, {JpegKind::Arithmetic}));
  add("one-pixel", SceneJpeg(1, 1, {JpegKind::Baseline420}));
  // In 8 x 8 blocks this takes 3 x 2, so the last column and row of blocks are mostly padding.
  add("odd-17x9", SceneJpeg(17, 9, {JpegKind::Progressive}));
  add("tall-8x1000", SceneJpeg(8, 1000, {JpegKind::Baseline420, 30}));

  std::vector<std::uint8_t> truncated = SceneJpeg(352, 288, {JpegKind::Baseline420});
  // The cut removes the end-of-image marker along with half of the bytes.
  truncated.resize(truncated.size() / 2);
  add("baseline-truncated", truncated);
  std::vector<std::uint8_t> progressiveTruncated = SceneJpeg(352, 288, {JpegKind::Progressive});
  progressiveTruncated.resize(progressiveTruncated.size() / 3);
  add("progressive-truncated", progressiveTruncated);

  for (const auto& [name, kind, width, height] :
       {std::tuple{"baseline-claims-8000x8000", JpegKind::Baseline420, 8000, 8000},
        std::tuple{"progressive-claims-8000x8000", JpegKind::Progressive, 8000, 8000},
        std::tuple{"baseline-claims-8192x8192", JpegKind::Baseline420, 8192, 8192},
        std::tuple{"baseline-claims-65535x65535", JpegKind::Baseline420, 65535, 65535},
        std::tuple{"gray-progressive-claims-4000x8000", JpegKind::GrayscaleProgressive, 4000, 8000}}) {
    std::vector<std::uint8_t> bytes = SceneJpeg(160, 120, {kind});
    // Only the declared size changes; the compressed data still covers 160 x 120. The sizes listed
    // all exceed FuzzMaxDrawnPixels, 8000 x 8000 being 64 million pixels against about one
    // million, so RunJpeg loads these seeds without drawing them. A picture whose size cannot be
    // set is left out.
    if (testing::SetFrameSize(bytes, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height))) {
      add(name, bytes);
    }
  }
  return seeds;
}

}  // namespace kesto::fuzz
