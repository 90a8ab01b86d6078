// The activity scan on footage of a still camera made by the fixture
// library: what counts as an event and what does not, regions, skipped
// frames, stopping, and that what is kept answers as a fresh scan does.
#include <gtest/gtest.h>

#include <atomic>

#include "jobs/activity.h"
#include "jobs/activity_job.h"
#include "jobs/stamp_index_job.h"
#include "tests/support/still_scene.h"
#include "tests/support/temp_folder.h"

namespace kesto::jobs {
namespace {

using kesto::testing::SceneThing;
using kesto::testing::StillScene;
using kesto::testing::TempFolder;

// A request for frames from to to (the ends when none) on threads threads.
ActivityRequest Request(std::optional<std::int64_t> from = {}, std::optional<std::int64_t> to = {}, int threads = 0) {
  ActivityRequest request;
  // An absent bound stays unset in the request, so the scan takes its own default for that end of
  // the recording.
  if (from) request.From = *from;
  if (to) request.To = *to;
  request.Threads = threads;
  return request;
}

// The frames an event is expected to cover, both ends included: 30 to 30 is an event of a single
// frame.
struct Span {
  int First;
  int Last;
};

// A walker crossing the picture from left to right in the lower half,
// seen in frames first to last.
SceneThing Walker(int first, int last, int y = 180) { return {first, last, 10, y, 8, 0, 32, 48}; }

// One row of the scene table. Its footage is scanned without a region; Region is applied only when
// the events are read from the track, and none stands for the whole picture.
struct SceneCase {
  const char* Name;
  StillScene Scene;
  int Frames;
  std::optional<PictureRegion> Region;
  std::vector<Span> Expected;  // each end within Slack frames
  int Slack;
};

// GoogleTest finds this overload through the namespace of SceneCase and prints a case by its name;
// without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const SceneCase& c, std::ostream* out) { *out << c.Name; }

// Builds the table by copying a still scene and changing one thing at a time. An expected event
// ends one frame after a walker was last seen, because his vanishing is a change too: seen in 20
// to 50, he gives 20 to 51.
std::vector<SceneCase> SceneCases() {
  const StillScene still;
  StillScene noisy = still;
  noisy.NoiseSigma = 6;
  noisy.Quality = 50;
  StillScene drift = still;
  drift.GainPerFrame = 0.003;  // a quarter brighter over the footage
  StillScene jump = still;
  // The whole picture brightens at once from frame 30 on. A change of light is not movement, so
  // the table expects no event for it.
  jump.GainStepFrame = 30;
  jump.GainStep = 0.15;
  StillScene walker = still;
  walker.Things = {Walker(20, 50)};
  StillScene left = still;
  // The thing appears at frame 30 and never moves. Only frame 30 differs from the one before it,
  // so the event is 30 to 30 and not the rest of the footage.
  left.Things = {{30, INT_MAX, 200, 150, 0, 0, 40, 40}};
  StillScene takenAway = still;
  // Last seen in frame 29, so the first picture without it is frame 30, and that is the only frame
  // of the event.
  takenAway.Things = {{0, 29, 200, 150, 0, 0, 40, 40}};
  // Two walkers five frames apart at 4 frames a second: a pause of about a second.
  StillScene pause = still;
  // The first walker's last change is at frame 21 and the second one's first at 26: five frames,
  // or 1.25 seconds, which is short enough to make one event of 10 to 37.
  pause.Things = {Walker(10, 20), Walker(26, 36)};
  // The same two walkers, but the stamps jump a minute between them.
  StillScene minute = pause;
  // The jump falls at frame 23, in the quiet between the walkers. The frame numbers are those of
  // the joined case, so it is the stamps that decide whether two stretches of movement become one
  // event.
  minute.StampJumps = {{23, 60}};
  StillScene walkerUp = still;
  // At y 20 and 48 high this walker covers rows 20 to 67: outside the region that starts at row
  // 150, inside the one that ends at row 99.
  walkerUp.Things = {Walker(10, 30, 20)};
  return {
      {"StillWithNoise", still, 60, {}, {}, 0},
      {"HeavyNoiseAndCoarseJpeg", noisy, 60, {}, {}, 0},
      {"SlowExposureDrift", drift, 80, {}, {}, 0},
      {"WholePictureExposureJump", jump, 60, {}, {}, 0},
      {"WalkerAcross", walker, 70, {}, {{20, 51}}, 2},
      {"ThingLeft", left, 50, {}, {{30, 30}}, 0},
      {"ThingTakenAway", takenAway, 50, {}, {{30, 30}}, 0},
      {"PauseUnderTwoSecondsJoins", pause, 50, {}, {{10, 37}}, 2},
      {"EventsAMinuteApartStayTwo", minute, 50, {}, {{10, 21}, {26, 37}}, 2},
      {"MovementOutsideTheRegion", walkerUp, 40, PictureRegion{0, 150, 352, 138}, {}, 0},
      {"MovementInsideTheRegion", walkerUp, 40, PictureRegion{0, 0, 352, 100}, {{10, 31}}, 2},
      {"MovementWithoutARegion", walkerUp, 40, {}, {{10, 31}}, 2},
  };
}

class ActivitySceneTest : public ::testing::TestWithParam<SceneCase> {};

// Writes the scene as a recording, scans it from end to end, then asks the track for the events in
// the case's region and compares them in order with the expected spans.
TEST_P(ActivitySceneTest, FindsTheEventsOfTheScene) {
  const SceneCase& c = GetParam();
  TempFolder folder;
  ASSERT_TRUE(kesto::testing::WriteStillRecording(folder.Path(), kesto::testing::StillSceneSlots(c.Scene, c.Frames)));
  recording::ReadableRecording recording;
  ASSERT_EQ(recording.Open(folder.Path()), recording::OpenIndexed);
  const auto scan = ScanActivity(recording, {}, {});
  ASSERT_TRUE(scan.Ok()) << scan.Error();
  // A skipped frame would shift or hide changes, so the spans below only mean something when the
  // whole footage was read.
  EXPECT_TRUE(scan->Skipped.Frames.Empty()) << scan->Skipped.Frames.Text();
  const auto events = EventsIn(scan->Track, c.Region);
  ASSERT_TRUE(events.Ok()) << events.Error();
  // The spans found, as text for the failure messages: a wrong count alone would not tell which
  // event is extra or lost.
  std::string found;
  for (const ActivityEvent& e : *events) found += std::to_string(e.FirstFrame) + "-" + std::to_string(e.LastFrame) + " ";
  // Must stop the test on a mismatch, since the loop below indexes the found events by the
  // expected ones.
  ASSERT_EQ(events->size(), c.Expected.size()) << found;
  for (std::size_t i = 0; i < c.Expected.size(); ++i) {
    const ActivityEvent& e = (*events)[i];
    // With a slack of 0 this asks for the exact frame. The walkers get 2, as a walker's first or
    // last change may be seen a little early or late.
    EXPECT_NEAR(e.FirstFrame, c.Expected[i].First, c.Slack) << found;
    EXPECT_NEAR(e.LastFrame, c.Expected[i].Last, c.Slack) << found;
    EXPECT_GT(e.Peak, 0) << found;
    EXPECT_LE(e.Peak, 1) << found;
    EXPECT_GE(e.PeakFrame, e.FirstFrame);
    EXPECT_LE(e.PeakFrame, e.LastFrame);
    // Both stamps are optional and are dereferenced in the next check, so a missing one has to end
    // the test here.
    ASSERT_TRUE(e.FirstStamp && e.LastStamp);
    EXPECT_LE(*e.FirstStamp, *e.LastStamp);
  }
}

// The case name becomes the end of the test's name, so it must be unique in the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scenes, ActivitySceneTest, ::testing::ValuesIn(SceneCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// A walker, with damaged frames among its frames and in the still part.
class ActivityScanTest : public ::testing::Test {
 protected:
  // Eighty frames with two events far apart: a walk low in the picture from frame 20, and a thing
  // left high on the right at frame 60. The tests rely on these positions to tell regions apart.
  void SetUp() override {
    StillScene scene;
    scene.Things = {Walker(20, 40), {60, INT_MAX, 250, 40, 0, 0, 40, 40}};
    slots_ = kesto::testing::StillSceneSlots(scene, 80);
    Write();
  }
  // Puts slots_ on disk and opens the recording again. A test that alters slots_ has to call this
  // before scanning, or it would scan the footage written by SetUp.
  void Write() {
    ASSERT_TRUE(kesto::testing::WriteStillRecording(folder_.Path(), slots_));
    ASSERT_EQ(recording_.Open(folder_.Path()), recording::OpenIndexed);
  }
  // The events as texts such as "60-60", easy to compare and to print. The result is dereferenced
  // unchecked, so the region must overlap the picture; a region outside it makes EventsIn fail.
  static std::vector<std::string> Events(const ActivityTrack& track, const std::optional<PictureRegion>& region = {}) {
    std::vector<std::string> spans;
    const auto events = EventsIn(track, region);
    for (const ActivityEvent& e : *events) {
      spans.push_back(std::to_string(e.FirstFrame) + "-" + std::to_string(e.LastFrame));
    }
    return spans;
  }

  TempFolder folder_;
  std::vector<writer::SlotSpec> slots_;
  recording::ReadableRecording recording_;
};

// Compares two tracks frame by frame. Size and grid come first and end the comparison when they
// differ, because the loop reads both tracks by the same index.
void ExpectSameTrack(const ActivityTrack& a, const ActivityTrack& b) {
  ASSERT_EQ(a.Size(), b.Size());
  ASSERT_EQ(a.Grid(), b.Grid());
  EXPECT_EQ(a.FirstFrame(), b.FirstFrame());
  for (std::int32_t i = 0; i < a.Size(); ++i) {
    EXPECT_EQ(a.StampSecondsOf(i), b.StampSecondsOf(i)) << i;
    EXPECT_EQ(a.StateOf(i), b.StateOf(i)) << i;
    const auto ma = a.MapOf(i), mb = b.MapOf(i);
    // The form of std::equal with both ends also fails on maps of different length instead of
    // reading past the shorter one.
    EXPECT_TRUE(std::equal(ma.begin(), ma.end(), mb.begin(), mb.end())) << i;
  }
}

TEST_F(ActivityScanTest, BadFramesAreSkippedAndTheNextGoodFrameComparesWithTheLastGoodOne) {
  slots_[10].Magic = 0;                                      // bad in the still part
  slots_[11].Jpeg.resize(slots_[11].Jpeg.size() / 2);        // incomplete
  slots_[12].Jpeg = {0xFF, 0xD8, 0xFF, 0xD9};                // no picture
  slots_[30].Magic = 0;                                      // bad amid the walk
  slots_[60].Magic = slots_[61].Magic = 0;                  // the thing is left while they are bad
  // This picture decodes well but has another size than the first good frame, so its cells could
  // not be compared with the others; it is skipped like a damaged one.
  slots_[70].Jpeg = writer::EncodeJpeg(writer::DrawScene(64, 48, 0));  // another size
  Write();
  const auto scan = ScanActivity(recording_, {}, {});
  ASSERT_TRUE(scan.Ok());
  EXPECT_EQ(scan->Skipped.Frames.Text(), "10-12, 30, 60-61, 70");
  // One problem for each skipped frame, in frame order: entries 0 to 2 are frames 10 to 12, 3 is
  // frame 30, 4 and 5 are 60 and 61, and 6 is frame 70.
  ASSERT_EQ(scan->Skipped.Problems.size(), 7u);
  EXPECT_EQ(scan->Skipped.Problems[0].What, "not a frame slot (magic 0x0000)");
  // The words after the colon are the JPEG library's own message.
  EXPECT_EQ(scan->Skipped.Problems[1].What, "its picture is incomplete: Premature end of JPEG file");
  EXPECT_NE(scan->Skipped.Problems[2].What.find("its picture cannot be"), std::string::npos);
  EXPECT_EQ(scan->Skipped.Problems[6].What, "its picture is 64x48, not the 352x288 of the first good frame");
  EXPECT_NE(scan->Skipped.Problems[0].Where.find("record_0.tag: slot 10"), std::string::npos);
  // The walk is one event across its bad frame; the thing left while frames
  // 60 and 61 were bad is seen at 62, against 59; the skipped ones start none.
  const auto events = Events(scan->Track);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], "62-62");
  EXPECT_EQ(scan->Track.StateOf(10), FrameActivity::Skipped);
  // Frame 13 follows three skipped frames and is still compared, against frame 9, the last good
  // one.
  EXPECT_EQ(scan->Track.StateOf(13), FrameActivity::Compared);
}

