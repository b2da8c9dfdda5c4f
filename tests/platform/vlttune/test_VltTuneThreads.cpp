// The sound module called from two threads at once, as the program does: notes on
// and off from the sequencer's thread while the GUI thread creates and deletes
// voices and sets their volume and pan. Seeded, so every run makes the same calls.
#include "TestSupport.h"
#include "VltTuneSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <random>
#include <thread>

using namespace testing::marisco;
using namespace VltTune;

namespace {

// Stress test with two threads that share a small table of voice handles, where -1 marks an empty
// slot. The sequencer thread picks slots at random, plays chords of three and releases them, while
// the test thread fills, changes and empties the same slots. Only the test thread writes to the
// table, so its load and later store need no exchange. The final cleanup comes after the join.
constexpr int SLOTS = 8;

TEST(VltTuneModuleThreads, NotesWhileAnotherThreadChangesVoices)
{
    clearModuleSettings();
    VltTuneLibrary lib;
    ASSERT_TRUE(lib.ok()) << lib.errorString().toStdString();
    lib.setCapture(makeTempDir("vlttune-threads") + "/capture.wav");
    ASSERT_EQ(lib.call<EP_INIT>(), 0);
    const bool haveFont = QFileInfo::exists("/usr/share/sounds/sf2/FluidR3_GM.sf2");

    std::array<std::atomic<int>, SLOTS> voices;
    for (auto &v : voices)
        v = -1;
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread sequencer([&] {
        std::mt19937 rng(42);
        while (!stop.load()) {
            QVector<NoteOnRecord> chord;
            // A slot may be empty or its voice deleted by now, so the module is also handed -1 and
            // outdated handles. Tuning runs from -100 to 99.
            for (int n = 0; n < 3; ++n)
                chord << noteOn(voices[rng() % SLOTS].load(), 48 + int(rng() % 24), 80, int(rng() % 200) - 100);
            const QVector<qint16> handles = lib.notesOn(chord);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            lib.notesOff(handles);
            ++rounds;
        }
    });

    std::mt19937 rng(7);
    int created = 0;
    for (int i = 0; i < 600; ++i) {
        std::atomic<int> &slot = voices[rng() % SLOTS];
        const int h = slot.load();
        if (h < 0) {
            const int nh = lib.createVoice(rng() % 4 == 0 ? percussionVoice() : melodicVoice(int(rng() % 128)));
            ASSERT_GE(nh, 0);
            if (haveFont && created++ == 0) {
                EXPECT_EQ(lib.loadSounds(nh), 0);
            }
            slot = nh;
        } else if (rng() % 4 == 0) {
            // Emptied before the deletion, so that later chords no longer pick this handle; one
            // already loaded may still be played.
            slot = -1;
            EXPECT_EQ(lib.deleteVoice(h), 0);
        } else {
            // Volume is 0 to 127, pan -64 to 63.
            EXPECT_EQ(lib.setVoiceVolPan(h, int(rng() % 128), int(rng() % 128) - 64), 0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    stop = true;
    sequencer.join();
    EXPECT_GT(rounds.load(), 0);
    for (auto &v : voices)
        if (v.load() >= 0)
            lib.deleteVoice(v.load());
    lib.call<EP_EXIT>();
    lib.setCapture(QString());
}

} // namespace
