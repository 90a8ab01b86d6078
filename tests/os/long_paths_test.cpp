// Paths longer than the 260 characters of an ordinary Windows path: the
// whole form every Windows call is given, and files made, written, read,
// listed, renamed and removed in a folder deeper than that.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "os/copy_files.h"
#include "os/file.h"
#include "os/file_identity.h"
#include "os/output_file.h"
#include "os/own_program.h"
#include "tests/support/deep_folder.h"
#include "tests/support/temp_folder.h"
#ifdef _WIN32
#include "os/windows/win32.h"
#endif

namespace kesto::os {
namespace {

using kesto::testing::DeepFolderBelow;
using kesto::testing::DeepFolderLength;
using kesto::testing::TempFolder;

#ifdef _WIN32
std::wstring Joined(const std::wstring& name, int count, wchar_t separator) {
  std::wstring path;
  for (int i = 0; i < count; ++i) path += (i > 0 ? std::wstring(1, separator) : L"") + name + std::to_wstring(i);
  return path;
}

// The system takes the whole form literally, so everything the ordinary
// form would have had the system do to the path is done before it.
TEST(SystemLongPaths, EveryCallIsGivenTheWholePath) {
  std::wstring here = std::filesystem::current_path().wstring();
  if (here.back() == L'\\') here.pop_back();
  const std::wstring name(30, L'x');
  const struct {
    std::string given;
    std::wstring whole;
  } cases[] = {
      {"C:/a/b/c.txt", L"\\\\?\\C:\\a\\b\\c.txt"},
      {"C:\\a\\.\\b\\..\\c", L"\\\\?\\C:\\a\\c"},
      {"C:/a/../../b/", L"\\\\?\\C:\\b\\"},
      {"C:/", L"\\\\?\\C:\\"},
      {"d:/证据 文件夹/导出 一.mkv", L"\\\\?\\d:\\证据 文件夹\\导出 一.mkv"},
      {"rel/x/../y.txt", L"\\\\?\\" + here + L"\\rel\\y.txt"},
      {"./y.txt", L"\\\\?\\" + here + L"\\y.txt"},
      {"\\top\\y.txt", L"\\\\?\\" + here.substr(0, 2) + L"\\top\\y.txt"},
      {"\\\\server\\share\\dir\\f.jpg", L"\\\\?\\UNC\\server\\share\\dir\\f.jpg"},
      {"//server/share/x/../y", L"\\\\?\\UNC\\server\\share\\y"},
      {"\\\\?\\C:\\a/./b", L"\\\\?\\C:\\a/./b"},
      {"\\\\?\\UNC\\server\\share\\f", L"\\\\?\\UNC\\server\\share\\f"},
      {"\\\\.\\pipe\\kesto", L"\\\\.\\pipe\\kesto"},
      {"C:/" + windows::Utf8(Joined(name, 12, L'/')), L"\\\\?\\C:\\" + Joined(name, 12, L'\\')},
      {"", L""},
      {"\xff.jpg", L"\x01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    const std::wstring whole = windows::SystemPath(c.given);
    EXPECT_EQ(whole, c.whole) << windows::Utf8(whole);
  }
  // And back to the form the user reads and os/ hands out.
  EXPECT_EQ(windows::PathFromSystem(windows::SystemPath("C:\\a\\..\\b")), "C:/b");
  EXPECT_EQ(windows::PathFromSystem(windows::SystemPath("//server/share/x")), "//server/share/x");
}

// The loader is given the whole path only where the ordinary one would be
// too long; a module that deep loads too.
TEST(SystemLongPaths, AModuleInADeepFolderLoads) {
  const TempFolder temp;
  const std::string folder = DeepFolderBelow(temp.Path());
  ASSERT_TRUE(MakeDirectories(folder).Ok());
  const auto program = ProgramPath();
  ASSERT_TRUE(program.Ok()) << program.Error();
  const auto bytes = ReadWholeFile(program->substr(0, LastSeparator(*program) + 1) + KESTO_TEST_MODULE_NAME, 64 << 20);
  ASSERT_TRUE(bytes.has_value());
  const std::string path = folder + "/" + KESTO_TEST_MODULE_NAME;
  ASSERT_TRUE(WriteNewOutput(path, std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size())).Ok());
  const auto module = LoadModule(path);
  ASSERT_TRUE(module.Ok()) << module.Error();
  const auto answer = reinterpret_cast<int (*)()>(ModuleEntry(*module, "KestoTestModuleAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
}
#endif

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SystemLongPaths, FilesAreMadeWrittenReadListedRenamedAndRemovedInADeepFolder) {
  const TempFolder temp;
  const std::string folder = DeepFolderBelow(temp.Path());
  ASSERT_GE(folder.size() - temp.Path().size(), DeepFolderLength);
  const std::string inside = folder + "/";
  const auto made = MakeDirectories(folder);
  ASSERT_TRUE(made.Ok()) << made.Error();
  EXPECT_TRUE(IsDirectory(folder));
  EXPECT_TRUE(FolderWritable(folder));

  // Made and written: directly, through a temporary name, and in the
  // folder held open, as snapshots are.
  const std::vector<std::uint8_t> first{'o', 'n', 'e'};
  const std::vector<std::uint8_t> second{'t', 'w', 'o', '!'};
  {
    auto file = FileHandle::CreateNew(inside + "first.bin", 0644);
    ASSERT_TRUE(file.Ok()) << file.Error();
    ASSERT_TRUE(file->Append(first).Ok());
    ASSERT_TRUE(file->CloseWritten().Ok());
  }
  ASSERT_TRUE(WriteNewOutput(inside + "second.bin", second).Ok());
  EXPECT_FALSE(MakeDirectories(inside + "first.bin/below").Ok());
  {
    auto held = OpenFolderNoFollow(folder);
    ASSERT_TRUE(held.Ok()) << held.Error();
    const auto created = CreateNewFileIn(*held, "third.bin", "3", 1);
    ASSERT_TRUE(created.Ok()) << created.Error();
    EXPECT_EQ(*created, CreateResult::Created);
    EXPECT_EQ(*CreateNewFileIn(*held, "third.bin", "4", 1), CreateResult::Exists);
  }

  // Read back, by name and through a handle alike; closed again, as a
  // file open on Windows keeps its name until closed.
  {
    EXPECT_EQ(ReadWholeFile(inside + "first.bin", 100), "one");
    const auto source = SourceFile::Open(inside + "second.bin");
    ASSERT_TRUE(source.Ok()) << source.Error();
    char read[8] = {};
    const auto n = source->ReadAt(read, sizeof read, 0);
    ASSERT_TRUE(n.Ok()) << n.Error();
    EXPECT_EQ(std::string(read, *n), "two!");
    const FileHandle handle = FileHandle::OpenRegularReadOnly(inside + "third.bin");
    ASSERT_TRUE(handle.IsOpen());
    const auto identity = IdentityOf(inside + "third.bin");
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity, IdentityOf(handle));
    EXPECT_EQ(identity->Size, 1u);
    EXPECT_FALSE(WhyUnreadable(inside + "third.bin").has_value());
  }

  // Listed, and found ignoring case.
  EXPECT_EQ(Sorted(FolderEntries(folder)), (std::vector<std::string>{"first.bin", "second.bin", "third.bin"}));
  EXPECT_EQ(FindEntryIgnoringCase(inside, "FIRST.BIN"), inside + "first.bin");

  // Renamed, never over another file unless asked.
  ASSERT_EQ(*RenameNoReplace(inside + "first.bin", inside + "renamed.bin"), CreateResult::Created);
  EXPECT_EQ(*RenameNoReplace(inside + "second.bin", inside + "renamed.bin"), CreateResult::Exists);
  ASSERT_TRUE(RenameReplacing(inside + "second.bin", inside + "renamed.bin").Ok());
  EXPECT_FALSE(PathTaken(inside + "first.bin"));
  EXPECT_EQ(ReadWholeFile(inside + "renamed.bin", 100), "two!");

  // What os/ hands back is the ordinary form.
  const auto real = RealPath(inside + "renamed.bin");
  ASSERT_TRUE(real.Ok()) << real.Error();
  EXPECT_EQ(real->find('\\'), std::string::npos) << *real;
  EXPECT_EQ(real->find("?"), std::string::npos) << *real;
  EXPECT_GT(real->size(), DeepFolderLength);

  // Reached from the current folder too.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(Utf8Path(temp.Path()));
  const std::string relative = folder.substr(temp.Path().size());
  EXPECT_TRUE(IsDirectory(relative));
  EXPECT_EQ(ReadWholeFile(relative + "/renamed.bin", 100), "two!");
  std::filesystem::current_path(before);

  // Removed: the files, then each folder from the deepest up, only once
  // it is empty.
  EXPECT_FALSE(RemoveEmptyFolder(folder));
  for (const std::string& name : FolderEntries(folder)) ASSERT_TRUE(RemoveFile(inside + name).Ok()) << name;
  EXPECT_TRUE(FolderEntries(folder).empty());
  for (std::string at = folder; at.size() > temp.Path().size(); at = at.substr(0, LastSeparator(at))) {
    ASSERT_TRUE(RemoveEmptyFolder(at)) << at;
  }
  EXPECT_TRUE(FolderEntries(temp.Path()).empty());
}

}  // namespace
}  // namespace kesto::os
