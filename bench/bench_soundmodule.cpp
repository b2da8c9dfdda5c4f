// Sound playback through the sound module "vlttune" (loaded from the program's
// folder, as the program loads it):
// - BM_VltTuneNoteLatency: from the bridge's notesOn to the first sound of the note,
//   with the module's default audio driver (FluidSynth's PulseAudio driver) on a
//   private PulseAudio server with a null sink, whose monitor parec records at 2 ms
//   latency (that recorder's own delay is inside the figure). Counters:
//   latencyMedianMs, latencyMaxMs over the notes; missed, notes not heard within 1 s.
// - BM_SequencerStep8Voices: the note sequencer's work per 10 ms step with 8 voices
//   each playing a three-note chord that changes every 100 ms, through the bridge to
//   the module (capture output). Counters: stepMeanUs, stepMaxUs, steps.
// The module's settings live in a temporary folder for the run.
#include "BenchCoreApp.h"
#include "ProgramClock.h"
#include "PulseNullSink.h"
#include "VltTuneAbi.h"
#include "kernel/sound/CAsyncSoundSamplePlayer.h"
#include "vltHelper/ScoreSound.h"
#include "wave/CTempoMap.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace VltTune;

const char *const SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// The module's second exported function: capture or driver.
void setCapture(const QString &path)
{
    QLibrary lib(QStringLiteral(MARISCO_VLTTUNE_DIR) + "/vlttune");
    if (auto fn = reinterpret_cast<CaptureFn>(lib.resolve(CAPTURE_FUNCTION))) {
        const QByteArray p = path.toUtf8();
        fn(path.isEmpty() ? nullptr : p.constData());
    }
}

ScoreSoundSound staffSound(int program)
{
    ScoreSoundSound s;
    s.instr = program;
    s.volume = 100;
    return s;
}

double steadySec()
{
    return getTimeSec();
}

// Reads parec's raw 16-bit mono stream until a sample above the threshold arrives;
// the time that sample entered the recorder, or -1 after timeoutSec.
double firstSoundTime(QProcess &parec, double timeoutSec, double threshold)
{
    const double until = steadySec() + timeoutSec;
    QByteArray pending;
    while (steadySec() < until) {
        if (!parec.waitForReadyRead(20))
            continue;
        const double arrived = steadySec();
        pending += parec.readAll();
        const int frames = pending.size() / 2;
        const auto *s = reinterpret_cast<const qint16 *>(pending.constData());
        for (int i = 0; i < frames; ++i)
            if (std::abs(s[i]) > threshold * 32768.0)
                return arrived - double(frames - i) / 44100.0;
        pending = pending.right(pending.size() % 2);
    }
    return -1.0;
}

void drain(QProcess &parec, int ms)
{
    const double until = steadySec() + ms / 1000.0;
    while (steadySec() < until) {
        parec.waitForReadyRead(10);
        parec.readAll();
    }
}

void BM_VltTuneNoteLatency(benchmark::State &state)
{
    ensureCoreApp();
    if (!testing::marisco::PulseNullSink::available() || !QFileInfo::exists(SOUND_FONT)) {
        state.SkipWithError("needs pulseaudio, pactl, parec and FluidR3_GM.sf2");
        return;
    }
    testing::marisco::PulseNullSink sink;
    VltHelper::ScoreSound bridge("de");
    if (!sink.ok() || !bridge.init({QStringLiteral(MARISCO_VLTTUNE_DIR)}, false)) {
        state.SkipWithError("no null sink or no module");
        return;
    }
    setCapture(QString()); // the default audio driver
    const int voice = bridge.createVoice(staffSound(115)); // wood block: a sharp attack
    QProcess parec;
    parec.start("parec", {"--server=" + sink.server(), "--device=" + sink.monitorSource(), "--raw",
                          "--format=s16le", "--rate=44100", "--channels=1", "--latency-msec=2",
                          "--process-time-msec=2"});
    if (voice < 0 || !parec.waitForStarted(5000)) {
        state.SkipWithError("no voice or no recorder");
        return;
    }
    std::vector<double> latencies;
    int missed = 0;
    for (auto _ : state) {
        for (int n = 0; n < 12; ++n) {
            drain(parec, 300);
            const double t0 = steadySec();
            const QVector<int> notes = bridge.notesOn({VltHelper::ScoreSoundNote{voice, 76, 120, 0}});
            const double heard = firstSoundTime(parec, 1.0, 0.01);
            bridge.notesOff(notes);
            if (heard < 0.0)
                ++missed;
            else
                latencies.push_back(heard - t0);
        }
    }
    parec.terminate();
    parec.waitForFinished(3000);
    bridge.deleteVoice(voice);
    std::sort(latencies.begin(), latencies.end());
    state.counters["latencyMedianMs"] = latencies.empty() ? -1.0 : 1000.0 * latencies[latencies.size() / 2];
    state.counters["latencyMaxMs"] = latencies.empty() ? -1.0 : 1000.0 * latencies.back();
    state.counters["missed"] = missed;
}
BENCHMARK(BM_VltTuneNoteLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

// Three notes per voice, a new chord (new ids) every 100 ms.
void chordCallback(void *, int hVoice, int, double rhythmT, CSoundSample &sample)
{
    const int step = int(std::floor(rhythmT / 0.1));
    for (int k = 0; k < 3; ++k) {
        CSoundSampleNote n;
        n.pitch = quint8(48 + (hVoice * 5 + step * 7 + k * 4) % 36);
        n.id = step * 1000 + k;
        n.tuning = 79;
        sample.insertByPitch(n);
    }
}

void BM_SequencerStep8Voices(benchmark::State &state)
{
    ensureCoreApp();
    if (!QFileInfo::exists(SOUND_FONT)) {
        state.SkipWithError("needs FluidR3_GM.sf2");
        return;
    }
    QTemporaryDir dir;
    VltHelper::ScoreSound bridge("de");
    if (!bridge.init({QStringLiteral(MARISCO_VLTTUNE_DIR)}, false)) {
        state.SkipWithError("no module");
        return;
    }
    setCapture(dir.path() + "/capture.wav");
    QVector<int> voices;
    for (int i = 0; i < 8; ++i)
        voices << bridge.createVoice(staffSound(i * 8));
    const CSoundSampleEventList list{{0.0, CSoundSample()}};
    const QVector<const CSoundSampleEventList *> lists(voices.size(), &list);
    CTempoMap map(1.0);
    CAsyncSoundSamplePlayer seq;
    seq.setModule(&bridge);
    seq.setCallback(nullptr, &chordCallback);
    CAsyncSoundSamplePlayer::StepTimes times;
    for (auto _ : state) {
        seq.resetStepTimes();
        seq.playAuto(0.0, 1.0, 0.0, -1.0, &map, voices, lists, getTimeSec(), 0.0, 0.0, 0, 0.0);
        QThread::msleep(3000);
        seq.stop();
        times = seq.stepTimes();
        state.SetIterationTime(times.steps ? times.totalSec / double(times.steps) : 0.0);
    }
    for (int v : voices)
        bridge.deleteVoice(v);
    setCapture(QString());
    state.counters["stepMeanUs"] = times.steps ? 1e6 * times.totalSec / double(times.steps) : -1.0;
    state.counters["stepMaxUs"] = 1e6 * times.maxSec;
    state.counters["steps"] = double(times.steps);
}
BENCHMARK(BM_SequencerStep8Voices)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
