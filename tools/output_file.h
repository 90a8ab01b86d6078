// Files that kesto-tag writes for the user. They get the usual mode (0666
// less the umask). A new file is written under a temporary name beside its
// final one and renamed only when complete, never over an existing file,
// so an interrupted or failed run leaves nothing half-written under the
// final name.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kesto::tag {

class OutputFile {
 public:
  OutputFile() = default;
  // Removes the temporary file unless it was published.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates an empty temporary file in the folder of finalPath, named
  // "." + final name + ".part" + a number. "" on success, else what is wrong.
  std::string Create(const std::string& finalPath);

  int Descriptor() const { return fd_; }
  const std::string& TempPath() const { return tempPath_; }

  // Appends bytes. "" on success, else what is wrong.
  std::string Write(std::span<const std::uint8_t> bytes);

  enum class Outcome { Published, Exists, Failed };
  // Closes the file and gives it its final name unless a file already has
  // that name. Anything but Published removes the temporary file; problem
  // then says what went wrong.
  Outcome Publish(std::string& problem);

  // Removes the temporary file now.
  void Discard();

 private:
  int fd_ = -1;
  std::string tempPath_;
  std::string finalPath_;
};

// Writes bytes as the whole content of path, creating the file or cutting
// an existing one (as a plain "> FILE" would). "" on success, else what is
// wrong.
std::string WriteWholeOutput(const std::string& path, std::span<const std::uint8_t> bytes);

// The system's text for errno value code, e.g. "No such file or directory".
std::string ErrorText(int code);

}  // namespace kesto::tag
