// kesto-stamp-bench: the stamp index of the full card kesto-survey-bench
// wrote (524,288 slots, wrapped, each slot's header alone written, the rest
// holes) against reading each slot's 512-byte header block in a plain loop,
// and going to a time by halving before the index has come: the slowest of
// twenty times asked and the headers it read. Warm (from the page cache
// after a warm-up run) and cold (every data file's cached pages dropped
// before each run, as on a card just put in). Printed as one table.
//
//   kesto-stamp-bench DATA_DIR [RUNS]     RUNS defaults to 3
//
// Qt-free.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/full_card.h"
#include "bench/measure.h"
#include "bench/results_table.h"
#include "jobs/stamp_index_job.h"
#include "recording/frame_reader.h"
#include "recording/slot.h"
#include "writer/recording_writer.h"

namespace kesto::bench {
namespace {

constexpr std::uint32_t SlotsPerFile = recording::MaxSlotsPerFile;
constexpr double IndexLimit = 1.1;
constexpr double GoToLimitMs = 500;
constexpr int Moments = 20;

template <typename Work>
double MedianWall(int runs, bool cold, const std::string& folder, Work work) {
  if (!cold) work();  // warm-up: from the page cache after it
  std::vector<double> walls;
  for (int i = 0; i < runs; ++i) {
    if (cold && !DropCard(folder)) throw std::runtime_error("the system keeps the card's pages");
    const double wall = WallSeconds();
    work();
    walls.push_back(WallSeconds() - wall);
  }
  return Median(walls);
}

}  // namespace
}  // namespace kesto::bench

int main(int argc, char** argv) {
  using namespace kesto;
  using namespace kesto::bench;
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: kesto-stamp-bench DATA_DIR [RUNS]\n";
    return 2;
  }
  try {
    const int runs = argc == 3 ? std::stoi(argv[2]) : 3;
    const std::string folder = std::string(argv[1]) + "/survey-full-card/";
    if (!std::filesystem::exists(folder + "complete")) throw std::runtime_error(folder + ": run kesto-survey-bench first");
    // The times asked: the stamps of frames spread over the card.
    std::vector<recording::StampTime> moments;
    {
      recording::ReadableRecording recording;
      if (recording.Open(folder) == recording::OpenUnknown) throw std::runtime_error(folder + ": does not open");
      for (int i = 0; i < Moments; ++i) {
        const auto when = recording.Reader().ReadHeader(recording.TotalFrames() / Moments * i + 7).When;
        if (!when) throw std::runtime_error("a frame without a stamp");
        moments.push_back(*when);
      }
    }
    std::vector<ResultRow> rows;
    for (const bool cold : {false, true}) {
      const std::string how = cold ? "cold" : "warm";
      std::cerr << how << ": headers alone...\n";
      const double headers = MedianWall(runs, cold, folder, [&] { ReadEveryHeader(folder, SlotsPerFile); });
      std::cerr << how << ": stamp index...\n";
      const double index = MedianWall(runs, cold, folder, [&] {
        recording::ReadableRecording recording;
        if (recording.Open(folder) == recording::OpenUnknown) throw std::runtime_error("does not open");
        const auto built = jobs::BuildStampIndex(recording, {}, [](jobs::StampChunk) {});
        if (!built || built->Size() != recording.TotalFrames()) throw std::runtime_error("index short");
      });
      std::cerr << how << ": go to a time...\n";
      double slowest = 0;
      std::int64_t mostReads = 0;
      for (const auto moment : moments) {
        if (cold) DropCard(folder);
        const double wall = WallSeconds();
        recording::ReadableRecording recording;
        if (recording.Open(folder) == recording::OpenUnknown) throw std::runtime_error("does not open");
        const auto found = jobs::HalveToTime(recording, moment, {});
        slowest = std::max(slowest, WallSeconds() - wall);
        if (!found || found->FellBack || !found->Frame) throw std::runtime_error("halving found nothing");
        mostReads = std::max(mostReads, recording.Reader().HeaderReads());
      }
      rows.push_back({"Stamp index of a full card, 524,288 slots, " + how + ", wall time",
                      Fixed(index * 1e3, 0) + " ms", "512 bytes of each slot read " + Fixed(headers * 1e3, 0) + " ms",
                      index / headers, "ratio <= " + Fixed(IndexLimit, 1), index / headers <= IndexLimit});
      rows.push_back({"Go to a time before the index, " + how + ", slowest of " + std::to_string(Moments) + " (" +
                          std::to_string(mostReads) + " headers at most, opening included)",
                      Fixed(slowest * 1e3, 1) + " ms", "", std::nullopt, "<= " + Fixed(GoToLimitMs, 0) + " ms",
                      slowest * 1e3 <= GoToLimitMs});
    }
    PrintTable(std::cout, rows);
  } catch (const std::exception& e) {
    std::cerr << "kesto-stamp-bench: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
