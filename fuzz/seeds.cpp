#include "fuzz/seeds.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstdlib>
#include <stdexcept>
#include <tuple>

#include <jpeglib.h>

#include "fuzz/fuzz_input.h"
#include "tools/writer/recording_writer.h"
#include "tools/writer/test_picture.h"

namespace kesto::fuzz {
namespace {

using writer::IndexSpec;
using writer::SlotSpec;

// --- JPEG encoding -------------------------------------------------------------

struct EncodeErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void EncodeErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<EncodeErrors*>(cinfo->err)->jump, 1);
}

// Any size, including ones the scene cannot be drawn at: smaller pictures
// are cut from a 64 x 48 scene, repeated where they are larger.
writer::RgbPicture ScenePicture(int width, int height) {
  if (width >= 64 && height >= 48) return writer::DrawScene(width, height, 3);
  const writer::RgbPicture scene = writer::DrawScene(64, 48, 3);
  writer::RgbPicture p;
  p.Width = width;
  p.Height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* in = &scene.Rgb[(static_cast<std::size_t>(y % 48) * 64 + x % 64) * 3];
      p.Rgb.insert(p.Rgb.end(), in, in + 3);
    }
  }
  return p;
}

bool Compress(const writer::RgbPicture& picture, JpegKind kind, int quality, unsigned char** out,
              unsigned long* size) {
  jpeg_compress_struct cinfo{};
  EncodeErrors errors{};
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = EncodeErrorExit;
  const bool gray = kind == JpegKind::Grayscale || kind == JpegKind::GrayscaleProgressive;
  const bool cmyk = kind == JpegKind::Cmyk;
  const int components = gray ? 1 : cmyk ? 4 : 3;
  // Sized before the jump target, so a jump back never finds it half-changed.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(components));
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, size);
  cinfo.image_width = static_cast<JDIMENSION>(picture.Width);
  cinfo.image_height = static_cast<JDIMENSION>(picture.Height);
  cinfo.input_components = components;
  cinfo.in_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (cmyk) jpeg_set_colorspace(&cinfo, JCS_YCCK);  // written with an Adobe marker
  if (kind == JpegKind::Baseline444) {
    cinfo.comp_info[0].h_samp_factor = 1;
    cinfo.comp_info[0].v_samp_factor = 1;
  }
  if (kind == JpegKind::Progressive || kind == JpegKind::GrayscaleProgressive) jpeg_simple_progression(&cinfo);
  if (kind == JpegKind::Restarts) cinfo.restart_in_rows = 1;
  if (kind == JpegKind::Arithmetic) cinfo.arith_code = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::uint8_t* rgb = &picture.Rgb[static_cast<std::size_t>(cinfo.next_scanline) * picture.Width * 3];
    for (int x = 0; x < picture.Width; ++x) {
      const std::uint8_t* p = rgb + 3 * x;
      if (gray) {
        row[x] = static_cast<std::uint8_t>((p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8);
      } else if (cmyk) {
        // Inverted CMYK as Adobe writes it, with K from the brightest channel.
        const std::uint8_t k = std::max({p[0], p[1], p[2]});
        row[4 * x] = p[0];
        row[4 * x + 1] = p[1];
        row[4 * x + 2] = p[2];
        row[4 * x + 3] = k;
      } else {
        row[3 * x] = p[0];
        row[3 * x + 1] = p[1];
        row[3 * x + 2] = p[2];
      }
    }
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&cinfo, &line, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// --- recordings ------------------------------------------------------------------

std::vector<std::uint8_t> SmallJpeg(int n) {
  return writer::EncodeJpeg(writer::DrawScene(64, 48, n), 50);
}

SlotSpec GoodSlot(int n) {
  SlotSpec slot;
  slot.Stamp = {10, 4, 1, 9, static_cast<std::uint8_t>(n / 60 % 60), static_cast<std::uint8_t>(n % 60)};
  slot.Jpeg = SmallJpeg(n);
  return slot;
}

// A data file of slotCount slots whose slots listed in slots hold pieces.
DataFileSpec DataFile(std::uint16_t slotCount, const std::vector<std::pair<std::uint16_t, SlotSpec>>& slots) {
  DataFileSpec file;
  file.LengthSlots = slotCount;
  for (const auto& [slot, content] : slots) file.Pieces.push_back({slot, writer::EncodeSlot(content)});
  return file;
}

DataFileSpec FullDataFile(std::uint16_t slotCount, int firstFrame) {
  std::vector<std::pair<std::uint16_t, SlotSpec>> slots;
  for (std::uint16_t k = 0; k < slotCount; ++k) slots.emplace_back(k, GoodSlot(firstFrame + k));
  return DataFile(slotCount, slots);
}

RecordingInput Indexed(const IndexSpec& index, std::vector<DataFileSpec> files) {
  RecordingInput input;
  input.Index = writer::EncodeIndex(index);
  input.DataFiles = std::move(files);
  return input;
}

IndexSpec Linear(std::uint16_t files, std::uint32_t slotsPerFile) {
  IndexSpec index;
  index.FileCount = files;
  index.CurrentFile = static_cast<std::uint16_t>(files - 1);
  index.WritePosition = slotsPerFile;
  for (std::uint16_t i = 0; i < files; ++i) index.SlotCount[i] = slotsPerFile;
  return index;
}

IndexSpec Ring(std::uint16_t currentFile, std::uint32_t writePosition, std::uint32_t slotsPerFile) {
  IndexSpec index;
  index.FileCount = 4;
  index.FilledCount = 4;
  index.CurrentFile = currentFile;
  index.WritePosition = writePosition;
  index.SlotCount = {slotsPerFile, slotsPerFile, slotsPerFile, slotsPerFile};
  return index;
}

std::vector<DataFileSpec> RingFiles(std::uint16_t slotsPerFile) {
  std::vector<DataFileSpec> files;
  for (int i = 0; i < 4; ++i) files.push_back(FullDataFile(slotsPerFile, i * slotsPerFile));
  return files;
}

// A one-file recording of five good slots with slot 2 replaced.
RecordingInput WithSlot(const SlotSpec& slot) {
  std::vector<std::pair<std::uint16_t, SlotSpec>> slots;
  for (std::uint16_t k = 0; k < 5; ++k) slots.emplace_back(k, k == 2 ? slot : GoodSlot(k));
  return Indexed(Linear(1, 5), {DataFile(5, slots)});
}

Seed Named(const std::string& name, const RecordingInput& input) { return {name, input.Encode()}; }

}  // namespace

