// The resynthesis as playback runs it with the default set-up (50 blocks per
// second, 200 ms latency) on the spectrum of a 44.1 kHz recording (22050 Hz,
// 1025 bins): one block, mono and stereo, phase correction modes 1 and 2, with
// the sample changing every block. The counter hopShare is the block's time
// over its 20 ms hop. And one mixer pass converting one device period.
#include "kernel/sound/CDurSoundSynth.h"
#include "kernel/sound/CSoundCapture.h"
#include "kernel/sound/CSoundOutput.h"
#include "wave/CWavePool.h"
#include "wave/CWaveSpectrum.h"
#include "wave/WaveSpectrumCalc.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

// Two seconds of a chord with overtones and a little noise, other notes per channel.
const CWaveSpectrum &soundSpectrum(int channel)
{
    static std::unique_ptr<CWaveSpectrum> spectra[2];
    if (!spectra[channel]) {
        CWavePool pool(2 * 44100);
        pool.setSampleRate(44100);
        std::mt19937 rng(unsigned(5 + channel));
        std::normal_distribution<double> noise(0.0, 0.005);
        const double base[2][3] = {{261.63, 329.63, 392.0}, {220.0, 277.18, 329.63}};
        for (int i = 0; i < pool.numSamples(); ++i) {
            const double t = i / 44100.0;
            double v = noise(rng);
            for (double f : base[channel])
                for (int h = 1; h <= 5; ++h)
                    v += 0.1 / h * std::sin(2 * M_PI * f * h * t);
            pool.samples[size_t(i)] = float(v);
        }
        QString error;
        spectra[channel].reset(Wave_createFFTSpectrumFromPool(&pool, nullptr, 1, 0, pool.numSamples() - 1,
                                                              Wave_calcFFTSize(0.1, 44100), 100.0, 1, 2.0, true,
                                                              true, 10000.0, &error, nullptr));
    }
    return *spectra[channel];
}

void resynthesisBlock(benchmark::State &state)
{
    const bool stereo = state.range(0) == 2;
    const int phaseMode = int(state.range(1));
    const CWaveSpectrum &left = soundSpectrum(0);
    const CWaveSpectrum &right = soundSpectrum(1);
    CSoundCapture capture;
    CSoundOutput output(&capture);
    output.setFormat(QString(), stereo, left.waveRate(), 10.0, 0.2);
    const int key = output.addChannel();
    CDurSoundSynth synth;
    // The output does not run: after the pre-roll the synthesiser's own thread
    // waits, and the blocks here are the only ones made.
    if (!synth.init(&output, key, stereo, &left, 50.0, phaseMode, 1, &left.sample(0), nullptr,
                    stereo ? &right.sample(0) : nullptr, true, nullptr, 10.0, 1.0)) {
        state.SkipWithError(synth.lastError().toUtf8().constData());
        return;
    }
    int s = 0;
    for (auto _ : state) {
        s = (s + 1) % left.numSamples();
        synth.changeSamples(&left.sample(s), nullptr, stereo ? &right.sample(s) : nullptr);
        synth.synthesizeBlock(true, false);
    }
    state.counters["hopShare"] =
        benchmark::Counter(double(state.iterations()) * 0.02, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    synth.requestStop();
    while (synth.running())
        QThread::msleep(1);
}
BENCHMARK(resynthesisBlock)
    ->ArgNames({"channels", "phaseMode"})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({2, 1})
    ->Args({2, 2})
    ->Unit(benchmark::kMicrosecond);

// One pass converting one device period (1024 stereo frames) from the rings
// into the capture; the capture's buffer takes every period of the run.
void mixerPass(benchmark::State &state)
{
    const int period = 1024, passes = 200;
    CSoundCapture capture(period);
    CSoundOutput output(&capture);
    output.setFormat(QString(), true, 22050, 20.0, 10.0);
    const int key = output.addChannel();
    output.setChannelActive(key, true);
    std::vector<float> block(period);
    for (int i = 0; i < period; ++i)
        block[size_t(i)] = float(0.5 * std::sin(0.01 * i));
    if (!output.openDevice()) {
        state.SkipWithError("capture did not open");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        output.writeBufferData(key, &block, &block);
        state.ResumeTiming();
        output.mixerPass();
    }
    output.closeDevice();
    if (capture.frames() != qint64(passes) * period)
        state.SkipWithError("a pass did not write its period");
}
BENCHMARK(mixerPass)->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace
