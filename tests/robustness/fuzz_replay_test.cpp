// The fuzz targets' bodies run in an ordinary build over their seeds and over
// every input a fuzzer once found a fault with (fuzz/regressions/<target>/).
// A body aborts when the program breaks one of its rules, failing the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "fuzz/fuzz_bodies.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/seeds.h"

namespace kesto::fuzz {
namespace {

namespace fs = std::filesystem;

using Body = std::function<void(const std::uint8_t*, std::size_t)>;

void RunAll(const Body& body, const std::vector<Seed>& seeds, const std::string& target) {
  for (const Seed& seed : seeds) {
    SCOPED_TRACE(seed.Name);
    body(seed.Bytes.data(), seed.Bytes.size());
  }
  const fs::path kept = fs::path(KESTO_FUZZ_REGRESSIONS) / target;
  if (!fs::is_directory(kept)) return;  // nothing found for this target yet
  for (const auto& entry : fs::directory_iterator(kept)) {
    if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    body(bytes.data(), bytes.size());
  }
}

TEST(FuzzReplayTest, Recordings) { RunAll(RunRecording, RecordingSeeds(), "recording"); }
TEST(FuzzReplayTest, TagFiles) { RunAll(RunTagFile, TagFileSeeds(), "tag_file"); }
TEST(FuzzReplayTest, JpegPictures) { RunAll(RunJpeg, JpegSeeds(), "jpeg"); }
TEST(FuzzReplayTest, TimeTexts) { RunAll(RunTimeText, TimeTextSeeds(), "time_text"); }
TEST(FuzzReplayTest, JsonWriter) { RunAll(RunJsonWriter, JsonWriterSeeds(), "json_writer"); }
TEST(FuzzReplayTest, ClipTiming) { RunAll(RunClipTiming, ClipTimingSeeds(), "clip_timing"); }
TEST(FuzzReplayTest, JpegSize) { RunAll(RunJpegSize, JpegSizeSeeds(), "jpeg_size"); }

// The layout the recording target reads is the one the seeds were written in.
TEST(FuzzReplayTest, RecordingInputSurvivesEncoding) {
  for (const Seed& seed : RecordingSeeds()) {
    SCOPED_TRACE(seed.Name);
    const RecordingInput input = RecordingInput::Decode(seed.Bytes.data(), seed.Bytes.size());
    EXPECT_EQ(input.Encode(), seed.Bytes);
  }
}

}  // namespace
}  // namespace kesto::fuzz
