// Tone edits on the recognised 3-minute piano piece (bench/make-recordings.sh;
// the path from MARISCO_BENCH_PIANO, else build/bench/piano180.wav): one
// update of a one-tone drag through the editor (the GUI's drag step), and an
// undo with its redo. Counter historyMiB100: the resident memory that 100
// recorded one-tone edits add to the history.
#include "PeakMemory.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogEditor.h"
#include "kernel/recogDoc/RecogOp.h"
#include "kernel/recogDoc/RecogSel.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <cstdlib>
#include <memory>

namespace {

// The recognised piece, made once; null with the reason when it cannot be.
RecogDoc *pianoDoc(std::string &why)
{
    static std::unique_ptr<RecogDoc> doc;
    static std::string error;
    static bool tried = false;
    if (!tried) {
        tried = true;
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
    why = error;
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

void toneDragUpdate(benchmark::State &state)
{
    std::string why;
    RecogDoc *doc = pianoDoc(why);
    if (!doc) {
        state.SkipWithError(why.c_str());
        return;
    }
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
    std::string why;
    RecogDoc *doc = pianoDoc(why);
    if (!doc) {
        state.SkipWithError(why.c_str());
        return;
    }
    RecogEditor &editor = *doc->editor();
    RecogSel sel;
    auto *op = new RecogOpTonesDrag(doc, sel);
    editor.doOpChecked(op, "Ton", op->update(movedTone(*doc, 1)), sel);
    const int top = editor.currentIndex();
    for (auto _ : state) {
        editor.undoRedoTo(top - 1, sel);
        editor.undoRedoTo(top, sel);
    }

    // 100 further one-tone edits, each a step of its own.
    benchmem::resetPeak();
    const double before = benchmem::rssMiB();
    for (int k = 0; k < 100; ++k) {
        auto *edit = new RecogOpTonesDrag(doc, sel);
        editor.doOpChecked(edit, "Ton", edit->update(movedTone(*doc, k % 2 ? -1 : 1)), sel);
    }
    state.counters["historyMiB100"] = benchmem::rssMiB() - before;
    state.counters["steps"] = editor.stepCount();
}

} // namespace

BENCHMARK(toneDragUpdate)->Name("Undo/toneDragUpdate")->Unit(benchmark::kMillisecond);
// One iteration is an undo and a redo.
BENCHMARK(toneDragUndoRedo)->Name("Undo/toneDragUndoRedo")->Unit(benchmark::kMillisecond);
