#include "imaging/decode_budget.h"

#include <cstdint>

#include <jerror.h>

#include "imaging/jpeg_errors.h"
#include "imaging/jpeg_picture.h"

namespace kesto::imaging {
namespace {

// Called by libjpeg as it reads the scans of a multi-scan picture: each
// scan is a pass over the whole picture, so both their number and the
// pixels they pass over are bounded.
void StopWhenTooCostly(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > JpegPicture::MaxScans) {
    cinfo->err->msg_code = JERR_BAD_SCAN_SCRIPT;
    cinfo->err->error_exit(cinfo);
  }
  const std::int64_t work = std::int64_t{d->input_scan_number} * d->image_width * d->image_height;
  if (work > JpegPicture::MaxDrawWork) {
    JpegErrors::Of(cinfo).Stopped = true;
    cinfo->err->msg_code = 0;
    cinfo->err->error_exit(cinfo);
  }
}

}  // namespace

void BoundDecodeWork(jpeg_decompress_struct& cinfo, jpeg_progress_mgr& progress) {
  progress.progress_monitor = StopWhenTooCostly;
  cinfo.progress = &progress;
}

}  // namespace kesto::imaging
