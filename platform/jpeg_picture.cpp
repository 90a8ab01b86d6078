#include "platform/jpeg_picture.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstring>
#include <new>
#include <utility>

#include <jpeglib.h>

#include "platform/posix_file.h"

namespace kesto::platform {
namespace {

// libjpeg reports a fatal error by calling error_exit, whose default ends the
// process; ours jumps back to the call that started the work instead.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void JumpOut(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings are counted, never printed: the program has no console output.
void CountWarning(j_common_ptr cinfo, int msgLevel) {
  if (msgLevel < 0) ++cinfo->err->num_warnings;
}

void PrintNothing(j_common_ptr) {}

// Every target pixel is the average of the source area it covers. Positions
// are measured in units where a source pixel is targetSize long and a target
// pixel sourceSize long, so all overlaps are whole numbers.
class AreaResampler {
 public:
  void Start(int srcWidth, int srcHeight, const RgbView& target) {
    target_ = target;
    srcHeight_ = static_cast<std::uint64_t>(srcHeight);
    area_ = static_cast<std::uint64_t>(srcWidth) * srcHeight_;
    inverseArea_ = 1.0 / static_cast<double>(area_);
    position_ = 0;
    rowsWritten_ = 0;
    BuildSegments(static_cast<std::uint32_t>(srcWidth), static_cast<std::uint32_t>(target.width));
    const std::size_t values = static_cast<std::size_t>(target.width) * 3;
    rowSums_.assign(values, 0);
    accumulator_.assign(values, 0);
  }

  // Takes the next source row (RGB) and writes every target row it completes.
  void AddRow(const std::uint8_t* rgb) {
    // Across: each target pixel sums its own run of segments in registers.
    const Segment* segment = segments_.data();
    std::uint32_t* out = rowSums_.data();
    for (std::size_t x = 0; x + 1 < firstSegment_.size(); ++x, out += 3) {
      std::uint32_t r = 0, g = 0, b = 0;
      for (const Segment* last = segments_.data() + firstSegment_[x + 1]; segment != last; ++segment) {
        const std::uint8_t* in = rgb + static_cast<std::size_t>(segment->src) * 3;
        r += in[0] * segment->weight;
        g += in[1] * segment->weight;
        b += in[2] * segment->weight;
      }
      out[0] = r;
      out[1] = g;
      out[2] = b;
    }
    // This source row spans [position_, end) vertically, over one or more
    // target rows.
    const std::uint64_t end = position_ + static_cast<std::uint64_t>(target_.height);
    while (position_ < end) {
      const std::uint64_t rowEnd = (position_ / srcHeight_ + 1) * srcHeight_;
      const std::uint64_t stop = std::min(end, rowEnd);
      const std::uint64_t weight = stop - position_;
      for (std::size_t i = 0; i < rowSums_.size(); ++i) accumulator_[i] += rowSums_[i] * weight;
      position_ = stop;
      if (stop == rowEnd) EmitRow();
    }
  }

  int RowsWritten() const { return rowsWritten_; }

 private:
  // Overlap of one source pixel with the target pixel it is listed under.
  struct Segment {
    std::uint32_t src;
    std::uint32_t weight;
  };

  void BuildSegments(std::uint32_t srcWidth, std::uint32_t dstWidth) {
    segments_.clear();
    firstSegment_.assign(1, 0);
    const std::uint64_t total = static_cast<std::uint64_t>(srcWidth) * dstWidth;
    std::uint64_t position = 0;
    std::uint32_t src = 0;
    std::uint32_t dst = 0;
    while (position < total) {
      const std::uint64_t srcEnd = static_cast<std::uint64_t>(src + 1) * dstWidth;
      const std::uint64_t dstEnd = static_cast<std::uint64_t>(dst + 1) * srcWidth;
      const std::uint64_t stop = std::min(srcEnd, dstEnd);
      segments_.push_back({src, static_cast<std::uint32_t>(stop - position)});
      position = stop;
      if (stop == srcEnd) ++src;
      if (stop == dstEnd) {
        ++dst;
        firstSegment_.push_back(static_cast<std::uint32_t>(segments_.size()));
      }
    }
  }

  void EmitRow() {
    std::uint8_t* out = target_.pixels + static_cast<std::ptrdiff_t>(rowsWritten_) * target_.stride;
    // Rounded (sum + area/2) / area. A 64-bit division per value would cost
    // more than the decoding itself, so the quotient comes from the
    // reciprocal and is corrected by the one step its rounding may be off.
    const std::uint64_t half = area_ / 2;
    for (std::size_t i = 0; i < accumulator_.size(); ++i) {
      const std::uint64_t n = accumulator_[i] + half;
      auto q = static_cast<std::uint64_t>(static_cast<double>(n) * inverseArea_);
      if (q * area_ > n) {
        --q;
      } else if ((q + 1) * area_ <= n) {
        ++q;
      }
      out[i] = static_cast<std::uint8_t>(q);
      accumulator_[i] = 0;
    }
    ++rowsWritten_;
  }

