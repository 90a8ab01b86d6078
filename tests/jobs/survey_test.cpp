// The survey read back from cards made slot by slot: what it lists is
// compared with what the card was made of, and its frame numbers with the
// recording's own reading of those frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "jobs/stale_index.h"
#include "jobs/survey_job.h"
#include "recording/frame_reader.h"
#include "tests/support/recorder_card.h"
#include "tests/support/temp_folder.h"

namespace kesto::jobs {
namespace {

using kesto::testing::Card;
using kesto::testing::IndexAfter;
using kesto::testing::Record;
using recording::OpenResult;

// A frame outside the numbering as the test expects it.
struct Outside {
  int File;
  std::uint32_t Slot;
  int Second;
  std::string Reason;

  bool operator==(const Outside&) const = default;
};

void PrintTo(const Outside& o, std::ostream* out) {
  *out << "{" << o.File << ", " << o.Slot << ", " << o.Second << ", " << o.Reason << "}";
}

struct Case {
  const char* Name;
  std::function<Card()> Make;
  const char* Picked;  // the path given, within the folder ("" for the folder)
  OpenResult Result;
  std::int64_t Slots, Frames, Numbered;
  std::int64_t StaleFrames;  // 0: not stale
  std::vector<Outside> Expected;  // in the order written
  bool StampsAscend;  // whether the order written is the stamps' order on this card
};

// Two files of ten slots, 34 frames written: the recorder in file 1 at
// slot 4, the oldest frames (14 to 19) just after the guard slots.
Card WrappedMiddle() {
  Card card;
  Record(card, 2, 10, 34, 0);
  card.Index = IndexAfter(2, 10, 34);
  return card;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"WrappedMiddle", WrappedMiddle, "", recording::OpenIndexed, 20, 20, 14, 0,
       {{1, 4, 14, "guard"}, {1, 5, 15, "guard"}, {1, 6, 16, "guard"}, {1, 7, 17, "guard"}, {1, 8, 18, "guard"},
        {1, 3, 33, "newest"}},
       true},
      {"WrappedAtZero",
       [] {
         Card card;
         Record(card, 2, 10, 40, 0);
         card.Index = IndexAfter(2, 10, 40);
         return card;
       },
       "", recording::OpenIndexed, 20, 20, 14, 0,
       {{0, 0, 20, "guard"}, {0, 1, 21, "guard"}, {0, 2, 22, "guard"}, {0, 3, 23, "guard"}, {0, 4, 24, "guard"},
        {1, 9, 39, "newest"}},
       true},
      {"WrappedTailZero",
       [] {
         Card card;
         Record(card, 2, 10, 27, 0);  // file 0 at slot 7: no slot of it after the guard slots
         card.Index = IndexAfter(2, 10, 27);
         return card;
       },
       "", recording::OpenIndexed, 20, 20, 14, 0,
       {{0, 7, 7, "guard"}, {0, 8, 8, "guard"}, {0, 9, 9, "guard"}, {0, 4, 24, "newest"}, {0, 5, 25, "newest"},
        {0, 6, 26, "newest"}},
       true},
      {"StaleWrapped",
       [] {
         Card card = WrappedMiddle();
         card.Index = IndexAfter(2, 10, 31);  // last written three frames earlier
         return card;
       },
       "", recording::OpenIndexed, 20, 20, 14, 3,
       {{1, 1, 31, "guard"}, {1, 2, 32, "guard"}, {1, 3, 33, "guard"}, {1, 4, 14, "guard"}, {1, 5, 15, "guard"},
        {1, 0, 30, "newest"}},
       false},
      {"StaleAtZero",
       [] {
         Card card;
         Record(card, 2, 10, 42, 0);
         card.Index = IndexAfter(2, 10, 40);  // the newest it admits is file 1's last slot
         return card;
       },
       "", recording::OpenIndexed, 20, 20, 14, 2,
       {{0, 0, 40, "guard"}, {0, 1, 41, "guard"}, {0, 2, 22, "guard"}, {0, 3, 23, "guard"}, {0, 4, 24, "guard"},
        {1, 9, 39, "newest"}},
       false},
      {"StaleNotWrapped",
       [] {
         Card card;
         Record(card, 2, 10, 13, 0);
         card.Index = IndexAfter(2, 10, 11);
         return card;
       },
       "", recording::OpenIndexed, 20, 13, 11, 2,
       {{1, 1, 11, "past-write-position"}, {1, 2, 12, "past-write-position"}},
       true},
      {"OlderLeftoversNotWrapped",
       [] {
         Card card;
         Record(card, 2, 10, 20, 0);     // an older recording filled the card
         Record(card, 2, 10, 13, 3600);  // and a new one, an hour later, began over it
         card.Index = IndexAfter(2, 10, 13);
         return card;
       },
       "", recording::OpenIndexed, 20, 20, 13, 0,
       {{1, 3, 13, "past-write-position"}, {1, 4, 14, "past-write-position"}, {1, 5, 15, "past-write-position"},
        {1, 6, 16, "past-write-position"}, {1, 7, 17, "past-write-position"}, {1, 8, 18, "past-write-position"},
        {1, 9, 19, "past-write-position"}},
       false},
      {"FileCountBelowFilesPresent",
       [] {
         Card card;
         Record(card, 3, 10, 30, 0);
         Record(card, 2, 10, 15, 3600);
         card.Index = IndexAfter(2, 10, 15);
         return card;
       },
       "", recording::OpenIndexed, 30, 30, 15, 0,
       {{1, 5, 15, "past-write-position"}, {1, 6, 16, "past-write-position"}, {1, 7, 17, "past-write-position"},
        {1, 8, 18, "past-write-position"}, {1, 9, 19, "past-write-position"}, {2, 0, 20, "file-outside-index"},
        {2, 1, 21, "file-outside-index"}, {2, 2, 22, "file-outside-index"}, {2, 3, 23, "file-outside-index"},
        {2, 4, 24, "file-outside-index"}, {2, 5, 25, "file-outside-index"}, {2, 6, 26, "file-outside-index"},
        {2, 7, 27, "file-outside-index"}, {2, 8, 28, "file-outside-index"}, {2, 9, 29, "file-outside-index"}},
       false},
      {"FileLongerThanItsCount",
       [] {
         Card card = WrappedMiddle();
         card.Files[1].insert(card.Files[1].end(), {100, 101, 102});
         return card;
       },
       "", recording::OpenIndexed, 23, 23, 14, 0,
       {{1, 4, 14, "guard"}, {1, 5, 15, "guard"}, {1, 6, 16, "guard"}, {1, 7, 17, "guard"}, {1, 8, 18, "guard"},
        {1, 3, 33, "newest"}, {1, 10, 100, "past-count"}, {1, 11, 101, "past-count"}, {1, 12, 102, "past-count"}},
       true},
      {"DamagedAmongTheHidden",
       [] {
         Card card = WrappedMiddle();
         card.Damaged = {{1, 3}, {1, 5}, {0, 2}};
         return card;
       },
       "", recording::OpenIndexed, 20, 17, 13, 0,
       {{1, 4, 14, "guard"}, {1, 6, 16, "guard"}, {1, 7, 17, "guard"}, {1, 8, 18, "guard"}}, true},
  };
  return cases;
}

