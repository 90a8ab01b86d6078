// Paths between Qt's text and the system's bytes: a name that is not UTF-8
// keeps its bytes through a dialog's text, a URL and the command line.
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/file_names.h"
#include "tests/support/temp_folder.h"

namespace kesto::desktop {
namespace {

using kesto::testing::TempFolder;

// Names that are text go through Qt's text, a URL and the settings' keys as
// they are, on every system.
TEST(FileNames, NamesThatAreTextPassAsTheyAre) {
  TempFolder root;
  const std::string cafe = root / "caf\xc3\xa9";
  std::filesystem::create_directories(std::filesystem::path(std::u8string(cafe.begin(), cafe.end())));
  EXPECT_TRUE(PathIsText(cafe));
  EXPECT_EQ(PathBytes(QString::fromStdString(cafe)), cafe);
  EXPECT_EQ(LocalFileBytes(LocalFileUrl(root / "a b%20\xc3\xa9")), root / "a b%20\xc3\xa9");
  EXPECT_EQ(LocalFileBytes(QUrl(QStringLiteral("https://example.com/x.tag"))), "");
  EXPECT_EQ(AbsolutePathBytes(cafe + "/"), cafe);
  EXPECT_EQ(TextFolder(cafe + "/record_0.tag"), QString::fromStdString(cafe));
  // The command line: Qt's text when argv is another reading of it
  // (Windows' code page).
  EXPECT_EQ(CommandLinePath(QString::fromUtf8("caf\xc3\xa9"), "caf\xe9"), "caf\xc3\xa9");
}

// Windows names files in Unicode: a name that is not UTF-8 cannot be made there.
#ifndef _WIN32
TEST(FileNames, NamesThatAreNotTextKeepTheirBytes) {
  TempFolder root;
  const std::string lone = root / "one\xff";
  const std::string twin = root / "two\xfe";
  std::filesystem::create_directories(lone + "/inner");
  std::filesystem::create_directories(twin);
  std::filesystem::create_directories(root / "two\xfd");
  EXPECT_FALSE(PathIsText(lone));

  // A dialog's text: each name that shows U+FFFD is the one entry that
  // shows so; where two do, which is meant cannot be told.
  EXPECT_EQ(PathBytes(PathText(lone + "/inner/record_0.tag")), lone + "/inner/record_0.tag");
  EXPECT_EQ(PathBytes(PathText(twin)), PathText(twin).toStdString());

  // A URL, both ways.
  EXPECT_EQ(LocalFileBytes(LocalFileUrl(lone + "/inner")), lone + "/inner");

  // The command line: argv's bytes when Qt's text lost some.
  EXPECT_EQ(CommandLinePath(PathText(lone), lone.c_str()), lone);

  // Settings keys: one folder, one key, however it is written.
  EXPECT_EQ(AbsolutePathBytes(lone + "/inner/../"), lone);
  EXPECT_NE(AbsolutePathBytes(twin), AbsolutePathBytes(root / "two\xfd"));

  // A dialog starts in the nearest folder Qt can name.
  EXPECT_EQ(TextFolder(lone + "/inner/record_0.tag"), QString::fromStdString(root.Path()).chopped(1));
}
#endif

}  // namespace
}  // namespace kesto::desktop
