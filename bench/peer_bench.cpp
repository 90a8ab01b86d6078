/*
 * Times ffmpeg as a separate process decoding JPEG pictures. The pictures are joined into stream
 * files under root, and each repetition decodes both the whole stream and the first picture alone.
 * The difference between the two runs, spread over the remaining pictures, gives the cost of one.
 * Each run goes through RunPeerDecode, which throws unless the exit code is zero and the frame
 * count is as expected.
 */
#include "bench/peer_bench.h"

#include <stdexcept>

#include "bench/measure.h"
#include "writer/recording_writer.h"

namespace kesto::bench {
namespace {

std::string WriteStream(const std::string& path, const std::vector<JpegBytes>& pictures, std::size_t count) {
  std::vector<std::uint8_t> stream;
  for (std::size_t i = 0; i < count; ++i) stream.insert(stream.end(), pictures[i].begin(), pictures[i].end());
  if (!writer::WriteFile(path, stream)) throw std::runtime_error(path + ": cannot write");
  return path;
}

// The last "frame=N" of ffmpeg's progress report: the frames it decoded.
long FramesDecoded(const std::string& progress) {
  // ffmpeg repeats its report as it runs, so the last count is the final one: frame=12 followed
  // later by frame=40 gives 40. With no report, -1 fails the caller's comparison.
  const auto at = progress.rfind("frame=");
  return at == std::string::npos ? -1 : std::stol(progress.substr(at + 6));
}

std::string JoinFilters(const std::vector<std::string>& filters) {
  std::string joined;
  for (const std::string& filter : filters) joined += (joined.empty() ? "" : ",") + filter;
  return joined;
}

testing::ChildResult Run(const std::string& stream, const std::vector<std::string>& filters, std::size_t expectedFrames) {
  return RunPeerDecode({"-f", "mjpeg", "-i", stream}, filters, static_cast<long>(expectedFrames), 1);
}

}  // namespace

testing::ChildResult RunPeerDecode(const std::vector<std::string>& inputArguments,
                                   const std::vector<std::string>& filters, long expectedFrames, int threads) {
  // Progress goes to standard output, where FramesDecoded finds it. The thread count precedes the
  // input, so it applies to the decoder.
  std::vector<std::string> command = {"ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-progress", "pipe:1",
                                      "-threads", std::to_string(threads)};
  command.insert(command.end(), inputArguments.begin(), inputArguments.end());
  if (!filters.empty()) command.insert(command.end(), {"-vf", JoinFilters(filters)});
  command.insert(command.end(), {"-f", "null", "-"});
  const testing::ChildResult run = testing::RunCapturingOutput(command);
  if (run.ExitCode != 0) throw std::runtime_error("ffmpeg did not run (is it installed?)");
  // A zero exit code does not prove that each picture was decoded, so the count is compared too.
  if (FramesDecoded(run.Output) != expectedFrames) {
    throw std::runtime_error("ffmpeg did not decode every picture of " + inputArguments.back());
  }
  return run;
}

std::vector<std::string> PeerDisplayFilters(int width, int height) {
  return {"scale=" + std::to_string(width) + ":" + std::to_string(height) + ":flags=area", "format=bgra"};
}

double MeasurePeer(const std::string& root, const std::vector<JpegBytes>& pictures,
                   const std::vector<std::string>& filters, int repetitions) {
  return MeasurePeerTimes(root, pictures, filters, repetitions).CpuSeconds;
}

PeerTimes MeasurePeerTimes(const std::string& root, const std::vector<JpegBytes>& pictures,
                           const std::vector<std::string>& filters, int repetitions) {
  const std::string all = WriteStream(root + "/frames.mjpeg", pictures, pictures.size());
  const std::string one = WriteStream(root + "/first-frame.mjpeg", pictures, 1);
  std::vector<double> cpu, wall;
  // Subtracting the start-up run also removes the first picture, so the divisor leaves it out and
  // at least two pictures are needed. With 101 pictures, 2.1 s less 0.1 s gives 2.0 / 100 = 0.02 s
  // each.
  const auto frames = static_cast<double>(pictures.size() - 1);
  for (int rep = 0; rep < repetitions; ++rep) {
    const testing::ChildResult whole = Run(all, filters, pictures.size());
    const testing::ChildResult startUp = Run(one, filters, 1);
    cpu.push_back((whole.CpuSeconds - startUp.CpuSeconds) / frames);
    wall.push_back((whole.WallSeconds - startUp.WallSeconds) / frames);
  }
  return {Median(cpu), Median(wall)};
}

}  // namespace kesto::bench