// Three files, 25 frames, no index: as a folder nothing is numbered.
Card NoIndexCard() {
  Card card;
  Record(card, 3, 10, 25, 0);
  return card;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.Name; }

class SurveyCase : public ::testing::TestWithParam<Case> {};

TEST_P(SurveyCase, ListsEveryFrameAndWhyTheHiddenOnesAreHidden) {
  const Case& c = GetParam();
  testing::TempFolder folder;
  const Card card = c.Make();
  ASSERT_TRUE(testing::WriteCard(folder.Path(), card));
  const std::string path = folder.Path() + c.Picked;

  const auto survey = SurveyRecording(path, {});
  ASSERT_TRUE(survey.Ok()) << survey.Error();
  // The same on one thread as on many.
  const auto alone = SurveyRecording(path, {}, 1);
  ASSERT_TRUE(alone.Ok());
  ASSERT_EQ(alone->Frames.size(), survey->Frames.size());
  for (std::size_t i = 0; i < alone->Frames.size(); ++i) {
    EXPECT_EQ(alone->Frames[i].File, survey->Frames[i].File);
    EXPECT_EQ(alone->Frames[i].Slot, survey->Frames[i].Slot);
  }
  EXPECT_EQ(survey->Result, c.Result);
  EXPECT_EQ(survey->Slots, c.Slots);
  EXPECT_EQ(static_cast<std::int64_t>(survey->Frames.size()), c.Frames);
  EXPECT_EQ(survey->Numbered, c.Numbered);
  EXPECT_EQ(survey->Stale.Stale, c.StaleFrames > 0);
  EXPECT_EQ(survey->Stale.Frames, c.StaleFrames);

  // Every frame as the card holds it, the numbered ones where the
  // recording's own reading finds them.
  recording::ReadableRecording recording;
  recording.Open(path);
  std::vector<Outside> outside;
  std::vector<int> seconds;
  for (const SurveyedFrame& frame : survey->Frames) {
    const auto& written = card.Files[static_cast<std::size_t>(frame.File)][frame.Slot];
    ASSERT_TRUE(written.has_value()) << frame.File << ":" << frame.Slot;
    EXPECT_FALSE(card.Damaged.contains({frame.File, frame.Slot}));
    ASSERT_TRUE(frame.When.has_value());
    EXPECT_EQ(recording::StampText(frame.Header), recording::StampText(recording::SlotHeader{
                                                      recording::SlotMagic, 1, 10, 4, 1,
                                                      static_cast<std::uint8_t>(*written / 3600),
                                                      static_cast<std::uint8_t>(*written / 60 % 60),
                                                      static_cast<std::uint8_t>(*written % 60), 0}));
    seconds.push_back(*written);
    if (frame.Frame) {
      const auto read = recording.Reader().ReadHeader(*frame.Frame);
      ASSERT_TRUE(read.Location.has_value());
      EXPECT_EQ(*read.Location, (recording::FrameLocation{frame.File, frame.Slot})) << "frame " << *frame.Frame;
      EXPECT_EQ(frame.Standing, recording::SlotStanding::Numbered);
    } else {
      outside.push_back({frame.File, frame.Slot, *written, recording::StandingName(frame.Standing)});
    }
  }
  EXPECT_EQ(outside, c.Expected);
  if (c.StampsAscend) {
    EXPECT_TRUE(std::is_sorted(seconds.begin(), seconds.end()));
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, SurveyCase, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

TEST(Survey, AFolderWithoutAnIndexNumbersNothingButThePickedFileAlone) {
  testing::TempFolder folder;
  ASSERT_TRUE(testing::WriteCard(folder.Path(), NoIndexCard()));
  // A fourth name that is no file is told, not passed over.
  std::filesystem::create_directory(folder / "record_3.tag");

  const auto asFolder = SurveyRecording(folder.Path(), {});
  ASSERT_TRUE(asFolder.Ok()) << asFolder.Error();
  EXPECT_EQ(asFolder->Unreadable,
            std::vector<std::string>{folder / "record_3.tag: cannot read it: not a regular file"});
  EXPECT_EQ(asFolder->Result, recording::OpenUnknown);
  EXPECT_EQ(asFolder->Slots, 30);
  ASSERT_EQ(asFolder->Frames.size(), 25u);
  EXPECT_EQ(asFolder->Numbered, 0);
  for (const SurveyedFrame& frame : asFolder->Frames) EXPECT_EQ(frame.Standing, recording::SlotStanding::NoIndex);
  EXPECT_FALSE(asFolder->Stale.Stale);

  // The picked file opens alone (in a copy's upper-case name too): its
  // slots are the recording's frames, the other two files' are not.
  std::filesystem::rename(folder / "record_1.tag", folder / "RECORD_1.TAG");
  const auto picked = SurveyRecording(folder / "RECORD_1.TAG", {});
  ASSERT_TRUE(picked.Ok()) << picked.Error();
  EXPECT_EQ(picked->Result, recording::OpenSingleFile);
  EXPECT_EQ(picked->Numbered, 10);
  for (const SurveyedFrame& frame : picked->Frames) {
    if (frame.File == 1) {
      EXPECT_EQ(frame.Frame, static_cast<std::int32_t>(frame.Slot));
    } else {
      EXPECT_EQ(frame.Standing, recording::SlotStanding::NoIndex) << frame.File << ":" << frame.Slot;
    }
  }
}

TEST(Survey, AFolderWithoutDataFilesFailsAndAStopEndsIt) {
  testing::TempFolder empty;
  const auto none = SurveyRecording(empty.Path(), {});
  ASSERT_FALSE(none.Ok());
  EXPECT_NE(none.Error().find("no data files"), std::string::npos) << none.Error();

  testing::TempFolder folder;
  Card card;
  Record(card, 2, 600, 1200, 0);
  card.Index = IndexAfter(2, 600, 1200);
  ASSERT_TRUE(testing::WriteCard(folder.Path(), card));
  // Whole, on all threads, runs of slots read apart come back in the order written.
  const auto whole = SurveyRecording(folder.Path(), {});
  ASSERT_TRUE(whole.Ok());
  ASSERT_EQ(whole->Frames.size(), 1200u);
  EXPECT_TRUE(std::is_sorted(whole->Frames.begin(), whole->Frames.end(),
                             [](const SurveyedFrame& a, const SurveyedFrame& b) { return *a.When < *b.When; }));
  std::atomic<bool> stop{false};
  std::int64_t lastTotal = 0;
  const JobControl control{[&](std::int64_t done, std::int64_t total) {
                             lastTotal = total;
                             if (done >= 512) stop = true;
                           },
                           &stop};
  // One thread, so that the stop comes after a known run of slots.
  const auto stopped = SurveyRecording(folder.Path(), control, 1);
  ASSERT_TRUE(stopped.Ok());
  EXPECT_TRUE(stopped->Cancelled);
  EXPECT_EQ(lastTotal, 1200);
  EXPECT_EQ(stopped->Frames.size(), 512u);
}

TEST(Survey, AStopOnAllThreadsKeepsEverySlotBeforeItAndNoneAfter) {
  testing::TempFolder folder;
  Card card;
  Record(card, 2, 600, 1200, 0);
  card.Index = IndexAfter(2, 600, 1200);
  ASSERT_TRUE(testing::WriteCard(folder.Path(), card));
  // The stop comes inside a run of slots in file 1, while the other
  // threads read further on: what they read past it is not kept.
  constexpr std::int64_t StopAt = 700;
  std::atomic<bool> stop{false};
  const JobControl control{[&](std::int64_t done, std::int64_t) {
                             if (done >= StopAt) stop = true;
                           },
                           &stop};
  const auto stopped = SurveyRecording(folder.Path(), control, 8);
  ASSERT_TRUE(stopped.Ok());
  EXPECT_TRUE(stopped->Cancelled);
  ASSERT_EQ(stopped->Files.size(), 2u);
  EXPECT_EQ(stopped->Files[0].Frames, 600u);
  EXPECT_EQ(stopped->Files[1].Frames, 100u);
  ASSERT_EQ(stopped->Frames.size(), static_cast<std::size_t>(StopAt));
  for (const SurveyedFrame& frame : stopped->Frames) {
    EXPECT_TRUE(frame.File == 0 || frame.Slot < 100) << frame.File << ": slot " << frame.Slot;
  }
}

// The stale check the window and info make reads the chain itself, and
// finds what the survey finds; bounded, it says it did not finish.
TEST(StaleIndex, ReadFromTheSetAgreesWithTheSurveyAndHonoursItsLimit) {
  testing::TempFolder folder;
  Card card = WrappedMiddle();
  card.Index = IndexAfter(2, 10, 31);
  ASSERT_TRUE(testing::WriteCard(folder.Path(), card));
  recording::RecordingSet set;
  ASSERT_EQ(set.Open(folder.Path()), recording::OpenIndexed);
  recording::FrameBuffer buffer;
  const StaleIndex whole = FindStaleIndex(set, buffer, -1);
  EXPECT_TRUE(whole.Stale);
  EXPECT_EQ(whole.Frames, 3);
  EXPECT_TRUE(whole.Finished);
  EXPECT_EQ(whole.Newest, (recording::FrameLocation{1, 0}));
  const StaleIndex bounded = FindStaleIndex(set, buffer, 2);
  EXPECT_EQ(bounded.Frames, 2);
  EXPECT_FALSE(bounded.Finished);

  // A frame more than 10 s after the newest does not go on from it.
  Card gap = WrappedMiddle();
  gap.Files[1][1] = 30 + 11;
  gap.Index = IndexAfter(2, 10, 31);
  testing::TempFolder other;
  ASSERT_TRUE(testing::WriteCard(other.Path(), gap));
  ASSERT_EQ(set.Open(other.Path()), recording::OpenIndexed);
  EXPECT_FALSE(FindStaleIndex(set, buffer, -1).Stale);
  // A single file is no index to be stale.
  ASSERT_EQ(set.Open(folder / "record_1.tag"), recording::OpenIndexed);
  std::filesystem::remove(folder / "index.cfg");
  ASSERT_EQ(set.Open(folder / "record_1.tag"), recording::OpenSingleFile);
  EXPECT_FALSE(FindStaleIndex(set, buffer, -1).Stale);
}

}  // namespace
}  // namespace kesto::jobs

