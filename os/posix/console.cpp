// A window program's standard streams, on POSIX systems: they are the
// starter's already.
#include "os/console.h"

namespace kesto::os {

void UseStartingConsole() {}

}  // namespace kesto::os
