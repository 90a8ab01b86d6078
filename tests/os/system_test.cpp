// What os/ asks of the system, on every system it runs on: UTF-8 names,
// the private temporary folder, the program's own path, loading a module
// from beside it and trusting it, files created only where nothing is, a
// file's identity, the SHA-256 digest, the interrupt scope, and a thread
// that gives way.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "os/copy_files.h"
#include "os/file_identity.h"
#include "os/interrupt.h"
#include "os/output_file.h"
#include "os/own_program.h"
#include "os/processors.h"
#include "os/file.h"
#include "os/private_temp_dir.h"
#include "os/sha256.h"
#include "os/thread_priority.h"
#include "os/wake_ups.h"
#include "tests/support/file_contents.h"
#include "tests/support/links.h"
#include "tests/support/temp_folder.h"

namespace kesto::os {
namespace {

namespace fs = std::filesystem;
using kesto::testing::TempFolder;

fs::path Native(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/') + 1); }

// Names beyond ASCII reach the file system as they are written, and the
// recording's case-blind lookup finds entries in such a folder.
TEST(SystemFiles, Utf8NamesAreTheFilesNames) {
  TempFolder temp;
  const std::string folder = temp / "Mäppchen-日本/";
  ASSERT_TRUE(EnsureDirectory(folder));
  EXPECT_TRUE(IsDirectory(folder));
  EXPECT_TRUE(fs::is_directory(Native(folder)));

  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4};
  const std::string picture = folder + "Grüße ☃.jpg";
  ASSERT_TRUE(WriteNewOutput(picture, bytes).Ok());
  EXPECT_TRUE(fs::exists(Native(picture)));
  EXPECT_TRUE(PathTaken(picture));
  EXPECT_EQ(ReadWholeFile(picture, 100), std::string("\1\2\3\4"));

  ASSERT_TRUE(WriteNewOutput(folder + "Index.CFG", bytes).Ok());
  EXPECT_EQ(FindEntryIgnoringCase(folder, "index.cfg"), std::optional<std::string>(folder + "Index.CFG"));
  // Only ASCII letters match across case.
  EXPECT_EQ(FindEntryIgnoringCase(folder, "GRÜSSE ☃.jpg"), std::nullopt);
  EXPECT_FALSE(FindEntryIgnoringCase(folder, "missing.cfg"));
#ifdef _WIN32
  // Written the Windows way the path names the same folder, where the
  // temporary file goes too.
  std::string backslashed = folder + "back.jpg";
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  const Status written = WriteNewOutput(backslashed, bytes);
  EXPECT_TRUE(written.Ok()) << written.Error();
  EXPECT_TRUE(fs::exists(Native(folder + "back.jpg")));
#endif
}

#ifdef _WIN32
// A path shown to a person uses the system's separator; a backslash in a
// POSIX name is a character of the name and stays.
TEST(SystemFiles, PathsAreShownWithTheSystemsSeparator) {
#ifdef _WIN32
  EXPECT_EQ(ShownPath("C:/\xe8\xaf\x81\xe6\x8d\xae folder/a b.mkv"), "C:\\\xe8\xaf\x81\xe6\x8d\xae folder\\a b.mkv");
  EXPECT_EQ(ShownPath("e:\\timesync.bin"), "e:\\timesync.bin");
#else
  EXPECT_EQ(ShownPath("/media/\xe8\xaf\x81 folder/a\\b.mkv"), "/media/\xe8\xaf\x81 folder/a\\b.mkv");
#endif
}

// A name that is not UTF-8 reaches no file: nothing is made under a
// mangled name.
TEST(SystemFiles, NamesThatAreNotUtf8AreRefused) {
  TempFolder temp;
  const std::string bad = temp / "bad\xff\xfe.jpg";
  const Status written = WriteNewOutput(bad, std::vector<std::uint8_t>{1});
  EXPECT_FALSE(written.Ok());
  EXPECT_FALSE(PathTaken(bad));
  EXPECT_TRUE(fs::is_empty(Native(temp.Path())));
}
#endif

// New files come only where nothing is, and a link in the folder's place is
// refused rather than followed.
TEST(SystemFiles, CreatesOnlyNewFilesInAFolderThatIsNoLink) {
  TempFolder temp;
  const auto folder = OpenFolderNoFollow(temp.Path());
  ASSERT_TRUE(folder.Ok()) << folder.Error();
  const char first[] = "first";
  const auto created = CreateNewFileIn(*folder, "shot.jpg", first, 5);
  ASSERT_TRUE(created.Ok()) << created.Error();
  EXPECT_EQ(*created, CreateResult::Created);
  const auto again = CreateNewFileIn(*folder, "shot.jpg", "second", 6);
  ASSERT_TRUE(again.Ok()) << again.Error();
  EXPECT_EQ(*again, CreateResult::Exists);
  EXPECT_EQ(kesto::testing::ReadText(temp / "shot.jpg"), "first");

  ASSERT_TRUE(WriteNewOutput(temp / "file", std::vector<std::uint8_t>{1}).Ok());
  EXPECT_FALSE(OpenFolderNoFollow(temp / "file").Ok());
  EXPECT_FALSE(OpenFolderNoFollow(temp / "missing").Ok());

  ASSERT_TRUE(EnsureDirectory(temp / "real"));
  if (!kesto::testing::MakeJunction(temp / "real", temp / "linked")) GTEST_SKIP() << kesto::testing::NoLinksHere;
  const auto linked = OpenFolderNoFollow(temp / "linked/");
  ASSERT_FALSE(linked.Ok());
  EXPECT_NE(linked.Error().find("not followed"), std::string::npos) << linked.Error();
}

// A file written again with its modification time set back is still told
// from what it was; its name and its open handle tell the same.
TEST(SystemFiles, AFileRewrittenWithItsTimesKeptHasAnotherIdentity) {
  TempFolder temp;
  const std::string path = temp / "data";
  ASSERT_TRUE(WriteNewOutput(path, std::vector<std::uint8_t>(100, 1)).Ok());
  // A whole second, which every system sets back exactly (mingw's library
  // sets whole seconds only).
  const auto modified = std::chrono::floor<std::chrono::seconds>(fs::last_write_time(Native(path)));
  fs::last_write_time(Native(path), modified);
  const auto before = IdentityOf(path);
  ASSERT_TRUE(before);
  EXPECT_EQ(IdentityOf(FileHandle::OpenRegularReadOnly(path)), before);
  EXPECT_EQ(before->Size, 100u);
  // The change time moves in the system's clock steps, which may be coarse.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  {
    const auto file = FileHandle::CreateOrTruncate(path, 0600);
    ASSERT_TRUE(file.Ok()) << file.Error();
    ASSERT_TRUE(file->Append(std::vector<std::uint8_t>(100, 2)).Ok());
  }
  fs::last_write_time(Native(path), modified);
  const auto after = IdentityOf(path);
  ASSERT_TRUE(after);
  EXPECT_EQ(std::pair(after->ModifiedSeconds, after->ModifiedNanoseconds),
            std::pair(before->ModifiedSeconds, before->ModifiedNanoseconds));
  EXPECT_EQ(after->Size, before->Size);
  EXPECT_NE(std::pair(after->ChangedSeconds, after->ChangedNanoseconds),
            std::pair(before->ChangedSeconds, before->ChangedNanoseconds));
  EXPECT_FALSE(IdentityOf(temp / "missing"));
}

std::string Hex(const Sha256Digest& digest) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) text += {Digits[byte >> 4], Digits[byte & 15]};
  return text;
}

