#pragma once
// The helper library's own clock, separate from the program clock, and a wait that
// keeps the calling thread's events flowing.

namespace VltHelper {

// Seconds since the library was loaded. Never decreases. Any thread; the readings
// are serialised by the clock's mutex.
double getTimeSec();

// Waits at least seconds (nothing for seconds <= 0), sleeping in 10 ms steps and
// processing the calling thread's pending events in between; with
// excludeUserInput, mouse and key input stays queued until later. Meant for the
// GUI thread.
void waitSec(double seconds, bool excludeUserInput);

} // namespace VltHelper
