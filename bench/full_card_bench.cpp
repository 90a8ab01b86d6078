// kesto-fullcard-bench: the player on a full card (four data files of
// 131,072 slots, 524,288 frames, wrapped) and on half of one (four of
// 65,536), warm and cold: the window (open, first frame, whole timeline, the
// activity scan, going to a time, the longest stall of its event loop) and
// kesto-tag's verify, activity, survey and an export of 10,000 frames, each
// beside its yardstick, with the peak memory of the process doing it, and
// how each grows from half a card to a full one; printed as two tables.
//
//   kesto-fullcard-bench DATA_DIR KESTO_TAG KESTO_BENCH [RUNS]   RUNS defaults to 3
//
// The cards hold 2,048 pictures of a still camera (352 x 288, things walking
// through) over and over, each slot's header and JPEG bytes written and its
// tail left a hole; written once under DATA_DIR and kept. Cold: the card's
// pages are dropped from the page cache before each run. ffmpeg decodes the
// same frames from one stream of those pictures looped, which stays in the
// page cache (its figures are warm). Every program runs in a process of its
// own, with an empty cache folder, so that nothing found by one run is kept
// for the next. Qt-free.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/full_card.h"
#include "bench/measure.h"
#include "bench/peer_bench.h"
#include "bench/results_table.h"
#include "os/file.h"
#include "os/processors.h"
#include "recording/frame_reader.h"
#include "recording/slot.h"
#include "tests/support/child_process.h"
#include "tests/support/environment.h"
#include "tests/support/still_scene.h"
#include "tests/support/temp_folder.h"

namespace kesto::bench {
namespace {

namespace fs = std::filesystem;

// Divides the frame count of both cards exactly (262,144 is 128 times 2,048, 524,288 is 256
// times), which lets MeasurePeers loop one stream of the pictures to exactly a card's length.
constexpr int PoolFrames = 2048;
constexpr int ExportFrames = 10'000;
constexpr double TimelineLimit = 1.1;   // against kesto-tag verify --quick, cold
// The two limits in milliseconds are held against the slowest run, the ratio limits against
// medians.
constexpr double GoToLimitMs = 500;
constexpr double StallLimitMs = 50;
constexpr double SurveyLimit = 2.0;     // against kesto-tag verify --quick
constexpr double ExportLimit = 3.0;     // against ffmpeg -c copy

struct Card {
  std::string Name;  // "half", "full"
  CardShape Shape;
  std::string Folder;
};

// Figures of one card at one temperature: each name's values over the runs.
using Samples = std::map<std::string, std::vector<double>>;

struct Stats {
  double Min = 0, Median = 0, Max = 0;
};
// Samples are looked up with operator[], so a misspelt or unreported name arrives here as an empty
// vector. Throwing stops the program before it prints a table with a made-up figure.
Stats Of(const std::vector<double>& values) {
  if (values.empty()) throw std::runtime_error("a figure was not measured");
  return {*std::min_element(values.begin(), values.end()), bench::Median(values),
          *std::max_element(values.begin(), values.end())};
}

// Gives the median, and the range only when there is more than one value: three runs may read
// "1.20 s (1.10-1.40)", a single one "1.20 s".
std::string Shown(const std::vector<double>& values, const std::string& unit, int digits) {
  const Stats s = Of(values);
  std::string text = Fixed(s.Median, digits) + " " + unit;
  if (values.size() > 1) text += " (" + Fixed(s.Min, digits) + "-" + Fixed(s.Max, digits) + ")";
  return text;
}

// Owns the pictures, the cards and the scratch folder, and runs every measured program. Prepare
// must come first: it fills the pictures that Stream and PictureOf read and the cards that the
// caller loops over.
class Bench {
 public:
  Bench(std::string dataDir, std::string tag, std::string window, int runs)
      : dataDir_(std::move(dataDir)), tag_(std::move(tag)), window_(std::move(window)), runs_(runs),
        cache_("XDG_CACHE_HOME", scratch_ / "cache") {}

