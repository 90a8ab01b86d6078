// make-sample on folders a hostile card or a full disk could give it: it
// writes only into a new or empty folder, and a failure or a stop leaves
// nothing, neither files nor the folders it made.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/robustness/folder_state.h"
#include "tests/support/links.h"
#include "tests/support/shell_output.h"
#include "tests/tools/tag_runner.h"

namespace kesto::tag {
namespace {

using kesto::robustness::FolderState;
using kesto::testing::ShellOutput;
using testing::Outcome;
using testing::RunTag;
using testing::TempFolder;
using namespace std::chrono;

// Refused with status 1 and the reason, the folder as it was: nothing read
// through a link, nothing waited for on a FIFO, no recording replaced.
TEST(MakeSample, RefusesAFolderThatHoldsAnything) {
  TempFolder scratch, elsewhere;
  const std::string target = elsewhere / "nine.txt";
  ASSERT_TRUE(writer::WriteFile(target, std::vector<std::uint8_t>(9, 'x')));
  struct Row {
    const char* Name;
    std::function<bool(const std::string& dir)> Fill;
    const char* Reason;
  };
  const Row rows[] = {
      {"a recording",
       [](const std::string& dir) {
         return writer::WriteIndex(dir, writer::SingleFileIndex(1)) &&
                writer::WriteDataFile(writer::DataFilePath(dir, 0), std::vector<writer::SlotSpec>(1));
       },
       "holds a recording; not replaced"},
      {"a link record_2.tag",
       [&](const std::string& dir) { return kesto::testing::MakeSymbolicLink(target, dir + "/record_2.tag"); },
       "holds a recording; not replaced"},
      {"a FIFO record_1.tag",
       [](const std::string& dir) { return ::mkfifo((dir + "/record_1.tag").c_str(), 0600) == 0; },
       "holds a recording; not replaced"},
      {"another file", [](const std::string& dir) { return writer::WriteFile(dir + "/notes.txt", {}); },
       "not empty"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TempFolder dir;
    ASSERT_TRUE(row.Fill(dir.Path()));
    const FolderState before = FolderState::Of(dir.Path());
    const Outcome run = RunTag(scratch, {"make-sample", dir.Path()});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Err, "kesto-tag: " + dir.Path() + ": " + row.Reason +
                           ": make-sample writes only into a new or empty folder\n");
    EXPECT_EQ(run.Out, "");
    const FolderState after = FolderState::Of(dir.Path());
    EXPECT_EQ(after, before) << after.DifferencesFrom(before);
  }
  EXPECT_EQ(testing::ReadText(target), "xxxxxxxxx");
}

// A full disk, stood in for by the file size limit: the error, and neither
// a file nor the folders made for it; an empty folder given stays, empty.
TEST(MakeSample, AFullDiskLeavesNothing) {
  TempFolder scratch, root;
  for (const std::string& dir : {root / "new/deeper", root.Path()}) {
    SCOPED_TRACE(dir);
    const std::string status = ShellOutput("ulimit -f 20000; '" KESTO_TAG_PROGRAM "' make-sample '" + dir +
                                           "' >/dev/null 2>'" + (scratch / "err.txt") + "'; echo $?");
    EXPECT_EQ(status, "1\n");
    const std::string error = testing::ReadText(scratch / "err.txt");
    EXPECT_NE(error.find("record_0.tag: cannot write: File too large"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_empty(root.Path()));
  }
}

// Ctrl-C, SIGTERM and SIGHUP stop it with 128 + the signal, the files it
// was writing and the folders it made removed.
class StoppedSample : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(StoppedSample, LeavesNothing) {
  const auto [signal, status] = GetParam();
  TempFolder scratch, root;
  const std::string dir = root / "new/sample";
  kesto::testing::ChildProcess tag = testing::StartTag(scratch, {"make-sample", dir});
  ASSERT_GT(tag.Pid(), 0);
  // Interrupted once the first data file is written and the second begun.
  bool secondBegun = false;
  for (const auto deadline = steady_clock::now() + 20s; !secondBegun && steady_clock::now() < deadline;) {
    std::error_code ignored;
    for (auto it = std::filesystem::directory_iterator(dir, ignored); it != std::filesystem::directory_iterator();
         ++it) {
      secondBegun = secondBegun || it->path().filename().string().starts_with(".record_1.tag.part");
    }
    if (!secondBegun) std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(secondBegun);
  ASSERT_EQ(::kill(tag.Pid(), signal), 0);
  const Outcome run = testing::WaitTag(scratch, tag);
  EXPECT_EQ(run.Exit, status) << run.Err;
  EXPECT_EQ(run.Err, "kesto-tag: " + dir + ": interrupted\n");
  EXPECT_EQ(run.Out, "");
  EXPECT_TRUE(std::filesystem::is_empty(root.Path()));
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedSample,
                         ::testing::Values(std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}));

}  // namespace
}  // namespace kesto::tag
