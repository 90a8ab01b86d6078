// Timed waits that end on time: the fastest pace waits a millisecond
// between frames.
#pragma once

namespace kesto::os {

// Asks the system, for the calling thread, to end its timed waits as close
// to their deadlines as it can. Linux lets a wait end up to 50 us late by
// default (measured here: a 1 ms wait took 1.10 ms, with 1 us of slack
// 1.05 ms): the thread asks for 1 us. Windows ends waits on its timer's
// tick, 15.6 ms by default: the process asks for 1 ms ticks. Asked once a
// thread; later calls cost nothing.
void KeepWakeUpsOnTime();

}  // namespace kesto::os
