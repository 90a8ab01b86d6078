// The real window on a full card: how soon it shows the first frame, draws
// the whole timeline and has the activity scan, how fast it goes to a time,
// and the longest stretch its event loop did not turn meanwhile. Run in a
// fresh process, so that a cold card stays cold and the process's peak
// memory is the window's alone.
#pragma once

#include <string>

namespace kesto::bench {

// Opens the card in folder as a PATH argument opens it, asks for a time
// three quarters into it at once (before the stamp pass is done), waits for
// the timeline and the activity scan, then asks for twenty times spread
// over the card; prints "name value" lines (milliseconds, and VmHWM in kB).
// A heartbeat timer of 1 ms measures the loop's stalls, kept apart for each
// of those stages. Throws when the window does not do what was asked. Needs
// a QApplication.
void ReportCardInWindow(const std::string& folder);

}  // namespace kesto::bench
