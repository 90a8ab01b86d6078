// The demo recording written whole or not at all.
#include "jobs/sample_job.h"

#include <array>
#include <memory>
#include <vector>

#include "jobs/made_folders.h"
#include "os/output_file.h"
#include "os/file.h"
#include "recording/recording_set.h"
#include "writer/sample_recording.h"

namespace kesto::jobs {
namespace {

using os::Failure;

constexpr const char* OnlyIntoNewFolders = "make-sample writes only into a new or empty folder";

// Refuses a folder that holds anything: a recording there would be
// replaced, and a link or a FIFO under a data file's name followed or waited
// on.
os::Status CheckEmpty(const std::string& folder, const std::string& prefix) {
  if (const auto why = os::WhyUnreadable(folder)) return Failure{folder + ": cannot read the folder: " + *why};
  if (os::FolderEntries(folder).empty()) return {};
  bool recording = os::FindEntryIgnoringCase(prefix, recording::IndexFileName).has_value();
  for (const char* name : recording::DataFileNames) {
    recording = recording || os::FindEntryIgnoringCase(prefix, name).has_value();
  }
  return Failure{folder + (recording ? ": holds a recording; not replaced: " : ": not empty: ") +
                 OnlyIntoNewFolders};
}

}  // namespace

os::Result<SampleReport> WriteSampleRecording(const std::string& folder, const JobControl& control) {
  MadeFolders made;
  if (os::Status status = made.Make(folder); !status.Ok()) return Failure{status.Error()};
  const std::string prefix = os::IsSeparator(folder.back()) ? folder : folder + "/";
  if (os::Status empty = CheckEmpty(folder, prefix); !empty.Ok()) return Failure{empty.Error()};

  // The data files, then the index, each under its temporary name until all
  // are complete.
  std::vector<std::string> paths;
  std::vector<std::unique_ptr<os::OutputFile>> files;
  const auto failed = [](const std::string& path, const std::string& what) { return Failure{path + ": " + what}; };
  const auto create = [&](const std::string& path) -> os::Status {
    files.push_back(std::make_unique<os::OutputFile>());
    paths.push_back(path);
    return files.back()->Create(path);
  };
  const std::int64_t total = std::int64_t{writer::SampleFileCount} * writer::SampleSlotsPerFile;
  SampleReport report;
  for (int file = 0; file < writer::SampleFileCount; ++file) {
    const std::string path = writer::DataFilePath(prefix, file);
    if (os::Status created = create(path); !created.Ok()) return failed(path, created.Error());
    for (std::uint32_t slot = 0; slot < writer::SampleSlotsPerFile; ++slot) {
      if (control.Cancelled()) {
        report.Cancelled = true;
        return report;
      }
      const writer::SlotSpec content = writer::SampleSlot(file, slot);
      if (content.Jpeg.size() > writer::SlotJpegCapacity) {
        return failed(path, "the picture of slot " + std::to_string(slot) + " is " +
                                std::to_string(content.Jpeg.size()) + " bytes, more than a slot holds");
      }
      // Each slot whole, its unused end zeros, as the recorder's files are.
      std::vector<std::uint8_t> bytes = writer::EncodeSlot(content);
      bytes.resize(recording::SlotBytes, 0);
      if (os::Status written = files.back()->Write(bytes); !written.Ok()) return failed(path, written.Error());
      control.Report(std::int64_t{file} * writer::SampleSlotsPerFile + slot + 1, total);
    }
  }
  const std::string index = prefix + recording::IndexFileName;
  os::Status written = create(index);
  if (written.Ok()) written = files.back()->Write(writer::EncodeIndex(writer::SampleIndex()));
  if (!written.Ok()) return failed(index, written.Error());
  if (control.Cancelled()) {
    report.Cancelled = true;
    return report;
  }

  // All complete: the names, the index last. A name taken meanwhile takes
  // back the ones given.
  for (std::size_t n = 0; n < files.size(); ++n) {
    if (os::Status published = files[n]->Publish(); !published.Ok()) {
      for (std::size_t given = 0; given < n; ++given) (void)os::RemoveFile(paths[given]);
      return failed(paths[n], published.Error());
    }
  }
  made.Keep();
  return report;
}

}  // namespace kesto::jobs
