#include "bench/open_bench.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "bench/measure.h"
#include "recording/recording_set.h"
#include "recording/slot.h"
#include "tests/support/ring_index.h"
#include "writer/recording_writer.h"

namespace kesto::bench {
namespace {

namespace fs = std::filesystem;

constexpr int FileCount = 4;
constexpr int OpensPerBatch = 200;

// A wrapped ring of four files of slotsPerFile slots. sparse: each file is
// only cut to its length; otherwise it is written out in zeros.
std::string WriteSet(const std::string& folder, std::uint32_t slotsPerFile, bool sparse) {
  fs::create_directories(folder);
  if (!writer::WriteIndex(folder, testing::WrappedRing(1, slotsPerFile / 2, slotsPerFile, FileCount))) throw std::runtime_error(folder + ": cannot write the index");
  const auto length = static_cast<std::uintmax_t>(recording::SlotOffset(slotsPerFile));
  const std::vector<std::uint8_t> zeros(sparse ? 0 : static_cast<std::size_t>(length), 0);
  for (int file = 0; file < FileCount; ++file) {
    const std::string path = writer::DataFilePath(folder, file);
    std::error_code cut;
    const bool written = sparse ? writer::WriteFile(path, {}) && (fs::resize_file(path, length, cut), !cut)
                                : writer::WriteFile(path, zeros);
    if (!written) throw std::runtime_error(path + ": cannot write");
  }
  return folder + recording::IndexFileName;
}

// One batch of opens of the same set, each closing the files of the one before.
double SecondsPerOpen(const std::string& path) {
  recording::RecordingSet set;
  const double start = ThreadCpuSeconds();
  for (int i = 0; i < OpensPerBatch; ++i) {
    if (set.Open(path) != recording::OpenIndexed) throw std::runtime_error(path + ": does not open");
  }
  return (ThreadCpuSeconds() - start) / OpensPerBatch;
}

}  // namespace

OpenCost MeasureOpen(const std::string& root, int repetitions) {
  const std::string large = WriteSet(root + "/open-4GiB/", recording::MaxSlotsPerFile, true);
  const std::string small = WriteSet(root + "/open-1MiB/", (1u << 20) / recording::SlotBytes, false);
  // Batches of the two alternate, so a busy moment of the machine falls on both.
  std::vector<double> largeBatches;
  std::vector<double> smallBatches;
  for (int rep = 0; rep < repetitions; ++rep) {
    largeBatches.push_back(SecondsPerOpen(large));
    smallBatches.push_back(SecondsPerOpen(small));
  }
  return {Median(largeBatches), Median(smallBatches)};
}

}  // namespace kesto::bench
