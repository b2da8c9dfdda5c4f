// The tone-area analysis (all five levels and the onset envelope) of 180 s of
// prepared curves at 100 samples per second: seeded random notes, four per
// second, each with harmonics and a decay, over a little noise.
#include "wave/ToneAreaAnalyzer.h"
#include "wave/ToneAreaResult.h"

#include <benchmark/benchmark.h>

#include <QtGlobal>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Input of one analysis run. The cum curves are running sums with one entry more than there are
// samples, starting at 0, so the sum over samples a to b - 1 is cum[b] - cum[a].
struct Curves
{
    ToneAreaGeometry geo;
    std::vector<float> ampl;
    std::vector<std::vector<float>> cumProfile;
    std::vector<std::vector<float>> cumBackgr;
};

Curves makeCurves(int seconds)
{
    Curves c;
    c.geo.numSamples = seconds * 100;
    const int n = c.geo.numSamples;
    const int e = c.geo.numExtPitches;
    const int p = c.geo.maxPitch - c.geo.minPitch + 1;
    std::vector<std::vector<float>> profile(size_t(e), std::vector<float>(size_t(n), 0.0f));
    std::vector<std::vector<float>> backgr(size_t(p), std::vector<float>(size_t(n), 0.0f));
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> pitch(15, 60);
    std::uniform_real_distribution<float> noise(0.0f, 0.01f);
    // Semitones above the note for 2, 3 and 4 times its frequency. The highest row written is 60 +
    // 24 = 84, so numExtPitches must be at least 85.
    static const int harmonics[4] = {0, 12, 19, 24};
    // A note lasts 100 samples but the next starts after 25, so up to four overlap, and equal
    // pitches add up. The last notes are cut at n.
    for (int start = 0; start < n; start += 25) {
        const int q = pitch(rng);
        for (int i = start; i < std::min(n, start + 100); ++i) {
            const float v = std::exp(-0.03f * float(i - start));
            for (int h = 0; h < 4; ++h)
                profile[size_t(q + harmonics[h])][size_t(i)] += v / float(h + 1);
            // The background rows get the fundamental alone, without harmonics or noise.
            backgr[size_t(q)][size_t(i)] += v;
        }
    }
    c.cumProfile.assign(size_t(e), std::vector<float>(size_t(n) + 1, 0.0f));
    c.cumBackgr.assign(size_t(p), std::vector<float>(size_t(n) + 1, 0.0f));
    c.ampl.assign(size_t(n), 0.0f);
    for (int i = 0; i < n; ++i) {
        double sq = 0.0;
        for (int k = 0; k < e; ++k) {
            // The noise is never negative, so the running sums never fall.
            const double v = double(profile[size_t(k)][size_t(i)]) + double(noise(rng));
            c.cumProfile[size_t(k)][size_t(i) + 1] = float(double(c.cumProfile[size_t(k)][size_t(i)]) + v);
            sq += v * v;
        }
        // The amplitude is the root of the summed squares over all extended pitches at this
        // sample, noise included.
        c.ampl[size_t(i)] = float(std::sqrt(sq));
        for (int k = 0; k < p; ++k)
            c.cumBackgr[size_t(k)][size_t(i) + 1] =
                float(double(c.cumBackgr[size_t(k)][size_t(i)]) + double(backgr[size_t(k)][size_t(i)]));
    }
    return c;
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

void BM_ToneAreaAnalysis(benchmark::State &state)
{
    const Curves c = makeCurves(int(state.range(0)));
    // The message handler is global to the process: it is silenced so that log output does not
    // enter the timing, and put back after the loop for the other benchmarks.
    const QtMessageHandler old = qInstallMessageHandler(quiet);
    int areas = 0;
    for (auto _ : state) {
        // A fresh analyzer and result in each iteration, so no run starts from the state of the
        // one before.
        ToneAreaAnalyzer an;
        ToneAreaResult result;
        an.runFromCurves(c.geo, ToneAreaTicks(), c.ampl, c.cumProfile, c.cumBackgr, &result, nullptr);
        areas = result.areaCount(2);
        benchmark::DoNotOptimize(areas);
    }
    qInstallMessageHandler(old);
    state.counters["areasLevel2"] = areas;
}
BENCHMARK(BM_ToneAreaAnalysis)->Arg(180)->Unit(benchmark::kMillisecond);

} // namespace
