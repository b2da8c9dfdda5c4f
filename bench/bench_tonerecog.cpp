// Tone profiles of a recording at the document's defaults (1025 bins, 100
// spectrum samples per second, pitches 21..108): one profile from a spectrum
// sample, and the onset profile of consecutive samples as the carpet workers
// walk through time (one new cached profile per sample plus the filter against
// the 20 before it).
#include "ValueCodeTables.h"
#include "wave/COTProfileFormat.h"
#include "wave/CToneCarpet.h"
#include "wave/CWaveSpectrum.h"
#include "wave/ToneProfiles.h"
#include "wave/ToneRecog.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Dense music-like spectrum: every bin sounds a little, some strongly.
CWaveSpectrum makeSpectrum(int numSamples)
{
    CWaveSpectrum spec;
    spec.setSize(numSamples, 1025);
    spec.setFrqsFFT(22050, 2048);
    spec.setSpecSampleRate(100.0);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int s = 0; s < numSamples; ++s) {
        for (CSpecBin &b : spec.sample(s).bins) {
            const double v = u(rng);
            b.ampl = encodeAmplCode(v < 0.05 ? 0.3 * u(rng) : 0.001 * v);
            b.dev = encodeDevCode(10.0 * (u(rng) - 0.5));
        }
    }
    return spec;
}

void BM_ToneProfileFromSpectrum(benchmark::State &state)
{
    CWaveSpectrum spec = makeSpectrum(1);
    COTProfileFormat fmt;
    fmt.initExtToneScala(21, 108, 158, 10, 440.0);
    CToneProfileCacheSample out;
    for (auto _ : state) {
        getToneProfileFromSpectrum(&spec, spec.sample(0), fmt, out);
        benchmark::DoNotOptimize(out.profile.data());
    }
}
BENCHMARK(BM_ToneProfileFromSpectrum);

void BM_OnsetProfileWalk(benchmark::State &state)
{
    const int n = 500;
    CWaveSpectrum spec = makeSpectrum(n);
    CToneCarpet carpet;
    carpet.setNumSamples(n);
    ToneRecog r;
    r.init(&spec, nullptr, &carpet, 21, 108, 440.0);
    std::vector<double> onset;
    int s = 0;
    for (auto _ : state) {
        r.getOnsetProfile(s, 0, onset);
        benchmark::DoNotOptimize(onset.data());
        s = (s + 1) % n;
    }
}
BENCHMARK(BM_OnsetProfileWalk);

} // namespace
