// make_seeds OUTDIR: writes the seed corpora of the fuzz targets into
// OUTDIR/recording, OUTDIR/tag, OUTDIR/jpeg, OUTDIR/time, OUTDIR/json,
// OUTDIR/clip and OUTDIR/size,
// one file per seed.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "fuzz/seeds.h"

namespace {

namespace fs = std::filesystem;

// Overwrites seeds of the same name but leaves other files in the folder. Stops at the first seed
// that cannot be written; a folder that cannot be made throws, and main catches it.
bool WriteAll(const fs::path& folder, const std::vector<kesto::fuzz::Seed>& seeds) {
  fs::create_directories(folder);
  for (const auto& seed : seeds) {
    std::ofstream out(folder / seed.Name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(seed.Bytes.data()), static_cast<std::streamsize>(seed.Bytes.size()));
    out.close();
    // Tested after close, so a failure while flushing counts too.
    if (!out) {
      std::fprintf(stderr, "make_seeds: cannot write %s\n", (folder / seed.Name).c_str());
      return false;
    }
  }
  std::printf("%zu seeds in %s\n", seeds.size(), folder.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds OUTDIR\n");
    // A wrong call exits with 64, which tells it apart from a failed write, 1.
    return 64;
  }
  try {
    const fs::path out = argv[1];
    // The && chain stops at the first corpus that fails, and the seeds of the later ones are then
    // not even built.
    const bool ok = WriteAll(out / "recording", kesto::fuzz::RecordingSeeds()) &&
                    WriteAll(out / "tag", kesto::fuzz::TagFileSeeds()) &&
                    WriteAll(out / "jpeg", kesto::fuzz::JpegSeeds()) &&
                    WriteAll(out / "time", kesto::fuzz::TimeTextSeeds()) &&
                    WriteAll(out / "json", kesto::fuzz::JsonWriterSeeds()) &&
                    WriteAll(out / "clip", kesto::fuzz::ClipTimingSeeds()) &&
                    WriteAll(out / "size", kesto::fuzz::JpegSizeSeeds());
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_seeds: %s\n", e.what());
    return 1;
  }
}
