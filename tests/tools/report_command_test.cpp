// report, run as a user would run it, its PDF read back with poppler's
// tools and its HTML and JSON searched: every file's digest as sha256sum
// makes it, the verdict counts, the bookmark's note (Chinese), picture and
// JPEG digest as `frame --out` writes the bytes, numbered pages, embedded
// fonts; never over an existing file; a wrong command line is status 2;
// Ctrl-C stops it.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "tests/support/card_folder.h"
#include "tests/support/environment.h"
#include "tests/support/shell_output.h"
#include "tests/support/still_scene.h"
#include "tests/tools/tag_runner.h"

namespace kesto::tag {
namespace {

namespace fs = std::filesystem;
using kesto::testing::ShellOutput;
using testing::Outcome;
using testing::RunTag;
using testing::TempFolder;

constexpr const char* Note = "门口有人 a man at the gate";

std::string Sha256sum(const std::string& path) { return ShellOutput("sha256sum '" + path + "'").substr(0, 64); }

// Text as pdftotext gives it, the lines joined: a table may break a line.
std::string PdfText(const std::string& path) { return ShellOutput("pdftotext -enc UTF-8 '" + path + "' -"); }

class ReportCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(ShellOutput("command -v pdftotext pdfimages pdffonts").empty())
        << "poppler-utils (scripts/deps.sh) is needed to read the report back";
    kesto::testing::StillScene scene;
    auto slots = kesto::testing::StillSceneSlots(scene, 10);
    slots[3].Magic = 0;
    ASSERT_TRUE(kesto::testing::WriteStillRecording(folder_.Path(), slots));
    ASSERT_EQ(RunTag(scratch_, {"bookmarks", folder_.Path(), "add", "6", Note}).Exit, 0);
    ASSERT_EQ(RunTag(scratch_, {"frame", folder_.Path(), "6", "--out", scratch_ / "frame6.jpg"}).Exit, 0);
  }
  Outcome Report(const std::string& out, std::vector<std::string> more = {}) {
    std::vector<std::string> arguments{"report", folder_.Path(), out};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunTag(scratch_, arguments);
  }
  // Every digest the report must hold: each file's, and the bookmark's JPEG's.
  std::vector<std::string> Digests() const {
    std::vector<std::string> digests;
    for (const char* name : {"index.cfg", "record_0.tag"}) digests.push_back(Sha256sum(folder_ / name));
    digests.push_back(Sha256sum(scratch_ / "frame6.jpg"));
    return digests;
  }

  TempFolder folder_, scratch_, out_, data_, cache_;
  kesto::testing::ScopedVariable dataHome_{"XDG_DATA_HOME", data_.Path()};
  kesto::testing::ScopedVariable cacheHome_{"XDG_CACHE_HOME", cache_.Path()};
};

TEST_F(ReportCommand, ThePdfHoldsEveryDigestCountAndNoteWithThePictureSharpAndItsFontsEmbedded) {
  const std::string pdf = out_ / "report.pdf";
  const Outcome run = Report(pdf);
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(run.Err, "");  // nothing of Qt's own notes
  const std::string text = PdfText(pdf);
  for (const std::string& digest : Digests()) EXPECT_NE(text.find(digest), std::string::npos) << digest << "\n" << text;
  EXPECT_NE(text.find(Note), std::string::npos) << text;
  EXPECT_NE(text.find("录像报告"), std::string::npos);
  EXPECT_NE(text.find("Page 1 of "), std::string::npos);
  EXPECT_NE(text.find("第 1 页，共 "), std::string::npos);
  EXPECT_NE(text.find("kesto-tag " KESTO_VERSION), std::string::npos);
  EXPECT_NE(text.find(folder_.Path()), std::string::npos);
  // Frames checked: 9 good, 0 incomplete, 1 bad (slot 3), 0 unreadable, 0 outside the index.
  std::string flat;  // the words, one space between each
  for (const char c : text) {
    const bool space = c == '\n' || c == ' ';
    if (!space) flat += c;
    if (space && !flat.empty() && flat.back() != ' ') flat += ' ';
  }
  EXPECT_NE(flat.find("Outside the index 9 0 1 0 0"), std::string::npos) << flat;
  EXPECT_NE(flat.find("Not scanned"), std::string::npos);

  // One picture, the frame's own 352 x 288 pixels, none made smaller.
  const std::string images = ShellOutput("pdfimages -list '" + pdf + "' | tail -n +3");
  EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 1) << images;
  EXPECT_NE(images.find(" 352   288 "), std::string::npos) << images;
  // Every font embedded: a reader elsewhere sees the same letters.
  const std::string fonts = ShellOutput("pdffonts '" + pdf + "' | tail -n +3");
  ASSERT_FALSE(fonts.empty());
  EXPECT_NE(fonts.find("WenQuanYi"), std::string::npos) << fonts;
  EXPECT_EQ(ShellOutput("pdffonts '" + pdf + "' | tail -n +3 | awk '$(NF-4) != \"yes\"'"), "") << fonts;
}

