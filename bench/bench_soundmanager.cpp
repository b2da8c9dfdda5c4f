// The sound manager's note callback at a dense moment: four voices of twelve
// sounding tones each, the sequencer asking for one voice per call (as it does
// every 10 ms for every voice), with the quantised rhythm (argument 1) or the
// recognised frames (argument 0). The voices are made by the sound module from
// the program's folder, playing into a capture file.
#include "BenchCoreApp.h"
#include "VltTuneAbi.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/sound/SoundManager.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLibrary>
#include <QTemporaryDir>

#include <memory>

namespace {

void BM_SoundManagerNoteCallback(benchmark::State &state)
{
    ensureCoreApp();
    QTemporaryDir dir;
    QLibrary lib(QStringLiteral(MARISCO_VLTTUNE_DIR) + "/vlttune");
    auto capture = reinterpret_cast<VltTune::CaptureFn>(lib.resolve(VltTune::CAPTURE_FUNCTION));
    if (!capture) {
        state.SkipWithError("no sound module");
        return;
    }
    capture(QString(dir.path() + "/notes.wav").toUtf8().constData());

    constexpr int VOICES = 4, TONES = 12;
    RecogDoc doc;
    doc.voiceTable().setDefault(VOICES);
    RecogToneLists lists(VOICES);
    for (int v = 0; v < VOICES; ++v)
        for (int k = 0; k < TONES; ++k) {
            RecogTone t;
            t.pitch = 36 + 12 * v + k;
            t.startFrame = 0;
            t.endFrame = doc.frameCount();
            t.start = t.quantStart = CFraction(0, 1);
            t.end = t.quantEnd = CFraction(1000, 1);
            lists[size_t(v)].push_back(t);
        }
    doc.toneTable().setTones(lists);
    SoundManager manager;
    manager.on_currDocChanged(&doc);
    SoundSettings settings;
    settings.quantised = state.range(0) != 0;
    manager.setSoundSettings(settings);
    QString err, device;
    if (!manager.updateVoices(err, device)) {
        state.SkipWithError(err.toUtf8().constData());
        return;
    }
    const QVector<int> handles = manager.voiceHandles();
    const double t = doc.duration() / 2;
    CSoundSample sample;
    int v = 0;
    for (auto _ : state) {
        sample.clear();
        SoundManager::midiCallbackFunc(&manager, handles[v], 0, t, sample);
        benchmark::DoNotOptimize(sample.size());
        v = (v + 1) % VOICES;
    }
    state.counters["notes"] = sample.size();
    manager.deleteVoices();
    manager.on_currDocChanged(nullptr);
    capture(nullptr);
}
BENCHMARK(BM_SoundManagerNoteCallback)->Arg(1)->Arg(0);

} // namespace
