// Acquire: a recording folder copied whole into a new or empty case folder,
// each original read once and hashed (SHA-256) as it is copied, the copy
// then read back and compared, and the copy's record written beside it:
// SHA256SUMS, which `sha256sum -c` checks, and acquisition.json (where it
// came from, each file's size, time and digest, when, by what, the result).
// The originals are only ever read (see os/copy_files.h). And the check of
// such a copy later: every file's digest made again.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "jobs/job_control.h"
#include "os/result.h"
#include "os/sha256.h"

namespace kesto::jobs {

inline constexpr const char* SumsFileName = "SHA256SUMS";
inline constexpr const char* AcquisitionFileName = "acquisition.json";

struct AcquireRequest {
  std::string Source;  // the recording's folder (the card)
  std::string Case;    // a new or empty folder, made when missing
  std::string Program;  // who copied, for the record: "kesto-tag"
  std::string Version;
};

enum class FileKind { Index, Data, Other };

struct AcquiredFile {
  std::string Name;  // relative to the folders, '/' between folders
  FileKind Kind = FileKind::Other;
  std::uint64_t Size = 0;
  std::int64_t ModifiedSeconds = 0;  // the original's, since 1970 in UTC
  std::int64_t ModifiedNanoseconds = 0;
  os::Sha256Digest Digest{};
  bool Verified = false;  // the copy read back gave the same digest
};

// An entry of the source that is no file to copy: a link, a pipe, a device.
struct LeftEntry {
  std::string Name;
  std::string Why;
};

struct AcquireReport {
  std::string Source, Case;
  std::vector<AcquiredFile> Files;  // in name order
  std::vector<LeftEntry> NotCopied;
  std::vector<std::string> Missing;  // data files the index names that are not there
  std::uint64_t Bytes = 0;           // copied
  std::chrono::system_clock::time_point Started, Ended;
  // Stopped on request: every file the job wrote is gone again, and so is
  // the case folder when the job made it.
  bool Cancelled = false;
  // Why the copy failed ("record_1.tag: cannot read at offset 1048576:
  // Input/output error", "the copy differs ..."): the copied files are gone
  // again and the case folder holds acquisition.json alone, saying
  // "failed" and why; no SHA256SUMS.
  os::Status Failed;
};

// The report, or why nothing was copied ("FOLDER: what": a source that is no
// folder, holds no recording or a file under the record's names, a case
// folder that holds files, lies in the source or cannot be made; or the record itself could not be written, and
// then nothing is left either).
os::Result<AcquireReport> Acquire(const AcquireRequest& request, const JobControl& control);

// The lines of SHA256SUMS for files, as sha256sum writes them.
std::string SumsText(const std::vector<AcquiredFile>& files);

enum class CheckVerdict { Same, Differs, Unreadable, NotListed };

struct CheckedFile {
  std::string Name;
  CheckVerdict Verdict = CheckVerdict::Same;
  std::string Why;  // for Unreadable: the system's words
};

struct CheckReport {
  std::vector<CheckedFile> Files;  // SHA256SUMS's in its order, then those it does not list
  bool Cancelled = false;
  bool AllSame() const {
    for (const CheckedFile& file : Files) {
      if (file.Verdict != CheckVerdict::Same) return false;
    }
    return !Files.empty();
  }
};

// Makes the digest of every file SHA256SUMS in the case folder lists again
// and compares; files beside them that it does not list are named too. Fails
// with "FOLDER: what" when there is no SHA256SUMS to check or a line of it
// is none of sha256sum's.
os::Result<CheckReport> CheckAcquisition(const std::string& caseFolder, const JobControl& control);

}  // namespace kesto::jobs
