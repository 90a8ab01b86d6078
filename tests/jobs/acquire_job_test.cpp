// The verified copy of a card folder: against sha256sum and cmp, from a
// read-only card, with a read error and a stop half-way, the refusals, and
// the check that names a changed file. POSIX only: sha256sum and cmp, the
// judges, and the card's access times are the host's.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>

#include "jobs/acquire_job.h"
#include "os/copy_files.h"
#include "tests/support/card_folder.h"
#include "tests/support/file_contents.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/shell_output.h"
#include "tests/support/temp_folder.h"

namespace kesto::jobs {
namespace {

namespace fs = std::filesystem;
using kesto::testing::ReadText;
using kesto::testing::ShellOutput;
using kesto::testing::TempFolder;

// The files of a folder, every level down, relative to it.
std::vector<std::string> FilesIn(const std::string& folder) {
  // Directory iteration comes in no set order, so the names are sorted to let callers compare
  // whole lists. Directories are left out, so an empty one does not show here.
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) names.push_back(fs::relative(entry.path(), folder).generic_string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets a fresh card folder, written before its body runs; the case folder is left for
// the job to create. Run copies the one into the other, and Record reads back what the job wrote
// there.
class AcquireTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kesto::testing::WriteCardFolder(card_)); }
  // The read faults are held outside the fixture, so they are cleared even when a failed assertion
  // leaves a test early; otherwise they could reach the next test.
  void TearDown() override { os::ClearReadFaultsForTesting(); }

  // Two levels of failure come back: a refusal is an error of the Result itself, while a read
  // error during the copy leaves the Result Ok and sets Failed in the report. A test of a good
  // copy has to look at both.
  os::Result<AcquireReport> Run(const JobControl& control = {}) {
    return Acquire({card_, case_, "kesto-tag", "9.9"}, control);
  }
  nlohmann::json Record() const { return nlohmann::json::parse(ReadText(case_ + "/" + AcquisitionFileName)); }

  TempFolder temp_;
  // These paths are built from temp_, so temp_ must stay declared before them. The card path ends
  // in a slash and takes a file name directly; the case path needs one added.
  const std::string card_ = temp_ / "card/";
  const std::string case_ = temp_ / "cases/case-1";
};

