// kesto-tag survey, the stale index that info and verify tell, and the
// commands' --all-frames, run as a user would run them on cards made slot
// by slot.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/environment.h"
#include "tests/support/recorder_card.h"
#include "tests/tools/tag_runner.h"

namespace kesto::tag::testing {
namespace {

using kesto::testing::Card;
using kesto::testing::IndexAfter;
using kesto::testing::Record;

// Two files of ten slots, 34 frames written (the recorder in file 1 at
// slot 4), the index written last after frames stale ones before.
Card Ring(std::int64_t indexedAfter) {
  Card card;
  // Frame k is stamped k seconds and falls in file k / 10 % 2, slot k % 10. Frames 20 to 29 fill
  // file 0, 30 to 33 take slots 0 to 3 of file 1, and 14 to 19 remain in its slots 4 to 9.
  Record(card, 2, 10, 34, 0);
  // With 34 the index agrees with the slots. With 31 its newest frame is the one stamped 30 s, so
  // the frames of 31, 32 and 33 s lie in slots it does not know were written.
  card.Index = IndexAfter(2, 10, indexedAfter);
  return card;
}

// The 20 slots split into 14 numbered frames, stamped 16 to 29 s, and six outside: five guard
// slots and the newest. Stale frames are counted apart from these: three of the guard slots hold
// frames newer than the index, the other two hold old ones.
TEST(SurveyCommand, JsonListsTheFramesOutsideTheNumberingAndTheStaleIndex) {
  TempFolder scratch, folder;
  ASSERT_TRUE(kesto::testing::WriteCard(folder.Path(), Ring(31)));
  const Outcome run = RunTag(scratch, {"survey", folder.Path(), "--json"});
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(Member(run.Out, "slots"), "20");
  EXPECT_EQ(Member(run.Out, "frames"), "20");
  EXPECT_EQ(Member(run.Out, "numbered"), "14");
  EXPECT_EQ(Member(run.Out, "stale_index"), "true");
  EXPECT_EQ(Member(run.Out, "stale_frames"), "3");
  // Guard slots from the stale write position on, then the newest it admits.
  EXPECT_NE(run.Out.find("\"outside\":[{\"file\":1,\"slot\":1,\"stamp\":\"2010-04-01T00:00:31\",\"reason\":\"guard\"},"
                         "{\"file\":1,\"slot\":2,\"stamp\":\"2010-04-01T00:00:32\",\"reason\":\"guard\"},"
                         "{\"file\":1,\"slot\":3,\"stamp\":\"2010-04-01T00:00:33\",\"reason\":\"guard\"},"
                         "{\"file\":1,\"slot\":4,\"stamp\":\"2010-04-01T00:00:14\",\"reason\":\"guard\"},"
                         "{\"file\":1,\"slot\":5,\"stamp\":\"2010-04-01T00:00:15\",\"reason\":\"guard\"},"
                         "{\"file\":1,\"slot\":0,\"stamp\":\"2010-04-01T00:00:30\",\"reason\":\"newest\"}]"),
            std::string::npos)
      << run.Out;

  // One data file's path stands for its whole folder: the rows for record_1.tag and for all files
  // are expected though record_0.tag was named.
  const Outcome text = RunTag(scratch, {"survey", folder / "record_0.tag"});
  ASSERT_EQ(text.Exit, 0) << text.Err;
  // Slots, frames, numbered, outside: in file 1 only slots 6 to 9 are numbered, so 4 and 6. File 0
  // is numbered whole, which brings the total to 14 and 6.
  EXPECT_NE(text.Out.find("record_1.tag         10       10        4        6\n"), std::string::npos) << text.Out;
  EXPECT_NE(text.Out.find("all                  20       20       14        6\n"), std::string::npos) << text.Out;
  EXPECT_NE(text.Out.find("stale index: 3 frames"), std::string::npos) << text.Out;
  EXPECT_NE(text.Out.find("  record_1.tag   slot      0  2010-04-01 00:00:30  newest\n"), std::string::npos)
      << text.Out;
}

TEST(SurveyCommand, InfoAndVerifyTellAStaleIndexAndOnlyThen) {
  TempFolder scratch;
  const struct {
    std::int64_t IndexedAfter;
    const char* Stale;
    const char* Frames;
  } rows[] = {{34, "false", "0"}, {31, "true", "3"}};
  for (const auto& row : rows) {
    TempFolder folder;
    ASSERT_TRUE(kesto::testing::WriteCard(folder.Path(), Ring(row.IndexedAfter)));
    // info is given no --json, yet its output is read by member name just as verify's is.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"info", folder.Path()}, {"verify", folder.Path(), "--quick", "--json"}}) {
      const Outcome run = RunTag(scratch, command);
      EXPECT_EQ(Member(run.Out, "stale_index"), row.Stale) << command[0] << " " << run.Out;
      EXPECT_EQ(Member(run.Out, "stale_frames"), row.Frames) << command[0] << " " << run.Out;
    }
    const Outcome text = RunTag(scratch, {"verify", folder.Path(), "--quick"});
    // Compared as two truths, so the row of 34 also proves that the line is absent when the index
    // is current.
    EXPECT_EQ(text.Out.find("stale index: 3 frames after the newest") != std::string::npos, row.IndexedAfter == 31)
        << text.Out;
  }
}

TEST(SurveyCommand, RefusesAFolderWithoutDataFilesAndAWrongCommandLine) {
  TempFolder scratch, empty;
  const Outcome none = RunTag(scratch, {"survey", empty.Path(), "--json"});
  EXPECT_EQ(none.Exit, 1);
  // The failure is told twice: as an error member on standard output for a program reading the
  // JSON, and in words on standard error.
  EXPECT_TRUE(Member(none.Out, "error").has_value()) << none.Out;
  EXPECT_NE(none.Err.find("no data files"), std::string::npos) << none.Err;
  EXPECT_EQ(RunTag(scratch, {"survey"}).Exit, 2);
  // The folder has no data files either, which alone would give 1; status 2 shows that the unknown
  // option decides.
  EXPECT_EQ(RunTag(scratch, {"survey", empty.Path(), "--frames"}).Exit, 2);
}

// The stale ring: its 20 frames stamped 14 to 33 s, of which the index
// numbers 14 (own frame 0 is stamped 16 s); with --all-frames frame n is
// the one stamped 14 + n.
TEST(AllFramesOption, EveryCommandReadsEveryFrameOldestFirst) {
  TempFolder scratch, folder;
  ASSERT_TRUE(kesto::testing::WriteCard(folder.Path(), Ring(31)));
  // Frame number, file, slot and own number. Frame 2 is stamped 16 s, in file 1 slot 6, where the
  // index starts counting, so its own number is 0; the other three lie outside the index and have
  // null.
  const struct {
    const char* Frame;
    const char* File;
    const char* Slot;
    const char* Own;
  } frames[] = {{"0", "1", "4", "null"}, {"2", "1", "6", "0"}, {"19", "1", "3", "null"}, {"16", "1", "0", "null"}};
  for (const auto& row : frames) {
    const Outcome run = RunTag(scratch, {"frame", folder.Path(), row.Frame, "--all-frames"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(Member(run.Out, "file"), row.File) << run.Out;
    EXPECT_EQ(Member(run.Out, "slot"), row.Slot) << run.Out;
    EXPECT_EQ(Member(run.Out, "own_frame"), row.Own) << run.Out;
  }
  // Without the option the member is absent altogether, not null.
  EXPECT_EQ(Member(RunTag(scratch, {"frame", folder.Path(), "2"}).Out, "own_frame"), std::nullopt);
  // The last frame is 19. A number past the end is a failure of the request on this recording,
  // status 1, not a wrong command line.
  EXPECT_EQ(RunTag(scratch, {"frame", folder.Path(), "20", "--all-frames"}).Exit, 1);

  const Outcome verify = RunTag(scratch, {"verify", folder.Path(), "--all-frames", "--json"});
  EXPECT_EQ(verify.Exit, 0) << verify.Err;
  EXPECT_EQ(Member(verify.Out, "good"), "20") << verify.Out;
  EXPECT_EQ(Member(verify.Out, "numbering"), "\"all-frames\"") << verify.Out;
  const Outcome own = RunTag(scratch, {"verify", folder.Path(), "--json"});
  EXPECT_EQ(Member(own.Out, "good"), "14");
  EXPECT_EQ(Member(own.Out, "numbering"), "\"index\"");

  // The newest frames, which the stale index leaves out, are found last.
  for (const std::vector<std::string>& how : {std::vector<std::string>{}, {"--sorted"}}) {
    // The stamp of 32 s is frame 32 - 14 = 18, and the plain and the --sorted search must agree on
    // it.
    std::vector<std::string> command = {"find", folder.Path(), "2010-04-01 00:00:32", "--all-frames", "--json"};
    command.insert(command.end(), how.begin(), how.end());
    const Outcome find = RunTag(scratch, command);
    EXPECT_EQ(find.Exit, 0) << find.Err;
    EXPECT_EQ(Member(find.Out, "frame"), "18") << find.Out;
  }

  // Both ends of the range are included, and the file names carry the --all-frames number beside
  // the stamp.
  const Outcome extract = RunTag(
      scratch, {"extract", folder.Path(), "--from", "18", "--to", "19", "--dir", scratch / "out", "--all-frames"});
  EXPECT_EQ(extract.Exit, 0) << extract.Err;
  EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "out/100401_000032_frame18.jpg"));
  EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "out/100401_000033_frame19.jpg"));

  // The activity scan over all 20, kept in no cache: the files' identity
  // names the recording's own numbering.
  {
    // A cache folder of its own, empty at the start. The --all-frames scan must run first: the
    // plain scan below creates kesto-player, after which its absence could no longer be checked.
    TempFolder cache;
    const kesto::testing::ScopedVariable xdg("XDG_CACHE_HOME", cache.Path());
    const Outcome activity = RunTag(scratch, {"activity", folder.Path(), "--all-frames", "--json"});
    EXPECT_EQ(activity.Exit, 0) << activity.Err;
    EXPECT_EQ(Member(activity.Out, "frames"), "20") << activity.Out;
    EXPECT_FALSE(std::filesystem::exists(cache / "kesto-player")) << "kept";
    EXPECT_EQ(Member(RunTag(scratch, {"activity", folder.Path(), "--json"}).Out, "frames"), "14");
    EXPECT_TRUE(std::filesystem::exists(cache / "kesto-player"));
  }

  TempFolder empty;
  const Outcome none = RunTag(scratch, {"verify", empty.Path(), "--all-frames", "--json"});
  EXPECT_EQ(none.Exit, 1);
  EXPECT_NE(none.Err.find("no data files"), std::string::npos) << none.Err;
  // Even with nothing to verify, the JSON still gives a result, so a reader need not rely on the
  // status alone.
  EXPECT_EQ(Member(none.Out, "result"), "\"unknown\"") << none.Out;
  EXPECT_EQ(RunTag(scratch, {"info", folder.Path(), "--all-frames"}).Exit, 2);
}

}  // namespace
}  // namespace kesto::tag::testing
