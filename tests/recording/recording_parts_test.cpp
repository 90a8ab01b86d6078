// The recording's pure parts: stamps as calendar times, folded frame lists,
// timeline breaks, the frame search and the JPEG size from a frame header.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "recording/frame_ranges.h"
#include "recording/frame_search.h"
#include "recording/jpeg_header.h"
#include "recording/stamp_time.h"
#include "recording/timeline.h"
#include "writer/test_picture.h"

namespace kesto::recording {
namespace {

using namespace std::chrono;

// Checks the date, duration and JPEG code against tables of inputs and expected results, and the
// frame search against a plain scan. Header builds the stamps for the calendar tests, narrowing
// each number to one byte, so 255 is the largest value a row can give. The search tests share
// Stamps: its Reader feeds the search and counts the reads, while Scan gives the answer to compare
// with. RandomTimeline fills a Stamps from a generator with a fixed seed, so a failing round comes
// back on the next run. Results of FindInOrder are compared with the scan where the stamps rise or
// where it reports FellBack.
recording::SlotHeader Header(int year, int month, int day, int hour, int minute, int second) {
  recording::SlotHeader h;
  h.Year = static_cast<std::uint8_t>(year);
  h.Month = static_cast<std::uint8_t>(month);
  h.Day = static_cast<std::uint8_t>(day);
  h.Hour = static_cast<std::uint8_t>(hour);
  h.Minute = static_cast<std::uint8_t>(minute);
  h.Second = static_cast<std::uint8_t>(second);
  return h;
}

TEST(StampTime, OnlyRealDateTimesHaveACalendarTime) {
  // Apart from the all-255 row, each impossible row breaks one field, so a failure points at the
  // check that is missing. The two 29 February rows differ only in the year: 2024 is a leap year,
  // 2023 is not.
  const struct {
    recording::SlotHeader H;
    const char* Text;
    bool Real;
  } cases[] = {
      {Header(24, 12, 31, 23, 59, 59), "2024-12-31 23:59:59", true},
      {Header(24, 2, 29, 0, 0, 0), "2024-02-29 00:00:00", true},
      {Header(23, 2, 29, 0, 0, 0), "2023-02-29 00:00:00", false},
      {Header(10, 13, 1, 9, 5, 30), "2010-13-01 09:05:30", false},
      {Header(10, 4, 31, 9, 5, 30), "2010-04-31 09:05:30", false},
      {Header(10, 0, 1, 9, 5, 30), "2010-00-01 09:05:30", false},
      {Header(10, 4, 0, 9, 5, 30), "2010-04-00 09:05:30", false},
      {Header(10, 4, 1, 24, 0, 0), "2010-04-01 24:00:00", false},
      {Header(10, 4, 1, 9, 60, 0), "2010-04-01 09:60:00", false},
      {Header(10, 4, 1, 9, 5, 60), "2010-04-01 09:05:60", false},
      {Header(255, 255, 255, 255, 255, 255), "2255-255-255 255:255:255", false},
      {Header(255, 12, 31, 0, 0, 0), "2255-12-31 00:00:00", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // The text is expected for impossible stamps too: month 13 is written as it stands, neither
    // corrected nor refused.
    EXPECT_EQ(StampText(c.H), c.Text);
    const auto when = CalendarTime(c.H);
    EXPECT_EQ(when.has_value(), c.Real);
    // Only a real time can make the round trip from stamp to time to text and back, since
    // ParseTimeText refuses impossible dates.
    if (when) {
      EXPECT_EQ(TimeText(*when), c.Text);
      EXPECT_EQ(ParseTimeText(c.Text), when);
    }
  }
  // Calendar order, not byte order: the new year follows New Year's Eve.
  EXPECT_LT(CalendarTime(Header(24, 12, 31, 23, 59, 59)), CalendarTime(Header(25, 1, 1, 0, 0, 0)));
  // One second apart across the year's end shows that the fields are joined into one time and not
  // compared one by one.
  EXPECT_EQ(*CalendarTime(Header(25, 1, 1, 0, 0, 0)) - *CalendarTime(Header(24, 12, 31, 23, 59, 59)), seconds{1});
}

TEST(StampTime, ReadsTheFourteenDigitsWithOrWithoutMarks) {
  const auto moment = ParseTimeText("2024-12-31 23:59:59");
  ASSERT_TRUE(moment);
  EXPECT_EQ(recording::IsoTimeText(*moment), "2024-12-31T23:59:59");
  const struct {
    const char* Text;
    bool Read;  // as the moment above
  } cases[] = {
      {"2024/12/31 23:59:59", true},  {"2024-12-31T23:59:59", true}, {"2024/12/31T23:59:59", true},
      {"20241231235959", true},       {"20241231 235959", true},     {"20241231T235959", true},
      {"2024-12-31 235959", true},    {"20241231 23:59:59", true},   {"2024-12-3123:59:59", true},
      {"", false},                    {"2024-12-31", false},         {"2024123123595", false},
      {"202412312359590", false},     {"2024-12-31t23:59:59", false}, {"2024/12-31 23:59:59", false},
      {"2024-12/31 23:59:59", false}, {"2024-1231 23:59:59", false}, {"2024-12-31 23:5959", false},
      {"2024/12/31T23:59:5", false},  {"2024-12-31 23:59", false},   {"2024-12-31  23:59:59", false},
      {"2024--12-31 23:59:59", false}, {"2024-1-31 23:59:59", false}, {"2024-12-31 23:59:59 ", false},
      {" 2024-12-31 23:59:59", false}, {"2024-12-31 23:59:5x", false}, {"+024-12-31 23:59:59", false},
      {"2024:12:31 23:59:59", false}, {"2024-12-31 23-59-59", false}, {"2024-12-31 23:59:59:", false},
  };
  for (const auto& c : cases) {
    // A refused text must give nothing at all, not a time made from the digits read so far. The
    // text is quoted in the failure message so that leading and trailing spaces show.
    EXPECT_EQ(ParseTimeText(c.Text), c.Read ? moment : std::nullopt) << '"' << c.Text << '"';
  }
  // Read as a calendar time: no impossible dates, however written.
  for (const char* text : {"20241232000000", "2024-12-31 24:00:00", "20230229 000000", "2024/00/01 00:00:00"}) {
    EXPECT_FALSE(ParseTimeText(text)) << text;
  }
  EXPECT_EQ(ParseTimeText("20240229T000000"), ParseTimeText("2024-02-29 00:00:00"));
  // Text may name a year before 2000, although the stamps in the table above count their years
  // from 2000.
  EXPECT_TRUE(ParseTimeText("1999-01-01 00:00:00"));
}

TEST(StampTime, ReadsATimeOfDayAlone) {
  using std::chrono::hours, std::chrono::minutes;
  // The second part of TimeOfDay is how long the given time lasts: 1 s when seconds are written,
  // 60 s when only the minute is. So 14:30 also covers 14:30:05, while 14:30:00 does not. The hour
  // may have one digit; minutes and seconds need two.
  const struct {
    const char* Text;
    std::optional<TimeOfDay> Read;
  } cases[] = {
      {"14:30:05", TimeOfDay{hours(14) + minutes(30) + seconds(5), seconds(1)}},
      {"14:30", TimeOfDay{hours(14) + minutes(30), seconds(60)}},
      {"9:05", TimeOfDay{hours(9) + minutes(5), seconds(60)}},
      {"09:05:00", TimeOfDay{hours(9) + minutes(5), seconds(1)}},
      {"00:00:00", TimeOfDay{seconds(0), seconds(1)}},
      {"23:59:59", TimeOfDay{hours(23) + minutes(59) + seconds(59), seconds(1)}},
      {"24:00", std::nullopt},     {"12:60", std::nullopt},     {"12:30:60", std::nullopt},
      {"123:00", std::nullopt},    {"12:3", std::nullopt},      {"12:30:5", std::nullopt},
      {"1230", std::nullopt},      {"12:30:", std::nullopt},    {"12-30", std::nullopt},
      {"", std::nullopt},          {":30", std::nullopt},       {"12:30:00:00", std::nullopt},
      {" 12:30", std::nullopt},    {"2024-12-31 12:30", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseTimeOfDayText(c.Text), c.Read) << '"' << c.Text << '"';
}

TEST(StampTime, DurationsForPeople) {
  EXPECT_EQ(DurationText(0), "0 s");
  EXPECT_EQ(DurationText(65), "1 min 05 s");
  // 26 h is 1 d 02 h. Units below the largest are padded to two digits and kept even when zero, as
  // in 00 min.
  EXPECT_EQ(DurationText(3600 * 26 + 7), "1 d 02 h 00 min 07 s");
  // The sign stands once in front and the rest is the text for 3601 s.
  EXPECT_EQ(DurationText(-3601), "-1 h 00 min 01 s");
}

TEST(FrameRanges, FoldsRunsOfFrames) {
  FrameRanges ranges;
  EXPECT_EQ(ranges.Text(), "");
  for (const std::int32_t frame : {3, 4, 5, 6, 7, 12, 14, 15}) ranges.Add(frame);
  // Two neighbours already fold, as 14-15 does, and a frame alone stands without a dash.
  EXPECT_EQ(ranges.Text(), "3-7, 12, 14-15");
  // Counts frames, not ranges: 5 + 1 + 2.
  EXPECT_EQ(ranges.Count(), 8);
}

TEST(Timeline, FindsBackwardsStepsAndLongGaps) {
  const sys_seconds t0 = sys_days{2024y / 12 / 31} + 23h;
  Timeline timeline(10);
  // Each pair is a frame and its offset in seconds. The step from 1 to 11 is exactly the limit of
  // 10 and is no gap; 11 to 22 is one second over it. Equal stamps on frames 1 and 2 are no break,
  // nor is the absent frame 3.
  const std::pair<std::int32_t, int> frames[] = {{0, 0}, {1, 1}, {2, 1}, {4, 11}, {5, 22}, {6, 2}, {7, 3}};
  for (const auto& [frame, offset] : frames) timeline.Add(frame, t0 + seconds{offset});
  ASSERT_EQ(timeline.Breaks().size(), 2u);
  EXPECT_EQ(timeline.Breaks()[0].What, TimelineBreak::Gap);
  EXPECT_EQ(timeline.Breaks()[0].FromFrame, 4);
  EXPECT_EQ(timeline.Breaks()[0].ToFrame, 5);
  EXPECT_EQ(timeline.Breaks()[0].Seconds(), 11);
  EXPECT_EQ(timeline.Breaks()[1].What, TimelineBreak::Backwards);
  EXPECT_EQ(timeline.Breaks()[1].Seconds(), -20);
  // Stretches 0..11 s (12 s, 4 frames), 22 s (1 s, 1 frame), 2..3 s (2 s, 2 frames).
  EXPECT_EQ(timeline.StretchFrames(), 7);
  EXPECT_EQ(timeline.StretchSeconds(), 15);
}

// A timeline of stamps, nothing for frames without a usable one, and a
// counter of how many the search looked at.
struct Stamps {
  std::vector<std::optional<sys_seconds>> At;
  // Mutable because the search tests hold their Stamps as const and still count. It adds up over
  // searches, so a test that checks it sets it to 0 before each one.
  mutable std::int64_t Reads = 0;
  StampReader Reader() const {
    // The reader keeps a pointer to this object, which must stay alive and in place while the
    // reader is used. Frames are not range checked, so a search must ask only for 0 to size - 1.
    return [this](std::int32_t frame) {
      ++Reads;
      return At[static_cast<std::size_t>(frame)];
    };
  }
  // The reference answer: the lowest frame whose stamp is at or after the moment, whatever later
  // stamps do. Frames without a stamp are passed over.
  std::optional<std::int32_t> Scan(sys_seconds moment) const {
    for (std::size_t i = 0; i < At.size(); ++i) {
      if (At[i] && *At[i] >= moment) return static_cast<std::int32_t>(i);
    }
    return std::nullopt;
  }
};

// About 8 in 100 frames get no stamp and leave the clock where it was. Rolls 8 to 13 step back by
// up to 499 s, or jump ahead when inOrder is set; rolls 14 to 19 jump ahead by up to 3999 s. The
// rest move 0 to 2 s, so equal neighbours are common even in order.
Stamps RandomTimeline(std::mt19937& random, std::size_t size, bool inOrder) {
  Stamps stamps;
  sys_seconds now = sys_days{2024y / 12 / 31} + 23h;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned roll = random() % 100;
    if (roll < 8) {
      stamps.At.push_back(std::nullopt);
      continue;
    }
    if (!inOrder && roll < 14) now -= seconds{random() % 500};
    else if (roll < 20) now += seconds{random() % 4000};
    else now += seconds{random() % 3};
    stamps.At.push_back(now);
  }
  return stamps;
}

TEST(FrameSearch, TheWalkIsTheFullScan) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    // The size is at least 1, because the queries below take a remainder by it.
    const Stamps stamps = RandomTimeline(random, 1 + random() % 120, round % 2 == 0);
    for (int query = 0; query < 10; ++query) {
      const auto& some = stamps.At[random() % stamps.At.size()];
      // Asks within 3 s either side of a stamp, so moments just before, on and just after it all
      // occur. The cast comes before the subtraction because an unsigned 0 - 3 would wrap round.
      const sys_seconds moment = (some ? *some : sys_days{2024y / 12 / 31} + 23h) + seconds{static_cast<int>(random() % 7) - 3};
      stamps.Reads = 0;
      const auto found = FindByWalk(static_cast<std::int32_t>(stamps.At.size()), moment, stamps.Reader());
      ASSERT_EQ(found.Frame, stamps.Scan(moment));
      // It stops at the answer.
      EXPECT_EQ(stamps.Reads, found.Frame ? *found.Frame + 1 : static_cast<std::int64_t>(stamps.At.size()));
    }
  }
}

TEST(FrameSearch, HalvingInOrderStampsReadsFewHeadersAndAgreesWithTheScan) {
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    const Stamps stamps = RandomTimeline(random, 1000 + random() % 3000, true);
    const auto total = static_cast<std::int32_t>(stamps.At.size());
    for (int query = 0; query < 10; ++query) {
      const auto& some = stamps.At[random() % stamps.At.size()];
      const sys_seconds moment = (some ? *some : stamps.At.back().value_or(sys_days{2025y / 1 / 1})) +
                                 seconds{static_cast<int>(random() % 5) - 2};
      stamps.Reads = 0;
      const auto found = FindInOrder(total, moment, stamps.Reader());
      ASSERT_EQ(found.Frame, stamps.Scan(moment));
      // Equal stamps and missing ones are frequent here, and neither may be taken for disorder.
      EXPECT_FALSE(found.FellBack);
      // Halving 3999 frames takes about 12 steps; the bound leaves room for extra reads, such as
      // passing frames without a stamp, yet stays far below the 1000 or more frames present.
      EXPECT_LT(stamps.Reads, 100) << total;
    }
  }
}

