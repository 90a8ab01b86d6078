// How many threads may usefully run at once.
#pragma once

namespace kesto::os {

// The processors this program may run on (taskset, a container's share),
// which the machine's total may exceed; at least 1.
int UsableProcessors();

}  // namespace kesto::os