  RgbView target_;
  std::uint64_t srcHeight_ = 1;
  std::uint64_t area_ = 1;      // total weight of one target pixel
  double inverseArea_ = 1.0;
  std::uint64_t position_ = 0;  // vertical position reached, in units
  int rowsWritten_ = 0;
  std::vector<Segment> segments_;               // grouped by target pixel, left to right
  std::vector<std::uint32_t> firstSegment_;     // target pixel x owns [first[x], first[x + 1])
  std::vector<std::uint32_t> rowSums_;     // current source row, resampled across
  std::vector<std::uint64_t> accumulator_;  // target row being filled
};

// Adobe-style (inverted) CMYK, the only kind found in JPEG files, to RGB in
// place; libjpeg itself has no such conversion.
void CmykToRgb(std::uint8_t* row, int width) {
  for (int x = 0; x < width; ++x) {
    const unsigned c = row[4 * x], m = row[4 * x + 1], y = row[4 * x + 2], k = row[4 * x + 3];
    row[3 * x] = static_cast<std::uint8_t>((c * k + 127) / 255);
    row[3 * x + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    row[3 * x + 2] = static_cast<std::uint8_t>((y * k + 127) / 255);
  }
}

}  // namespace

// One libjpeg decompressor kept for the picture's life, with the buffers of
// the draw, so drawing frame after frame allocates nothing of ours.
struct JpegPicture::Decoder {
  jpeg_decompress_struct cinfo{};
  ErrorManager errors{};
  std::vector<std::uint8_t> line;
  AreaResampler resampler;
  int rowsWritten = 0;

  Decoder() {
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JumpOut;
    errors.pub.emit_message = CountWarning;
    errors.pub.output_message = PrintNothing;
    if (setjmp(errors.jump) != 0) throw std::bad_alloc();
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kDecoderMemoryLimit;
  }
  ~Decoder() { jpeg_destroy_decompress(&cinfo); }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  void ResetReport() {
    errors.pub.msg_code = 0;
    errors.pub.num_warnings = 0;
  }

  // The guarded calls set the jump target for libjpeg's fatal errors; the
  // work they call may be left by that jump, so it keeps only trivially
  // destructible locals. Any earlier, unfinished use of the decompressor
  // (a draw left by an exception) is aborted first.
  bool ReadHeaderGuarded(const std::vector<std::uint8_t>& bytes, int* width, int* height) {
    ResetReport();
    if (setjmp(errors.jump) != 0) {
      jpeg_abort_decompress(&cinfo);
      return false;
    }
    jpeg_abort_decompress(&cinfo);
    const bool ok = ReadHeader(bytes, width, height);
    jpeg_abort_decompress(&cinfo);
    return ok;
  }

  bool DecodeGuarded(const std::vector<std::uint8_t>& bytes, const RgbView& target) {
    ResetReport();
    rowsWritten = 0;
    if (setjmp(errors.jump) != 0) {
      jpeg_abort_decompress(&cinfo);
      return false;
    }
    jpeg_abort_decompress(&cinfo);
    if (Decode(bytes, target)) return true;
    jpeg_abort_decompress(&cinfo);
    return false;
  }

  bool ReadHeader(const std::vector<std::uint8_t>& bytes, int* width, int* height) {
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
    *width = static_cast<int>(std::min<JDIMENSION>(cinfo.image_width, kMaxDimension + 1));
    *height = static_cast<int>(std::min<JDIMENSION>(cinfo.image_height, kMaxDimension + 1));
    return true;
  }

  bool Decode(const std::vector<std::uint8_t>& bytes, const RgbView& target) {
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.do_block_smoothing = TRUE;
    jpeg_start_decompress(&cinfo);

    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    const bool sameSize = width == target.width && height == target.height;
    line.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(cinfo.output_components));
    if (!sameSize) resampler.Start(width, height, target);
    // Rows go through our own line buffer, so a fatal error inside libjpeg
    // never leaves a half-written row in the target.
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = line.data();
      if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) return false;
      if (cmyk) CmykToRgb(line.data(), width);
      if (sameSize) {
        std::memcpy(target.pixels + static_cast<std::ptrdiff_t>(rowsWritten) * target.stride, line.data(),
                    static_cast<std::size_t>(width) * 3);
        ++rowsWritten;
      } else {
        resampler.AddRow(line.data());
        rowsWritten = resampler.RowsWritten();
      }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
  }
};

JpegPicture::JpegPicture() : decoder_(std::make_unique<Decoder>()) {}

JpegPicture::~JpegPicture() = default;

bool JpegPicture::Load(const std::string& path) {
  const FileHandle file = FileHandle::OpenRegularReadOnly(path);
  const auto length = file.Length();
  if (!length || *length > kMaxFileBytes) return false;
  staging_.resize(static_cast<std::size_t>(*length));
  if (!file.ReadExactly(staging_.data(), staging_.size(), 0)) return false;
  return Parse(staging_);
}

bool JpegPicture::LoadBytes(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxFileBytes || (data == nullptr && size != 0)) return false;
  staging_.assign(data, data + size);
  return Parse(staging_);
}

bool JpegPicture::Parse(std::vector<std::uint8_t>& bytes) {
  int width = 0;
  int height = 0;
  if (!bytes.empty()) {
    if (!decoder_->ReadHeaderGuarded(bytes, &width, &height)) return false;
    if (width > kMaxDimension || height > kMaxDimension) return false;
  }
  data_.swap(bytes);
  width_ = width;
  height_ = height;
  return true;
}

DrawResult JpegPicture::Draw(const RgbView& target) {
  DrawResult result;
  if (target.pixels == nullptr || target.width <= 0 || target.height <= 0 ||
      target.stride < target.width * 3) {
    return result;
  }
  Decoder& d = *decoder_;
  result.ok = d.DecodeGuarded(data_, target);
  result.errorCode = result.ok ? 0 : d.errors.pub.msg_code;
  result.rowsWritten = d.rowsWritten;
  result.warnings = static_cast<int>(d.errors.pub.num_warnings);
  return result;
}

}  // namespace kesto::platform
