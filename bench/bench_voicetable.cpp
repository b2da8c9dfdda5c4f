// Voice templates and the score library's files: the fourteen presets as the
// first call of VoiceTable::preset builds them from the template resources, and
// a score of four voices with 20,000 note objects saved as score XML (argument 9)
// or MusicXML (11) and opened again. Counters: fileKiB, the size of the score
// file; noteObjects.
#include "Stavira.h"
#include "StaviraDoc.h"
#include "kernel/recogDoc/VoiceTable.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

void presetsBuilt(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<VoiceTable> presets = VoiceTable::buildPresets();
        benchmark::DoNotOptimize(presets.data());
    }
}
BENCHMARK(presetsBuilt)->Unit(benchmark::kMillisecond);

// Four staves of one voice, signs at the start, 4,997 chords and rests per voice
// (one, two or three notes) after them.
StaviraDoc *bigScore(Stavira &lib)
{
    StaviraDoc *doc = lib.createEmptyDoc("big");
    ScoreLayoutTemplateParams p;
    p.firstSystemSigns = true;
    p.staffKeys = {0, 0, 0, 0};
    p.voicesPerStaff = {1, 1, 1, 1};
    QString layout = "<layout><staves>";
    for (int s = 0; s < 4; ++s)
        layout += "<staffLayout description=\"Stimme\"><notation defaultClef=\"treble\"/><sound instr=\"1\"/>"
                  "</staffLayout>";
    layout += "</staves></layout>";
    doc->layout()->createEmptyTemplate(p, layout.toUtf8());
    QVector<TPos> positions;
    QVector<QVector<ScoreChord>> chords(4);
    for (int v = 0; v < 4; ++v) {
        positions << TPos(0, v, 0, 3, 0, 0, 0);
        for (int i = 0; i < 4997; ++i) {
            ScoreChord c;
            c.durationStep = 2 + i % 3;
            c.flags = i % 7 == 0 ? ScoreChord::DOTTED : 0;
            for (int n = 0; n < (i + v) % 4; ++n)
                c.notes.push_back(ScoreNote{30 + (i + 2 * n) % 20, n == 1 ? 1 : 0});
            chords[v] << c;
        }
    }
    doc->insertChordSequence(positions, chords, {true, true}, {}, QString(), false, false);
    ScoreDivisionParams div;
    div.uniformFill = 1;
    doc->divideScore(TSelection(), div, false);
    return doc;
}

void scoreSaved(benchmark::State &state)
{
    QTemporaryDir dir;
    Stavira lib;
    StaviraDoc *doc = bigScore(lib);
    const int fileType = int(state.range(0));
    const QString path = dir.filePath(fileType == Stavira::FILE_MUSICXML ? "big.musicxml" : "big.vltx");
    for (auto _ : state)
        if (!lib.saveDoc(doc, path, fileType, nullptr, true, true))
            state.SkipWithError(qPrintable(lib.lastError()));
    state.counters["fileKiB"] = double(QFileInfo(path).size()) / 1024.0;
    int objects = 0;
    for (int v = 0; v < 4; ++v)
        objects += int(doc->voiceObjs(v, 0).size());
    state.counters["noteObjects"] = objects;
}
BENCHMARK(scoreSaved)->Arg(Stavira::FILE_SCORE_XML)->Arg(Stavira::FILE_MUSICXML)->Unit(benchmark::kMillisecond);

void scoreOpened(benchmark::State &state)
{
    QTemporaryDir dir;
    Stavira lib;
    const QString path = dir.filePath("big.vltx");
    lib.saveDoc(bigScore(lib), path, Stavira::FILE_SCORE_XML, nullptr, true, true);
    for (auto _ : state) {
        StaviraDoc *doc = lib.openDoc(path, ".vltx");
        if (!doc) {
            state.SkipWithError(qPrintable(lib.lastError()));
            break;
        }
        lib.closeDoc(doc);
    }
    state.counters["fileKiB"] = double(QFileInfo(path).size()) / 1024.0;
}
BENCHMARK(scoreOpened)->Unit(benchmark::kMillisecond);

} // namespace