std::vector<std::uint8_t> SceneJpeg(int width, int height, JpegKind kind, int quality) {
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const bool ok = Compress(ScenePicture(width, height), kind, quality, &out, &size);
  std::vector<std::uint8_t> bytes;
  if (ok) bytes.assign(out, out + size);
  std::free(out);
  if (!ok) throw std::runtime_error("JPEG encoding failed");
  return bytes;
}

bool SetJpegFrameSize(std::vector<std::uint8_t>& jpeg, std::uint16_t width, std::uint16_t height) {
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const std::uint8_t marker = jpeg[at + 1];
    const std::size_t length = static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
    const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame && at + 9 <= jpeg.size()) {
      jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[at + 6] = static_cast<std::uint8_t>(height);
      jpeg[at + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[at + 8] = static_cast<std::uint8_t>(width);
      return true;
    }
    if (marker == 0xDA) return false;
    at += 2 + length;
  }
  return false;
}

std::vector<Seed> RecordingSeeds() {
  std::vector<Seed> seeds;
  seeds.push_back(Named("linear-one-file", WithSlot(GoodSlot(2))));
  seeds.push_back(Named("linear-three-files", Indexed(Linear(3, 4), {FullDataFile(4, 0), FullDataFile(4, 4),
                                                                      FullDataFile(4, 8)})));
  seeds.push_back(Named("ring-inside-file", Indexed(Ring(1, 3, 8), RingFiles(8))));
  seeds.push_back(Named("ring-write-at-zero", Indexed(Ring(3, 0, 8), RingFiles(8))));
  seeds.push_back(Named("ring-tail-zero", Indexed(Ring(2, 6, 8), RingFiles(8))));
  seeds.push_back(Named("ring-tiny-current-file", Indexed([] {
                          IndexSpec index = Ring(0, 1, 8);
                          index.SlotCount[0] = 3;
                          return index;
                        }(), RingFiles(8))));

  RecordingInput upper = Indexed(Ring(1, 3, 8), RingFiles(8));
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
  noIndex.HasIndex = false;
  seeds.push_back(Named("no-index-single-file", noIndex));

  // Broken slots.
  SlotSpec badMagic = GoodSlot(2);
  badMagic.Magic = 0xD8FF;
  seeds.push_back(Named("slot-bad-magic", WithSlot(badMagic)));
  SlotSpec longJpeg = GoodSlot(2);
  longJpeg.JpegLength = 65535;
  seeds.push_back(Named("slot-jpeg-length-65535", WithSlot(longJpeg)));
  SlotSpec tooLong = GoodSlot(2);
  tooLong.JpegLength = 65536;
  seeds.push_back(Named("slot-jpeg-length-65536", WithSlot(tooLong)));
  SlotSpec empty = GoodSlot(2);
  empty.JpegLength = 0;
  seeds.push_back(Named("slot-jpeg-length-0", WithSlot(empty)));
  SlotSpec notJpeg = GoodSlot(2);
  notJpeg.Jpeg.assign(600, 0x5A);
  seeds.push_back(Named("slot-not-a-jpeg", WithSlot(notJpeg)));
  SlotSpec bare = GoodSlot(2);
  bare.Raw = SmallJpeg(2);
  seeds.push_back(Named("slot-jpeg-without-header", WithSlot(bare)));
  RecordingInput shortFile = WithSlot(GoodSlot(2));
  shortFile.DataFiles[0].LengthSlots = 2;
  shortFile.DataFiles[0].Pieces.resize(2);
  seeds.push_back(Named("data-file-shorter-than-count", shortFile));

  // Index values at and beyond the format's limits.
  const std::pair<const char*, IndexSpec> indexes[] = {
      {"index-file-count-0", [] { IndexSpec i = Linear(1, 5); i.FileCount = 0; return i; }()},
      {"index-file-count-5", [] { IndexSpec i = Linear(1, 5); i.FileCount = 5; return i; }()},
      {"index-current-file-is-count", [] { IndexSpec i = Linear(1, 5); i.CurrentFile = 1; return i; }()},
      {"index-slot-count-131072", [] { IndexSpec i = Linear(1, 131072); return i; }()},
      {"index-slot-count-131073", [] { IndexSpec i = Linear(1, 131073); return i; }()},
      {"index-write-position-max", [] { IndexSpec i = Linear(1, 5); i.WritePosition = 0xFFFFFFFF; return i; }()},
      {"index-filled-count-max", [] { IndexSpec i = Ring(0, 2, 5); i.FileCount = 1; i.FilledCount = 0xFFFF; return i; }()},
  };
  for (const auto& [name, index] : indexes) seeds.push_back(Named(name, Indexed(index, {FullDataFile(5, 0)})));
  RecordingInput shortIndex = WithSlot(GoodSlot(2));
  shortIndex.Index.resize(40);
  seeds.push_back(Named("index-truncated", shortIndex));

  // A large sparse ring: most slots are holes, the ends hold pictures.
  IndexSpec large = Ring(2, 60000, 65535);
  std::vector<DataFileSpec> files;
  for (int i = 0; i < 4; ++i) {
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
  for (auto& slot : small) slot.SlotSize = 4096;
  seeds.push_back({"slot-size-4096", file(small, 0)});
  std::vector<SlotSpec> zero = good;
  zero[0].SlotSize = 0;
  seeds.push_back({"slot-size-0", file(zero, 0)});
  std::vector<SlotSpec> one = good;
  one[0].SlotSize = 1;
  seeds.push_back({"slot-size-1", file(one, 0)});
  std::vector<SlotSpec> broken = good;
  broken[1].Magic = 0;
  broken[2].JpegLength = 65535;
  seeds.push_back({"broken-slots", file(broken, 0)});
  std::vector<std::uint8_t> headerOnly = writer::EncodeSlot(GoodSlot(0));
  headerOnly.resize(recording::SlotHeaderBytes);
  seeds.push_back({"header-only", headerOnly});
  return seeds;
}

std::vector<Seed> JpegSeeds() {
  std::vector<Seed> seeds;
  auto add = [&](const std::string& name, std::vector<std::uint8_t> bytes) {
    if (bytes.size() <= 0xFFFF) seeds.push_back({name, std::move(bytes)});
  };
  add("baseline-352x288", SceneJpeg(352, 288, JpegKind::Baseline420));
  add("baseline-640x480", SceneJpeg(640, 480, JpegKind::Baseline420, 40));
  add("baseline-444-64x48", SceneJpeg(64, 48, JpegKind::Baseline444));
  add("progressive-352x288", SceneJpeg(352, 288, JpegKind::Progressive));
  add("grayscale-352x288", SceneJpeg(352, 288, JpegKind::Grayscale));
  add("cmyk-96x72", SceneJpeg(96, 72, JpegKind::Cmyk));
  add("restarts-128x96", SceneJpeg(128, 96, JpegKind::Restarts));
  add("arithmetic-128x96", SceneJpeg(128, 96, JpegKind::Arithmetic));
  add("one-pixel", SceneJpeg(1, 1, JpegKind::Baseline420));
  add("odd-17x9", SceneJpeg(17, 9, JpegKind::Progressive));
  add("tall-8x1000", SceneJpeg(8, 1000, JpegKind::Baseline420, 30));

  std::vector<std::uint8_t> truncated = SceneJpeg(352, 288, JpegKind::Baseline420);
  truncated.resize(truncated.size() / 2);
  add("baseline-truncated", truncated);
  std::vector<std::uint8_t> progressiveTruncated = SceneJpeg(352, 288, JpegKind::Progressive);
  progressiveTruncated.resize(progressiveTruncated.size() / 3);
  add("progressive-truncated", progressiveTruncated);

  for (const auto& [name, kind, width, height] :
       {std::tuple{"baseline-claims-8000x8000", JpegKind::Baseline420, 8000, 8000},
        std::tuple{"progressive-claims-8000x8000", JpegKind::Progressive, 8000, 8000},
        std::tuple{"baseline-claims-8192x8192", JpegKind::Baseline420, 8192, 8192},
        std::tuple{"baseline-claims-65535x65535", JpegKind::Baseline420, 65535, 65535},
        std::tuple{"gray-progressive-claims-4000x8000", JpegKind::GrayscaleProgressive, 4000, 8000}}) {
    std::vector<std::uint8_t> bytes = SceneJpeg(160, 120, kind);
    if (SetJpegFrameSize(bytes, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height))) {
      add(name, bytes);
    }
  }
  return seeds;
}

}  // namespace kesto::fuzz
