// Edits, undos and installed run results on the GUI thread while another
// thread reads the document as the note playback does: the beat lock, then
// the tone lock, a range query of a voice's frame map and the tones it names.
#include "kernel/recogDoc/RecogEditor.h"

#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogEdits.h"
#include "kernel/recogDoc/RecogOp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "UndoTestSupport.h"

using namespace testing::marisco;

namespace {

class RecogEditorThreadsTest : public UndoDocTest
{
};

TEST_F(RecogEditorThreadsTest, EditsAndRunsWhilePlaybackReads)
{
    RecogDoc *d = doc.get();
    std::atomic<bool> done{false};
    std::atomic<long> reads{0};
    std::atomic<long> passes{0};
    std::thread reader([&] {
        while (!done.load()) {
            std::lock_guard<std::recursive_mutex> beatLock(d->beatMutex());
            std::lock_guard<std::recursive_mutex> toneLock(d->toneMutex());
            const int frames = d->frameCount();
            long seen = d->beatTab().beats().size();
            for (int v = 0; v < d->toneTable().voiceCount(); ++v) {
                const std::vector<RecogTone> &tones = d->toneTable().tones(v);
                for (int i : d->toneTable().frameMap(v).query(frames / 4, frames / 2))
                    seen += tones.at(size_t(i)).pitch;
            }
            reads += seen > 0 ? 1 : 0;
            ++passes;
        }
    });
    // On a busy machine the reader may start late: the edits begin once it
    // reads, and it reads once more after the last of them.
    auto waitForPass = [&passes](long after) {
        while (passes.load() <= after)
            std::this_thread::yield();
    };
    waitForPass(0);

    RecogEditor *editor = doc->editor();
    RecogSel sel;
    for (int round = 0; round < 4; ++round) {
        // A tone drag and its undo: the tone lists replaced under the lock.
        auto *drag = new RecogOpTonesDrag(d, sel);
        editor->doOpChecked(drag, "Ton", drag->update(withRaisedTone(round % 2)), sel);
        editor->undoRedoTo(editor->currentIndex() - 1, sel);
        // A beat edit: the beat table and the rhythm times recomputed under
        // both locks, then a run whose result is installed.
        QVector<BeatTabMark> marks{BeatTabMark{d->frameCount() / (3 + round), round % 2}};
        auto *beats = new RecogOpBeatTabDrag(d, sel);
        editor->doOpChecked(beats, "Takt", beats->update(nullptr, &marks, nullptr), sel);
        if (round % 2)
            editor->undoRedoTo(editor->currentIndex() - 1, sel);
        waitForRun(*d);
    }
    waitForPass(passes.load());
    done = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_FALSE(editor->isFinishing());
}

} // namespace
