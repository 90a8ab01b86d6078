// Runs the built kesto-tag as a separate process and reads its answers;
// writes small recordings for it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/recording/test_support.h"
#include "tools/writer/recording_writer.h"

extern char** environ;

namespace kesto::tag::testing {

using kesto::testing::TempFolder;

struct Outcome {
  int Exit = -1;    // exit status, or -1 when killed by a signal
  std::string Out;
  std::string Err;
};

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts kesto-tag with arguments; stdout goes to scratch/stdout.txt, and
// stderr to scratch/stderr.txt or, when errFd is given, to that descriptor.
inline pid_t StartTag(const TempFolder& scratch, std::vector<std::string> arguments, int errFd = -1) {
  arguments.insert(arguments.begin(), KESTO_TAG_PROGRAM);
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = scratch / "stdout.txt";
  const std::string err = scratch / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (errFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, KESTO_TAG_PROGRAM, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

inline Outcome WaitTag(const TempFolder& scratch, pid_t pid) {
  Outcome run;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.Exit = WEXITSTATUS(status);
  run.Out = ReadText(scratch / "stdout.txt");
  run.Err = ReadText(scratch / "stderr.txt");
  return run;
}

inline Outcome RunTag(const TempFolder& scratch, std::vector<std::string> arguments) {
  return WaitTag(scratch, StartTag(scratch, std::move(arguments)));
}

// The value text of member key in a one-line JSON object: a string with
// its quotes, an array of plain values, a number, true, false or null. The
// first such member wins.
inline std::optional<std::string> Member(const std::string& json, const std::string& key) {
  const std::regex member("\"" + key + "\":(\"[^\"]*\"|\\[[^\\]]*\\]|[-0-9.a-z]+)");
  std::smatch match;
  if (!std::regex_search(json, match, member)) return std::nullopt;
  return match[1].str();
}

inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Writes frames as a recording that has not wrapped, in data files of at
// most slotsPerFile slots. extraFrames makes the index offer frames beyond
// the slots written, whose headers cannot be read.
inline bool WriteRecording(const std::string& folder, const std::vector<writer::SlotSpec>& frames,
                           std::uint32_t slotsPerFile, std::uint32_t extraFrames = 0) {
  writer::IndexSpec index;
  std::size_t at = 0;
  int file = 0;
  do {
    const std::size_t count = std::min<std::size_t>(slotsPerFile, frames.size() - at);
    const std::vector<writer::SlotSpec> slots(frames.begin() + static_cast<std::ptrdiff_t>(at),
                                              frames.begin() + static_cast<std::ptrdiff_t>(at + count));
    if (!writer::WriteDataFile(writer::DataFilePath(folder, file), slots)) return false;
    index.SlotCount[static_cast<std::size_t>(file)] = static_cast<std::uint32_t>(count);
    at += count;
    ++file;
  } while (at < frames.size() && file < 4);
  if (at < frames.size()) return false;
  index.FileCount = static_cast<std::uint16_t>(file);
  index.CurrentFile = static_cast<std::uint16_t>(file - 1);
  index.WritePosition = index.SlotCount[static_cast<std::size_t>(file - 1)] + extraFrames;
  index.SlotCount[static_cast<std::size_t>(file - 1)] += extraFrames;
  index.FilledCount = 0;
  return writer::WriteIndex(folder, index);
}

}  // namespace kesto::tag::testing
