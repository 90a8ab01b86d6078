// acquire and acquire --check run as a user would run them: the statuses,
// what they print, a changed byte named, and a stop by signal leaving
// nothing.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/card_folder.h"
#include "tests/tools/tag_runner.h"

namespace kesto::tag {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::Member;
using testing::Outcome;
using testing::RunTag;
using testing::TempFolder;

TEST(Acquire, CopiesThenChecksAndNamesTheFileWithAChangedByte) {
  TempFolder scratch, root;
  const std::string card = root / "card/", target = root / "case";
  ASSERT_TRUE(kesto::testing::WriteCardFolder(card));
  const Outcome copied = RunTag(scratch, {"acquire", card, target});
  EXPECT_EQ(copied.Exit, 0) << copied.Err;
  EXPECT_EQ(copied.Out.rfind("verified: 5 files, ", 0), 0u) << copied.Out;

  const Outcome same = RunTag(scratch, {"acquire", "--check", target, "--json"});
  EXPECT_EQ(same.Exit, 0) << same.Err;
  EXPECT_EQ(Member(same.Out, "result"), "\"same\"") << same.Out;
  EXPECT_EQ(Member(same.Out, "same"), "5");

  {
    std::fstream data(target + "/record_0.tag", std::ios::in | std::ios::out | std::ios::binary);
    data.seekp(40000);
    data.put('\x01');
  }
  const Outcome differs = RunTag(scratch, {"acquire", "--check", target});
  EXPECT_EQ(differs.Exit, 1) << differs.Err;
  EXPECT_EQ(differs.Out, "record_0.tag: differs\n4 of 5 files as acquired; the others differ from SHA256SUMS\n");

  // A second copy into the case folder, which holds files now, is refused.
  const Outcome again = RunTag(scratch, {"acquire", card, target});
  EXPECT_EQ(again.Exit, 1);
  EXPECT_EQ(again.Err, "kesto-tag: " + target + ": holds files; acquire copies only into a new or empty folder\n");
}

TEST(Acquire, AWrongCommandLineIsStatusTwo) {
  TempFolder scratch;
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"acquire"}, {"acquire", "one"}, {"acquire", "--check"}, {"acquire", "--check", "a", "b"},
           {"acquire", "a", "b", "--quick"}}) {
    const Outcome run = RunTag(scratch, arguments);
    EXPECT_EQ(run.Exit, 2) << arguments.size();
    EXPECT_NE(run.Err.find("try 'kesto-tag --help'"), std::string::npos) << run.Err;
  }
}

// Ctrl-C stops it with 130, and every file it wrote and the folder it made
// are gone.
TEST(Acquire, AStopBySignalLeavesNothing) {
  TempFolder scratch, root;
  const std::string card = root / "card/", target = root / "cases/case";
  // Large enough to be caught half-way: four files of 25 MiB each.
  ASSERT_TRUE(kesto::testing::WriteCardFolder(card, 4, 800));
  kesto::testing::ChildProcess tag = testing::StartTag(scratch, {"acquire", card, target});
  ASSERT_GT(tag.Pid(), 0);
  bool begun = false;
  for (const auto deadline = steady_clock::now() + 20s; !begun && steady_clock::now() < deadline;) {
    begun = fs::exists(target + "/record_1.tag");
    if (!begun) std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(begun);
  ASSERT_EQ(::kill(tag.Pid(), SIGINT), 0);
  const Outcome run = testing::WaitTag(scratch, tag);
  EXPECT_EQ(run.Exit, 130) << run.Err;
  EXPECT_EQ(run.Err, "kesto-tag: " + target + ": interrupted\n");
  EXPECT_FALSE(fs::exists(root / "cases"));
}

}  // namespace
}  // namespace kesto::tag