namespace kesto::jobs {
namespace {

// The chain walked over stamps given slot by slot, no files: where the
// newest admitted frame lies for each shape of index, and how the ring
// goes on past a file's end and over a file without slots.
TEST(StaleIndex, TheChainStartsAtTheNewestAdmittedFrameAndFollowsTheRing) {
  using recording::FrameLocation;
  const auto index = [](std::uint16_t current, std::uint32_t p, bool wrapped, std::array<std::uint32_t, 4> counts,
                        std::uint16_t files) {
    recording::RecordingIndex r;
    r.CurrentFile = current;
    r.WritePosition = p;
    r.SlotCount = counts;
    r.FileCount = files;
    r.FilledCount = wrapped ? files : 0;
    return r;
  };
  const struct {
    const char* Name;
    recording::RecordingIndex Index;
    // Slots holding frames, with their seconds.
    std::vector<std::pair<FrameLocation, int>> Stamps;
    std::optional<FrameLocation> Newest;
    std::int64_t Frames;
  } rows[] = {
      // Not wrapped, write position 0 of file 1: the newest is file 0's last slot.
      {"not wrapped at 0", index(1, 0, false, {10, 10, 0, 0}, 2),
       {{{0, 9}, 100}, {{1, 0}, 101}, {{1, 1}, 103}, {{1, 2}, 50}}, FrameLocation{0, 9}, 2},
      // Wrapped in file 0 at its last slot; file 1 has no slots, so file 2 follows.
      {"over an empty file", index(0, 10, true, {10, 0, 5, 0}, 3),
       {{{0, 9}, 100}, {{2, 0}, 110}, {{2, 1}, 121}}, FrameLocation{0, 9}, 1},
      // Backwards is no continuation, nor is a newest slot without a frame.
      {"backwards", index(0, 3, true, {10, 10, 0, 0}, 2), {{{0, 2}, 100}, {{0, 3}, 99}}, FrameLocation{0, 2}, 0},
      {"no newest frame", index(0, 3, true, {10, 10, 0, 0}, 2), {{{0, 3}, 100}}, std::nullopt, 0},
      // Frames going on all the way round stop short of the newest again.
      {"all round", index(0, 1, true, {2, 1, 0, 0}, 2), {{{0, 0}, 3}, {{0, 1}, 4}, {{1, 0}, 5}}, FrameLocation{0, 0},
       2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const SlotStampAt stampAt = [&](FrameLocation where) -> std::optional<recording::StampTime> {
      for (const auto& [at, second] : row.Stamps) {
        if (at == where) return recording::StampTime(std::chrono::seconds(1'270'080'000 + second));
      }
      return std::nullopt;
    };
    const StaleIndex found = FollowStaleChain(row.Index, stampAt, -1);
    EXPECT_EQ(found.Newest, row.Newest);
    EXPECT_EQ(found.Frames, row.Frames);
    EXPECT_EQ(found.Stale, row.Frames > 0);
    EXPECT_TRUE(found.Finished);
  }
}

}  // namespace
}  // namespace kesto::jobs
