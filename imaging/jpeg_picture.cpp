#include "imaging/jpeg_picture.h"

#include <algorithm>
#include <bit>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include <jpeglib.h>
#ifndef JCS_ALPHA_EXTENSIONS
#error "libjpeg-turbo's extended colour spaces are needed to decode into 32-bit pixels"
#endif

#include "imaging/area_resampler.h"
#include "imaging/decode_budget.h"
#include "imaging/jpeg_errors.h"
#include "imaging/planar_shrinker.h"
#include "imaging/shrink_resampler.h"
#include "os/file.h"

namespace kesto::imaging {
namespace {

// The libjpeg colour space that writes a layout's pixels as they are; the
// fourth byte of Rgb32 is asked for as opaque alpha, which libjpeg-turbo
// fills with 0xFF.
J_COLOR_SPACE ColourSpaceOf(PixelLayout layout) {
  if (layout == PixelLayout::Rgb888) return JCS_RGB;
  return std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
}

// How the decoded rows reach a target of another size.
enum class Resampling { None, Exact, Shrink };

// Writes one row of RGB pixels in a target's layout.
void StoreRow(const std::uint8_t* rgb, int width, std::uint8_t* out, const PixelPlaces& places) {
  if (places.bytes == 3) {
    std::memcpy(out, rgb, static_cast<std::size_t>(width) * 3);
    return;
  }
  for (int x = 0; x < width; ++x, rgb += 3, out += places.bytes) {
    out[places.red] = rgb[0];
    out[places.green] = rgb[1];
    out[places.blue] = rgb[2];
    out[places.opaque] = 0xFF;
  }
}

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
  JpegErrors errors{};
  jpeg_progress_mgr progress{};
  // Rows asked of the decoder at once when they go through our own lines;
  // it hands out at most one group of rows per call anyway.
  static constexpr int LinesPerRead = 16;
  static constexpr std::size_t BypassAlignment = 32;
  static constexpr std::size_t OffAlignment = BypassAlignment / 2;

  std::vector<JSAMPROW> rowPointers;
  std::vector<std::uint8_t> lines;
  AreaResampler resampler;
  ShrinkResampler shrinker;
  PlanarShrinker planarShrinker;
  std::vector<PlaneShape> planeShapes;
  std::vector<JSAMPROW> planeRows[PlanarShrinker::MaxPlanes];
  int rowsWritten = 0;

  Decoder() {
    cinfo.err = errors.Install();
    if (setjmp(errors.Jump) != 0) throw std::bad_alloc();
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = DecoderMemoryLimit;
    BoundDecodeWork(cinfo, progress);
  }
  ~Decoder() { jpeg_destroy_decompress(&cinfo); }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  void ResetReport() {
    errors.Reset();
  }