// The published test vectors of SHA-256.
TEST(SystemDigest, Sha256GivesThePublishedDigests) {
  const struct {
    std::string Bytes;
    const char* Digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [bytes, digest] : cases) {
    const auto got = Sha256Of({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    ASSERT_TRUE(got.Ok()) << got.Error();
    EXPECT_EQ(Hex(*got), digest) << bytes.size() << " bytes";
    EXPECT_EQ(Sha256Hex(*got), digest);
    // The same bytes given in uneven pieces, as a file read through is.
    Sha256 pieces;
    for (std::size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 + 1) {
      piece = std::min(piece, bytes.size() - at);
      pieces.Update({reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, piece});
    }
    const auto whole = pieces.Finish();
    ASSERT_TRUE(whole.Ok()) << whole.Error();
    EXPECT_EQ(Hex(*whole), digest) << bytes.size() << " bytes in pieces";
    EXPECT_FALSE(pieces.Finish().Ok());  // spent
  }
}

// Folders made whole or only when new, listed, and asked whether they take
// files, without anything left by asking.
TEST(SystemFiles, FoldersAreMadeListedAndAskedWhetherTheyTakeFiles) {
  TempFolder temp;
  const std::string deep = temp / "a/b/c";
  EXPECT_TRUE(EnsureDirectories(deep + "/"));
  EXPECT_TRUE(IsDirectory(deep));
  EXPECT_TRUE(EnsureDirectories(deep));  // there already
  const auto made = CreateNewFolder(temp / "a/new");
  ASSERT_TRUE(made.Ok()) << made.Error();
  EXPECT_EQ(*made, CreateResult::Created);
  const auto again = CreateNewFolder(temp / "a/new");
  ASSERT_TRUE(again.Ok()) << again.Error();
  EXPECT_EQ(*again, CreateResult::Exists);
  ASSERT_TRUE(WriteNewOutput(temp / "a/file", std::vector<std::uint8_t>{1}).Ok());
  EXPECT_EQ(*CreateNewFolder(temp / "a/file"), CreateResult::Exists);
  EXPECT_FALSE(CreateNewFolder(temp / "missing/new").Ok());
  EXPECT_FALSE(EnsureDirectories(temp / "a/file/below"));

  std::vector<std::string> names = FolderEntries(temp / "a");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"b", "file", "new"}));
  EXPECT_TRUE(FolderEntries(temp / "missing").empty());

  EXPECT_TRUE(FolderWritable(temp / "a"));
  EXPECT_FALSE(FolderWritable(temp / "a/file"));
  EXPECT_FALSE(FolderWritable(temp / "missing"));
  names = FolderEntries(temp / "a");
  EXPECT_EQ(names.size(), 3u);  // asking left nothing
}

