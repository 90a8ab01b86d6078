#include "bench/reference_decoder.h"

#include <cstdint>

#include "imaging/jpeg_errors.h"

namespace kesto::bench {

// One decompressor for all pictures, as a program decoding a stream would.
struct ReferenceDecoder::State {
  jpeg_decompress_struct cinfo{};
  imaging::JpegErrors errors{};
  std::vector<std::uint8_t> row;

  State() {
    cinfo.err = errors.Install();
    jpeg_create_decompress(&cinfo);
  }
  ~State() { jpeg_destroy_decompress(&cinfo); }
};

ReferenceDecoder::ReferenceDecoder() : state_(std::make_unique<State>()) {}

ReferenceDecoder::~ReferenceDecoder() = default;

bool ReferenceDecoder::Decode(const std::vector<std::uint8_t>& jpeg) {
  jpeg_decompress_struct& cinfo = state_->cinfo;
  if (setjmp(state_->errors.Jump) != 0) {
    jpeg_abort_decompress(&cinfo);
    return false;
  }
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  cinfo.dct_method = JDCT_FLOAT;
  cinfo.do_block_smoothing = TRUE;
  jpeg_start_decompress(&cinfo);
  // libjpeg-turbo writes a row that starts on a 32-byte boundary with stores
  // that bypass the cache, which costs a reused one-row buffer about 40 %
  // more here. The yardstick is the decoder at its best, so the row starts
  // off that boundary.
  state_->row.resize(static_cast<std::size_t>(cinfo.output_width) * 3 + 32);
  const auto start = reinterpret_cast<std::uintptr_t>(state_->row.data());
  JSAMPROW row = state_->row.data() + (16 + 32 - start % 32) % 32;
  while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, &row, 1);
  jpeg_finish_decompress(&cinfo);
  return true;
}

}  // namespace kesto::bench
