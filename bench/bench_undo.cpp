// Tone edits on the recognised 3-minute piano piece (bench/make-recordings.sh;
// the path from MARISCO_BENCH_PIANO, else build/bench/piano180.wav): one
// update of a one-tone drag through the editor (the GUI's drag step), and an
// undo with its redo. Counter historyMiB100: the heap that 100 recorded
// one-tone edits add to the history.
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogEditor.h"
#include "kernel/recogDoc/RecogOp.h"
#include "kernel/recogDoc/RecogSel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <malloc.h>

#include <cstdlib>
#include <memory>

namespace {

// The recognised piece, made once; null (and the benchmark skipped with the
// reason) when it cannot be.
RecogDoc *pianoDoc(benchmark::State &state)
{
    static std::unique_ptr<RecogDoc> doc;
    static std::string error;
    static bool tried = false;
    if (!tried) {
        tried = true;
        // The finishing run reports its end through the event loop; the
        // benchmark's own main has no application object.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "marisco-bench";
            static char *argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        const char *env = std::getenv("MARISCO_BENCH_PIANO");
        const QString path = env ? QString::fromLocal8Bit(env) : QString("build/bench/piano180.wav");
        QString err;
        if (!QFile::exists(path)) {
            error = "no " + path.toStdString() + " (bash bench/make-recordings.sh)";
        } else {
            doc = std::make_unique<RecogDoc>();
            if (!doc->createFromAudioFile(path, err)) {
                error = err.toStdString();
                doc.reset();
            }
        }
    }
    if (!doc)
        state.SkipWithError(error.c_str());
    return doc.get();
}

// The tone lists with the first tone of the first voice that has one moved by
// step semitones.
RecogToneLists movedTone(const RecogDoc &doc, int step)
{
    RecogToneLists lists = doc.toneTable().tones();
    for (std::vector<RecogTone> &voice : lists)
        if (!voice.empty()) {
            voice.front().pitch += step;
            break;
        }
    return lists;
}

// A one-tone edit recorded as a step.
void editOneTone(RecogDoc &doc, int step, RecogSel &sel)
{
    auto *op = new RecogOpTonesDrag(&doc, sel);
    doc.editor()->doOpChecked(op, "Ton", op->update(movedTone(doc, step)), sel);
}

void toneDragUpdate(benchmark::State &state)
{
    RecogDoc *doc = pianoDoc(state);
    if (!doc)
        return;
    RecogEditor &editor = *doc->editor();
    RecogSel sel;
    auto *op = new RecogOpTonesDrag(doc, sel);
    editor.beginOp(op);
    const RecogToneLists lists[2] = {movedTone(*doc, 1), movedTone(*doc, 2)};
    int i = 0;
    for (auto _ : state) {
        // What the view's drag does at each mouse move.
        editor.updateOp(op->update(lists[i++ % 2]), sel);
    }
    editor.commit("Ton");
    int tones = 0;
    for (const std::vector<RecogTone> &voice : doc->toneTable().tones())
        tones += int(voice.size());
    state.counters["tones"] = tones;
}

void toneDragUndoRedo(benchmark::State &state)
{
    RecogDoc *doc = pianoDoc(state);
    if (!doc)
        return;
    RecogEditor &editor = *doc->editor();
    RecogSel sel;
    editOneTone(*doc, 1, sel);
    const int top = editor.currentIndex();
    for (auto _ : state) {
        editor.undoRedoTo(top - 1, sel);
        editor.undoRedoTo(top, sel);
    }
}

void historyOf100Edits(benchmark::State &state)
{
    RecogDoc *doc = pianoDoc(state);
    if (!doc)
        return;
    RecogEditor &editor = *doc->editor();
    RecogSel sel;
    double added = 0.0;
    for (auto _ : state) {
        // 100 one-tone edits, each a step of its own: the heap in use before
        // and after (resident pages would hide it in memory the analysis
        // freed).
        auto heapMiB = [] {
            const struct mallinfo2 m = mallinfo2();
            return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
        };
        const double before = heapMiB();
        for (int k = 0; k < 100; ++k)
            editOneTone(*doc, k % 2 ? -1 : 1, sel);
        added = heapMiB() - before;
    }
    state.counters["historyMiB100"] = added;
    state.counters["steps"] = editor.stepCount();
}

} // namespace

// First, while the history is empty.
BENCHMARK(historyOf100Edits)->Name("Undo/historyOf100Edits")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(toneDragUpdate)->Name("Undo/toneDragUpdate")->Unit(benchmark::kMillisecond);
// One iteration is an undo and a redo.
BENCHMARK(toneDragUndoRedo)->Name("Undo/toneDragUndoRedo")->Unit(benchmark::kMillisecond);