// A scan on one thread without a region is the reference. Scans on three threads with a region
// must give the same track, the same events and the same scores, so a kept track can answer for a
// region chosen later.
TEST_F(ActivityScanTest, KeptDataAnswersARegionAsAFreshScanWithItDoesWhateverTheThreads) {
  const PictureRegion lower{0, 150, 352, 138}, upper{0, 0, 352, 100}, corner{20, 30, 60, 60};
  const auto whole = ScanActivity(recording_, Request({}, {}, 1), {});
  ASSERT_TRUE(whole.Ok());
  const auto all = Events(whole->Track);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1], "60-60");
  for (const PictureRegion& region : {lower, upper, corner}) {
    SCOPED_TRACE(region.Text());
    std::vector<FrameScore> told;
    ActivityRequest request;
    request.Region = region;
    request.Threads = 3;
    // Called during the scan. The checks below expect one call per frame in frame order, even
    // though three threads share the work.
    request.OnFrame = [&](const FrameScore& score) { told.push_back(score); };
    const auto fresh = ScanActivity(recording_, request, {});
    ASSERT_TRUE(fresh.Ok());
    // The region must leave no mark on the track: the maps cover the whole picture whatever region
    // was asked for.
    ExpectSameTrack(fresh->Track, whole->Track);
    EXPECT_EQ(Events(fresh->Track, region), Events(whole->Track, region));
    // Scores the kept maps within the region, to be held against what the fresh scan reported
    // while it ran.
    const RegionMask mask(*whole->Track.Grid(), region);
    ASSERT_EQ(told.size(), 80u);
    for (std::int32_t i = 0; i < 80; ++i) {
      const FrameScore kept = whole->Track.ScoreOf(i, mask);
      EXPECT_EQ(told[static_cast<std::size_t>(i)].Frame, i);
      EXPECT_EQ(told[static_cast<std::size_t>(i)].ChangedCells, kept.ChangedCells) << i;
      EXPECT_EQ(told[static_cast<std::size_t>(i)].Active, kept.Active) << i;
    }
  }
  // The thing covers x 250 to 289 and y 40 to 79, so it lies in upper; the walker's rows 180 to
  // 227 lie in lower; corner ends at x 79 and sees neither.
  EXPECT_EQ(Events(whole->Track, upper), std::vector<std::string>{"60-60"});
  EXPECT_EQ(Events(whole->Track, lower).size(), 1u);
  EXPECT_EQ(Events(whole->Track, corner), std::vector<std::string>{});
}

