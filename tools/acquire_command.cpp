// acquire CARD_FOLDER CASE_FOLDER: the recording folder copied, hashed and
// read back into a new or empty case folder (see jobs/acquire_job.h); and
// acquire --check CASE_FOLDER: such a copy's digests made again.
#include "jobs/acquire_job.h"
#include "tools/command_line.h"
#include "tools/job_line.h"
#include "tools/json_object.h"
#include "tools/options.h"
#include "tools/terminal_text.h"

namespace kesto::tag {
namespace {

// Only files that are not Same are listed; Same ones are just counted. A failed or stopped check
// leaves before the first verdict is printed, so a partial report never reads as a finished one.
int Check(const std::string& folder, bool json, Streams streams) {
  JobLine line(streams.Err, "acquire --check", "bytes");
  const auto report = jobs::CheckAcquisition(folder, line.Control());
  // Finish comes before the outcome is looked at, so the progress line on Err is done with before
  // an error, an interruption or the verdicts are written.
  line.Finish();
  JsonObject answer;
  answer.AddString("case", folder);
  if (!report.Ok()) return FailAnswering(streams, json ? &answer : nullptr, report.AsStatus());
  if (report->Cancelled) return Interrupted(streams, folder, line.Signal());
  std::vector<JsonObject> files;
  std::int64_t same = 0;
  for (const jobs::CheckedFile& file : report->Files) {
    if (file.Verdict == jobs::CheckVerdict::Same) {
      ++same;
      continue;
    }
    // The last arm takes whatever is left: a verdict that is not Same, Differs or Unreadable
    // prints as "not listed", so a new CheckVerdict value would land there unless it gets an arm.
    const char* verdict = file.Verdict == jobs::CheckVerdict::Differs      ? "differs"
                          : file.Verdict == jobs::CheckVerdict::Unreadable ? "unreadable"
                                                                           : "not listed";
    if (json) {
      JsonObject entry;
      entry.AddString("name", file.Name).AddString("verdict", verdict);
      if (!file.Why.empty()) entry.AddString("why", file.Why);
      files.push_back(entry);
    } else {
      streams.Out << Printable(file.Name) << ": " << verdict << (file.Why.empty() ? "" : ": " + Printable(file.Why))
                  << "\n";
    }
  }
  // AllSame, not the local count, decides the closing words, the JSON "result" and the exit status
  // together. With five files of which two are not Same, the text reads "3 of 5 files as
  // acquired".
  const bool good = report->AllSame();
  if (json) {
    streams.Out << answer.AddString("result", good ? "same" : "differs")
                       .AddNumber("same", same)
                       .AddObjects("problems", files)
                       .Text()
                << "\n";
  } else {
    streams.Out << same << " of " << report->Files.size() << " files as acquired"
                << (good ? "" : "; the others differ from SHA256SUMS") << "\n";
  }
  return good ? ExitOk : ExitFailed;
}

}  // namespace

// The two forms differ in their folder count, one with --check and two without. Both counts are
// settled before a job starts, so a wrong command line touches no folder.
int AcquireCommand(Arguments arguments, Streams streams) {
  const Options options(arguments, {{"--check", false}, {"--json", false}});
  if (!options.Parsed().Ok()) return UsageError(streams, options.Parsed().Error());
  const bool json = options.Has("--json");
  if (options.Has("--check")) {
    if (options.Positional().size() != 1) return UsageError(streams, "acquire --check takes one case folder");
    return Check(options.Positional()[0], json, streams);
  }
  if (options.Positional().size() != 2) return UsageError(streams, "acquire takes a card folder and a case folder");
  jobs::AcquireRequest request{options.Positional()[0], options.Positional()[1], "kesto-tag", KESTO_VERSION};

  JobLine line(streams.Err, "acquire", "bytes");
  const auto report = jobs::Acquire(request, line.Control());
  line.Finish();
  JsonObject answer;
  answer.AddString("source", request.Source).AddString("case", request.Case);
  if (!report.Ok()) return FailAnswering(streams, json ? &answer : nullptr, report.AsStatus());
  if (report->Cancelled) return Interrupted(streams, request.Case, line.Signal());
  // A report can be Ok and still carry a failed copy: a failing result means there is no report to
  // read, while Failed comes with file counts and lists that are still worth printing.
  const bool done = report->Failed.Ok();
  std::vector<std::string> left;
  for (const jobs::LeftEntry& entry : report->NotCopied) left.push_back(entry.Name + ": " + entry.Why);
  if (json) {
    answer.AddString("result", done ? "verified" : "failed")
        .AddNumber("files", static_cast<std::int64_t>(report->Files.size()))
        .AddNumber("bytes", static_cast<std::int64_t>(report->Bytes))
        .AddStrings("not_copied", left)
        .AddStrings("missing", report->Missing);
    // The comma operator prints the answer and then yields ExitOk. On failure the same object,
    // counts included, goes to FailAnswering, which adds "error" before printing it, so exactly
    // one object is printed either way.
    return done ? (streams.Out << answer.Text() << "\n", ExitOk) : FailAnswering(streams, &answer, report->Failed);
  }
  if (!done) return Fail(streams, os::Failure{report->Failed.Error() + "; the copy failed (see " +
                                              request.Case + "/" + jobs::AcquisitionFileName + ")"});
  streams.Out << "verified: " << report->Files.size() << " files, " << report->Bytes << " bytes, copied into "
              << Printable(request.Case) << "; " << jobs::SumsFileName << " and " << jobs::AcquisitionFileName
              << " written\n";
  // Entries left out and names missing on the card are told but do not change the status: a
  // verified copy with such lines still ends with ExitOk.
  for (const std::string& entry : left) streams.Out << "not copied: " << Printable(entry) << "\n";
  for (const std::string& name : report->Missing) streams.Out << "missing on the card: " << name << "\n";
  return ExitOk;
}

}  // namespace kesto::tag
