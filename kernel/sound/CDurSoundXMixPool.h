#pragma once
// A wave pool to be mixed into the resynthesis once (a metronome click), with
// its volume and where it starts: offsetSec seconds after the start of the
// block that carries the fetched spectrum sample (the place where that
// sample's window starts in the output); NaN: at that window's centre. The
// pool is not owned: its owner keeps it alive while it plays.
#include <limits>

class CWavePool;

struct CDurSoundXMixPool
{
    const CWavePool *pool = nullptr;
    double volume = 1.0;
    double offsetSec = std::numeric_limits<double>::quiet_NaN();
};
