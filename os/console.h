// Where a window program's standard output and error go when it answers its
// command line.
#pragma once

namespace kesto::os {

// A window program started from a console writes its answer there. Windows
// gives a window program no console: its standard output and error then go
// to the console of the process that started it, unless they already lead
// somewhere (a file, a pipe). Elsewhere they always lead where the starter
// left them, and nothing changes.
void UseStartingConsole();

}  // namespace kesto::os