TEST(FrameSearch, HalvingFallsBackToTheWalkWhenItSeesDisorder) {
  // Counting down: every probe after the first is earlier than the one before it.
  Stamps stamps;
  for (int i = 0; i < 500; ++i) stamps.At.push_back(sys_days{2025y / 1 / 1} - seconds{i});
  // Frames 0 to 100 are at or after this moment, so the answer is frame 0. A halving that trusted
  // a probe at frame 250, which is earlier than the moment, would throw away the half that holds
  // the answer.
  const sys_seconds moment = sys_days{2025y / 1 / 1} - seconds{100};
  const auto found = FindInOrder(500, moment, stamps.Reader());
  EXPECT_TRUE(found.FellBack);
  EXPECT_EQ(found.Frame, 0);

  // Broken timelines: wherever the halving keeps its answer, the probes
  // agreed; where it walked instead, the answer is the scan's.
  std::mt19937 random(5);
  int fellBack = 0;
  for (int round = 0; round < 300; ++round) {
    const Stamps broken = RandomTimeline(random, 50 + random() % 500, false);
    const auto& some = broken.At[random() % broken.At.size()];
    const sys_seconds at = some.value_or(sys_days{2025y / 1 / 1});
    const auto result = FindInOrder(static_cast<std::int32_t>(broken.At.size()), at, broken.Reader());
    // Only results found by walking are compared. Halving sees just the stamps it probes, so it
    // can miss a step back elsewhere and keep an answer that differs from the scan's.
    if (result.FellBack) {
      ++fellBack;
      EXPECT_EQ(result.Frame, broken.Scan(at));
    }
  }
  // Without a single fallback the comparison in the loop would never run and the test would pass
  // having checked nothing.
  EXPECT_GT(fellBack, 0);
}

TEST(JpegPictureSize, ReadsTheFrameHeader) {
  // 641 by 479 is no multiple of the 8 or 16 pixel blocks JPEG codes in, so a size rounded up to
  // whole blocks would fail here.
  for (const auto& [width, height] : {std::pair{352, 288}, std::pair{64, 48}, std::pair{641, 479}}) {
    const auto jpeg = writer::EncodeJpeg(writer::DrawScene(width, height, 3));
    const auto size = JpegPictureSize(jpeg);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->Width, width);
    EXPECT_EQ(size->Height, height);
    // Cut before the frame header ends: no size.
    EXPECT_FALSE(JpegPictureSize(std::span(jpeg).first(20)));
  }
  // Begins with the JPEG start marker, but what follows is not another marker.
  const std::vector<std::uint8_t> junk = {0xFF, 0xD8, 0x00, 0x11, 0x22};
  EXPECT_FALSE(JpegPictureSize(junk));
  EXPECT_FALSE(JpegPictureSize({}));
}
}  // namespace
}  // namespace kesto::recording