TEST_F(ReportCommand, TheHtmlNeedsNothingElseAndTheJsonSaysTheSame) {
  const std::string html = out_ / "report.html";
  const Outcome run = Report(html, {"--json"});
  ASSERT_EQ(run.Exit, 0) << run.Err;
  const std::string page = testing::ReadText(html);
  for (const std::string& digest : Digests()) {
    EXPECT_NE(page.find(digest), std::string::npos) << digest;
    EXPECT_NE(run.Out.find(digest), std::string::npos) << digest;
  }
  EXPECT_NE(page.find(Note), std::string::npos);
  EXPECT_EQ(page.find("src=\"http"), std::string::npos);
  // The picture is the frame's JPEG bytes themselves.
  const std::string base64 = ShellOutput("base64 -w0 '" + scratch_ / "frame6.jpg" + "'");
  EXPECT_NE(page.find("src=\"data:image/jpeg;base64," + base64 + "\""), std::string::npos);

  EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 1);
  EXPECT_EQ(testing::Member(run.Out, "good"), "9");
  EXPECT_EQ(testing::Member(run.Out, "bad"), "1");
  EXPECT_EQ(testing::Member(run.Out, "unreadable"), "0");
  EXPECT_EQ(testing::Member(run.Out, "outside_index"), "0");
  EXPECT_EQ(testing::Member(run.Out, "activity_scanned"), "false");
  EXPECT_EQ(testing::Member(run.Out, "note"), testing::Quoted(Note));
  EXPECT_EQ(testing::Member(run.Out, "total_frames"), "10");
}

TEST_F(ReportCommand, NeverOverAnExistingFile) {
  for (const char* name : {"taken.pdf", "taken.html"}) {
    const std::string taken = out_ / name;
    fs::copy_file(folder_ / "index.cfg", taken);
    const Outcome run = Report(taken);
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Err.find("already exists; not replaced"), std::string::npos) << run.Err;
    EXPECT_EQ(Sha256sum(taken), Sha256sum(folder_ / "index.cfg"));
  }
  // Nothing left beside them either.
  EXPECT_EQ(std::distance(fs::directory_iterator(out_.Path()), fs::directory_iterator()), 2);
}

TEST_F(ReportCommand, AWrongCommandLineIsStatusTwoAndWritesNothing) {
  const std::vector<std::vector<std::string>> lines = {
      {"report"},
      {"report", folder_.Path()},
      {"report", folder_.Path(), out_ / "report.txt"},
      {"report", folder_.Path(), out_ / "report.pdf", "--gap", "5"},
      {"report", folder_.Path(), out_ / "a.pdf", out_ / "b.pdf"},
  };
  for (const auto& line : lines) {
    const Outcome run = RunTag(scratch_, line);
    EXPECT_EQ(run.Exit, 2) << line.size() << run.Err;
  }
  const Outcome none = RunTag(scratch_, {"report", out_ / "nothing-here", out_ / "report.pdf"});
  EXPECT_EQ(none.Exit, 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(out_.Path()), fs::directory_iterator()), 0);
}

// Ctrl-C stops it once it has begun reading, with 130, and writes nothing.
TEST(Report, AStopBySignalWritesNothing) {
  TempFolder scratch, root, out;
  const std::string card = root / "card/";
  ASSERT_TRUE(kesto::testing::WriteCardFolder(card, 4, 800));  // 100 MiB to hash, 3200 frames to verify
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, card.c_str(), IN_OPEN), 0);
  kesto::testing::ChildProcess tag = testing::StartTag(scratch, {"report", card, out / "report.pdf"});
  ASSERT_GT(tag.Pid(), 0);
  pollfd ready{watch, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 20000), 1);  // the recording opened
  ::close(watch);
  ASSERT_EQ(::kill(tag.Pid(), SIGINT), 0);
  const Outcome run = testing::WaitTag(scratch, tag);
  EXPECT_EQ(run.Exit, 130) << run.Err;
  EXPECT_EQ(run.Err, "kesto-tag: " + card + ": interrupted\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(out.Path()), fs::directory_iterator()), 0);
}

}  // namespace
}  // namespace kesto::tag
