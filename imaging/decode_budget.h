// The bound on the work of decoding one picture that every decoder of
// frames sets: scans beyond JpegPicture::MaxScans fail the decode as a bad
// scan script, and pixels times scans beyond JpegPicture::MaxDrawWork stop
// it as too costly (JpegErrors::Stopped). The window and the activity scan
// thus refuse the same pictures, and a hostile one costs neither more.
#pragma once

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>

namespace kesto::imaging {

// Installs progress as cinfo's progress monitor, bounding the work; both
// outlive the decoding. cinfo's err must be a JpegErrors manager.
void BoundDecodeWork(jpeg_decompress_struct& cinfo, jpeg_progress_mgr& progress);

}  // namespace kesto::imaging
