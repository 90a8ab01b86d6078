// activity, run as a user would run it on a small recording of a still
// camera: its lines and its JSON tell what the scan finds, a second run
// answers from the user's cache folder, and the recording is left as it was;
// and export --events-only, which writes those events alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "jobs/activity_job.h"
#include "recording/stamp_time.h"
#include "tests/support/still_scene.h"
#include "tests/tools/tag_runner.h"
#include "tests/tools/video_probe.h"

namespace kesto::tag {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;
using testing::RunTag;
using testing::TempFolder;

// A walker in the lower half seen in frames 10 to 20, frame 3 bad; the
// user's cache folder in a scratch folder of its own.
class ActivityCommand : public ::testing::Test {
 protected:
  // Builds the recording each test starts from and points XDG_CACHE_HOME at this fixture's own
  // folder, so Run's child process keeps its scans there.
  void SetUp() override {
    kesto::testing::StillScene scene;
    // The box covers rows 180 to 227 and moves 8 pixels a frame from x = 10, so at frame 20 it
    // stands at x = 90. The regions in the tests are chosen around those rows.
    scene.Things = {{10, 20, 10, 180, 8, 0, 32, 48}};
    auto slots = kesto::testing::StillSceneSlots(scene, 32);
    // A wrong magic makes slot 3 no frame at all. It lies before the walker's first frame, so the
    // scan has something to skip while the event itself stays whole.
    slots[3].Magic = 0;
    ASSERT_TRUE(kesto::testing::WriteStillRecording(folder_.Path(), slots));
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // Copied before setenv, which may invalidate the pointer getenv gave.
    if (xdg != nullptr) savedXdg_ = xdg;
    ::setenv("XDG_CACHE_HOME", cache_.Path().c_str(), 1);
  }
  // The environment belongs to the whole test process, so it goes back to what it was: the old
  // value, or no variable where there was none.
  void TearDown() override {
    if (savedXdg_) {
      ::setenv("XDG_CACHE_HOME", savedXdg_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CACHE_HOME");
    }
  }
  // Puts the command and the recording's path in front of the given options and runs the result
  // through RunTag. Export has another argument order, so its tests build their own lines.
  Outcome Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"activity", folder_.Path()});
    return RunTag(scratch_, arguments);
  }
  // Lists what the command has kept below the fixture's cache folder. A missing folder counts as
  // no files, since directory_iterator would throw on it and a refused run may never have made it.
  std::vector<fs::path> CacheFiles() const {
    std::vector<fs::path> files;
    const fs::path folder = cache_.Path() + "kesto-player";
    if (fs::exists(folder)) {
      for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    }
    return files;
  }
  // What the scan itself finds, for the answers to be held against.
  std::vector<jobs::ActivityEvent> Expected(const std::optional<jobs::PictureRegion>& region = {}) {
    // Scans in this process, without the command line, so that the command's answers have
    // something to be compared with.
    recording::ReadableRecording recording;
    EXPECT_EQ(recording.Open(folder_.Path()), recording::OpenIndexed);
    const auto scan = jobs::ScanActivity(recording, {}, {});
    return *jobs::EventsIn(scan->Track, region);
  }

  // GoogleTest makes a new fixture object for each test, so each starts with an empty cache folder
  // and its own recording.
  TempFolder folder_, cache_, scratch_;
  // Empty when the variable was not set, which differs from set to an empty string.
  std::optional<std::string> savedXdg_;
};

// Gives name, size and modification time to the nanosecond for each entry, so that equal listings
// before and after a run show that no file was added, resized or rewritten, even with the same
// number of bytes.
std::string Listing(const std::string& folder) {
  std::string listing;
  for (const auto& entry : fs::directory_iterator(folder)) {
    struct stat st {};
    // EXPECT, because ASSERT returns without a value and so cannot stand in a function that
    // returns a string.
    EXPECT_EQ(::stat(entry.path().c_str(), &st), 0);
    listing += entry.path().filename().string() + " " + std::to_string(st.st_size) + " " +
               std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "\n";
  }
  return listing;
}