  void Prepare();
  void Measure(const Card& card, bool cold, Samples& samples);
  void MeasurePeers(const Card& card, Samples& samples);
  const std::vector<Card>& Cards() const { return cards_; }

 private:
  // Runs a program after emptying the cache folder (and dropping the card
  // when cold); throws unless it exits 0.
  testing::ChildResult Run(const std::vector<std::string>& arguments, const Card& card, bool cold,
                           testing::Stream out = testing::Stream::Null());
  std::string Stream(const std::string& name, std::int64_t first, std::int64_t count);
  std::int64_t PictureOf(const Card& card, std::int32_t frame) const;

  std::string dataDir_, tag_, window_;
  int runs_;
  // Must stay declared before cache_, whose initializer takes its path from this folder. The
  // reverse order of destruction also ends the cache variable's scope before the folder object
  // goes.
  testing::TempFolder scratch_;
  testing::ScopedVariable cache_;
  std::vector<JpegBytes> pool_;
  std::vector<Card> cards_;
};

void Bench::Prepare() {
  std::cerr << "pictures of the card...\n";
  testing::StillScene scene;
  // Things enter at frames 50, 350 and so on up to 1,850, each given 35 frames. The next start,
  // 2,150, would lie past the pool, and the condition leaves it out.
  for (int start = 50; start + 40 < PoolFrames; start += 300) {
    scene.Things.push_back({start, start + 35, 0, 144, 8, 0, 35, 48});
  }
  // Only the JPEG bytes are kept, because each slot of a card gets a stamp of its own when it is
  // encoded below.
  for (writer::SlotSpec& slot : testing::StillSceneSlots(scene, PoolFrames)) pool_.push_back(std::move(slot.Jpeg));
  for (const auto& [name, slots] : {std::pair{"half", recording::MaxSlotsPerFile / 2},
                                    std::pair{"full", recording::MaxSlotsPerFile}}) {
    // The folder name carries the frame count (card-262144, card-524288). EnsureCard looks only
    // for its marker and does not compare shapes, so two shapes must not share a folder. The write
    // position is the middle of file 1, which puts the oldest frame there.
    Card card{name, {slots, slots / 2}, dataDir_ + "/card-" + std::to_string(std::int64_t{CardFiles} * slots) + "/"};
    std::cerr << "writing the " << name << " card (once)...\n";
    // Called for each slot only when the card is not yet complete. Frame 2,048 gets picture 0
    // again, so a card needs no more than the pool in memory, while its stamps run on without
    // repeating the pool's.
    EnsureCard(card.Folder, card.Shape, [this](std::int64_t frame, const writer::SlotStamp& stamp) {
      writer::SlotSpec slot;
      slot.Stamp = stamp;
      slot.Jpeg = pool_[static_cast<std::size_t>(frame % PoolFrames)];
      return writer::EncodeSlot(slot);
    });
    cards_.push_back(std::move(card));
  }
}

testing::ChildResult Bench::Run(const std::vector<std::string>& arguments, const Card& card, bool cold,
                                testing::Stream out) {
  // Done before every program, warm ones included: warm refers to the card's pages in the page
  // cache, not to results a previous program may have stored. The figures come from the child's
  // own wall time, so this work is not in them.
  fs::remove_all(scratch_ / "cache");
  fs::create_directories(scratch_ / "cache");
  // Fails rather than going on, since a run with the pages still in memory would be reported as
  // cold.
  if (cold && !DropCard(card.Folder)) throw std::runtime_error("the system keeps the card's pages");
  testing::ChildResult run = testing::RunChild({arguments, testing::Stream::Null(), std::move(out), testing::Stream::Null()});
  if (run.ExitCode != 0) {
    throw std::runtime_error(arguments[0] + " " + arguments[1] + " failed (status " + std::to_string(run.ExitCode) +
                             ")\n" + run.Output);
  }
  return run;
}

// Which of the pictures the card's frame holds (the recording leaves out
// the slots the recorder is about to write, so its numbers start after them).
std::int64_t Bench::PictureOf(const Card& card, std::int32_t frame) const {
  recording::ReadableRecording recording;
  if (recording.Open(card.Folder) == recording::OpenUnknown) throw std::runtime_error(card.Folder + ": does not open");
  const recording::FrameRead read = recording.Reader().ReadFrame(frame);
  // The form of std::equal with both ends given also compares lengths, so a picture that is merely
  // the beginning of another does not match.
  for (std::size_t i = 0; i < pool_.size(); ++i) {
    if (std::equal(read.Jpeg.begin(), read.Jpeg.end(), pool_[i].begin(), pool_[i].end())) return static_cast<std::int64_t>(i);
  }
  throw std::runtime_error(card.Folder + ": frame " + std::to_string(frame) + " holds none of the pictures");
}

// The pictures first .. first + count - 1 (over and over) as one stream of JPEG files,
// written once.
std::string Bench::Stream(const std::string& name, std::int64_t first, std::int64_t count) {
  const std::string path = dataDir_ + "/" + name + ".mjpeg";
  // An existing file is taken as it is, without comparing first or count, so the name must tell
  // streams of different content apart. Measure puts the starting picture into the name for this
  // reason.
  if (fs::exists(path)) return path;
  auto handle = os::FileHandle::CreateOrTruncate(path + ".part", 0644);
  if (!handle.Ok()) throw std::runtime_error(handle.Error());
  std::int64_t at = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    // The index wraps inside the pool: from first = 2,000, the picture at i = 48 is number 0. An
    // export stream of 10,000 frames goes round the pool almost five times.
    const JpegBytes& jpeg = pool_[static_cast<std::size_t>((first + i) % PoolFrames)];
    if (handle->WriteAt(jpeg.data(), jpeg.size(), at) != 0) throw std::runtime_error(path + ": cannot write");
    at += static_cast<std::int64_t>(jpeg.size());
  }
  if (!handle->CloseChecked()) throw std::runtime_error(path + ": cannot write");
  // The final name appears only once the stream has been written and closed without error. An
  // interrupted run leaves just the .part file, which the next one truncates and writes again.
  fs::rename(path + ".part", path);
  return path;
}

void Bench::Measure(const Card& card, bool cold, Samples& samples) {
  const std::string how = card.Name + (cold ? ", cold" : ", warm");
  const std::int64_t frames = card.Shape.Frames();
  // The export starts in the middle of the card: frames 262,144 to 272,143 on the full one, well
  // inside its range even with the few slots the recording leaves out.
  const std::int64_t exportFirst = frames / 2;
  // The yardstick must copy the same JPEG bytes as the export, so the picture held by the first
  // exported frame is looked up and the stream starts from it.
  const std::int64_t picture = PictureOf(card, static_cast<std::int32_t>(exportFirst));
  const std::string from = std::to_string(picture);
  const std::string exportStream = Stream("export-frames-from-" + from, picture, ExportFrames);
  const std::string exportStart = Stream("export-first-frame-from-" + from, picture, 1);
  const std::string out = scratch_ / "export.mkv";
  const auto ffmpegCopy = [&](const std::string& input) {
    return std::vector<std::string>{"ffmpeg", "-nostdin", "-v", "error", "-f", "mjpeg", "-i", input, "-c", "copy", out};
  };
  // Warm: every byte of the card read first, from the page cache after it.
  if (!cold) {
    std::cerr << how << ": reading the card...\n";
    Run({tag_, "verify", card.Folder}, card, false);
  }
  for (int run = 0; run < runs_; ++run) {
    // Each run appends one value per name, so position i in every vector belongs to run i.
    // LongestStall depends on this when it combines stages.
    const auto keep = [&](const std::string& name, double value) { samples[name].push_back(value); };
    std::cerr << how << ", run " << run + 1 << ": headers...\n";
    // The header loop runs in this process and not through Run, so it drops the pages itself,
    // before the clock starts.
    if (cold && !DropCard(card.Folder)) throw std::runtime_error("the system keeps the card's pages");
    const double start = WallSeconds();
    // Every slot of the card is written, so each must begin with the magic byte. A smaller count
    // means that the timing did not cover a whole card.
    if (ReadEveryHeader(card.Folder, card.Shape.SlotsPerFile) != frames) throw std::runtime_error("headers missed");
    keep("headers", WallSeconds() - start);
    // When cold, Run drops the card again; otherwise this would find the headers the loop has just
    // brought into the page cache.
    const auto quick = Run({tag_, "verify", card.Folder, "--quick"}, card, cold);
    keep("quick", quick.WallSeconds);

    std::cerr << how << ", run " << run + 1 << ": the window...\n";
    const auto window = Run({window_, "card", card.Folder}, card, cold, testing::Stream::Capture());
    std::istringstream report(window.Output);
    std::string name;
    double value = 0;
    // Milliseconds, but for kB and yes/no.
    while (report >> name >> value) {
      // Times are turned into seconds like the other samples: "open 12.5" is kept as window_open
      // 0.0125. The "_index" name is the 1 or 0 telling whether the stamps were still being read,
      // and must stay a plain number for CardRows to count.
      const bool raw = name.ends_with("_kb") || name.ends_with("_index");
      keep("window_" + name, raw ? value : value / 1e3);
    }
    keep("window_peak_kb", static_cast<double>(window.PeakKb));

    std::cerr << how << ", run " << run + 1 << ": kesto-tag verify, activity, survey, export...\n";
    const auto verify = Run({tag_, "verify", card.Folder}, card, cold);
    keep("verify", verify.WallSeconds), keep("verify_peak_kb", static_cast<double>(verify.PeakKb));
    const auto activity = Run({tag_, "activity", card.Folder}, card, cold);
    keep("activity", activity.WallSeconds), keep("activity_peak_kb", static_cast<double>(activity.PeakKb));
    const auto survey = Run({tag_, "survey", card.Folder, "--json"}, card, cold);
    keep("survey", survey.WallSeconds), keep("survey_peak_kb", static_cast<double>(survey.PeakKb));
    // Both exporters refuse to overwrite and both write to this one path, so it is cleared before
    // each of them.
    fs::remove(out);
    // Both ends belong to the range, hence the - 1: from 262,144 the last frame is 272,143, which
    // makes 10,000.
    const auto exported = Run({tag_, "export", card.Folder, "--from", std::to_string(exportFirst), "--to",
                               std::to_string(exportFirst + ExportFrames - 1), out},
                              card, cold);
    keep("export", exported.WallSeconds), keep("export_peak_kb", static_cast<double>(exported.PeakKb));
    fs::remove(out);
    // The copy reads this stream and not the card, so for a cold run the stream is what has to
    // leave the page cache. Run is then told false, as dropping the card would change nothing for
    // ffmpeg.
    if (cold) os::FileHandle::OpenRegularReadOnly(exportStream).DropCached();
    const auto copy = Run(ffmpegCopy(exportStream), card, false);
    fs::remove(out);
    const auto copyStart = Run(ffmpegCopy(exportStart), card, false);
    fs::remove(out);
    // Taking off the one-frame copy leaves the cost of the frames without the program's start. The
    // floor of a microsecond keeps the ratio finite and positive if noise makes the short copy the
    // slower one.
    keep("copy", std::max(copy.WallSeconds - copyStart.WallSeconds, 1e-6));
  }
}

void Bench::MeasurePeers(const Card& card, Samples& samples) {
  const std::int64_t frames = card.Shape.Frames();
  const std::string pool = Stream("card-pictures", 0, PoolFrames);
  // ffmpeg counts the repeats after the first play: the full card gives 255, so 256 plays of 2,048
  // pictures, or 524,288 frames. The option applies to the input that follows it and must stand
  // before -i.
  const std::vector<std::string> looped = {"-stream_loop", std::to_string(frames / PoolFrames - 1), "-f", "mjpeg",
                                           "-i", pool};
  std::cerr << card.Name << ": ffmpeg decode...\n";
  // Measured once per card, not once per run, so these figures show no range. The same value
  // stands beside both the cold and the warm rows.
  samples["ffmpeg_decode"].push_back(RunPeerDecode(looped, {}, static_cast<long>(frames), 0).WallSeconds);
  std::cerr << card.Name << ": ffmpeg scdet...\n";
  samples["ffmpeg_scdet"].push_back(RunPeerDecode(looped, {"scdet"}, static_cast<long>(frames), 0).WallSeconds);
}

std::string Seconds(const std::vector<double>& values) { return Shown(values, "s", 2); }
std::string Millis(const std::vector<double>& values) {
  std::vector<double> ms;
  for (const double v : values) ms.push_back(v * 1e3);
  return Shown(ms, "ms", 1);
}
std::string Mebibytes(const std::vector<double>& kb) {
  std::vector<double> mib;
  for (const double v : kb) mib.push_back(v / 1024);
  return Shown(mib, "MiB", 0);
}

// Divides median by median, not run by run, so the two sides may have different numbers of values,
// as with several runs against a single ffmpeg decode. Either side being empty throws in Of.
double Ratio(const std::vector<double>& ours, const std::vector<double>& reference) {
  return Of(ours).Median / Of(reference).Median;
}

// The window's longest stall over the stages named.
std::vector<double> LongestStall(Samples& s, const std::vector<std::string>& stages) {
  // Takes the largest stall within each run, then leaves the runs apart: with 12 and 10 ms in one
  // stage and 8 and 15 ms in another, the result is 12 and 15. The opening stage sets the number
  // of runs, even when it is not among the stages asked for.
  std::vector<double> longest(s["window_stall_open"].size(), 0);
  for (const std::string& stage : stages) {
    const auto& values = s["window_stall_" + stage];
    for (std::size_t i = 0; i < values.size() && i < longest.size(); ++i) longest[i] = std::max(longest[i], values[i]);
  }
  return longest;
}

// Turns one card's samples at one temperature into rows. The flag cold decides only whether the
// timeline is held to its limit; the other limits apply warm as well. Rows without a verdict carry
// nullopt, so they are there for information. The maps are not const because operator[] may
// insert.
std::vector<ResultRow> CardRows(const std::string& how, Samples& s, Samples& peers, bool cold) {
  const std::string quickText = "kesto-tag verify --quick " + Seconds(s["quick"]);
  const std::string loopText = ", 512 bytes of each slot read " + Seconds(s["headers"]);
  std::vector<ResultRow> rows;
  const auto report = [&](const std::string& figure, const std::string& ours) {
    rows.push_back({how + ": " + figure, ours, "", std::nullopt, "-", std::nullopt});
  };
  report("the window opens it (the call)", Millis(s["window_open"]));
  report("the window's first frame painted", Millis(s["window_first_frame"]));
  const double timeline = Ratio(s["window_timeline_complete"], s["quick"]);
  rows.push_back({how + ": the window's whole timeline, from opening", Seconds(s["window_timeline_complete"]),
                  quickText + loopText, timeline, cold ? "ratio <= 1.1" : "-",
                  cold ? std::optional<bool>(timeline <= TimelineLimit) : std::nullopt});
  rows.push_back({how + ": the window's activity scan done, from opening", Seconds(s["window_activity_done"]),
                  "ffmpeg scdet " + Seconds(peers["ffmpeg_scdet"]), Ratio(s["window_activity_done"], peers["ffmpeg_scdet"]),
                  "-", std::nullopt});
  // The verdict uses the slowest run although the row shows the median first, so a single run over
  // 500 ms fails it.
  const double goDuring = Of(s["window_go_to_time_during_pass"]).Max * 1e3;
  const auto& before = s["window_go_to_time_during_pass_asked_before_index"];
  // Comparing with 1.0 is exact, as the value was printed as a whole 1 or 0. The count shows how
  // many runs really asked during the stamp pass; in the others the pass was already over and the
  // figure says nothing about that case.
  const auto beforeIndex = std::count(before.begin(), before.end(), 1.0);
  rows.push_back({how + ": the window goes to a time at once after opening, before the index",
                  Millis(s["window_go_to_time_during_pass"]),
                  "asked while the stamps were read in " + std::to_string(beforeIndex) + " of " +
                      std::to_string(before.size()) + " runs",
                  std::nullopt, "<= 500 ms", goDuring <= GoToLimitMs});
  const double goAfter = Of(s["window_go_to_time_slowest"]).Max * 1e3;
  rows.push_back({how + ": the window goes to a time with the index, slowest of 20", Millis(s["window_go_to_time_slowest"]),
                  "", std::nullopt, "<= 500 ms", goAfter <= GoToLimitMs});
  // These stages follow one another from the opening call to the end of the scan. The second list
  // in the row leaves out "open", which shows whether a long stall came from that call or from the
  // loading after it.
  const auto loading = LongestStall(s, {"open", "go_to_time_during_pass", "stamp_pass", "activity_scan"});
  const double loadingMax = Of(loading).Max * 1e3;
  rows.push_back({how + ": the window's longest stall, opening to the activity scan done (opening call included)",
                  Millis(loading), "longest outside the opening call " +
                                      Millis(LongestStall(s, {"go_to_time_during_pass", "stamp_pass", "activity_scan"})),
                  std::nullopt, "<= 50 ms", loadingMax <= StallLimitMs});
  // The wait between two asks is included, so a stall that a jump causes only after its call has
  // returned is still counted.
  const auto going = LongestStall(s, {"go_to_time", "between"});
  rows.push_back({how + ": the window's longest stall while going to times", Millis(going), "", std::nullopt, "<= 50 ms",
                  Of(going).Max * 1e3 <= StallLimitMs});
  report("the window's peak memory (its process, ru_maxrss)", Mebibytes(s["window_peak_kb"]));
  rows.push_back({how + ": kesto-tag verify (every frame decoded), " + std::to_string(os::UsableProcessors()) +
                      " processors",
                  Seconds(s["verify"]), "ffmpeg -threads 0 decode (warm) " + Seconds(peers["ffmpeg_decode"]),
                  Ratio(s["verify"], peers["ffmpeg_decode"]), "-", std::nullopt});
  rows.push_back({how + ": kesto-tag activity", Seconds(s["activity"]),
                  "ffmpeg -vf scdet (warm) " + Seconds(peers["ffmpeg_scdet"]), Ratio(s["activity"], peers["ffmpeg_scdet"]),
                  "-", std::nullopt});
  // The quick verify was measured at the same temperature in the same runs, so cold is compared
  // with cold and warm with warm.
  const double survey = Ratio(s["survey"], s["quick"]);
  rows.push_back({how + ": kesto-tag survey", Seconds(s["survey"]), quickText, survey, "ratio <= 2.0",
                  survey <= SurveyLimit});
  const double exported = Ratio(s["export"], s["copy"]);
  rows.push_back({how + ": kesto-tag export of 10,000 frames to .mkv", Millis(s["export"]),
                  "ffmpeg -f mjpeg -c copy, less its start " + Millis(s["copy"]), exported, "ratio <= 3.0",
                  exported <= ExportLimit});
  report("peak memory of kesto-tag verify / activity / survey / export",
         Mebibytes(s["verify_peak_kb"]) + " / " + Mebibytes(s["activity_peak_kb"]) + " / " +
             Mebibytes(s["survey_peak_kb"]) + " / " + Mebibytes(s["export_peak_kb"]));
  return rows;
}

// The full card has twice the frames of the half one, so a ratio near 2 means a cost that grows
// with the card and near 1 one that does not depend on it. The export takes 10,000 frames from
// either card.
std::vector<ResultRow> GrowthRows(const std::string& how, Samples& half, Samples& full) {
  const std::vector<std::pair<std::string, std::string>> figures = {
      {"headers", "512 bytes of each slot read"},
      {"quick", "kesto-tag verify --quick"},
      {"window_open", "the window opens it"},
      {"window_first_frame", "the window's first frame"},
      {"window_timeline_complete", "the window's whole timeline"},
      {"window_activity_done", "the window's activity scan done"},
      {"window_go_to_time_during_pass", "going to a time before the index"},
      {"window_go_to_time_slowest", "going to a time with the index, slowest of 20"},
      {"window_peak_kb", "the window's peak memory"},
      {"verify", "kesto-tag verify"},
      {"activity", "kesto-tag activity"},
      {"survey", "kesto-tag survey"},
      {"export", "kesto-tag export of 10,000 frames"},
      {"verify_peak_kb", "kesto-tag verify's peak memory"},
      {"activity_peak_kb", "kesto-tag activity's peak memory"},
  };
  std::vector<ResultRow> rows;
  for (const auto& [key, figure] : figures) {
    // The key alone picks the unit: names containing "peak" hold kB and are shown in MiB, all
    // others hold seconds and are shown in milliseconds. A new memory figure needs "peak" in its
    // key.
    const bool memory = key.find("peak") != std::string::npos;
    const auto shown = [&](const std::vector<double>& v) { return memory ? Mebibytes(v) : Millis(v); };
    rows.push_back({how + ": " + figure, shown(full[key]), "half card " + shown(half[key]), Ratio(full[key], half[key]),
                    "-", std::nullopt});
  }
  return rows;
}

}  // namespace
}  // namespace kesto::bench