  // The guarded calls set the jump target for libjpeg's fatal errors; the
  // work they call may be left by that jump, so it keeps only trivially
  // destructible locals. Any earlier, unfinished use of the decompressor
  // (a draw left by an exception) is aborted first.
  bool ReadHeaderGuarded(const std::vector<std::uint8_t>& bytes, int* width, int* height) {
    ResetReport();
    if (setjmp(errors.Jump) != 0) {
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
    if (setjmp(errors.Jump) != 0) {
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
    *width = static_cast<int>(std::min<JDIMENSION>(cinfo.image_width, MaxDimension + 1));
    *height = static_cast<int>(std::min<JDIMENSION>(cinfo.image_height, MaxDimension + 1));
    return true;
  }

  bool Decode(const std::vector<std::uint8_t>& bytes, const RgbView& target) {
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const int width = static_cast<int>(cinfo.image_width);
    const int height = static_cast<int>(cinfo.image_height);
    // A colour picture of the target's size is decoded straight into it, in
    // its layout; the colour values are those of JCS_RGB either way.
    const bool sameSize = width == target.width && height == target.height;
    const bool direct = !cmyk && sameSize;
    // A picture shrunk in both directions averages a few decoded pixels into
    // each one shown, which hides the small differences of libjpeg's faster
    // integer inverse DCT from the floating-point one and of a
    // single-precision average from the exact one; everything else is
    // decoded and averaged exactly. (Merged colour upsampling, faster still,
    // fell below 40 dB PSNR on hard colour edges.)
    const bool shrinking = ShrinkResampler::Shrinks(width, height, target);
    const Resampling resampling = sameSize               ? Resampling::None
                                  : shrinking && !cmyk ? Resampling::Shrink
                                                       : Resampling::Exact;
    if (cmyk) {
      cinfo.out_color_space = JCS_CMYK;
    } else if (direct) {
      cinfo.out_color_space = ColourSpaceOf(target.layout);
    } else if (resampling == Resampling::Shrink) {
      // The shrinking average stores each pixel whole, in the target's order.
      cinfo.out_color_space = ColourOrderOf(target.layout) == ColourOrder::Bgr ? JCS_EXT_BGR : JCS_RGB;
    } else {
      cinfo.out_color_space = JCS_RGB;
    }
    cinfo.do_block_smoothing = TRUE;
    cinfo.dct_method = shrinking ? JDCT_ISLOW : JDCT_FLOAT;
    if (resampling == Resampling::Shrink && TakePlanes(target)) {
      cinfo.raw_data_out = TRUE;
      jpeg_start_decompress(&cinfo);
      return DecodePlanes();
    }
    jpeg_start_decompress(&cinfo);
    return direct ? DecodeIntoTarget(target) : DecodeThroughLines(target, cmyk, resampling);
  }

  // Pictures up to this many pixels may be shrunk from their planes, which
  // are held whole; larger ones go through libjpeg's own colour output.
  static constexpr long MaxPlanarPixels = 1L << 22;

  // Whether the picture is shrunk from its planes, as libjpeg decodes them:
  // grey, or luma and colour differences at full or half size. Starts the
  // planar shrinker when it is.
  bool TakePlanes(const RgbView& target) {
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE && cinfo.num_components == 1;
    const bool ycc = cinfo.jpeg_color_space == JCS_YCbCr && cinfo.num_components == 3;
    const long pixels = static_cast<long>(cinfo.image_width) * static_cast<long>(cinfo.image_height);
    if ((!grey && !ycc) || pixels > MaxPlanarPixels) return false;
    // The sampled sizes are only known once decompression starts; libjpeg
    // computes them from the factors the same way.
    jpeg_calc_output_dimensions(&cinfo);
    planeShapes.clear();
    for (int c = 0; c < cinfo.num_components; ++c) {
      const jpeg_component_info& component = cinfo.comp_info[c];
      if (cinfo.max_h_samp_factor % component.h_samp_factor != 0 ||
          cinfo.max_v_samp_factor % component.v_samp_factor != 0) {
        return false;
      }
      PlaneShape shape;
      shape.factorX = cinfo.max_h_samp_factor / component.h_samp_factor;
      shape.factorY = cinfo.max_v_samp_factor / component.v_samp_factor;
      shape.width = static_cast<int>((cinfo.image_width + shape.factorX - 1) / shape.factorX);
      shape.height = static_cast<int>((cinfo.image_height + shape.factorY - 1) / shape.factorY);
      shape.bufferWidth = static_cast<int>(component.width_in_blocks) * DCTSIZE;
      shape.bufferRows = static_cast<int>(cinfo.total_iMCU_rows) * component.v_samp_factor * DCTSIZE;
      planeShapes.push_back(shape);
    }
    const int width = static_cast<int>(cinfo.image_width);
    const int height = static_cast<int>(cinfo.image_height);
    if (!PlanarShrinker::Takes(width, height, planeShapes, target)) return false;
    planarShrinker.Start(width, height, planeShapes, target);
    return true;
  }

  // libjpeg writes one row of blocks of every plane per call, straight into
  // the shrinker's planes, which writes each target row once the rows under
  // it are in.
  bool DecodePlanes() {
    const int linesPerCall = cinfo.max_v_samp_factor * DCTSIZE;
    JSAMPARRAY planes[PlanarShrinker::MaxPlanes] = {};
    for (int c = 0; c < cinfo.num_components; ++c) {
      planeRows[c].resize(static_cast<std::size_t>(cinfo.comp_info[c].v_samp_factor * DCTSIZE));
      planes[c] = planeRows[c].data();
    }
    for (JDIMENSION call = 0; cinfo.output_scanline < cinfo.output_height; ++call) {
      for (int c = 0; c < cinfo.num_components; ++c) {
        const auto rows = static_cast<int>(planeRows[c].size());
        for (int i = 0; i < rows; ++i) {
          planeRows[c][static_cast<std::size_t>(i)] = planarShrinker.Row(c, static_cast<int>(call) * rows + i);
        }
      }
      if (jpeg_read_raw_data(&cinfo, planes, static_cast<JDIMENSION>(linesPerCall)) == 0) return false;
      planarShrinker.Decoded(static_cast<int>(std::min(cinfo.output_scanline, cinfo.output_height)));
      rowsWritten = planarShrinker.RowsWritten();
    }
    jpeg_finish_decompress(&cinfo);
    return true;
  }

  // The decoder writes straight into the target, as many rows per call as it
  // has ready. It writes a row only once the data of that row has been
  // decoded, which is where fatal errors arise, so a failure leaves every row
  // after those it returned untouched.
  bool DecodeIntoTarget(const RgbView& target) {
    rowPointers.resize(cinfo.output_height);
    for (JDIMENSION y = 0; y < cinfo.output_height; ++y) {
      rowPointers[y] = target.pixels + static_cast<std::ptrdiff_t>(y) * target.stride;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
      const JDIMENSION done = cinfo.output_scanline;
      if (jpeg_read_scanlines(&cinfo, rowPointers.data() + done, cinfo.output_height - done) == 0) return false;
      rowsWritten = static_cast<int>(cinfo.output_scanline);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
  }

  // Pictures that need converting (CMYK) or resampling go through a block of
  // our own lines first.
  bool DecodeThroughLines(const RgbView& target, bool cmyk, Resampling resampling) {
    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    const std::size_t lineBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(cinfo.output_components);
    // libjpeg-turbo writes a row that starts on a 32-byte boundary with
    // stores that bypass the cache, and reading such a row back at once
    // waits for main memory. Ours are read at once, so every line starts
    // half-way between two boundaries; lines lie whole boundaries apart,
    // which also leaves the resampler the padding it reads.
    const std::size_t stride = (lineBytes + BypassAlignment - 1) / BypassAlignment * BypassAlignment;
    lines.resize(stride * LinesPerRead + BypassAlignment);
    const auto start = reinterpret_cast<std::uintptr_t>(lines.data());
    std::uint8_t* first = lines.data() + (OffAlignment + BypassAlignment - start % BypassAlignment) % BypassAlignment;
    rowPointers.resize(LinesPerRead);
    for (int i = 0; i < LinesPerRead; ++i) rowPointers[static_cast<std::size_t>(i)] = first + i * stride;
    if (resampling == Resampling::Exact) resampler.Start(width, height, target);
    if (resampling == Resampling::Shrink) shrinker.Start(width, height, target);
    while (cinfo.output_scanline < cinfo.output_height) {
      const JDIMENSION got = jpeg_read_scanlines(&cinfo, rowPointers.data(), LinesPerRead);
      if (got == 0) return false;
      for (JDIMENSION i = 0; i < got; ++i) {
        std::uint8_t* line = rowPointers[i];
        if (cmyk) CmykToRgb(line, width);
        switch (resampling) {
          case Resampling::None:
            StoreRow(line, width, target.pixels + static_cast<std::ptrdiff_t>(rowsWritten) * target.stride,
                     PlacesOf(target.layout));
            ++rowsWritten;
            break;
          case Resampling::Exact:
            resampler.AddRow(line);
            rowsWritten = resampler.RowsWritten();
            break;
          case Resampling::Shrink:
            shrinker.AddRow(line);
            rowsWritten = shrinker.RowsWritten();
            break;
        }
      }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
  }
};

JpegPicture::JpegPicture() : decoder_(std::make_unique<Decoder>()) {}

JpegPicture::~JpegPicture() = default;

bool JpegPicture::Load(const std::string& path) {
  const os::FileHandle file = os::FileHandle::OpenRegularReadOnly(path);
  const auto length = file.Length();
  if (!length || *length > MaxFileBytes) return false;
  staging_.resize(static_cast<std::size_t>(*length));
  if (!file.ReadExactly(staging_.data(), staging_.size(), 0)) return false;
  return Parse(staging_);
}

bool JpegPicture::LoadBytes(const std::uint8_t* data, std::size_t size) {
  if (size > MaxFileBytes || (data == nullptr && size != 0)) return false;
  staging_.assign(data, data + size);
  return Parse(staging_);
}

bool JpegPicture::Parse(std::vector<std::uint8_t>& bytes) {
  int width = 0;
  int height = 0;
  if (!bytes.empty()) {
    if (!decoder_->ReadHeaderGuarded(bytes, &width, &height)) return false;
    if (width > MaxDimension || height > MaxDimension) return false;
  }
  data_.swap(bytes);
  decodedValid_ = false;
  width_ = width;
  height_ = height;
  return true;
}

DrawResult JpegPicture::Draw(const RgbView& target) {
  DrawResult result;
  if (target.pixels == nullptr || target.width <= 0 || target.height <= 0 ||
      target.stride < target.width * BytesPerPixel(target.layout)) {
    return result;
  }
  Decoder& d = *decoder_;
  result.ok = d.DecodeGuarded(data_, target);
  result.errorCode = result.ok ? 0 : d.errors.Manager.msg_code;
  result.rowsWritten = d.rowsWritten;
  result.warnings = static_cast<int>(d.errors.Manager.num_warnings);
  result.firstWarning = result.warnings > 0 ? d.errors.FirstWarning : 0;
  result.tooCostly = !result.ok && d.errors.Stopped;
  return result;
}

DrawResult JpegPicture::DrawPart(const PartRect& source, const RgbView& target, Enlarging enlarging) {
  if (width_ <= 0 || height_ <= 0) return {};
  const int stride = width_ * 4;
  if (!decodedValid_) {
    decoded_.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height_));
    decodedValid_ = true;
    decodedView_ = {decoded_.data(), width_, height_, stride, PixelLayout::Rgb32};
    decodedResult_ = Draw(decodedView_);
  }
  if (!decodedResult_.ok) return decodedResult_;
  DrawResult result = decodedResult_;
  result.ok = imaging::DrawPart(decodedView_, source, target, enlarging);
  result.rowsWritten = result.ok ? target.height : 0;
  return result;
}

void JpegPicture::Swap(JpegPicture& other) noexcept {
  std::swap(decoder_, other.decoder_);
  data_.swap(other.data_);
  staging_.swap(other.staging_);
  std::swap(width_, other.width_);
  std::swap(height_, other.height_);
  decoded_.swap(other.decoded_);
  std::swap(decodedValid_, other.decodedValid_);
  std::swap(decodedResult_, other.decodedResult_);
  std::swap(decodedView_, other.decodedView_);
}

}  // namespace kesto::imaging