TEST_F(AcquireTest, TheCopyIsTheCardsAsSha256sumAndCmpSeeIt) {
  fs::create_symlink("notes.txt", card_ + "link");
  // A backslash is an ordinary character in a POSIX file name. sha256sum marks and escapes such a
  // name in its list, so the list written by the job must do the same for the check below to find
  // the file.
  std::ofstream(card_ + "back\\slash") << "a name sha256sum escapes\n";
  std::int64_t lastDone = 0, lastTotal = 0;
  const auto report = Run({[&](std::int64_t done, std::int64_t total) { lastDone = done, lastTotal = total; }});
  ASSERT_TRUE(report.Ok()) << report.Error();
  ASSERT_TRUE(report->Failed.Ok()) << report->Failed.Error();

  // In byte order, capitals first, because the record's files are compared with this list by index
  // further down. The symbolic link is absent: it is not copied.
  const std::vector<std::string> copied = {"DCIM/info.txt", "back\\slash", "index.cfg", "notes.txt",
                                           "record_0.tag", "record_1.tag"};
  std::vector<std::string> expected = copied;
  expected.push_back(SumsFileName);
  expected.push_back(AcquisitionFileName);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(case_), expected);
  for (const std::string& name : copied) {
    // cmp prints nothing for equal files, so the echo after && gives the test a text to look for.
    // The single quotes keep the shell from touching the backslash.
    EXPECT_EQ(ShellOutput("cmp '" + card_ + name + "' '" + case_ + "/" + name + "' && echo same"), "same\n") << name;
  }
  // sha256sum checks every listed file, and lists them all.
  const std::string check = ShellOutput("cd '" + case_ + "' && sha256sum -c SHA256SUMS 2>&1; echo status $?");
  EXPECT_NE(check.find("status 0"), std::string::npos) << check;
  // One line for each of the six files and one for the status make seven. Any warning from
  // sha256sum comes in through 2>&1 and would break the count too.
  EXPECT_EQ(std::count(check.begin(), check.end(), '\n'), static_cast<long>(copied.size()) + 1) << check;
  EXPECT_EQ(check.find(AcquisitionFileName), std::string::npos);
  // Both read every byte twice: the original and the copy.
  EXPECT_EQ(lastTotal, 2 * static_cast<std::int64_t>(report->Bytes));
  EXPECT_EQ(lastDone, lastTotal);

  const nlohmann::json record = Record();
  EXPECT_EQ(record["result"], "verified");
  EXPECT_EQ(record["program"], "kesto-tag");
  EXPECT_EQ(record["version"], "9.9");
  EXPECT_EQ(record["source"], card_);
  // Must stop the test on a mismatch: the loop below indexes a const array, where going past the
  // end is undefined.
  ASSERT_EQ(record["files"].size(), copied.size());
  const std::regex utc(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z)");
  const std::regex local(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?[+-]\d\d:\d\d)");
  for (const char* when : {"started", "ended"}) {
    EXPECT_TRUE(std::regex_match(record[when]["utc"].get<std::string>(), utc)) << record[when];
    EXPECT_TRUE(std::regex_match(record[when]["local"].get<std::string>(), local)) << record[when];
  }
  for (std::size_t n = 0; n < copied.size(); ++n) {
    const auto& file = record["files"][n];
    EXPECT_EQ(file["name"], copied[n]);
    EXPECT_EQ(file["size"], fs::file_size(card_ + copied[n]));
    // The digest sha256sum makes of the original.
    const std::string digest = ShellOutput("sha256sum < '" + card_ + copied[n] + "'").substr(0, 64);
    // The digest was taken from standard input, so no file name is involved. Given the name with
    // the backslash, sha256sum would start its line with an escape mark and the first 64
    // characters would be off by one.
    EXPECT_EQ(file["sha256"], digest) << copied[n];
    EXPECT_TRUE(std::regex_match(file["modified"]["utc"].get<std::string>(), utc));
  }
  EXPECT_EQ(record["files"][2]["kind"], "index");
  EXPECT_EQ(record["files"][4]["kind"], "data");
  EXPECT_EQ(record["files"][3]["kind"], "other");
  ASSERT_EQ(record["not_copied"].size(), 1u);
  EXPECT_EQ(record["not_copied"][0]["name"], "link");
  EXPECT_TRUE(record["missing"].empty());

  const auto checked = CheckAcquisition(case_, {});
  ASSERT_TRUE(checked.Ok()) << checked.Error();
  EXPECT_TRUE(checked->AllSame());
  // The check counts the copied files only, not the two record files beside them.
  EXPECT_EQ(checked->Files.size(), copied.size());
}

TEST_F(AcquireTest, LocalTimesCarryTheZonesOffset) {
  const char* zone = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer from getenv. After that the pointer
  // serves only to tell whether the variable was set.
  const std::string was = zone ? zone : "";
  ::setenv("TZ", "Asia/Kolkata", 1);
  ::tzset();
  const auto report = Run();
  // Restored before the first assertion, so that a failure cannot leave later tests in the wrong
  // zone. An unset TZ is not the same as an empty one, hence the two branches.
  zone ? ::setenv("TZ", was.c_str(), 1) : ::unsetenv("TZ");
  ::tzset();
  ASSERT_TRUE(report.Ok()) << report.Error();
  const std::string utc = Record()["started"]["utc"], local = Record()["started"]["local"];
  EXPECT_EQ(local.substr(local.size() - 6), "+05:30") << local;
  // The same moment: 5 h 30 min later on the clock.
  const int utcMinutes = std::stoi(utc.substr(11, 2)) * 60 + std::stoi(utc.substr(14, 2));
  const int localMinutes = std::stoi(local.substr(11, 2)) * 60 + std::stoi(local.substr(14, 2));
  // Adding a day before the remainder covers a local clock already past midnight: 20:10 UTC is
  // 1210 and 01:40 local is 100, so 100 - 1210 + 1440 = 330.
  EXPECT_EQ((localMinutes - utcMinutes + 24 * 60) % (24 * 60), 330);
}

