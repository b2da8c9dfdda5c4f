#pragma once
// A wave pool to be mixed into the resynthesis once (a metronome click), with
// its volume. The pool is not owned: its owner keeps it alive while it plays.
class CWavePool;

struct CDurSoundXMixPool
{
    const CWavePool *pool = nullptr;
    double volume = 1.0;
};
