#pragma once
// The program clock: one monotonic time base in seconds for the whole program
// (progress throttling, menu guards, playback positions, cache time stamps).

// Seconds since the program clock was started (before main, with the value-code
// tables). Never decreases. Any thread; serialised by the clock's own mutex.
double getTimeSec();
