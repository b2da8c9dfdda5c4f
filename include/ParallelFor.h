#pragma once
// The parallel index-range loop: runs f(index) for every index of [from, to] on
// Qt's global thread pool. Indices come from one shared counter, so they start in
// ascending order as threads become free (low indices first); the order in which
// they finish is not defined. f must be safe to call from several threads at once
// for different indices. When either function returns, no call of f is running.
#include <functional>

class CBackgrWorkProt;

// Returns when every index is done; an empty range (to < from) calls nothing.
// The calling thread takes part in the work, so loops may nest and may run on pool
// threads without waiting for a free one; it counts as one of the pool's threads,
// so a pool of one thread runs every index on the calling thread.
void parallelFor(int from, int to, std::function<void(int)> f);

// The same, while the calling thread polls every 20 ms and reports the fraction of
// finished indices to prot (the first report 20 ms after the start; no final report
// of 1, the caller reports completion itself). A false answer cancels: indices not
// yet started are skipped, those running complete, and false is returned. A null
// prot runs parallelFor and returns true. Call it from the thread that may use prot
// (the GUI thread for a dialog protocol).
bool parallelForProt(int from, int to, std::function<void(int)> f, CBackgrWorkProt *prot);