TEST_F(AcquireTest, TheCardKeepsItsAccessTimes) {
  // Access times set back before the modification times: a read that
  // moved them would show even under relatime.
  const timespec times[2] = {{1000000000, 0}, {0, UTIME_OMIT}};
  for (const char* name : {"index.cfg", "record_0.tag"}) {
    // UTIME_OMIT leaves the modification time as it was, so only the access time moves back.
    ASSERT_EQ(::utimensat(AT_FDCWD, (card_ + name).c_str(), times, 0), 0);
  }
  ASSERT_TRUE(Run().Ok());
  for (const char* name : {"index.cfg", "record_0.tag"}) {
    // stat reads no file content, so looking does not itself move the access time.
    struct stat st {};
    ASSERT_EQ(::stat((card_ + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000) << name;
  }
}

TEST_F(AcquireTest, AReadOnlyCardIsCopied) {
  const kesto::testing::ReadOnlyFolder readOnly(card_);
  // Where the folder could not be made read-only, a pass would prove nothing, so the test is
  // skipped.
  if (!readOnly.Active()) GTEST_SKIP() << kesto::testing::ReadOnlyFolder::WhyNot();
  const auto report = Run();
  ASSERT_TRUE(report.Ok()) << report.Error();
  EXPECT_TRUE(report->Failed.Ok()) << report->Failed.Error();
  // The five files of the plain card; the link and the backslash name belong to the first test
  // alone.
  EXPECT_EQ(report->Files.size(), 5u);
  EXPECT_EQ(Record()["result"], "verified");
}

TEST_F(AcquireTest, AReadErrorHalfWayFailsTheCopyNamingFileAndOffset) {
  const std::uint64_t at = 3 * 512 * 1024;  // 1.5 MiB into a 2 MiB file
  os::FailReadsForTesting(card_ + "record_1.tag", at);
  const auto report = Run();
  ASSERT_TRUE(report.Ok()) << report.Error();
  EXPECT_EQ(report->Failed.Error(), "record_1.tag: cannot read at offset " + std::to_string(at) + ": Input/output error");
  // No copy passes for the card's: the record of the failure alone stays.
  EXPECT_EQ(FilesIn(case_), std::vector<std::string>{AcquisitionFileName});
  const nlohmann::json record = Record();
  EXPECT_EQ(record["result"], "failed");
  EXPECT_EQ(record["error"], report->Failed.Error());
  for (const auto& file : record["files"]) EXPECT_FALSE(file["verified"].get<bool>());
  const auto checked = CheckAcquisition(case_, {});
  ASSERT_FALSE(checked.Ok());
  EXPECT_NE(checked.Error().find("acquisition.json tells why the copy failed"), std::string::npos) << checked.Error();
}

TEST_F(AcquireTest, AStopHalfWayTakesBackAllItWrote) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "into an empty folder" : "into a new folder");
    if (existing) fs::create_directories(case_);
    // A new flag for each round; one still raised from the first would stop the second at its
    // start.
    std::atomic<bool> stop{false};
    const auto report = Run({[&](std::int64_t done, std::int64_t total) {
                               // The total counts both readings of every byte, so at a third of it
                               // the job has work behind it and work still ahead.
                               if (done > total / 3) stop = true;
                             },
                             &stop});
    ASSERT_TRUE(report.Ok()) << report.Error();
    EXPECT_TRUE(report->Cancelled);
    // The folder the job made goes, with the one above it; one that was
    // there stays, empty.
    EXPECT_EQ(fs::exists(case_), existing);
    EXPECT_EQ(fs::exists(temp_ / "cases"), existing);
    // is_empty throws on a path that does not exist, so it is asked only in the round where the
    // folder should remain.
    if (existing) {
      EXPECT_TRUE(fs::is_empty(case_));
    }
  }
}