// Spells an event as the command's JSON should. The result is compared as text, so the order of
// the members, the absence of spaces and the six significant digits of the peak all matter. Both
// stamps must be present, as they are dereferenced.
std::string Json(const jobs::ActivityEvent& e) {
  char peak[32];
  std::snprintf(peak, sizeof peak, "%.6g", e.Peak);
  return "{\"first_frame\":" + std::to_string(e.FirstFrame) + ",\"last_frame\":" + std::to_string(e.LastFrame) +
         ",\"first_stamp\":\"" + recording::IsoTimeText(*e.FirstStamp) + "\",\"last_stamp\":\"" +
         recording::IsoTimeText(*e.LastStamp) + "\",\"peak\":" + peak + ",\"peak_frame\":" +
         std::to_string(e.PeakFrame) + "}";
}

TEST_F(ActivityCommand, TellsTheEventsInTextAndJsonAndAnswersAgainFromTheCache) {
  const auto expected = Expected();
  ASSERT_EQ(expected.size(), 1u);
  const jobs::ActivityEvent& event = expected[0];
  // The bounds are loose by one frame, as noise and the box's coming and going may shift an edge:
  // 9 to 11 for the start, 20 to 22 for the end. The exact numbers below come from the scan.
  EXPECT_NEAR(event.FirstFrame, 10, 1);
  EXPECT_NEAR(event.LastFrame, 21, 1);
  const std::string recordingBefore = Listing(folder_.Path());

  const Outcome text = Run({});
  // A skipped frame does not make activity fail: the status is 0 although frame 3 is bad, whereas
  // export returns 1 when it leaves a frame out.
  ASSERT_EQ(text.Exit, 0) << text.Err;
  EXPECT_EQ(text.Err, "");
  std::smatch line;
  ASSERT_TRUE(std::regex_search(
      text.Out, line,
      std::regex("^event 1: frames (\\d+) to (\\d+), (2010-04-01 09:00:\\d\\d) to (2010-04-01 09:00:\\d\\d), "
                 "(\\d+) s \\((\\d+) frames\\), peak \\d+\\.\\d% \\(frame (\\d+)\\)\n")))
      << text.Out;
  EXPECT_EQ(std::stoi(line[1]), event.FirstFrame);
  EXPECT_EQ(std::stoi(line[2]), event.LastFrame);
  EXPECT_EQ(line[3].str(), recording::TimeText(*event.FirstStamp));
  EXPECT_EQ(line[4].str(), recording::TimeText(*event.LastStamp));
  // The length is the difference of the stamps, while the frame count includes both ends. At 4
  // frames a second, an event of frames 10 to 21 is stamped 09:00:02 to 09:00:05: 3 s, but 12
  // frames.
  EXPECT_EQ(std::stoi(line[5]), (*event.LastStamp - *event.FirstStamp).count());
  EXPECT_EQ(std::stoi(line[6]), event.LastFrame - event.FirstFrame + 1);
  EXPECT_EQ(std::stoi(line[7]), event.PeakFrame);
  EXPECT_NE(text.Out.find("\n1 event in 32 frames of 0 to 31 of " + folder_.Path() +
                          ", the whole picture of 352x288; skipped (bad, unreadable, incomplete): 1 (3)\n"
                          "  frame 3: " + folder_.Path() + "record_0.tag: slot 3: not a frame slot (magic 0x0000)\n"),
            std::string::npos)
      << text.Out;
  EXPECT_EQ(CacheFiles().size(), 1u);
  EXPECT_EQ(Listing(folder_.Path()), recordingBefore);

  const Outcome json = Run({"--json"});
  ASSERT_EQ(json.Exit, 0) << json.Err;
  // The whole line is compared, so the answer from the cache must also bring back the skipped
  // frame and its problem, not just the events.
  EXPECT_EQ(json.Out, "{\"path\":\"" + folder_.Path() +
                          "\",\"from\":0,\"to\":31,\"frames\":32,\"region\":null,\"width\":352,\"height\":288,"
                          "\"cached\":true,\"interrupted\":false,\"events\":[" + Json(event) +
                          "],\"skipped\":1,\"skipped_frames\":\"3\",\"problems\":[{\"frame\":3,\"where\":\"" +
                          folder_.Path() + "record_0.tag: slot 3\",\"problem\":\"not a frame slot (magic 0x0000)\"}],"
                          "\"more_problems\":0}\n");
  EXPECT_NE(Run({}).Out.find("(kept from an earlier scan)"), std::string::npos);
  EXPECT_EQ(CacheFiles().size(), 1u);
  EXPECT_EQ(Listing(folder_.Path()), recordingBefore);
}

