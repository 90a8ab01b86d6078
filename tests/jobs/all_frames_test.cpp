// The numbering of every frame on a card, on cards made slot by slot: each
// frame the card holds once, oldest stamp first, frames stamped alike in
// the order written, and each mapped to the recording's own number of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "jobs/all_frames_job.h"
#include "jobs/verify_job.h"
#include "recording/frame_reader.h"
#include "tests/support/recorder_card.h"
#include "tests/support/temp_folder.h"

namespace kesto::jobs {
namespace {

using kesto::testing::Card;
using kesto::testing::IndexAfter;
using kesto::testing::Record;
using recording::FrameLocation;

struct Case {
  const char* Name;
  std::function<Card()> Make;
  std::size_t Frames;
  // The slots of the numbering's first and last frames.
  FrameLocation First, Last;
};

Card StaleWrapped() {
  Card card;
  Record(card, 2, 10, 34, 0);  // the recorder in file 1 at slot 4
  card.Index = IndexAfter(2, 10, 31);  // the index last written three frames earlier
  return card;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // The three frames after the stale write position come last, where
      // they belong, and the guard slots' oldest frames first.
      {"StaleWrapped", StaleWrapped, 20, {1, 4}, {1, 3}},
      // A file beyond the index's count holds an older recording's frames:
      // they go before the new one's.
      {"FileOutsideIndex",
       [] {
         Card card;
         Record(card, 3, 10, 30, 0);
         Record(card, 2, 10, 15, 3600);
         card.Index = IndexAfter(2, 10, 15);
         return card;
       },
       30, {1, 5}, {1, 4}},
      {"NoIndex",
       [] {
         Card card;
         Record(card, 3, 10, 25, 0);
         return card;
       },
       25, {0, 0}, {2, 4}},
      // Damaged slots hold no frame, so the numbering leaves them out.
      {"Damaged",
       [] {
         Card card = StaleWrapped();
         card.Damaged = {{1, 3}, {0, 2}};
         return card;
       },
       18, {1, 4}, {1, 2}},
      // Every slot stamped alike: the ring's order from the write position.
      {"EqualStamps",
       [] {
         Card card;
         Record(card, 2, 10, 34, 0);
         card.Index = IndexAfter(2, 10, 34);
         for (auto& file : card.Files) std::fill(file.begin(), file.end(), 7);
         return card;
       },
       20, {1, 4}, {1, 3}},
  };
  return cases;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.Name; }

class AllFramesCase : public ::testing::TestWithParam<Case> {};

TEST_P(AllFramesCase, NumbersEveryFrameOnceOldestFirstAndMapsTheOwnNumbers) {
  const Case& c = GetParam();
  testing::TempFolder folder;
  const Card card = c.Make();
  ASSERT_TRUE(testing::WriteCard(folder.Path(), card));

  recording::ReadableRecording all, own;
  ASSERT_TRUE(OpenAllFrames(all, folder.Path(), {}).Ok());
  own.Open(folder.Path());
  ASSERT_NE(all.All(), nullptr);
  ASSERT_EQ(static_cast<std::size_t>(all.TotalFrames()), c.Frames);

  std::vector<FrameLocation> seen;
  int lastSecond = -1;
  for (std::int32_t n = 0; n < all.TotalFrames(); ++n) {
    const recording::FrameHeaderRead read = all.Reader().ReadHeader(n);
    ASSERT_EQ(read.State, recording::FrameState::Good) << n << ": " << read.Problem;
    ASSERT_TRUE(read.Location.has_value());
    const FrameLocation where = *read.Location;
    const auto& second = card.Files[static_cast<std::size_t>(where.File)][where.Slot];
    ASSERT_TRUE(second.has_value());
    EXPECT_FALSE(card.Damaged.contains({where.File, where.Slot}));
    EXPECT_GE(*second, lastSecond) << "frame " << n;
    lastSecond = *second;
    seen.push_back(where);
    // The own number names the same slot in the recording's own reading.
    if (const auto ownFrame = all.All()->OwnFrame(n)) {
      EXPECT_EQ(own.Reader().ReadHeader(*ownFrame).Location, where) << "frame " << n;
      EXPECT_EQ(all.All()->FromOwn(*ownFrame), n);
      EXPECT_EQ(all.All()->ToOwn(n), ownFrame);
    }
  }
  EXPECT_EQ(seen.front(), c.First);
  EXPECT_EQ(seen.back(), c.Last);
  std::sort(seen.begin(), seen.end(), [](FrameLocation a, FrameLocation b) {
    return std::pair(a.File, a.Slot) < std::pair(b.File, b.Slot);
  });
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "a slot numbered twice";
  EXPECT_EQ(all.All()->Locate(all.TotalFrames()), std::nullopt);
  EXPECT_EQ(all.Reader().ReadHeader(all.TotalFrames()).State, recording::FrameState::Unreadable);

  // A job reading on many threads reads the same numbering.
  VerifyRequest request;
  request.Threads = 3;
  const VerifyFindings found = Verify(all, request, {});
  EXPECT_EQ(found.Good.Count(), all.TotalFrames());
}

INSTANTIATE_TEST_SUITE_P(Cards, AllFramesCase, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(AllFrames, OwnNumbersMapToTheNearestFrameEitherWay) {
  testing::TempFolder folder;
  Card card;
  Record(card, 1, 10, 7, 0);
  ASSERT_TRUE(testing::WriteCard(folder.Path(), card));
  std::array<std::string, recording::MaxDataFiles> paths;
  paths[0] = folder / "record_0.tag";
  // Frames 0, 3 and 4 lie outside the recording's own numbering.
  const std::vector<std::int32_t> owns = {-1, 0, 1, -1, -1, 2, 5};
  std::vector<recording::AllFrames::Entry> entries;
  for (std::size_t i = 0; i < owns.size(); ++i) entries.push_back({{0, static_cast<std::uint32_t>(i)}, owns[i], std::nullopt});
  const auto all = recording::AllFrames::Make(paths, entries);
  ASSERT_TRUE(all.Ok()) << all.Error();

  const struct {
    std::int32_t Own;
    std::int32_t Frame;
  } from[] = {{0, 1}, {2, 5}, {3, 5}, {4, 6}, {-3, 1}, {9, 6}};
  for (const auto& row : from) EXPECT_EQ(all->FromOwn(row.Own), row.Frame) << row.Own;
  const struct {
    std::int32_t Frame;
    std::int32_t Own;
  } to[] = {{0, 0}, {3, 1}, {4, 2}, {6, 5}, {-1, 0}, {99, 5}};
  for (const auto& row : to) EXPECT_EQ(all->ToOwn(row.Frame), row.Own) << row.Frame;
  EXPECT_EQ(all->OwnFrame(3), std::nullopt);
  EXPECT_EQ(all->OwnFrame(6), 5);

  // None to map onto, and a file that is not there.
  const auto none = recording::AllFrames::Make(paths, {{{0, 0}, -1, std::nullopt}});
  ASSERT_TRUE(none.Ok());
  EXPECT_EQ(none->FromOwn(0), std::nullopt);
  EXPECT_EQ(none->ToOwn(0), std::nullopt);
  paths[1] = folder / "record_1.tag";
  EXPECT_FALSE(recording::AllFrames::Make(paths, {{{1, 0}, -1, std::nullopt}}).Ok());
  EXPECT_FALSE(recording::AllFrames::Make(paths, {{{2, 0}, -1, std::nullopt}}).Ok());
}

TEST(AllFrames, AFolderWithoutDataFilesOrAStoppedSurveyOpensNothing) {
  testing::TempFolder empty;
  recording::ReadableRecording recording;
  EXPECT_FALSE(OpenAllFrames(recording, empty.Path(), {}).Ok());
  EXPECT_EQ(recording.All(), nullptr);

  testing::TempFolder folder;
  ASSERT_TRUE(testing::WriteCard(folder.Path(), StaleWrapped()));
  const std::atomic<bool> stop{true};
  const os::Status stopped = OpenAllFrames(recording, folder.Path(), {nullptr, &stop});
  EXPECT_EQ(stopped.Error(), "stopped");
  EXPECT_EQ(recording.All(), nullptr);
}

}  // namespace
}  // namespace kesto::jobs
