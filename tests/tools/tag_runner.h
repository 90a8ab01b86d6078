// Runs the built kesto-tag as a separate process and reads its answers;
// writes small recordings for it.
#pragma once

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"
#include "tests/support/child_process.h"
#include "tests/support/ring_index.h"
#include "writer/recording_writer.h"

namespace kesto::tag::testing {

using kesto::testing::ReadText;
using kesto::testing::TempFolder;

struct Outcome {
  int Exit = -1;    // exit status, or -1 when killed by a signal
  std::string Out;
  std::string Err;
};

// Starts kesto-tag with arguments; stdout goes to scratch/stdout.txt, and
// stderr to scratch/stderr.txt or, when errFd is given, to that descriptor.
inline kesto::testing::ChildProcess StartTag(const TempFolder& scratch, std::vector<std::string> arguments,
                                             int errFd = -1) {
  using kesto::testing::Stream;
  arguments.insert(arguments.begin(), KESTO_TAG_PROGRAM);
  return kesto::testing::ChildProcess({std::move(arguments), Stream::Null(), Stream::File(scratch / "stdout.txt"),
                                       errFd >= 0 ? Stream::Descriptor(errFd) : Stream::File(scratch / "stderr.txt")});
}

inline Outcome WaitTag(const TempFolder& scratch, kesto::testing::ChildProcess& tag) {
  Outcome run;
  run.Exit = tag.Wait().ExitCode;
  run.Out = ReadText(scratch / "stdout.txt");
  run.Err = ReadText(scratch / "stderr.txt");
  return run;
}

inline Outcome RunTag(const TempFolder& scratch, std::vector<std::string> arguments) {
  kesto::testing::ChildProcess tag = StartTag(scratch, std::move(arguments));
  return WaitTag(scratch, tag);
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
  std::vector<std::uint32_t> counts;
  for (std::size_t at = 0; at < frames.size() || counts.empty(); at += slotsPerFile) {
    const std::size_t count = std::min<std::size_t>(slotsPerFile, frames.size() - at);
    const std::vector<writer::SlotSpec> slots(frames.begin() + static_cast<std::ptrdiff_t>(at),
                                              frames.begin() + static_cast<std::ptrdiff_t>(at + count));
    if (counts.size() == recording::MaxDataFiles) return false;
    if (!writer::WriteDataFile(writer::DataFilePath(folder, static_cast<int>(counts.size())), slots)) return false;
    counts.push_back(static_cast<std::uint32_t>(count));
  }
  counts.back() += extraFrames;
  return writer::WriteIndex(folder, kesto::testing::LinearIndex(counts));
}

}  // namespace kesto::tag::testing
