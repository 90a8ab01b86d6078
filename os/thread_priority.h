// Work that must never slow the window down: a thread that gives way to
// every other of the program and of the machine.
#pragma once

namespace kesto::os {

// The calling thread runs only when nothing else wants its processor: the
// lowest share the system gives a thread without asking for rights (nice
// 19 on POSIX systems, THREAD_PRIORITY_IDLE on Windows). On Linux the
// threads it starts afterwards inherit it; elsewhere each thread asks for
// itself. It cannot be undone in the thread.
void RunThisThreadInBackground();

}  // namespace kesto::os