TEST_F(AcquireTest, RefusesWhatWouldWriteOverFilesOrOntoTheCard) {
  fs::create_directories(temp_ / "full");
  std::ofstream(temp_ / "full/old.txt") << "kept";
  fs::create_directories(temp_ / "empty");
  const std::string copied = temp_ / "copied/";
  ASSERT_TRUE(kesto::testing::WriteCardFolder(copied));
  std::ofstream(copied + SumsFileName) << "an earlier copy's";
  // Each row has one thing wrong with it. The last three share a target that does not exist, so
  // only their source can be the reason for the refusal.
  const struct {
    std::string source, target, says;
  } cases[] = {
      {card_, temp_ / "full", "holds files; acquire copies only into a new or empty folder"},
      {card_, card_ + "case", "inside the folder copied; the card is never written"},
      {card_ + "notes.txt", temp_ / "new", "not a folder"},
      {temp_ / "empty", temp_ / "new", "holds no recording"},
      {copied, temp_ / "new", "holds a file named SHA256SUMS, the name of the copy's own record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const auto report = Acquire({c.source, c.target, "kesto-tag", "9.9"}, {});
    // Refusals are errors of the Result itself, and the checks after the loop show that they come
    // before anything is created or changed.
    ASSERT_FALSE(report.Ok());
    EXPECT_NE(report.Error().find(c.says), std::string::npos) << report.Error();
  }
  EXPECT_EQ(FilesIn(temp_ / "full"), std::vector<std::string>{"old.txt"});
  EXPECT_FALSE(fs::exists(card_ + "case"));
  EXPECT_FALSE(fs::exists(temp_ / "new"));
}

TEST_F(AcquireTest, ADataFileTheIndexNamesButTheCardLacksIsListedAsMissing) {
  fs::remove(card_ + "record_1.tag");
  const auto report = Run();
  // A missing data file does not make the job refuse the card; it is reported in both the report
  // and the record.
  ASSERT_TRUE(report.Ok()) << report.Error();
  EXPECT_EQ(report->Missing, std::vector<std::string>{"record_1.tag"});
  EXPECT_EQ(Record()["missing"], nlohmann::json::array({"record_1.tag"}));
}

TEST_F(AcquireTest, TheCheckNamesEveryFileThatNoLongerMatches) {
  ASSERT_TRUE(Run().Ok());
  {
    // Opening for both reading and writing keeps the content, where writing alone would empty the
    // file. The offset lies inside the 2 MiB file, so one byte changes and the size does not. The
    // closing brace flushes it before the check reads.
    std::fstream data(case_ + "/record_1.tag", std::ios::in | std::ios::out | std::ios::binary);
    data.seekp(1234567);
    data.put('\x5A');
  }
  fs::remove(case_ + "/notes.txt");
  std::ofstream(case_ + "/added.jpg") << "put there later";
  const auto checked = CheckAcquisition(case_, {});
  ASSERT_TRUE(checked.Ok()) << checked.Error();
  EXPECT_FALSE(checked->AllSame());
  std::map<std::string, CheckVerdict> verdicts;
  for (const CheckedFile& file : checked->Files) verdicts[file.Name] = file.Verdict;
  // Comparing whole maps also catches a file too many or too few. The two record files get no
  // verdict, while the added picture does.
  EXPECT_EQ(verdicts, (std::map<std::string, CheckVerdict>{{"DCIM/info.txt", CheckVerdict::Same},
                                                           {"added.jpg", CheckVerdict::NotListed},
                                                           {"index.cfg", CheckVerdict::Same},
                                                           {"notes.txt", CheckVerdict::Unreadable},
                                                           {"record_0.tag", CheckVerdict::Same},
                                                           {"record_1.tag", CheckVerdict::Differs}}));
  // sha256sum agrees about the changed byte.
  EXPECT_NE(ShellOutput("cd '" + case_ + "' && sha256sum -c SHA256SUMS 2>/dev/null").find("record_1.tag: FAILED"),
            std::string::npos);
}

}  // namespace
}  // namespace kesto::jobs

#endif  // _WIN32