TEST_F(ActivityScanTest, ARegionOutsideThePictureFails) {
  const auto scan = ScanActivity(recording_, {}, {});
  ASSERT_TRUE(scan.Ok());
  // The picture's last column is 351, so a region starting at 352 shares no pixel with it. The
  // scan knows nothing of the region; the error comes from reading the events.
  const auto events = EventsIn(scan->Track, PictureRegion{352, 0, 10, 10});
  ASSERT_FALSE(events.Ok());
  EXPECT_EQ(events.Error(), "the region 352,0,10,10 lies outside the 352x288 picture");
  // A region reaching past the picture counts the part inside it.
  EXPECT_EQ(EventsIn(scan->Track, PictureRegion{0, 150, 100000, 100000})->size(), 1u);
}

TEST_F(ActivityScanTest, TheBoundsAreHonouredAndAWholeScanGivesTheStampIndex) {
  // Both bounds are included: 25 to 64 makes 40 frames. Indexes into the track count from its
  // first frame, so index 0 is frame 25, which has nothing before it to be compared with.
  const auto part = ScanActivity(recording_, Request(25, 64), {});
  ASSERT_TRUE(part.Ok());
  EXPECT_EQ(part->Track.FirstFrame(), 25);
  EXPECT_EQ(part->Track.Size(), 40);
  EXPECT_EQ(part->Track.StateOf(0), FrameActivity::First);
  // Stamps of a part must not pass for the index of the whole recording, so nothing is returned
  // here.
  EXPECT_FALSE(part->StampsOfRecording(recording_.TotalFrames()));

  const auto whole = ScanActivity(recording_, {}, {});
  ASSERT_TRUE(whole.Ok());
  const auto stamps = whole->StampsOfRecording(recording_.TotalFrames());
  // The stamp index built by its own job, as the measure for the one gained as a by-product of the
  // scan.
  const auto walked = BuildStampIndex(recording_, {});
  ASSERT_TRUE(stamps && walked);
  ASSERT_EQ(stamps->Size(), walked->Size());
  for (std::int32_t frame = 0; frame < walked->Size(); ++frame) EXPECT_EQ(stamps->StampOf(frame), walked->StampOf(frame));
  EXPECT_EQ(stamps->Ends().First, walked->Ends().First);

  // The recording ends at frame 79, so a scan from 90 has no frame to read and fails rather than
  // giving an empty track.
  const auto none = ScanActivity(recording_, Request(90), {});
  EXPECT_FALSE(none.Ok());
}

