// Beat tracking of whole recordings: the coarse search the beat table runs
// (0.03 s blocks over 0.01 s ticks) and the fine search, for 4/4 and 12/8.
// The counter trackerMiB is the peak resident memory the last search added
// (its state tables, about 24 bytes per tick, bar position and distance class).
#include "PeakMemory.h"
#include "wave/BeatRecog3.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

struct Measures
{
    BeatRecog3::Params par;
    std::vector<double> onset;
    std::vector<double> dist;
    std::vector<qint32> constraint;
    std::vector<qint32> barConstraint;
};

// A played pulse near 112 beats per minute at 0.01 s per tick: onset peaks with
// a little timing spread, accented bar lines, and background onsets of other notes.
Measures recording(double minutes, int numerator)
{
    Measures m;
    const int n = int(minutes * 6000.0);
    m.par.sampleCount = n;
    m.par.timeNumerator = numerator;
    m.onset.assign(size_t(n), 0.0);
    m.dist.assign(size_t(n), 0.1);
    m.constraint.assign(size_t(n), BeatRecog3::ConstrFree);
    m.barConstraint.assign(size_t(n), -1);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::uniform_int_distribution<int> jitter(-2, 2);
    for (int t = 0; t < n; ++t)
        m.onset[size_t(t)] = u(rng) < 0.05 ? 0.3 * u(rng) : 0.0;
    int beat = 0;
    for (double t = 30.0; t < n - 3; t += 53.6, ++beat) {
        const int at = int(t) + jitter(rng);
        m.onset[size_t(at)] += beat % numerator == 0 ? 2.0 : 1.0;
    }
    return m;
}

void track(benchmark::State &state, bool coarse)
{
    const double minutes = double(state.range(0));
    Measures m = recording(minutes, int(state.range(1)));
    qint32 first = 0;
    std::vector<qint32> beats;
    double trackerMiB = -1.0;
    for (auto _ : state) {
        state.PauseTiming();
        benchmem::StepPeak peak;
        state.ResumeTiming();
        if (coarse)
            BeatRecog3::trackBeatEff(0.03, m.par, m.onset, m.dist, m.constraint, m.barConstraint, first, beats);
        else
            BeatRecog3::trackBeat(m.par, m.onset, m.dist, m.constraint, m.barConstraint, first, beats);
        benchmark::DoNotOptimize(beats.data());
        trackerMiB = peak.added();
    }
    state.counters["beats"] = double(beats.size());
    state.counters["audioSec"] = minutes * 60.0;
    state.counters["trackerMiB"] = trackerMiB;
}

void trackCoarse(benchmark::State &state) { track(state, true); }
void trackFine(benchmark::State &state) { track(state, false); }

} // namespace

// Args: minutes of audio, beats per bar.
BENCHMARK(trackCoarse)->Name("BeatTrack/coarse")->Args({1, 4})->Args({10, 4})->Args({10, 12})
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(trackFine)->Name("BeatTrack/fine")->Args({1, 4})->Unit(benchmark::kMillisecond)->Iterations(1);