int main(int argc, char** argv) {
  using namespace kesto::bench;
  // A wrong number of arguments ends with status 2, while a failure during the work, a RUNS that
  // is not a number included, ends with 1.
  if (argc < 4 || argc > 5) {
    std::cerr << "usage: kesto-fullcard-bench DATA_DIR KESTO_TAG KESTO_BENCH [RUNS]\n";
    return 2;
  }
  try {
    const int runs = argc == 5 ? std::stoi(argv[4]) : 3;
    if (runs < 1) throw std::invalid_argument("at least one run");
    Bench bench(argv[1], argv[2], argv[3], runs);
    bench.Prepare();
    // [card][cold]
    std::map<std::string, std::map<bool, Samples>> samples;
    std::map<std::string, Samples> peers;
    // Nothing is printed until both cards are measured, so a failure at any point leaves no table.
    // Cards and streams already finished stay under DATA_DIR, and the next start does not write
    // them again.
    for (const Card& card : bench.Cards()) {
      bench.MeasurePeers(card, peers[card.Name]);
      for (const bool cold : {false, true}) bench.Measure(card, cold, samples[card.Name][cold]);
    }
    std::vector<ResultRow> rows;
    // Only the full card gets rows of its own, cold first. The half card's samples serve the
    // growth table below.
    for (const bool cold : {true, false}) {
      const std::string how = std::string("Full card (524,288 frames), ") + (cold ? "cold" : "warm");
      const auto card = CardRows(how, samples["full"][cold], peers["full"], cold);
      rows.insert(rows.end(), card.begin(), card.end());
    }
    PrintTable(std::cout, rows);
    std::cout << "\nFrom half a card (262,144 frames) to a full one (ratio full / half; ffmpeg decode " +
                     Fixed(Ratio(peers["full"]["ffmpeg_decode"], peers["half"]["ffmpeg_decode"]), 2) + ", scdet " +
                     Fixed(Ratio(peers["full"]["ffmpeg_scdet"], peers["half"]["ffmpeg_scdet"]), 2) + "):\n\n";
    rows.clear();
    for (const bool cold : {true, false}) {
      const auto growth = GrowthRows(cold ? "cold" : "warm", samples["half"][cold], samples["full"][cold]);
      rows.insert(rows.end(), growth.begin(), growth.end());
    }
    PrintTable(std::cout, rows);
  } catch (const std::exception& e) {
    std::cerr << "kesto-fullcard-bench: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
