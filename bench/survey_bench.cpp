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
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/full_card.h"
#include "bench/measure.h"
#include "bench/results_table.h"
#include "jobs/survey_job.h"
#include "recording/slot.h"
#include "writer/recording_writer.h"

namespace kesto::bench {
namespace {

constexpr int FileCount = CardFiles;
constexpr std::uint32_t SlotsPerFile = recording::MaxSlotsPerFile;
constexpr double Limit = 2.0;

std::string EnsureFullCard(const std::string& root) {
  const std::string folder = root + "/survey-full-card/";
  EnsureCard(folder, {SlotsPerFile, SlotsPerFile / 2}, [](std::int64_t, const writer::SlotStamp& stamp) {
    writer::SlotSpec content;
    content.Jpeg.assign(1000, 0);
    content.Stamp = stamp;
    std::vector<std::uint8_t> header = writer::EncodeSlot(content);
    header.resize(recording::SlotHeaderBlockBytes);
    return header;
  });
  return folder;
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
      if (ReadEveryHeader(folder, SlotsPerFile) != static_cast<std::int64_t>(frames)) throw std::runtime_error("headers missed");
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