TEST_F(ActivityScanTest, AStopEndsTheScanAtTheNextFrameWithWhatItFound) {
  // Atomic, as it is set from the progress callback while the scan may be looking at it from
  // another thread.
  std::atomic<bool> stop{false};
  std::int64_t reports = 0;
  const JobControl control{[&](std::int64_t done, std::int64_t total) {
                             ++reports;
                             EXPECT_EQ(total, 80);
                             if (done == 33) stop = true;
                           },
                           &stop};
  const auto scan = ScanActivity(recording_, Request({}, {}, 2), control);
  // A stopped scan is still a success. Cancelled tells it apart, and the track holds just the 33
  // frames reported, without any the two threads may have had in work beyond them.
  ASSERT_TRUE(scan.Ok());
  EXPECT_TRUE(scan->Cancelled);
  EXPECT_EQ(scan->Track.Size(), 33);
  EXPECT_EQ(reports, 33);
}

// A cell is a square of CellBlocks by CellBlocks blocks of 8 pixels, and a part of a cell counts
// as a whole one. 200 bytes hold 1600 bits: 8192 x 8192 is 1024 x 1024 blocks, where 25 to a cell
// would give 41 x 41 = 1681 cells, and 26 gives 40 x 40, exactly 1600.
TEST(CellGridTest, MapsStayWithinTwoHundredBytesAtAnySize) {
  const struct {
    int Width, Height, CellBlocks, Columns, Rows;
  } cases[] = {{352, 288, 1, 44, 36}, {640, 480, 2, 40, 30}, {1920, 1080, 5, 48, 27}, {8192, 8192, 26, 40, 40},
               {1, 1, 1, 1, 1}, {8192, 8, 1, 1024, 1}, {8192, 16, 2, 512, 1}};
  for (const auto& c : cases) {
    const CellGrid grid = CellGrid::For(c.Width, c.Height);
    EXPECT_EQ(grid.CellBlocks, c.CellBlocks) << c.Width << "x" << c.Height;
    EXPECT_EQ(grid.Columns, c.Columns) << c.Width << "x" << c.Height;
    EXPECT_EQ(grid.Rows, c.Rows) << c.Width << "x" << c.Height;
    EXPECT_LE(grid.MapWords() * 8, 200);
  }
}

