// The read fault tests make, alike on every system.
#include "os/copy_files.h"

#include <mutex>

namespace kesto::os {
namespace {

struct ReadFault {
  std::string Path;
  std::uint64_t Offset = 0;
};

std::mutex faultLock;
std::optional<ReadFault> fault;

}  // namespace

void FailReadsForTesting(const std::string& path, std::uint64_t offset) {
  const std::lock_guard hold(faultLock);
  fault = ReadFault{path, offset};
}

void ClearReadFaultsForTesting() {
  const std::lock_guard hold(faultLock);
  fault.reset();
}

Result<std::size_t> SourceFile::ReadAt(void* buffer, std::size_t size, std::uint64_t offset) const {
  {
    const std::lock_guard hold(faultLock);
    if (fault && fault->Path == path_ && size > 0) {
      if (offset >= fault->Offset) return Failure{"Input/output error"};
      // The good part before the fault is read; the next read fails.
      size = static_cast<std::size_t>(std::min<std::uint64_t>(size, fault->Offset - offset));
    }
  }
  return ReadFromSystem(buffer, size, offset);
}

}  // namespace kesto::os
