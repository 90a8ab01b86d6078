// kesto-survey-bench: the survey of a full card (four data files of 131,072
// slots, 524,288 in all) against reading the 512-byte header block of every
// slot in a plain loop, the least any survey must read; printed as one
// table. The card is written once under DATA_DIR and kept between runs:
// each slot holds a header naming a frame (its JPEG bytes zeros, never read
// by either side), the files otherwise sparse, so it takes 2 GiB on disk.
//
//   kesto-survey-bench DATA_DIR [RUNS]     RUNS defaults to 5
//
// Both sides read from the page cache after a warm-up run each. Qt-free.
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/results_table.h"
#include "jobs/survey_job.h"
#include "os/file.h"
#include "recording/slot.h"
#include "tests/support/recorder_card.h"
#include "tests/support/ring_index.h"
#include "writer/recording_writer.h"

namespace kesto::bench {
namespace {

namespace fs = std::filesystem;

constexpr int FileCount = 4;
constexpr std::uint32_t SlotsPerFile = recording::MaxSlotsPerFile;
constexpr std::uint32_t WritePosition = SlotsPerFile / 2;
constexpr double Limit = 2.0;

std::string EnsureFullCard(const std::string& root) {
  const std::string folder = root + "/survey-full-card/";
  const std::string done = folder + "complete";
  if (fs::exists(done)) return folder;
  fs::create_directories(folder);
  if (!writer::WriteIndex(folder, testing::WrappedRing(1, WritePosition, SlotsPerFile, FileCount))) {
    throw std::runtime_error(folder + ": cannot write the index");
  }
  writer::SlotSpec content;
  content.Jpeg.assign(1000, 0);
  std::vector<std::uint8_t> header = writer::EncodeSlot(content);
  header.resize(recording::SlotHeaderBlockBytes);
  for (int file = 0; file < FileCount; ++file) {
    const std::string path = writer::DataFilePath(folder, file);
    auto handle = os::FileHandle::CreateOrTruncate(path, 0644);
    if (!handle.Ok()) throw std::runtime_error(handle.Error());
    for (std::uint32_t slot = 0; slot < SlotsPerFile; ++slot) {
      // Eight frames a second in the order written, from the oldest just
      // after the write position of file 1, so the index is not stale.
      const std::int64_t all = std::int64_t{FileCount} * SlotsPerFile;
      const std::int64_t written = (std::int64_t{file} * SlotsPerFile + slot - (SlotsPerFile + WritePosition) + all) % all;
      const int second = static_cast<int>(written / 8 % 86400);
      const writer::SlotStamp stamp = testing::StampOfSecond(second);
      header[13] = stamp.Year, header[14] = stamp.Month, header[15] = stamp.Day;
      header[17] = stamp.Hour, header[18] = stamp.Minute, header[19] = stamp.Second;
      if (handle->WriteAt(header.data(), header.size(), static_cast<std::int64_t>(recording::SlotOffset(slot))) != 0) {
        throw std::runtime_error(path + ": cannot write");
      }
    }
    std::error_code cut;
    fs::resize_file(path, recording::SlotOffset(SlotsPerFile), cut);
    if (cut || !handle->CloseChecked()) throw std::runtime_error(path + ": cannot write");
  }
  if (!writer::WriteFile(done, {})) throw std::runtime_error(done + ": cannot write");
  return folder;
}

// Reads the header block of every slot, file after file: the yardstick.
std::int64_t ReadEveryHeader(const std::string& folder) {
  std::vector<std::uint8_t> block(recording::SlotHeaderBlockBytes);
  std::int64_t magic = 0;
  for (int file = 0; file < FileCount; ++file) {
    const auto handle = os::FileHandle::OpenRegularReadOnly(writer::DataFilePath(folder, file));
    for (std::uint32_t slot = 0; slot < SlotsPerFile; ++slot) {
      if (!handle.ReadExactly(block.data(), block.size(), recording::SlotOffset(slot))) {
        throw std::runtime_error("cannot read a header");
      }
      magic += block[0] == 0xFF;
    }
  }
  return magic;
}

struct Timing {
  double Wall = 0;
  double Cpu = 0;
};

template <typename Work>
Timing Measure(int runs, Work work) {
  work();  // warm-up: from the page cache after it
  std::vector<double> walls, cpus;
  for (int i = 0; i < runs; ++i) {
    const double wall = WallSeconds();
    const double cpu = ProcessCpuSeconds();
    work();
    walls.push_back(WallSeconds() - wall);
    cpus.push_back(ProcessCpuSeconds() - cpu);
  }
  return {Median(walls), Median(cpus)};
}

}  // namespace
}  // namespace kesto::bench

int main(int argc, char** argv) {
  using namespace kesto::bench;
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: kesto-survey-bench DATA_DIR [RUNS]\n";
    return 2;
  }
  try {
    const int runs = argc == 3 ? std::stoi(argv[2]) : 5;
    std::cerr << "writing the full card (once)...\n";
    const std::string folder = EnsureFullCard(argv[1]);
    std::cerr << "survey...\n";
    std::size_t frames = 0;
    const Timing survey = Measure(runs, [&] {
      const auto found = kesto::jobs::SurveyRecording(folder, {});
      if (!found.Ok()) throw std::runtime_error(found.Error());
      frames = found->Frames.size();
    });
    if (frames != static_cast<std::size_t>(FileCount) * SlotsPerFile) throw std::runtime_error("frames missed");
    std::cerr << "headers alone...\n";
    const Timing headers = Measure(runs, [&] {
      if (ReadEveryHeader(folder) != static_cast<std::int64_t>(frames)) throw std::runtime_error("headers missed");
    });
    const double ratio = survey.Wall / headers.Wall;
    PrintTable(std::cout,
               {{"Survey of a full card, 524,288 slots, wall time (processor " + Fixed(survey.Cpu * 1e3, 0) + " ms)",
                 Fixed(survey.Wall * 1e3, 1) + " ms",
                 "512 bytes of each slot read " + Fixed(headers.Wall * 1e3, 1) + " ms (processor " +
                     Fixed(headers.Cpu * 1e3, 0) + " ms)",
                 ratio, "ratio <= " + Fixed(Limit, 1), ratio <= Limit}});
  } catch (const std::exception& e) {
    std::cerr << "kesto-survey-bench: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