// The one reading of a region, whether typed after --region or kept in the
// window's settings: what Text() writes reads back, and everything else,
// the overflowing and negative regions a hand-edited setting can hold
// among them, is refused with its reason.
TEST(PictureRegionTest, ParseTakesWhatTextWritesAndRefusesTheRestSayingWhy) {
  const char* const noNumbers = "is not X,Y,WIDTH,HEIGHT: four whole numbers of pixels apart by commas";
  const char* const negative = "starts left of or above the picture: X and Y are 0 or more";
  const char* const noArea = "has no area: WIDTH and HEIGHT are above 0";
  const char* const past = "reaches past 8192 pixels, more than any frame's side";
  const struct {
    const char* Text;
    // None marks a text that must be refused; Reason is read only then.
    std::optional<PictureRegion> Region;
    const char* Reason;  // after the quoted text
  } cases[] = {
      {"0,0,352,288", PictureRegion{0, 0, 352, 288}, nullptr},
      {"10,20,1,1", PictureRegion{10, 20, 1, 1}, nullptr},
      {"0,0,8192,8192", PictureRegion{0, 0, 8192, 8192}, nullptr},
      {"8191,8191,1,1", PictureRegion{8191, 8191, 1, 1}, nullptr},
      {"", {}, noNumbers},
      {"1,2,3", {}, noNumbers},
      {"1,2,3,4,5", {}, noNumbers},
      {"1,2,3,4,", {}, noNumbers},
      {",1,2,3", {}, noNumbers},
      {" 1,2,3,4", {}, noNumbers},
      {"1,2,3,4 ", {}, noNumbers},
      {"+1,2,3,4", {}, noNumbers},
      {"1.5,2,3,4", {}, noNumbers},
      {"0x10,2,3,4", {}, noNumbers},
      {"99999999999999999999,0,1,1", {}, noNumbers},
      {"-1,0,10,10", {}, negative},
      {"0,-5,10,10", {}, negative},
      {"-2147483648,0,10,10", {}, negative},
      {"0,0,0,10", {}, noArea},
      {"0,0,10,-1", {}, noArea},
      {"2147483647,0,10,10", {}, past},
      {"0,2147483647,10,10", {}, past},
      {"10,10,2147483647,2147483647", {}, past},
      {"9223372036854775807,0,9223372036854775807,1", {}, past},
      {"8192,0,1,1", {}, past},
      {"8000,0,193,1", {}, past},
      {"0,8000,1,193", {}, past},
  };
  // The limits lie close together in the table: 8191 + 1 reaches 8192 and passes, 8000 + 193 is
  // 8193 and does not. The largest signed 64-bit value still counts as a number and is refused for
  // its size, while twenty nines are no number at all.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    const auto parsed = PictureRegion::Parse(c.Text);
    if (c.Region) {
      ASSERT_TRUE(parsed.Ok()) << parsed.Error();
      EXPECT_EQ(*parsed, *c.Region);
      // Text() must give back the very characters that were parsed, so a region survives being
      // written out and read again.
      EXPECT_EQ(parsed->Text(), c.Text);
    } else {
      ASSERT_FALSE(parsed.Ok());
      EXPECT_EQ(parsed.Error(), "\"" + std::string(c.Text) + "\" " + c.Reason);
    }
  }
}

TEST(PictureRegionTest, FitsInTellsTheFramesSizeWhenTheRegionPassesItsEdge) {
  // The extra parentheses keep the commas within the braces from splitting the macro's argument.
  EXPECT_TRUE((PictureRegion{0, 0, 352, 288}.FitsIn(352, 288).Ok()));
  EXPECT_TRUE((PictureRegion{351, 287, 1, 1}.FitsIn(352, 288).Ok()));
  // Too wide by one, pushed down by one, just past the right edge, and far outside. FitsIn refuses
  // a region that overlaps the picture only in part, where EventsIn counts the part inside.
  for (const PictureRegion& region : {PictureRegion{0, 0, 353, 288}, PictureRegion{0, 1, 352, 288},
                                      PictureRegion{352, 0, 1, 1}, PictureRegion{8000, 8000, 192, 192}}) {
    SCOPED_TRACE(region.Text());
    EXPECT_EQ(region.FitsIn(352, 288).Error(), region.Text() + " does not fit in the picture: the frame is 352 × 288");
  }
}

}  // namespace
}  // namespace kesto::jobs
