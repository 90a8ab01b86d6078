// The recording check laid out on time: stretches between breaks, damaged
// frames placed by their neighbours, and the nearest frame to a time.
#include "player/recording_check.h"

#include <gtest/gtest.h>

#include "jobs/verify_job.h"
#include "tests/player/player_fixture.h"

namespace kesto::player::testing {
namespace {

using namespace std::chrono;

recording::StampTime At(int seconds) { return sys_days(year(2010) / 4 / 1) + hours(9) + std::chrono::seconds(seconds); }

class RecordingCheckTest : public PlayerTest {
 protected:
  RecordingCheck CheckOf(std::vector<writer::SlotSpec> slots) {
    recording::ReadableRecording recording;
    EXPECT_EQ(recording.Open(WriteRecording(slots) + "record_0.tag"), recording::OpenIndexed);
    return MakeRecordingCheck(jobs::Verify(recording, jobs::VerifyRequest{}, {}));
  }
};

TEST_F(RecordingCheckTest, StretchesBreaksAndDamagedFramesOnTheRecordingsTime) {
  // 0-3 one a second, a gap of a minute, 4-7 with frame 5 bad, a step back
  // to 20 s, then 8-9.
  auto slots = kesto::testing::SlotsStampedAt({0, 1, 2, 3, 63, 64, 65, 66, 20, 21});
  slots[5].Magic = 0;
  const RecordingCheck check = CheckOf(slots);
  EXPECT_EQ(check.Good, 9);
  EXPECT_EQ(check.Bad, 1);
  EXPECT_EQ(check.Unreadable, 0);
  EXPECT_EQ(check.Start, At(0));
  EXPECT_EQ(check.End, At(66));
  ASSERT_EQ(check.Stretches.size(), 3u);
  EXPECT_EQ(check.Stretches[1].FirstFrame, 4);
  EXPECT_EQ(check.Stretches[1].LastFrame, 7);
  EXPECT_EQ(check.Stretches[1].From, At(63));
  EXPECT_EQ(check.BackwardsSteps, std::vector<recording::StampTime>{At(20)});

  // The bad frame takes the time between its neighbours.
  EXPECT_EQ(check.TimeOf(5), At(64));
  ASSERT_EQ(check.Damaged.size(), 1u);
  EXPECT_EQ(check.Damaged[0].first, At(64));

  ASSERT_EQ(check.Rows.size(), 3u);
  EXPECT_EQ(check.Rows[0].What, CheckRow::Gap);
  EXPECT_EQ(check.Rows[0].Frame, 4);
  EXPECT_EQ(check.Rows[0].When, "2010/04/01 09:01:03");
  EXPECT_EQ(check.Rows[0].Detail, "1 min 00 s");
  EXPECT_EQ(check.Rows[1].What, CheckRow::Backwards);
  EXPECT_EQ(check.Rows[1].Frame, 8);
  EXPECT_EQ(check.Rows[2].What, CheckRow::Bad);
  EXPECT_EQ(check.Rows[2].Frame, 5);
  EXPECT_EQ(check.Rows[2].When, "≈ 2010/04/01 09:01:04");

  // A time finds its nearest frame: inside a stretch (the one after the
  // step back too), or at the nearest end across a gap.
  const struct {
    int seconds;
    int frame;
  } near[] = {{0, 0}, {2, 2}, {10, 3}, {50, 4}, {65, 6}, {20, 8}, {21, 9}};
  for (const auto& n : near) EXPECT_EQ(check.FrameNear(At(n.seconds)), n.frame) << n.seconds;
}

TEST_F(RecordingCheckTest, WithoutAnyStampThereIsNoAxis) {
  auto slots = kesto::testing::SlotsStampedAt({0, 1});
  for (auto& slot : slots) slot.Magic = 0;
  const RecordingCheck check = CheckOf(slots);
  EXPECT_EQ(check.Bad, 2);
  EXPECT_TRUE(check.Stretches.empty());
  EXPECT_FALSE(check.FrameNear(At(0)));
  ASSERT_EQ(check.Rows.size(), 2u);
  EXPECT_EQ(check.Rows[0].When, "");
}

}  // namespace
}  // namespace kesto::player::testing