TEST_F(ActivityCommand, ARegionIsAnsweredFromTheKeptScanAndAChangedFileScansAgain) {
  // Fills the cache with a scan of the whole stretch, which the next run then has to find.
  ASSERT_EQ(Run({"--json"}).Exit, 0);
  // Rows 0 to 119 end above the walker's row 180, so there is no event. That it is cached shows
  // that one kept scan serves other regions of the same frames.
  const Outcome above = Run({"--json", "--region", "0,0,352,120"});
  ASSERT_EQ(above.Exit, 0) << above.Err;
  EXPECT_EQ(testing::Member(above.Out, "cached"), "true");
  EXPECT_EQ(testing::Member(above.Out, "region"), "\"0,0,352,120\"");
  EXPECT_NE(above.Out.find("\"events\":[]"), std::string::npos) << above.Out;
  // Rows 170 to 229 hold the walker whole, and frame 5 comes before it appears, so the event
  // starts where it does in the full scan.
  const Outcome below = Run({"--json", "--region", "0,170,352,60", "--from", "5"});
  ASSERT_EQ(below.Exit, 0) << below.Err;
  EXPECT_EQ(testing::Member(below.Out, "cached"), "false");  // another stretch
  EXPECT_NE(below.Out.find("\"first_frame\":" + std::to_string(Expected()[0].FirstFrame)), std::string::npos) << below.Out;

  // The data file written again: the kept scans are not used.
  const std::string data = writer::DataFilePath(folder_.Path(), 0);
  // Access and modification time are both set to a moment in 2001. The bytes and the size stay the
  // same, so the changed time alone must keep the earlier scan from being used.
  const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, data.c_str(), times, 0), 0);
  EXPECT_EQ(testing::Member(Run({"--json"}).Out, "cached"), "false");
}

// A user's cache folder that is a link (here onto a card) is not used: the
// scan runs and answers all the same, says it is not kept, and nothing is
// written where the link leads.
TEST_F(ActivityCommand, ALinkedCacheFolderIsNotUsedAndTheScanStillAnswers) {
  TempFolder card;
  const std::string linked = cache_ / "linked";
  // The link takes the place of the cache root itself, not of the folder CacheFiles looks in.
  // TearDown puts the variable back as after any other test.
  fs::create_directory_symlink(card.Path(), linked);
  ::setenv("XDG_CACHE_HOME", linked.c_str(), 1);
  const int firstFrame = Expected()[0].FirstFrame;
  // The second run would say it is cached if the first had kept its scan somewhere after all.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const Outcome answer = Run({"--json"});
    ASSERT_EQ(answer.Exit, 0) << answer.Err;
    EXPECT_EQ(testing::Member(answer.Out, "cached"), "false");
    EXPECT_NE(answer.Out.find("\"first_frame\":" + std::to_string(firstFrame)), std::string::npos) << answer.Out;
    // The note goes to standard error, so the JSON on standard output can still be parsed.
    EXPECT_EQ(answer.Err, "kesto-tag: note: the scan is not kept for next time: " + linked +
                              ": a symbolic link, not followed\n");
  }
  EXPECT_TRUE(fs::is_empty(card.Path()));
}

