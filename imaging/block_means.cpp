// Block means from libjpeg's one-eighth decode; see block_means.h.
#include "imaging/block_means.h"

#include <algorithm>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "imaging/decode_budget.h"
#include "imaging/jpeg_errors.h"

namespace kesto::imaging {
namespace {

// More than libjpeg-turbo's fast Huffman path wants left in its input (a
// few hundred bytes for each block of a unit of blocks).
constexpr std::size_t FastPathPadding = 8192;

// Luma of one pixel of inverted CMYK, through the window's own conversion
// to RGB (c * k / 255 each) and the JPEG weights of R, G and B.
std::uint8_t CmykLuma(const std::uint8_t* ink) {
  const unsigned k = ink[3];
  const unsigned r = (ink[0] * k + 127) / 255, g = (ink[1] * k + 127) / 255, b = (ink[2] * k + 127) / 255;
  return static_cast<std::uint8_t>((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
}

}  // namespace

struct BlockMeansDecoder::Decoder {
  jpeg_decompress_struct cinfo{};
  JpegErrors errors{};
  jpeg_progress_mgr progress{};
  std::vector<std::uint8_t> inks;  // one row of CMYK samples
  std::vector<unsigned> sums;      // of one row of blocks, for CMYK
  std::vector<std::uint8_t> padded;  // a complete picture and the padding after it

  Decoder() {
    cinfo.err = errors.Install();
    if (setjmp(errors.Jump) != 0) throw std::bad_alloc();
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = JpegPicture::DecoderMemoryLimit;
    BoundDecodeWork(cinfo, progress);
  }
  ~Decoder() { jpeg_destroy_decompress(&cinfo); }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // The header step and the decode step each set the jump target for
  // libjpeg's fatal errors; what they call keeps only trivially
  // destructible locals, as the jump may leave it.
  bool HeaderGuarded(std::span<const std::uint8_t> jpeg) {
    errors.Reset();
    if (setjmp(errors.Jump) != 0) {
      jpeg_abort_decompress(&cinfo);
      return false;
    }
    jpeg_abort_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
    return cinfo.image_width <= static_cast<JDIMENSION>(JpegPicture::MaxDimension) &&
           cinfo.image_height <= static_cast<JDIMENSION>(JpegPicture::MaxDimension);
  }

  bool DecodeGuarded(BlockMeans& out, int& rows) {
    rows = 0;
    if (setjmp(errors.Jump) != 0) {
      jpeg_abort_decompress(&cinfo);
      return false;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    out.Columns = static_cast<int>((cinfo.image_width + 7) / 8);
    out.Rows = static_cast<int>((cinfo.image_height + 7) / 8);
    out.Luma.assign(static_cast<std::size_t>(out.Columns) * static_cast<std::size_t>(out.Rows), 0);
    cinfo.do_block_smoothing = FALSE;
    cinfo.dct_method = JDCT_ISLOW;
    if (cmyk) return DecodeInks(out, rows);
    // At an eighth of the size each block is decoded to its DC term alone:
    // its mean. Asking for grey leaves the colour planes untransformed.
    cinfo.out_color_space = JCS_GRAYSCALE;
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = out.Luma.data() + static_cast<std::size_t>(cinfo.output_scanline) * out.Columns;
      if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) return false;
      rows = static_cast<int>(cinfo.output_scanline);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
  }

  // libjpeg turns no inks into grey, and the inks multiply, so a block's
  // luma is not that of its inks' means: CMYK pictures, which a recorder
  // does not write, are decoded whole and averaged here.
  bool DecodeInks(BlockMeans& out, int& rows) {
    cinfo.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&cinfo);
    const auto width = static_cast<int>(cinfo.output_width);
    inks.resize(static_cast<std::size_t>(width) * 4);
    sums.assign(static_cast<std::size_t>(out.Columns), 0);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = inks.data();
      if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) return false;
      for (int x = 0; x < width; ++x) sums[static_cast<std::size_t>(x / 8)] += CmykLuma(inks.data() + 4 * x);
      const auto y = static_cast<int>(cinfo.output_scanline);
      if (y % 8 == 0 || y == static_cast<int>(cinfo.output_height)) {
        const int blockRows = (y - 1) % 8 + 1;
        std::uint8_t* line = out.Luma.data() + static_cast<std::size_t>((y - 1) / 8) * out.Columns;
        for (int column = 0; column < out.Columns; ++column) {
          const int pixels = std::min(8, width - column * 8) * blockRows;
          line[column] = static_cast<std::uint8_t>((sums[static_cast<std::size_t>(column)] + pixels / 2) / pixels);
        }
        std::fill(sums.begin(), sums.end(), 0);
        rows = (y + 7) / 8;
      }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
  }
};

BlockMeansDecoder::BlockMeansDecoder() : decoder_(std::make_unique<Decoder>()) {}

BlockMeansDecoder::~BlockMeansDecoder() = default;

BlockMeansResult BlockMeansDecoder::Decode(std::span<const std::uint8_t> jpeg, BlockMeans& out) {
  BlockMeansResult result;
  out.Width = out.Height = out.Columns = out.Rows = 0;
  out.Luma.clear();
  // The window loads an empty picture and fails its draw, libjpeg finding
  // no input.
  if (jpeg.empty()) {
    result.Loaded = true;
    result.Drawn.errorCode = JERR_INPUT_EMPTY;
    return result;
  }
  Decoder& d = *decoder_;
  if (jpeg.size() > JpegPicture::MaxFileBytes) return result;
  // libjpeg-turbo decodes on its fast Huffman path only while some
  // kilobytes of input remain, so a frame's last rows of blocks went the
  // slow way: a tenth of the work. A complete picture, ending in its EOI
  // marker, past which the decoder reads nothing, goes in with padding
  // after it and is decoded the fast way to its end. An incomplete one goes
  // in as it is: the decoder finds its end where the window's does.
  // What the padding holds is never read, so it is not cleared each time.
  if (jpeg.size() >= 2 && jpeg[jpeg.size() - 2] == 0xFF && jpeg[jpeg.size() - 1] == JPEG_EOI) {
    if (d.padded.size() < jpeg.size() + FastPathPadding) d.padded.resize(jpeg.size() + FastPathPadding);
    std::copy(jpeg.begin(), jpeg.end(), d.padded.begin());
    jpeg = std::span<const std::uint8_t>(d.padded).first(jpeg.size() + FastPathPadding);
  }
  if (!d.HeaderGuarded(jpeg)) return result;
  result.Loaded = true;
  out.Width = static_cast<int>(d.cinfo.image_width);
  out.Height = static_cast<int>(d.cinfo.image_height);
  // The window's draw reads the header again and counts its warnings with
  // the decode's; these are the same ones.
  int rows = 0;
  result.Drawn.ok = d.DecodeGuarded(out, rows);
  result.Drawn.errorCode = result.Drawn.ok ? 0 : d.errors.Manager.msg_code;
  result.Drawn.rowsWritten = rows;
  result.Drawn.warnings = static_cast<int>(d.errors.Manager.num_warnings);
  result.Drawn.firstWarning = result.Drawn.warnings > 0 ? d.errors.FirstWarning : 0;
  result.Drawn.tooCostly = !result.Drawn.ok && d.errors.Stopped;
  return result;
}

}  // namespace kesto::imaging
