// kesto-tag survey, and the stale index that info and verify tell, run as a
// user would run them on cards made slot by slot.
#include <gtest/gtest.h>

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
  Record(card, 2, 10, 34, 0);
  card.Index = IndexAfter(2, 10, indexedAfter);
  return card;
}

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

  const Outcome text = RunTag(scratch, {"survey", folder / "record_0.tag"});
  ASSERT_EQ(text.Exit, 0) << text.Err;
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
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"info", folder.Path()}, {"verify", folder.Path(), "--quick", "--json"}}) {
      const Outcome run = RunTag(scratch, command);
      EXPECT_EQ(Member(run.Out, "stale_index"), row.Stale) << command[0] << " " << run.Out;
      EXPECT_EQ(Member(run.Out, "stale_frames"), row.Frames) << command[0] << " " << run.Out;
    }
    const Outcome text = RunTag(scratch, {"verify", folder.Path(), "--quick"});
    EXPECT_EQ(text.Out.find("stale index: 3 frames after the newest") != std::string::npos, row.IndexedAfter == 31)
        << text.Out;
  }
}

TEST(SurveyCommand, RefusesAFolderWithoutDataFilesAndAWrongCommandLine) {
  TempFolder scratch, empty;
  const Outcome none = RunTag(scratch, {"survey", empty.Path(), "--json"});
  EXPECT_EQ(none.Exit, 1);
  EXPECT_TRUE(Member(none.Out, "error").has_value()) << none.Out;
  EXPECT_NE(none.Err.find("no data files"), std::string::npos) << none.Err;
  EXPECT_EQ(RunTag(scratch, {"survey"}).Exit, 2);
  EXPECT_EQ(RunTag(scratch, {"survey", empty.Path(), "--frames"}).Exit, 2);
}

}  // namespace
}  // namespace kesto::tag::testing
