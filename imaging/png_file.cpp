// PNG encoding in memory over libpng; see png_file.h. libpng reports a
// failure by longjmp from its error callback, so nothing here owns a
// resource with a destructor between setjmp and the calls that may jump.
#include "imaging/png_file.h"

#include <png.h>

#include <csetjmp>
#include <string>

namespace kesto::imaging {
namespace {

struct Writing {
  std::vector<std::uint8_t>* bytes = nullptr;
  char error[200] = "";
};

void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* writing = static_cast<Writing*>(png_get_io_ptr(png));
  writing->bytes->insert(writing->bytes->end(), data, data + length);
}

void Flush(png_structp) {}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* writing = static_cast<Writing*>(png_get_error_ptr(png));
  std::snprintf(writing->error, sizeof writing->error, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The steps that may jump, apart from anything that needs destroying.
bool Encode(png_structp png, png_infop info, const RgbImage& picture, std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.Width), static_cast<png_uint_32>(picture.Height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

os::Result<std::vector<std::uint8_t>> EncodePng(const RgbImage& picture) {
  if (picture.Width <= 0 || picture.Height <= 0) return os::Failure{"cannot write a PNG of an empty picture"};
  std::vector<std::uint8_t> bytes;
  Writing writing;
  writing.bytes = &bytes;
  std::vector<png_bytep> rows(static_cast<std::size_t>(picture.Height));
  for (int y = 0; y < picture.Height; ++y) {
    // libpng only reads the rows it is given to write.
    rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(picture.Row(y));
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writing, OnError, OnWarning);
  if (png == nullptr) return os::Failure{"cannot write a PNG: libpng could not start"};
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return os::Failure{"cannot write a PNG: libpng could not start"};
  }
  png_set_write_fn(png, &writing, Append, Flush);
  const bool encoded = Encode(png, info, picture, rows);
  png_destroy_write_struct(&png, &info);
  if (!encoded) return os::Failure{std::string("cannot write a PNG: ") + writing.error};
  return bytes;
}

}  // namespace kesto::imaging
