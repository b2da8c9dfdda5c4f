// The tone carpet and the standard pitch of a generated 180 s stereo recording
// (the spectrum benchmark's kind of signal), with one thread and with all. The
// counter realtimeRatio is the carpet time over the recording's duration;
// carpetMiB the memory of the carpet's entries.
#include "wave/CToneCarpet.h"
#include "wave/CWavePool.h"
#include "wave/CWaveSpectrum.h"
#include "wave/ToneRecog.h"
#include "wave/WaveSpectrumCalc.h"

#include <benchmark/benchmark.h>

#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 180;

// The spectrum is made on the first call and kept for the whole process, so the one-thread and the
// all-threads run analyse the same input. The benchmark calls it ahead of its timing loop, which
// keeps the synthesis and the transforms out of the carpet time.
const CWaveSpectrum &spectrum()
{
    static std::unique_ptr<CWaveSpectrum> spec;
    if (!spec) {
        CWavePool pools[2];
        const double base[2] = {220.0, 329.63};
        for (int c = 0; c < 2; ++c) {
            CWavePool &p = pools[c];
            p.setSampleRate(kRate);
            p.setNumSamples(kRate * kSeconds);
            // A fixed seed per channel repeats the noise from run to run, yet the two channels
            // differ.
            std::mt19937 rng(unsigned(17 + c));
            std::normal_distribution<double> noise(0.0, 0.01);
            for (int i = 0; i < p.numSamples(); ++i) {
                const double t = double(i) / kRate;
                // Seconds since the last half-second boundary: the decay below restarts there, so
                // each half second sounds like a new note.
                const double local = std::fmod(t, 0.5);
                // The pitch climbs through the factors 1, 1.25, 1.5 and 1.75, then starts over. At
                // t = 1.2 s, int(2.4) % 4 is 2, so the left channel plays 220 * 1.5 = 330 Hz.
                const double f = base[c] * (1 + int(t * 2) % 4 * 0.25);
                double v = 0;
                for (int h = 1; h <= 4; ++h)
                    v += 0.3 / h * std::exp(-3 * local) * std::sin(2 * M_PI * f * h * t);
                p.samples[size_t(i)] = float(v + noise(rng));
            }
        }
        QString err;
        spec.reset(Wave_createFFTSpectrumFromPool(&pools[0], &pools[1], 0, 0, pools[0].numSamples() - 1,
                                                  Wave_calcFFTSize(0.1, kRate), 100.0, 1, 2.0, true, true,
                                                  10000.0, &err, nullptr));
    }
    return *spec;
}

void carpetOfRecording(benchmark::State &state)
{
    const int threads = int(state.range(0)) > 0 ? int(state.range(0)) : QThread::idealThreadCount();
    const CWaveSpectrum &spec = spectrum();
    QThreadPool *pool = QThreadPool::globalInstance();
    // The global pool is shared with the other benchmarks of the process, so its limit is put back
    // after the loop.
    const int oldMax = pool->maxThreadCount();
    pool->setMaxThreadCount(threads);
    qint64 entries = 0;
    double pitchSec = 0.0;
    for (auto _ : state) {
        CToneCarpet carpet;
        carpet.setNumSamples(spec.numSamples());
        ToneRecog recog;
        recog.init(&spec, nullptr, &carpet, 21, 108, 440.0);
        recog.calcCarpet(0, carpet.numSamples() - 1, nullptr);
        // Counting the entries and finding the standard pitch stay out of the carpet time; the
        // pitch search is timed by its own clock instead.
        state.PauseTiming();
        entries = 0;
        for (const CToneCarpetSample &s : carpet.samples())
            entries += qint64(s.entries.size());
        const auto t0 = std::chrono::steady_clock::now();
        double frq = 440.0, dev = 0.0;
        recog.calcStdPitchFrq(-1, 0, carpet.numSamples() - 1, frq, dev, nullptr);
        pitchSec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.ResumeTiming();
    }
    pool->setMaxThreadCount(oldMax);
    // Rate and invert together give elapsed time / (iterations * 180): a carpet that takes 9 s
    // shows 0.05, and smaller is faster.
    state.counters["realtimeRatio"] =
        benchmark::Counter(double(state.iterations()) * kSeconds, benchmark::Counter::kIsRate |
                                                                       benchmark::Counter::kInvert);
    state.counters["threads"] = threads;
    state.counters["entries"] = double(entries);
    state.counters["carpetMiB"] = double(entries) * sizeof(CToneCarpetEntry) / (1024.0 * 1024.0);
    state.counters["stdPitchRatio"] = pitchSec / kSeconds;
}
// Real time is needed because CPU time covers the calling thread alone and would miss work done on
// pool threads.
BENCHMARK(carpetOfRecording)
    ->Name("Carpet/180s")
    ->Arg(1)
    ->Arg(0)
    ->ArgNames({"threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
