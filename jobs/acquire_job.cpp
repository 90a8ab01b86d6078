// The copy read once and checked: originals read through once into their
// copies with their digests made on the way, the copies read back, the
// record written; a stop or a failure takes back what was written.
#include "jobs/acquire_job.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <system_error>

#include "jobs/json_text.h"
#include "jobs/made_folders.h"
#include "os/copy_files.h"
#include "os/file.h"
#include "os/own_program.h"
#include "recording/recording_set.h"
#include "recording/stamp_time.h"

namespace kesto::jobs {
namespace {

namespace fs = std::filesystem;
using os::Failure;

// A read takes at most this much, 1048576 bytes. NoteMissing sees only the first chunk of the
// index, so a chunk smaller than recording::RecordingIndexBytes would leave missing data files
// unreported.
constexpr std::size_t ChunkBytes = std::size_t{1} << 20;
constexpr unsigned CopyMode = 0666;  // less the umask
constexpr const char* OnlyIntoNewFolders = "acquire copies only into a new or empty folder";

// The generic form puts forward slashes between the parts, and the copy turns char8_t text into
// the plain char strings used everywhere else here.
std::string Utf8Of(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

std::string WithSlash(const std::string& folder) {
  return !folder.empty() && os::IsSeparator(folder.back()) ? folder : folder + "/";
}

// Judges a name relative to the source folder. A data file counts only at the top level: "A.TAG"
// is Data, while "sub/a.tag" is Other because of its slash, and a bare ".tag" is Other because
// nothing stands before the ending.
FileKind KindOf(const std::string& name) {
  if (os::SameIgnoringAsciiCase(name, recording::IndexFileName)) return FileKind::Index;
  if (name.find('/') == std::string::npos && name.size() > 4 &&
      os::SameIgnoringAsciiCase(name.substr(name.size() - 4), ".tag")) {
    return FileKind::Data;
  }
  return FileKind::Other;
}

const char* KindText(FileKind kind) {
  switch (kind) {
    case FileKind::Index: return "index";
    case FileKind::Data: return "data";
    case FileKind::Other: return "other";
  }
  return "other";
}

// The entries of folder, every level down, in name order: the regular
// files to copy and what else there is (never followed). Asked through os/,
// which takes paths of any length.
struct Listing {
  std::vector<std::string> Files;
  std::vector<LeftEntry> Left;
};
// Walks depth first; below is the path already descended, empty at the root, and names are stored
// relative to root with slashes. With below "a/b", the entry "c" is kept as "a/b/c". The first
// unreadable folder ends the whole walk, so a listing is complete or not given at all.
os::Status ListInto(const std::string& root, const std::string& below, Listing& listing) {
  const std::string folder = below.empty() ? root : WithSlash(root) + below;
  // FolderEntries gives only names and no reason for a failure, so readability is asked first;
  // otherwise an unreadable folder could pass for an empty one and its files would be left out in
  // silence.
  if (const auto why = os::WhyUnreadable(folder)) return Failure{folder + ": cannot read the folder: " + *why};
  for (const std::string& entry : os::FolderEntries(folder)) {
    const std::string name = below.empty() ? entry : below + "/" + entry;
    const auto kind = os::KindAt(WithSlash(root) + name);
    if (kind == os::EntryKind::File) {
      listing.Files.push_back(name);
    } else if (kind == os::EntryKind::Link) {
      // Links are noted before folders are considered, so the walk cannot go round in circles or
      // leave the root through one.
      listing.Left.push_back({name, "a link, not followed"});
    } else if (kind == os::EntryKind::Folder) {
      if (os::Status inner = ListInto(root, name, listing); !inner.Ok()) return inner;
    } else {
      listing.Left.push_back({name, "not a regular file"});
    }
  }
  return {};
}
os::Result<Listing> ListFolder(const std::string& folder) {
  Listing listing;
  if (os::Status listed = ListInto(folder, "", listing); !listed.Ok()) return Failure{listed.Error()};
  // Sorted again over whole names, since the order of the walk is not that of the full paths: the
  // walk may enter "a" before it meets "a.txt", yet "a.txt" sorts before "a/x" because '.' comes
  // before '/'.
  std::sort(listing.Files.begin(), listing.Files.end());
  std::sort(listing.Left.begin(), listing.Left.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
  return listing;
}

// The folder as a whole path, for a record read far from where it was
// made; as given when the system cannot tell. Worked out from the text and
// the current folder alone.
std::string Absolute(const std::string& folder) {
  // Links stay as they are written here; Resolved is the one that follows them, for comparing
  // places.
  std::error_code error;
  const fs::path whole = fs::absolute(os::Utf8Path(folder), error);
  return error ? folder : Utf8Of(whole);
}

// The path with links, "." and ".." resolved as far as it exists, the rest
// as written.
fs::path Resolved(const std::string& path) {
  std::error_code error;
  const fs::path whole = fs::absolute(os::Utf8Path(path), error).lexically_normal();
  fs::path rest;
  // Climbs from the full path to the nearest ancestor that exists and hangs the unmatched names
  // back on it. For /m/case/new where only /m/case exists, the first try fails, rest becomes
  // "new", and the real path of /m/case is joined with it. The root is its own parent, which ends
  // the climb.
  for (fs::path at = whole; !at.empty(); at = at.parent_path()) {
    if (const auto real = os::RealPath(Utf8Of(at)); real.Ok()) return (os::Utf8Path(*real) / rest).lexically_normal();
    if (at == at.parent_path()) break;
    rest = at.filename() / rest;
  }
  return whole;
}

// A moment as ISO 8601 in UTC with a Z, and as this computer's local time
// with its offset, to the nanosecond when it has one.
std::string Fraction(std::int64_t nanoseconds) {
  if (nanoseconds == 0) return {};
  // Adding 1000000000 keeps the leading zeros: 5000000 becomes "1005000000", then "005000000"
  // without its first digit, and ".005" once the trailing zeros go. This needs a value from 0 to
  // 999999999; zero has already left, so the trimming always meets another digit.
  std::string digits = std::to_string(1000000000 + nanoseconds).substr(1);
  while (digits.back() == '0') digits.pop_back();
  return "." + digits;
}
JsonValue TimesOf(std::int64_t seconds, std::int64_t nanoseconds) {
  const recording::StampTime utc{std::chrono::seconds{seconds}};
  // The local reading L of utc is the one the C library takes back to utc:
  // the offset near utc, then the offset at the reading it gives.
  std::int64_t offset = 0;
  // The first guess reads the UTC figures as if they were local, which can pick the wrong side of
  // a clock change. Say the offset goes from -5 to -4 hours at 07:00 UTC and utc is 05:00: the
  // guess is -4, the reading 01:00 then belongs to -5 and gives 06:00 UTC, which is not utc, so -5
  // is taken. Without any guess the offset stays 0.
  if (const auto guess = recording::ReadAsLocalTime(utc)) {
    offset = guess->OffsetSeconds;
    const auto again = recording::ReadAsLocalTime(utc + std::chrono::seconds{offset});
    if (again && again->Utc != utc) offset = again->OffsetSeconds;
  }
  const std::string fraction = Fraction(nanoseconds);
  return std::move(JsonValue::Object()
                       .Set("utc", JsonValue::String(recording::IsoTimeText(utc) + fraction + "Z"))
                       .Set("local", JsonValue::String(recording::IsoTimeText(utc + std::chrono::seconds{offset}) +
                                                       fraction + recording::UtcOffsetText(offset))));
}
JsonValue TimesOf(std::chrono::system_clock::time_point moment) {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(moment.time_since_epoch()).count();
  // Rounds down rather than toward zero, so the nanoseconds left over are never negative, as
  // Fraction needs. For since = -1 this gives second -1 and 999999999 nanoseconds; for exactly
  // -1000000000 it gives second -1 and 0.
  const std::int64_t seconds = since >= 0 ? since / 1000000000 : (since + 1) / 1000000000 - 1;
  return TimesOf(seconds, since - seconds * 1000000000);
}

// sha256sum's form of a name: a backslash or a line break in it is written
// escaped, and the line then starts with a backslash.
std::string SumsLine(const std::string& hex, const std::string& name) {
  std::string escaped;
  bool escapes = false;
  for (const char c : name) {
    if (c == '\\' || c == '\n') {
      escapes = true;
      escaped += c == '\\' ? "\\\\" : "\\n";
    } else {
      escaped += c;
    }
  }
  return (escapes ? "\\" : "") + hex + "  " + escaped + "\n";
}

// Writes text as the new file path, through to its device.
os::Status WriteRecordFile(const std::string& path, const std::string& text) {
  // A failure to create returns before the removal below, so a file that already stood under this
  // name is not deleted by it.
  auto file = os::FileHandle::CreateNew(path, CopyMode);
  if (!file.Ok()) return Failure{path + ": " + file.Error()};
  os::Status written = file->Append({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  if (written.Ok()) written = os::FlushToDevice(*file);
  if (written.Ok()) written = file->CloseWritten();
  // A record that was not fully written, flushed and closed is removed, so that a partial one is
  // not taken for a whole one.
  if (!written.Ok()) {
    (void)os::RemoveFile(path);
    return Failure{path + ": " + written.Error()};
  }
  return {};
}

// The bytes of the file at path read through, to their digest, adding each
// chunk's length to done. Stops (nothing) at a stop request.
struct Digested {
  os::Sha256Digest Digest{};
  std::uint64_t Size = 0;
};
// There are three outcomes: a failure, a success holding nothing when stopped, and a success
// holding the digest. Callers must test for both. Every failure text starts with name and ": ",
// which CheckAcquisition relies on when it cuts that part off. done runs on from file to file, so
// progress does not start over.
os::Result<std::optional<Digested>> DigestFile(const std::string& path, const std::string& name,
                                               std::vector<std::uint8_t>& buffer, std::uint64_t& done,
                                               std::uint64_t total, const JobControl& control) {
  auto source = os::SourceFile::Open(path);
  if (!source.Ok()) return Failure{name + ": " + source.Error()};
  os::Sha256 digest;
  Digested result;
  for (;;) {
    if (control.Cancelled()) return std::optional<Digested>();
    const auto read = source->ReadAt(buffer.data(), buffer.size(), result.Size);
    if (!read.Ok()) return Failure{name + ": cannot read at offset " + std::to_string(result.Size) + ": " + read.Error()};
    if (*read == 0) break;
    digest.Update({buffer.data(), *read});
    result.Size += *read;
    done += *read;
    control.Report(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
  }
  auto finished = digest.Finish();
  if (!finished.Ok()) return Failure{name + ": " + finished.Error()};
  result.Digest = *finished;
  return std::optional<Digested>(result);
}

// Meant for a single Run: list and refuse, make the case folder, copy every file, read every copy
// back, then write the record. Until WriteRecord sets keep_, leaving in any way undoes the work,
// so a new early return needs no cleanup of its own.
class Acquisition {
 public:
  Acquisition(const AcquireRequest& request, const JobControl& control)
      : request_(request), control_(control), source_(WithSlash(request.Source)), case_(WithSlash(request.Case)) {}

  // The files written so far go again on every way out but success.
  ~Acquisition() {
    // This body runs before the members are destroyed, so the files are gone by the time the
    // MadeFolders members come to their folders.
    if (keep_) return;
    for (auto written = written_.rbegin(); written != written_.rend(); ++written) (void)os::RemoveFile(*written);
  }

  os::Result<AcquireReport> Run() {
    report_.Source = request_.Source;
    report_.Case = request_.Case;
    report_.Started = std::chrono::system_clock::now();
    if (!os::IsDirectory(request_.Source)) return Failure{request_.Source + ": not a folder"};
    auto listing = ListFolder(request_.Source);
    if (!listing.Ok()) return Failure{listing.Error()};
    // KindOf finds an index or data file only at the top level, so a folder whose .tag files all
    // lie in subfolders is refused.
    const bool recording = std::any_of(listing->Files.begin(), listing->Files.end(),
                                       [](const std::string& name) { return KindOf(name) != FileKind::Other; });
    if (!recording) return Failure{request_.Source + ": holds no recording (no index.cfg, no .tag file)"};
    // The record's own names taken by files of the source (a copy copied
    // again) would stop the copy at its very end.
    for (const char* record : {SumsFileName, AcquisitionFileName}) {
      if (std::find(listing->Files.begin(), listing->Files.end(), record) != listing->Files.end()) {
        return Failure{request_.Source + ": holds a file named " + record +
                       ", the name of the copy's own record; copy that folder another way"};
      }
    }
    // Must come before made_.Make, which could already create folders inside the source.
    if (os::Status inside = RefuseInsideSource(); !inside.Ok()) return Failure{inside.Error()};
    if (os::Status made = made_.Make(request_.Case); !made.Ok()) return Failure{made.Error()};
    // Asked after Make, so one test serves a new folder and one that was there before. Nothing is
    // in written_ yet, so a refusal deletes none of the files found.
    if (!os::FolderEntries(request_.Case).empty()) {
      return Failure{request_.Case + ": holds files; " + OnlyIntoNewFolders};
    }
    report_.NotCopied = listing->Left;
    std::uint64_t total = 0;
    for (const std::string& name : listing->Files) {
      if (const auto identity = os::IdentityOf(source_ + name)) total += identity->Size;
    }
    // Each byte is read twice, once from the original and once from its copy, so 3 MB of files
    // make 6 MB of progress. A file whose identity cannot be had adds nothing; the total serves
    // only the progress report.
    total_ = 2 * total;

    os::Status failed;
    for (const std::string& name : listing->Files) {
      failed = Copy(name);
      // Copy returns success when it is stopped, so the request has to be asked for separately.
      // This relies on Cancelled staying true once it has been.
      if (!failed.Ok() || control_.Cancelled()) break;
    }
    // Reading back starts only when every file has been copied. The loop takes references because
    // Verify marks the entry in the report itself.
    for (AcquiredFile& file : report_.Files) {
      if (!failed.Ok() || control_.Cancelled()) break;
      failed = Verify(file);
    }
    // A stop outranks a failure and even a finished check: no record is written, keep_ stays
    // false, and the destructor removes the copies. The caller gets a successful result with
    // Cancelled set.
    if (control_.Cancelled()) {
      report_.Cancelled = true;
      return report_;
    }
    // Given the names listed in the source, not those copied, so after a failed copy the files
    // never reached are not called missing.
    NoteMissing(listing->Files);
    report_.Ended = std::chrono::system_clock::now();
    // A failed copy or check travels inside the report, and the result itself is still a success
    // once the record is written. Callers have to look at Failed as well.
    report_.Failed = failed;
    return WriteRecord();
  }

 private:
  // The case folder inside the source would be written onto the card, and
  // copied into itself.
  os::Status RefuseInsideSource() const {
    const fs::path source = Resolved(request_.Source);
    const fs::path target = Resolved(request_.Case);
    auto in = target.begin();
    // Compares part by part, not as text: with the source /card, the target /card/out matches
    // every part and is refused, while /card2/out differs at the second part and passes. The
    // source folder itself is refused too.
    for (auto part = source.begin(); part != source.end(); ++part, ++in) {
      if (part->empty()) continue;  // a trailing separator
      if (in == target.end() || *in != *part) return {};
    }
    return Failure{request_.Case + ": inside the folder copied; the card is never written"};
  }

  os::Status Copy(const std::string& name) {
    const std::string from = source_ + name;
    const std::string to = case_ + name;
    auto source = os::SourceFile::Open(from);
    if (!source.Ok()) return Failure{name + ": " + source.Error()};
    const auto before = source->Identity();
    if (const auto slash = name.rfind('/'); slash != std::string::npos) {
      if (os::Status made = subfolders_.Make(case_ + name.substr(0, slash)); !made.Ok()) return made;
    }
    auto copy = os::FileHandle::CreateNew(to, CopyMode);
    if (!copy.Ok()) return Failure{to + ": " + copy.Error()};
    // Noted as soon as the file exists, so every later return has it removed. Noting it before
    // CreateNew could delete a file this copy did not make.
    written_.push_back(to);

    AcquiredFile file;
    file.Name = name;
    file.Kind = KindOf(name);
    if (before) {
      file.ModifiedSeconds = before->ModifiedSeconds;
      file.ModifiedNanoseconds = before->ModifiedNanoseconds;
    }
    os::Sha256 digest;
    for (;;) {
      if (control_.Cancelled()) return {};
      // file.Size is both the count of bytes copied and the offset of the next read, so it must
      // grow only by what was read.
      const auto read = source->ReadAt(buffer_.data(), buffer_.size(), file.Size);
      if (!read.Ok()) {
        return Failure{name + ": cannot read at offset " + std::to_string(file.Size) + ": " + read.Error()};
      }
      if (*read == 0) break;
      const std::span<const std::uint8_t> bytes(buffer_.data(), *read);
      digest.Update(bytes);
      // Size is still 0 only for the first chunk, which is kept for NoteMissing.
      if (file.Kind == FileKind::Index && file.Size == 0) index_.assign(bytes.begin(), bytes.end());
      if (os::Status written = copy->Append(bytes); !written.Ok()) return Failure{to + ": " + written.Error()};
      file.Size += *read;
      done_ += *read;
      control_.Report(static_cast<std::int64_t>(done_), static_cast<std::int64_t>(total_));
    }
    // A file the recorder (or anyone) changed while it was read is no copy
    // of any one state of it.
    const auto after = source->Identity();
    // A missing identity fails too, since without both nothing shows that the file held still.
    // Comparing the size also catches a read that ended early.
    if (!before || !after || *before != *after || after->Size != file.Size) {
      return Failure{name + ": changed while it was copied"};
    }
    os::Status closed = os::FlushToDevice(*copy);
    if (closed.Ok()) closed = copy->CloseWritten();
    if (!closed.Ok()) return Failure{to + ": " + closed.Error()};
    auto finished = digest.Finish();
    if (!finished.Ok()) return Failure{name + ": " + finished.Error()};
    file.Digest = *finished;
    report_.Bytes += file.Size;
    // A file enters the report only here, after its copy is closed; one that failed midway shows
    // up in the error text alone.
    report_.Files.push_back(file);
    return {};
  }

  os::Status Verify(AcquiredFile& file) {
    // The path of the copy serves as the name too, so a read error points at the copy and not at
    // the original.
    auto read = DigestFile(case_ + file.Name, case_ + file.Name, buffer_, done_, total_, control_);
    if (!read.Ok()) return read.AsStatus();
    if (!*read) return {};  // stopped
    if ((*read)->Size != file.Size || (*read)->Digest != file.Digest) {
      return Failure{file.Name + ": the copy read back differs from what was read from the original"};
    }
    file.Verified = true;
    return {};
  }

  // The data files a usable index names that the folder lacks.
  void NoteMissing(const std::vector<std::string>& names) {
    // Also covers a source without an index, where index_ is empty.
    if (index_.size() < recording::RecordingIndexBytes) return;
    const auto index = recording::RecordingIndex::Parse(index_.data());
    // The count comes from the file, so it is bounded before it is used to index DataFileNames.
    if (index.FileCount == 0 || index.FileCount > recording::MaxDataFiles) return;
    for (int n = 0; n < index.FileCount; ++n) {
      const std::string wanted = recording::DataFileNames[static_cast<std::size_t>(n)];
      if (std::none_of(names.begin(), names.end(),
                       [&](const auto& name) { return os::SameIgnoringAsciiCase(name, wanted); })) {
        report_.Missing.push_back(wanted);
      }
    }
  }

  os::Result<AcquireReport> WriteRecord() {
    // On success the sums go first and the JSON record last; on failure only the JSON record is
    // written. A case folder with acquisition.json but no sums is therefore how CheckAcquisition
    // recognises a failed copy.
    if (!report_.Failed.Ok()) {
      // The copies go; the record of the failure stays.
      for (auto written = written_.rbegin(); written != written_.rend(); ++written) (void)os::RemoveFile(*written);
      written_.clear();
      // These files had perhaps matched, but their copies are now removed, so the record must not
      // call them verified.
      for (AcquiredFile& file : report_.Files) file.Verified = false;
    }
    if (report_.Failed.Ok()) {
      if (os::Status sums = WriteRecordFile(case_ + SumsFileName, SumsText(report_.Files)); !sums.Ok()) {
        return Failure{sums.Error()};
      }
      // Listed with the copies, so the sums go as well if the JSON record cannot be written.
      written_.push_back(case_ + SumsFileName);
    }
    if (os::Status record = WriteRecordFile(case_ + AcquisitionFileName, RecordText()); !record.Ok()) {
      return Failure{record.Error() + (report_.Failed.Ok() ? "" : "; the copy had failed: " + report_.Failed.Error())};
    }
    keep_ = true;
    // Kept after a failure too, because the record of it lies there. That record also makes the
    // folder no longer empty, so another try needs a different one.
    made_.Keep();
    if (report_.Failed.Ok()) subfolders_.Keep();
    return report_;
  }

  std::string RecordText() const {
    const auto text = [](std::string_view value) { return JsonValue::String(value); };
    const auto number = [](std::uint64_t value) { return JsonValue::Number(static_cast<std::int64_t>(value)); };
    JsonValue record = JsonValue::Object();
    record.Set("program", text(request_.Program))
        .Set("version", text(request_.Version))
        .Set("source", text(Absolute(request_.Source)))
        .Set("case", text(Absolute(request_.Case)))
        .Set("started", TimesOf(report_.Started))
        .Set("ended", TimesOf(report_.Ended))
        .Set("result", text(report_.Failed.Ok() ? "verified" : "failed"));
    if (!report_.Failed.Ok()) record.Set("error", text(report_.Failed.Error()));
    record.Set("bytes", number(report_.Bytes));
    JsonValue files = JsonValue::Array();
    for (const AcquiredFile& file : report_.Files) {
      files.Add(std::move(JsonValue::Object()
                              .Set("name", text(file.Name))
                              .Set("kind", text(KindText(file.Kind)))
                              .Set("size", number(file.Size))
                              .Set("modified", TimesOf(file.ModifiedSeconds, file.ModifiedNanoseconds))
                              .Set("sha256", text(os::Sha256Hex(file.Digest)))
                              .Set("verified", JsonValue::Bool(file.Verified))));
    }
    record.Set("files", std::move(files));
    JsonValue left = JsonValue::Array();
    for (const LeftEntry& entry : report_.NotCopied) {
      left.Add(std::move(JsonValue::Object().Set("name", text(entry.Name)).Set("why", text(entry.Why))));
    }
    record.Set("not_copied", std::move(left));
    JsonValue missing = JsonValue::Array();
    for (const std::string& name : report_.Missing) missing.Add(text(name));
    record.Set("missing", std::move(missing));
    return record.Text() + "\n";
  }

  // Held by reference, so both must outlive the object; Acquire creates it and runs it within one
  // expression.
  const AcquireRequest& request_;
  const JobControl& control_;
  const std::string source_, case_;
  AcquireReport report_;
  // Declared before subfolders_ and so destroyed after it: the inner folders are dealt with before
  // the case folder that holds them.
  MadeFolders made_;
  // The folders made inside the case folder for the source's: gone with a
  // failed copy's files.
  MadeFolders subfolders_;
  std::vector<std::string> written_;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(ChunkBytes);
  std::vector<std::uint8_t> index_;
  std::uint64_t done_ = 0, total_ = 0;
  bool keep_ = false;
};

// A line of SHA256SUMS as sha256sum reads it: the digest, two spaces (or a
// space and '*'), the name, escaped when the line starts with a backslash.
std::optional<std::pair<std::string, std::string>> ParseSumsLine(std::string line) {
  const bool escaped = !line.empty() && line[0] == '\\';
  if (escaped) line.erase(0, 1);
  // The shortest line is 64 digits, two separators and one character of name, 67 in all; the
  // checks at 64 and 65 depend on this length.
  if (line.size() < 67 || (line[64] != ' ') || (line[65] != ' ' && line[65] != '*')) return std::nullopt;
  std::string hex = line.substr(0, 64);
  for (char& c : hex) {
    // Capitals are lowered because the digest is later compared as text with what Sha256Hex gives.
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  std::string name;
  for (std::size_t at = 66; at < line.size(); ++at) {
    // Undoes SumsLine: a backslash and n become a line break, and a backslash before any other
    // character yields that character. A lone backslash at the very end is kept as it is.
    if (escaped && line[at] == '\\' && at + 1 < line.size()) {
      ++at;
      name += line[at] == 'n' ? '\n' : line[at];
    } else {
      name += line[at];
    }
  }
  return std::pair(hex, name);
}

}  // namespace

os::Result<AcquireReport> Acquire(const AcquireRequest& request, const JobControl& control) {
  return Acquisition(request, control).Run();
}

std::string SumsText(const std::vector<AcquiredFile>& files) {
  std::string text;
  for (const AcquiredFile& file : files) text += SumsLine(os::Sha256Hex(file.Digest), file.Name);
  return text;
}

os::Result<CheckReport> CheckAcquisition(const std::string& caseFolder, const JobControl& control) {
  const std::string folder = WithSlash(caseFolder);
  constexpr std::size_t LargestSums = std::size_t{16} << 20;
  const auto sums = os::ReadWholeFile(folder + SumsFileName, LargestSums);
  if (!sums) {
    return Failure{caseFolder + ": no " + std::string(SumsFileName) + " to check (" +
                   (os::PathTaken(folder + AcquisitionFileName) ? "acquisition.json tells why the copy failed"
                                                                : "not a copy acquire made") +
                   ")"};
  }
  std::vector<std::pair<std::string, std::string>> listed;
  std::size_t start = 0;
  // A line break at the end of the file starts no further line, and a last line without one is
  // still read. An empty line in between is too short to parse and fails the whole check under its
  // number, counted from 1.
  for (int number = 1; start < sums->size(); ++number) {
    std::size_t end = sums->find('\n', start);
    if (end == std::string::npos) end = sums->size();
    auto line = ParseSumsLine(sums->substr(start, end - start));
    if (!line) return Failure{folder + SumsFileName + ": line " + std::to_string(number) + " is no checksum line"};
    listed.push_back(std::move(*line));
    start = end + 1;
  }
  std::uint64_t total = 0, done = 0;
  for (const auto& [hex, name] : listed) {
    if (const auto identity = os::IdentityOf(folder + name)) total += identity->Size;
  }
  CheckReport report;
  std::vector<std::uint8_t> buffer(ChunkBytes);
  for (const auto& [hex, name] : listed) {
    const auto read = DigestFile(folder + name, name, buffer, done, total, control);
    // What was checked before the stop stays in the report; the file being read is left out.
    if (read.Ok() && !*read) {
      report.Cancelled = true;
      return report;
    }
    CheckedFile file{name, CheckVerdict::Same, {}};
    // One bad file does not end the check. A listed file that is gone cannot be opened and is
    // reported here as Unreadable, with the reason freed of the name and ": " that DigestFile put
    // before it.
    if (!read.Ok()) {
      file.Verdict = CheckVerdict::Unreadable;
      file.Why = read.Error().substr(name.size() + 2);
    } else if (os::Sha256Hex((*read)->Digest) != hex) {
      file.Verdict = CheckVerdict::Differs;
    }
    report.Files.push_back(file);
  }
  if (auto listing = ListFolder(caseFolder); listing.Ok()) {
    for (const std::string& name : listing->Files) {
      // The two records are written after the copies and are not in the sums, so they would
      // otherwise turn up as unlisted in every good copy.
      if (name == SumsFileName || name == AcquisitionFileName) continue;
      if (std::none_of(listed.begin(), listed.end(), [&](const auto& entry) { return entry.second == name; })) {
        report.Files.push_back({name, CheckVerdict::NotListed, {}});
      }
    }
  }
  return report;
}

}  // namespace kesto::jobs
