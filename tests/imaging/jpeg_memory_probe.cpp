// Loads one JPEG file and draws it into a 352 x 288 target in a fresh
// process, printing the draw result and the process's peak memory before and
// after, so a test can bound what decoding that file costs.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/jpeg_picture.h"
#include "tests/support/process_status.h"

namespace {

using kesto::testing::StatusKb;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 64;
  kesto::imaging::JpegPicture picture;
  std::vector<std::uint8_t> target(352 * 3 * 288, 0);
  const long hwmBefore = StatusKb("VmHWM");
  const long peakBefore = StatusKb("VmPeak");

  const bool loaded = picture.Load(argv[1]);
  const kesto::imaging::DrawResult result = picture.Draw({target.data(), 352, 288, 352 * 3});

  std::printf("%d %d %d %d %d %ld %ld %ld %ld\n", loaded ? 1 : 0, result.ok ? 1 : 0, result.errorCode,
              result.rowsWritten, result.warnings, hwmBefore, StatusKb("VmHWM"), peakBefore,
              StatusKb("VmPeak"));
  return 0;
}
