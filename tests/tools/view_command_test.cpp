// kesto-tag view run as a user would: the picture and its record, a view
// made again from a record's values, and its wrong command lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/support/png_reading.h"
#include "tests/support/still_scene.h"
#include "tests/tools/tag_runner.h"

namespace kesto::tag {
namespace {

using testing::Outcome;
using testing::RunTag;
using testing::TempFolder;

// Runs kesto-tag's view command on a twelve-frame recording of 128 × 96 pixels and checks its exit
// codes, messages, PNG and JSON record. SetUp writes the recording to one temporary folder; View
// puts the command and that folder before a test's arguments and captures the output in a second
// folder. One test feeds a record's values back as options and expects the same pixels, the other
// goes through refused and failing requests. Exit 2 means a wrong command line, 1 a well-formed
// request that could not be met.
class ViewCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kesto::testing::StillScene scene;
    scene.Width = 128;
    scene.Height = 96;
    // Without noise the frames of a still scene would be alike, and a mean of six could not be
    // told from a single frame.
    scene.NoiseSigma = 8;
    ASSERT_TRUE(kesto::testing::WriteStillRecording(recording_.Path(), kesto::testing::StillSceneSlots(scene, 12)));
  }

  Outcome View(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"view", recording_.Path()});
    return RunTag(scratch_, arguments);
  }

  TempFolder recording_;
  TempFolder scratch_;
};

TEST_F(ViewCommandTest, AViewMadeAgainFromItsRecordsValuesIsTheSamePicture) {
  const std::string first = scratch_ / "first.png";
  const Outcome made = View({"5", "--out", first, "--crop", "10,20,64,48", "--average", "6", "--auto-levels", "--gamma",
                             "1.4", "--contrast", "1.2", "--brightness", "-8", "--sharpen", "0.8,1.5"});
  ASSERT_EQ(made.Exit, 0) << made.Err;
  EXPECT_EQ(made.Out, "wrote " + first + " (64 × 48 of frame 5, the mean of 6 frames) and " + first + ".json\n");
  const auto record = nlohmann::json::parse(testing::ReadText(first + ".json"));
  // An even count cannot be centred on frame 5: the mean takes three frames before it and two
  // after, 2 to 7.
  EXPECT_EQ(record["averaged"], nlohmann::json::parse("[2,3,4,5,6,7]"));
  EXPECT_EQ(record["program"], "kesto-tag");
  EXPECT_EQ(record["version"], KESTO_VERSION);

  // The record's values, turned back into options.
  const auto& visible = record["visible"];
  // No --average stands here, so the count has to come back through the recorded steps, or the
  // records compared below would differ.
  std::vector<std::string> again = {
      record["frame"].dump(),
      "--out",
      scratch_ / "again.png",
      "--crop",
      visible["x"].dump() + "," + visible["y"].dump() + "," + visible["width"].dump() + "," + visible["height"].dump(),
      "--json"};
  // Step names double as option names. The name is taken as a string because dump() would keep its
  // JSON quotes, while dump() on a number gives text the command line can parse.
  for (const auto& step : record["adjustments"]) {
    const std::string name = step["step"];
    again.push_back("--" + name);
    if (name == "sharpen") {
      // Sharpening has two values and the option takes them as one argument, 0.8,1.5 in this run.
      again.push_back(step["amount"].dump() + "," + step["radius"].dump());
    } else if (step.contains("value")) {
      // A step without a value, such as auto-levels, stays a bare flag.
      again.push_back(step["value"].dump());
    }
  }
  const Outcome remade = View(again);
  ASSERT_EQ(remade.Exit, 0) << remade.Err;
  const auto answer = nlohmann::json::parse(remade.Out);
  // The two runs differ in --out and --json, so equality also shows that neither finds its way
  // into the record.
  EXPECT_EQ(answer["record"], record);
  EXPECT_EQ(answer["out"], scratch_ / "again.png");
  const auto one = kesto::testing::ReadPng(first);
  const auto other = kesto::testing::ReadPng(scratch_ / "again.png");
  ASSERT_TRUE(one && other);
  EXPECT_EQ(one->width, 64);
  EXPECT_EQ(one->height, 48);
  EXPECT_EQ(one->pixels, other->pixels);

  // Never over an existing file: the picture and its record stay as made.
  const auto before = testing::ReadText(first + ".json");
  const Outcome over = View({"5", "--out", first});
  EXPECT_EQ(over.Exit, 1);
  EXPECT_EQ(over.Err, "kesto-tag: " + first + ": already exists; not replaced\n");
  EXPECT_EQ(testing::ReadText(first + ".json"), before);
}

TEST_F(ViewCommandTest, WrongValuesAreUsageErrorsAndUnusableFramesFailures) {
  const std::string out = scratch_ / "v.png";
  struct Case {
    std::vector<std::string> arguments;
    int exit;
    std::string says;
  };
  // The values lie just past a limit where there is one: brightness 256 against 255, 17 frames
  // against 16, and a crop from column 100 that is 29 wide and so ends at 129 in a picture 128
  // wide.
  const std::vector<Case> cases = {
      {{"3"}, 2, "view needs --out FILE.png"},
      {{"x", "--out", out}, 2, "frame number \"x\" is not a whole number"},
      {{"3", "--out", out, "--brightness", "256"}, 2, "brightness 256 is outside -255 to 255"},
      {{"3", "--out", out, "--contrast", "a"}, 2, "--contrast \"a\" is not a number"},
      {{"3", "--out", out, "--gamma", "0"}, 2, "gamma 0 is outside 0.1 to 10"},
      {{"3", "--out", out, "--sharpen", "1,0.1"}, 2, "sharpening radius 0.1 is outside 0.3 to 20"},
      {{"3", "--out", out, "--sharpen", "1,"}, 2, "--sharpen \"1,\" is not AMOUNT or AMOUNT,RADIUS"},
      {{"3", "--out", out, "--sharpen", "11"}, 2, "sharpening amount 11 is outside 0 to 10"},
      {{"3", "--out", out, "--average", "17"}, 2, "--average \"17\" is not a whole number from 1 to 16"},
      {{"3", "--out", out, "--average", "0"}, 2, "--average \"0\" is not a whole number from 1 to 16"},
      {{"3", "--out", out, "--crop", "1,2,3"}, 2, "--crop "},
      {{"3", "--out", out, "--crop", "100,0,29,10"},
       2,
       "--crop 100,0,29,10 does not fit in the picture: the frame is 128 × 96"},
      {{"12", "--out", out}, 1, "frame 12 is outside 0 to 11"},
  };
  for (const Case& c : cases) {
    const Outcome run = View(c.arguments);
    EXPECT_EQ(run.Exit, c.exit) << c.says << "\n" << run.Err;
    EXPECT_NE(run.Err.find(c.says), std::string::npos) << run.Err;
    // All cases name the same file, so a picture left behind by one would also spoil the cases
    // after it.
    EXPECT_FALSE(std::filesystem::exists(out)) << c.says;
  }
  // View would insert the existing recording, so this calls RunTag with a folder that was not
  // made. With --json the error is looked for on stdout, not stderr.
  const Outcome none = RunTag(scratch_, {"view", scratch_ / "nothing", "0", "--out", out, "--json"});
  EXPECT_EQ(none.Exit, 1);
  EXPECT_NE(none.Out.find("\"error\":"), std::string::npos) << none.Out;
}

}  // namespace
}  // namespace kesto::tag
