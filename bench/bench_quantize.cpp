// Tempo-map lookups (called per tone and per playback event) and the
// quantisation of one voice, both passes, on seeded random tones.
#include "wave/CTempoMap.h"
#include "wave/RhythmQuant.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

// Places a point every 0.25 of rhythm time, each with a random tempo from 1.6 to 2.4; the fixed
// seed makes the map the same in every run.
CTempoMap randomTempoMap(int segments)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> tempo(1.6, 2.4);
    std::vector<double> r(static_cast<size_t>(segments));
    std::vector<double> t(static_cast<size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        r[size_t(i)] = 0.25 * i;
        t[size_t(i)] = tempo(rng);
    }
    CTempoMap map;
    map.setFromRhythmT(r, t);
    return map;
}

void BM_TempoMapLookup(benchmark::State &state)
{
    const int segments = int(state.range(0));
    const CTempoMap map = randomTempoMap(segments);
    const double span = 0.25 * segments;
    double x = 0.0;
    double sink = 0.0;
    for (auto _ : state) {
        sink += map.timeToRhythmT(map.rhythmTToTime(x));
        // The step is wider than the 0.25 spacing, so successive lookups fall into different
        // segments: 0, 0.37, 0.74 and 1.11 lie in segments 0, 1, 2 and 4.
        x += 0.37;
        // Subtracting the span instead of restarting at 0 shifts the positions on each sweep. With
        // 16 segments the span is 4, and 4.07 continues at 0.07.
        if (x > span)
            x -= span;
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TempoMapLookup)->Arg(16)->Arg(1024)->Arg(65536);

void BM_QuantizeVoiceBothPasses(benchmark::State &state)
{
    const int n = int(state.range(0));
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> gap(0.0, 0.3);
    std::uniform_real_distribution<double> length(0.02, 0.5);
    std::vector<double> startsRT(static_cast<size_t>(n));
    std::vector<double> endsRT(static_cast<size_t>(n));
    double at = 0.0;
    for (int i = 0; i < n; ++i) {
        // Gaps are never negative, so the starts ascend. A length may exceed the gap to the next
        // start, so tones can overlap.
        at += gap(rng);
        startsRT[size_t(i)] = at;
        endsRT[size_t(i)] = at + length(rng);
    }
    std::vector<double> starts(startsRT);
    std::vector<double> ends(endsRT);
    // The first pass gets times at twice the rhythm times: a start at 0.3 becomes 0.6.
    for (double &s : starts)
        s *= 2.0;
    for (double &e : ends)
        e *= 2.0;
    // Settings of the second pass; the first runs with the defaults.
    CQuantSettings fine;
    fine.raster = 32;
    fine.rest0 = 32;
    fine.triplet = 1;
    fine.minChordTimeMs = 0;
    std::vector<CFraction> qs;
    std::vector<CFraction> qe;
    std::vector<double> s2(static_cast<size_t>(n));
    std::vector<double> e2(static_cast<size_t>(n));
    std::vector<CFraction> fs;
    std::vector<CFraction> fe;
    for (auto _ : state) {
        quantizeToneRhythmTimes(starts, ends, startsRT, endsRT, CMusicTime(), CFraction(), CQuantSettings(), qs, qe);
        for (int i = 0; i < n; ++i) {
            // The second pass works on the first one's results, turned back from fractions into
            // doubles, and takes them for both its time and its rhythm arguments.
            s2[size_t(i)] = qs[size_t(i)].toDouble();
            e2[size_t(i)] = qe[size_t(i)].toDouble();
        }
        quantizeToneRhythmTimes(s2, e2, s2, e2, CMusicTime(), CFraction(), fine, fs, fe);
        benchmark::DoNotOptimize(fs.data());
    }
    // Counts each tone once per iteration, so the rate is for a tone through both passes.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_QuantizeVoiceBothPasses)->Arg(100)->Arg(2000);

} // namespace
