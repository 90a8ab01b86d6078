// make-sample DIR: the demo recording, for trying the player without a card.
#include <filesystem>
#include <system_error>

#include "os/posix_file.h"
#include "tools/command_line.h"
#include "tools/json_object.h"
#include "tools/options.h"
#include "writer/sample_recording.h"

namespace kesto::tag {

int MakeSampleCommand(Arguments arguments, Streams streams) {
  // The answer is JSON with or without --json.
  const Options options(arguments, {{"--json", false}});
  if (!options.Parsed().Ok()) return UsageError(streams, options.Parsed().Error());
  if (options.Positional().size() != 1) return UsageError(streams, "make-sample takes one folder");
  // A copy, because a separator may be appended below while the answer reports the argument as it
  // was typed.
  std::string folder = options.Positional()[0];
  std::error_code error;
  std::filesystem::create_directories(os::Utf8Path(folder), error);
  // An existing folder is no error for create_directories, so a second run into it gets past this
  // check. The is_directory test makes sure that the path now names a folder before anything is
  // written there.
  if (error || !std::filesystem::is_directory(os::Utf8Path(folder))) return Fail(streams, folder, "cannot create the folder");
  if (!os::IsSeparator(folder.back())) folder += '/';

  writer::WriteSample(folder);

  // The numbers in the answer come from SampleIndex, not from reading the written folder back;
  // slots is the sum of its SlotCount entries.
  const auto index = writer::SampleIndex();
  std::int64_t slots = 0;
  for (const auto count : index.SlotCount) slots += count;
  streams.Out << JsonObject()
                     .AddString("path", options.Positional()[0])
                     .AddNumber("file_count", index.FileCount)
                     .AddNumber("slots", slots)
                     .Text()
              << "\n";
  return ExitOk;
}

}  // namespace kesto::tag