TEST(SystemTemp, PrivateFoldersAreNewAndGoWithTheirFiles) {
  std::string kept;
  {
    const PrivateTempDir first;
    const PrivateTempDir second;
    ASSERT_FALSE(first.Path().empty());
    ASSERT_FALSE(second.Path().empty());
    EXPECT_NE(first.Path(), second.Path());
    EXPECT_EQ(first.Path().rfind(SystemTempFolder() + "kesto-player-", 0), 0u) << first.Path();
    EXPECT_EQ(first.Path().back(), '/');
    EXPECT_TRUE(IsDirectory(first.Path()));
    RewrittenFile picture(first.Path() + "picture.jpg");
    ASSERT_TRUE(picture.Write("jpeg", 4));
    kept = first.Path();
  }
  EXPECT_FALSE(PathTaken(kept));
}

#ifdef _WIN32
// A file that another program holds open stays when the folder goes, or
// goes once that program lets it go (when it gave leave to delete it); the
// rest goes at once, and the going ends.
TEST(SystemTemp, AFileHeldOpenElsewhereIsLeftAndTheRestGoes) {
  for (const DWORD sharing : {DWORD{0}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
    SCOPED_TRACE(sharing);
    auto folder = std::make_unique<PrivateTempDir>();
    const std::string kept = folder->Path();
    const std::filesystem::path native(std::u8string(kept.begin(), kept.end()));
    { std::ofstream(native / L"other.jpg") << "jpeg"; }
    ASSERT_TRUE(PathTaken(kept + "other.jpg"));
    const HANDLE held = ::CreateFileW((native / L"held.jpg").c_str(), GENERIC_WRITE, sharing, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    auto gone = std::async(std::launch::async, [&folder] { folder.reset(); });
    EXPECT_EQ(gone.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the folder's removal never ends";
    EXPECT_FALSE(PathTaken(kept + "other.jpg"));
    ::CloseHandle(held);
    gone.wait();
    std::error_code ignored;
    std::filesystem::remove_all(native, ignored);
  }
}
#endif

TEST(SystemProgram, KnowsItsOwnPath) {
  const auto program = ProgramPath();
  ASSERT_TRUE(program.Ok()) << program.Error();
  const std::string name = program->substr(program->find_last_of('/') + 1);
  EXPECT_TRUE(name == "os_tests" || name == "os_tests.exe") << *program;
  EXPECT_EQ(program->find('\\'), std::string::npos) << *program;
  EXPECT_TRUE(fs::is_regular_file(Native(*program)));
  const auto real = RealPath(*program);
  ASSERT_TRUE(real.Ok()) << real.Error();
  EXPECT_TRUE(fs::equivalent(Native(*real), Native(*program)));
  EXPECT_GT(ProcessId(), 0);
  EXPECT_GE(UsableProcessors(), 1);
}

// The module built beside the program loads by its full path, and answers
// through its entry; a missing entry or module says so.
TEST(SystemProgram, LoadsAModuleFromBesideTheProgram) {
  const auto program = ProgramPath();
  ASSERT_TRUE(program.Ok());
  const std::string path = FolderOf(*program) + KESTO_TEST_MODULE_NAME;
  const auto module = LoadModule(path);
  ASSERT_TRUE(module.Ok()) << path << ": " << module.Error();
  const auto answer = reinterpret_cast<int (*)()>(ModuleEntry(*module, "KestoTestModuleAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(ModuleEntry(*module, "NoSuchEntry"), nullptr);

  const auto missing = LoadModule(FolderOf(*program) + "no-such-module" + KESTO_TEST_MODULE_NAME);
  EXPECT_FALSE(missing.Ok());
  EXPECT_FALSE(missing.Error().empty());
}

// Allows writing the file to everyone: the group and others on POSIX, the
// Everyone group on Windows.
bool OpenToEveryone(const std::string& path) {
#ifdef _WIN32
  PACL current = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const std::wstring wide = Native(path).wstring();
  if (::GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &current,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  EXPLICIT_ACCESS_W everyone{};
  everyone.grfAccessPermissions = FILE_GENERIC_WRITE;
  everyone.grfAccessMode = GRANT_ACCESS;
  everyone.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  everyone.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  wchar_t name[] = L"Everyone";
  everyone.Trustee.ptstrName = name;
  PACL wider = nullptr;
  bool done = ::SetEntriesInAclW(1, &everyone, current, &wider) == ERROR_SUCCESS &&
              ::SetNamedSecurityInfoW(const_cast<wchar_t*>(wide.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, wider, nullptr) == ERROR_SUCCESS;
  ::LocalFree(wider);
  ::LocalFree(descriptor);
  return done;
#else
  return ::chmod(path.c_str(), 0666) == 0;
#endif
}

TEST(SystemProgram, TrustsOnlyWhatNoOneElseMayChange) {
  TempFolder temp;
  const std::string file = temp / "module";
  ASSERT_TRUE(WriteNewOutput(file, std::vector<std::uint8_t>{1}).Ok());
  EXPECT_EQ(WhyUntrusted(file, "file"), "");
  ASSERT_TRUE(OpenToEveryone(file));
  const std::string why = WhyUntrusted(file, "file");
  EXPECT_NE(why.find("its file " + file), std::string::npos) << why;
  EXPECT_NE(WhyUntrusted(temp / "missing", "file").find("cannot check its file"), std::string::npos);
}

// A stop request during the scope raises the flag and names its signal.
TEST(SystemInterrupt, TheFirstStopRequestIsKept) {
  const InterruptScope scope;
  EXPECT_FALSE(scope.Flag().load());
  EXPECT_EQ(scope.Signal(), 0);
#ifdef _WIN32
  GTEST_SKIP() << "a console event reaches every program on the console, the test runner too";
#else
  std::raise(SIGTERM);
  EXPECT_TRUE(scope.Flag().load());
  EXPECT_EQ(scope.Signal(), SIGTERM);
  std::raise(SIGINT);
  EXPECT_EQ(scope.Signal(), SIGTERM);
#endif
  EXPECT_NE(InterruptedStatus(scope.Signal()), 0);
}

// The system's own account of a thread's share; none where it keeps none
// per thread.
std::optional<int> ThisThreadsPriority() {
#if defined(_WIN32)
  return ::GetThreadPriority(::GetCurrentThread());
#elif defined(__linux__)
  return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
#else
  return std::nullopt;
#endif
}

TEST(SystemThreads, ABackgroundThreadGivesWayAndTheOthersKeepTheirShare) {
  const auto mine = ThisThreadsPriority();
  std::optional<int> background, started;
  std::thread([&] {
    RunThisThreadInBackground();
    background = ThisThreadsPriority();
    std::thread([&] { started = ThisThreadsPriority(); }).join();
  }).join();
  if (!mine) GTEST_SKIP() << "the system keeps no share per thread";
#ifdef _WIN32
  EXPECT_EQ(background, THREAD_PRIORITY_IDLE);
#else
  EXPECT_EQ(background, 19);
  EXPECT_EQ(started, 19);  // inherited by the threads it starts
#endif
  EXPECT_EQ(ThisThreadsPriority(), mine);
}

#ifdef _WIN32
// The fastest pace's waits: the timer's handle is signalled at its deadline
// and not before, once, and a second Start moves the deadline.
TEST(SystemWakeUps, TheTimerSignalsAtItsDeadlineOnce) {
  using Clock = std::chrono::steady_clock;
  WakeUpTimer timer;
  EXPECT_EQ(::WaitForSingleObject(timer.Handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

  auto start = Clock::now();
  timer.Start(10'000'000);
  timer.Start(20'000);  // the later Start holds: not ten seconds
  EXPECT_EQ(::WaitForSingleObject(timer.Handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  timer.Wait();
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(20));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  // Seen once: the wait that saw it reset it.
  EXPECT_EQ(::WaitForSingleObject(timer.Handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

  start = Clock::now();
  timer.Start(3'000);
  EXPECT_EQ(::WaitForSingleObject(timer.Handle(), INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(3));
}
#endif

// The originals of a copy: read through in pieces, a link or a folder
// refused, and the read fault tests make cutting the reads where it lies.
TEST(SystemFiles, SourceFilesAreReadThroughAndLinksAndFoldersRefused) {
  TempFolder temp;
  const std::string path = temp / "record_0.tag";
  {
    auto out = FileHandle::CreateNew(path, 0644);
    ASSERT_TRUE(out.Ok()) << out.Error();
    const std::vector<std::uint8_t> bytes(1000, 7);
    ASSERT_TRUE(out->Append(bytes).Ok());
    ASSERT_TRUE(out->CloseWritten().Ok());
  }
  auto source = SourceFile::Open(path);
  ASSERT_TRUE(source.Ok()) << source.Error();
  ASSERT_TRUE(source->Identity().has_value());
  EXPECT_EQ(source->Identity()->Size, 1000u);
  std::vector<std::uint8_t> buffer(600);
  const auto first = source->ReadAt(buffer.data(), buffer.size(), 0);
  ASSERT_TRUE(first.Ok()) << first.Error();
  EXPECT_EQ(*first, 600u);
  const auto rest = source->ReadAt(buffer.data(), buffer.size(), 600);
  ASSERT_TRUE(rest.Ok());
  EXPECT_EQ(*rest, 400u);
  const auto end = source->ReadAt(buffer.data(), buffer.size(), 1000);
  ASSERT_TRUE(end.Ok());
  EXPECT_EQ(*end, 0u);

  FailReadsForTesting(path, 700);
  const auto cut = source->ReadAt(buffer.data(), buffer.size(), 600);
  ASSERT_TRUE(cut.Ok());
  EXPECT_EQ(*cut, 100u);  // the good part before the fault
  const auto failed = source->ReadAt(buffer.data(), buffer.size(), 700);
  ASSERT_FALSE(failed.Ok());
  EXPECT_EQ(failed.Error(), "Input/output error");
  ClearReadFaultsForTesting();
  EXPECT_TRUE(source->ReadAt(buffer.data(), buffer.size(), 700).Ok());

  EXPECT_FALSE(SourceFile::Open(temp.Path()).Ok());
  EXPECT_FALSE(SourceFile::Open(temp / "none").Ok());
  if (kesto::testing::MakeSymbolicLink(path, temp / "link")) {
    const auto link = SourceFile::Open(temp / "link");
    ASSERT_FALSE(link.Ok());
    EXPECT_NE(link.Error().find("not followed"), std::string::npos) << link.Error();
  }
}

}  // namespace
}  // namespace kesto::os