// export --events-only writes the events activity tells for the same
// stretch and region, a chapter each, the quiet between them closed up, as
// the window's export of the events alone does.
TEST_F(ActivityCommand, ExportOfTheEventsAloneHoldsTheirFramesAChapterEach) {
  // Walkers in the lower half in frames 10-20 and the upper one in 40-50,
  // frame 45 damaged.
  TempFolder two;
  kesto::testing::StillScene scene;
  // The second box covers rows 40 to 87, apart from the first in both rows and time, so a region
  // or a stretch can pick either one.
  scene.Things = {{10, 20, 10, 180, 8, 0, 32, 48}, {40, 50, 10, 40, 8, 0, 32, 48}};
  auto slots = kesto::testing::StillSceneSlots(scene, 64);
  slots[45].Magic = 0;
  ASSERT_TRUE(kesto::testing::WriteStillRecording(two.Path(), slots));
  // Asks activity for the events under the same options export gets, so the two commands are held
  // against each other rather than against fixed frame numbers.
  const auto eventsOf = [&](const std::vector<std::string>& options) {
    std::vector<std::string> line = {"activity", two.Path(), "--json"};
    line.insert(line.end(), options.begin(), options.end());
    const Outcome run = RunTag(scratch_, line);
    EXPECT_EQ(run.Exit, 0) << run.Err;
    std::vector<std::pair<int, int>> events;
    const std::regex event("\"first_frame\":(\\d+),\"last_frame\":(\\d+)");
    for (auto at = std::sregex_iterator(run.Out.begin(), run.Out.end(), event); at != std::sregex_iterator(); ++at) {
      events.emplace_back(std::stoi((*at)[1]), std::stoi((*at)[2]));
    }
    return events;
  };
  // The lower region, rows 170 to 239, leaves out the second walker and with it frame 45, hence
  // status 0. The stretch 15 to 47 cuts into both events and still holds frame 45.
  const struct {
    const char* Name;
    std::vector<std::string> Options;
    int Chapters;
    int Exit;  // 1 with frame 45 left out
  } cases[] = {
      {"all.mkv", {}, 2, 1},
      {"lower.mkv", {"--region", "0,170,352,70"}, 1, 0},
      {"upper.mp4", {"--region", "0,30,352,70", "--from", "30"}, 1, 1},
      {"cut.mkv", {"--from", "15", "--to", "47"}, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto events = eventsOf(c.Options);
    ASSERT_EQ(events.size(), static_cast<std::size_t>(c.Chapters));
    int frames = 0;
    bool crossesBad = false;
    for (const auto& [first, last] : events) {
      // Both ends count: events 10 to 21 and 40 to 51 make 12 + 12 = 24 frames, of which 23 are
      // written once frame 45 is left out.
      frames += last - first + 1;
      crossesBad = crossesBad || (first <= 45 && 45 <= last);
    }
    // Checks the table against the events found before export runs, so a shifted event shows up
    // here and not as a puzzling status below.
    ASSERT_EQ(crossesBad, c.Exit == 1);
    const std::string video = scratch_ / c.Name;
    std::vector<std::string> line = {"export", two.Path(), video, "--events-only", "--json"};
    line.insert(line.end(), c.Options.begin(), c.Options.end());
    const Outcome run = RunTag(scratch_, line);
    ASSERT_EQ(run.Exit, c.Exit) << run.Err;
    const int written = frames - (crossesBad ? 1 : 0);
    EXPECT_EQ(testing::Member(run.Out, "frames"), std::to_string(written));
    // A bad frame outside the exported events is not reported: for the lower region the list is
    // empty although slot 45 is damaged.
    EXPECT_EQ(testing::Member(run.Out, "skipped_frames"), testing::Quoted(crossesBad ? "45" : ""));
    if (crossesBad) {
      EXPECT_NE(run.Err.find(": 1 frame of "), std::string::npos) << run.Err;
      EXPECT_NE(run.Err.find(" left out (bad, unreadable or not fit for the video); " + std::to_string(written) + " written\n"),
                std::string::npos)
          << run.Err;
    }
    EXPECT_EQ(testing::Probe(video)["nb_read_packets"], std::to_string(written));
    // Each event a chapter, starting at its first frame's packet.
    std::vector<double> starts;
    std::istringstream lines(kesto::testing::ShellOutput(
        "ffprobe -v error -show_entries chapter=start_time -of csv=p=0 '" + video + "'"));
    // Empty lines are passed over because std::stod throws on them.
    for (std::string text; std::getline(lines, text);) {
      if (!text.empty()) starts.push_back(std::stod(text));
    }
    ASSERT_EQ(starts.size(), events.size());
    const auto times = testing::PacketTimes(video, "v:0");
    ASSERT_EQ(times.size(), static_cast<std::size_t>(written));
    EXPECT_NEAR(starts[0], 0, 0.001);
    if (starts.size() == 2) {
      // The first event's length is the index of the second one's first packet: frames 10 to 21
      // fill packets 0 to 11, so the chapter starts at packet 12. This holds because the first
      // event has no frame left out; the bad one is in the second.
      EXPECT_NEAR(starts[1], times[static_cast<std::size_t>(events[0].second - events[0].first + 1)], 0.002);
    }
  }
  const Outcome text = RunTag(scratch_, {"export", two.Path(), scratch_ / "text.mkv", "--events-only"});
  EXPECT_NE(text.Out.find("\nthe events alone: 2 events, each a chapter\n"), std::string::npos) << text.Out;
}

TEST_F(ActivityCommand, ExportOfTheEventsAloneRefusesWhatItCannotDo) {
  // Status 2 is for a wrong command line, status 1 for a sound one that finds nothing to export.
  // The region 353 wide is one pixel too wide, and frame 8 comes before the walker appears.
  const struct {
    std::vector<std::string> Options;
    int Exit;
    std::string Error;
  } cases[] = {
      {{"--region", "0,0,10,10"}, 2, "kesto-tag: --region goes with --events-only; try 'kesto-tag --help'\n"},
      {{"--events-only", "--region", "0,0,353,10"}, 2,
       "kesto-tag: --region 0,0,353,10 does not fit in the picture: the frame is 352 × 288; try 'kesto-tag --help'\n"},
      {{"--events-only", "--region", "-1,0,10,10"}, 2,
       "kesto-tag: --region \"-1,0,10,10\" starts left of or above the picture: X and Y are 0 or more; try 'kesto-tag --help'\n"},
      // The walker never goes above row 180.
      {{"--events-only", "--region", "0,0,352,100"}, 1,
       "kesto-tag: " + folder_.Path() + ": no activity from frame 0 to 31 in the region 0,0,352,100; nothing written\n"},
      {{"--events-only", "--to", "8"}, 1, "kesto-tag: " + folder_.Path() + ": no activity from frame 0 to 8; nothing written\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Options));
    std::vector<std::string> line = {"export", folder_.Path(), scratch_ / "clip.mkv"};
    line.insert(line.end(), c.Options.begin(), c.Options.end());
    const Outcome run = RunTag(scratch_, line);
    EXPECT_EQ(run.Exit, c.Exit);
    EXPECT_EQ(run.Err, c.Error);
    // The cases share one file name, so each must leave nothing behind for the next one's check to
    // mean something.
    EXPECT_FALSE(fs::exists(scratch_ / "clip.mkv"));
  }
}

// A region is read by the one rule the window keeps its region by too
// (tested in tests/jobs), then held against the frames' size: a region
// past the picture is a wrong command line, told before any scan.
TEST_F(ActivityCommand, WrongRegionsAreRefusedBeforeAnyScan) {
  const std::string help = "; try 'kesto-tag --help'\n";
  // The first four are refused by their text alone; the last two are well formed and need the
  // frames' size. With X at 2147483647, X + WIDTH does not fit in a 32-bit int, and the message
  // must still be the one about the limit.
  const struct {
    const char* Region;
    std::string Error;
  } cases[] = {
      {"1,2,3", "kesto-tag: --region \"1,2,3\" is not X,Y,WIDTH,HEIGHT: four whole numbers of pixels apart by commas"},
      {"1,2,0,4", "kesto-tag: --region \"1,2,0,4\" has no area: WIDTH and HEIGHT are above 0"},
      {"-1,2,3,4", "kesto-tag: --region \"-1,2,3,4\" starts left of or above the picture: X and Y are 0 or more"},
      {"2147483647,0,10,10",
       "kesto-tag: --region \"2147483647,0,10,10\" reaches past 8192 pixels, more than any frame's side"},
      {"400,0,10,10", "kesto-tag: --region 400,0,10,10 does not fit in the picture: the frame is 352 × 288"},
      {"0,0,352,289", "kesto-tag: --region 0,0,352,289 does not fit in the picture: the frame is 352 × 288"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Region);
    const Outcome run = Run({"--region", c.Region, "--json"});
    EXPECT_EQ(run.Exit, 2);
    EXPECT_EQ(run.Err, c.Error + help);
    // Even with --json a wrong command line prints nothing on standard output, unlike the failure
    // at the end of this test, which is told as JSON.
    EXPECT_EQ(run.Out, "");
  }
  EXPECT_TRUE(CacheFiles().empty());  // nothing was scanned

  // Kept from a scan, the frames' size is known at once.
  ASSERT_EQ(Run({}).Exit, 0);
  // 100 + 253 = 353, one pixel past the width of 352; below, 100 + 252 and 100 + 188 meet the
  // right and bottom edges exactly and are accepted.
  const Outcome kept = Run({"--region", "100,100,253,10"});
  EXPECT_EQ(kept.Exit, 2);
  EXPECT_EQ(kept.Err, "kesto-tag: --region 100,100,253,10 does not fit in the picture: the frame is 352 × 288" + help);
  EXPECT_EQ(Run({"--region", "100,100,252,188"}).Exit, 0);  // to the corner exactly

  // The recording ends at frame 31, so the command line is well formed but its stretch holds no
  // frame: status 1, with an error member in the JSON.
  const Outcome outside = Run({"--from", "40", "--json"});
  EXPECT_EQ(outside.Exit, 1);
  EXPECT_TRUE(testing::Member(outside.Out, "error")) << outside.Out;
}

}  // namespace
}  // namespace kesto::tag
