// The spectrum of a generated 180 s stereo recording at 44.1 kHz with the
// document's defaults, on one part and on one part per ideal thread. The
// counter realtimeRatio is the computation time over the recording's duration.
#include "wave/CWavePool.h"
#include "wave/CWaveSpectrum.h"
#include "wave/WaveSpectrumCalc.h"

#include <benchmark/benchmark.h>

#include <QThread>

#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 180;

// Plucked-like tones over a little noise, different in the two channels.
const CWavePool &recording(int channel)
{
    // Each channel's pool is filled on its first request and kept for the whole process, so later
    // benchmark runs reuse the same samples. The channel indexes arrays of two and must be 0 or 1.
    static std::unique_ptr<CWavePool> pools[2];
    if (!pools[channel]) {
        auto p = std::make_unique<CWavePool>(kRate * kSeconds);
        p->setSampleRate(kRate);
        std::mt19937 rng(unsigned(17 + channel));
        std::normal_distribution<double> noise(0.0, 0.01);
        const double base[2] = {220.0, 329.63};
        for (int i = 0; i < p->numSamples(); ++i) {
            const double t = double(i) / kRate;
            // Time since the last half-second onset. The decay restarts there and has fallen to
            // exp(-1.5), about 0.22, when the next tone begins.
            const double local = std::fmod(t, 0.5);
            // The factor steps through 1, 1.25, 1.5 and 1.75 and repeats every 2 s: at t = 1.6,
            // int(3.2) % 4 is 3, so channel 0 sounds 220 * 1.75 = 385 Hz.
            const double f = base[channel] * (1 + int(t * 2) % 4 * 0.25);
            double v = 0;
            for (int h = 1; h <= 4; ++h)
                v += 0.3 / h * std::exp(-3 * local) * std::sin(2 * M_PI * f * h * t);
            p->samples[size_t(i)] = float(v + noise(rng));
        }
        pools[channel] = std::move(p);
    }
    return *pools[channel];
}

void spectrumOfRecording(benchmark::State &state)
{
    const int parts = int(state.range(0));
    const CWavePool &left = recording(0);
    const CWavePool &right = recording(1);
    const int fftSize = Wave_calcFFTSize(0.1, kRate);
    int samples = 0;
    for (auto _ : state) {
        QString err;
        // Owned inside the loop, so freeing the spectrum is part of the measured time.
        std::unique_ptr<CWaveSpectrum> spec(Wave_createFFTSpectrumFromPool(
            &left, &right, 0, 0, left.numSamples() - 1, fftSize, 100.0, 1, 2.0, true, true, 10000.0, &err, nullptr,
            parts));
        if (!spec) {
            state.SkipWithError(err.toUtf8().constData());
            break;
        }
        samples = spec->numSamples();
        benchmark::DoNotOptimize(spec.get());
    }
    // The inverted rate is seconds measured per second of music: two iterations taking 9 s
    // together give 9 / 360 = 0.025.
    state.counters["realtimeRatio"] =
        benchmark::Counter(double(state.iterations()) * kSeconds, benchmark::Counter::kIsRate |
                                                                       benchmark::Counter::kInvert);
    state.counters["threads"] = parts > 0 ? parts : QThread::idealThreadCount();
    state.counters["samples"] = samples;
}
// Wall time, because the default CPU time of the calling thread would leave out work done on other
// threads.
BENCHMARK(spectrumOfRecording)
    ->Name("Spectrum/180s")
    ->Arg(1)
    ->Arg(0)
    ->ArgNames({"parts"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace
