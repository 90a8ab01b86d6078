// Paths between Qt's text and the system's bytes: a name that is not UTF-8
// keeps its bytes through a dialog's text, a URL and the command line.
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/file_names.h"
#include "tests/support/temp_folder.h"

namespace kesto::desktop {
namespace {

using kesto::testing::TempFolder;

TEST(FileNames, NamesThatAreNotTextKeepTheirBytes) {
  TempFolder root;
  const std::string lone = root / "one\xff";
  const std::string twin = root / "two\xfe";
  std::filesystem::create_directories(lone + "/inner");
  std::filesystem::create_directories(twin);
  std::filesystem::create_directories(root / "two\xfd");
  EXPECT_FALSE(PathIsText(lone));
  EXPECT_TRUE(PathIsText(root / "caf\xc3\xa9"));

  // A dialog's text: each name that shows U+FFFD is the one entry that
  // shows so; where two do, which is meant cannot be told.
  EXPECT_EQ(PathBytes(PathText(lone + "/inner/record_0.tag")), lone + "/inner/record_0.tag");
  EXPECT_EQ(PathBytes(PathText(twin)), PathText(twin).toStdString());
  EXPECT_EQ(PathBytes(QString::fromStdString(root / "caf\xc3\xa9")), root / "caf\xc3\xa9");

  // A URL, both ways.
  for (const std::string& path : {lone + "/inner", root / "a b%20\xc3\xa9"}) {
    EXPECT_EQ(LocalFileBytes(LocalFileUrl(path)), path);
  }
  EXPECT_EQ(LocalFileBytes(QUrl(QStringLiteral("https://example.com/x.tag"))), "");

  // The command line: argv's bytes when Qt's text lost some; Qt's text
  // when argv is another reading of it (Windows' code page).
  EXPECT_EQ(CommandLinePath(PathText(lone), lone.c_str()), lone);
  EXPECT_EQ(CommandLinePath(QString::fromUtf8("caf\xc3\xa9"), "caf\xe9"), "caf\xc3\xa9");

  // Settings keys: one folder, one key, however it is written.
  EXPECT_EQ(AbsolutePathBytes(lone + "/inner/../"), lone);
  EXPECT_NE(AbsolutePathBytes(twin), AbsolutePathBytes(root / "two\xfd"));
  EXPECT_EQ(AbsolutePathBytes(root / "caf\xc3\xa9/"), root / "caf\xc3\xa9");

  // A dialog starts in the nearest folder Qt can name.
  EXPECT_EQ(TextFolder(lone + "/inner/record_0.tag"), QString::fromStdString(root.Path()).chopped(1));
  EXPECT_EQ(TextFolder(root / "caf\xc3\xa9/record_0.tag"), QString::fromStdString(root / "caf\xc3\xa9"));
}

}  // namespace
}  // namespace kesto::desktop
