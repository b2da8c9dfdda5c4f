// The sound manager's callbacks read the document on the scheduler's and the
// sequencer's threads while the GUI thread edits it under the document's locks
// and changes the mix: a stress run for the thread sanitizer, with the
// recording test module and the mixer on a capture.
#include "TestSupport.h"
#include "VltTuneSupport.h"
#include "kernel/Kernel.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/sound/CSoundCapture.h"
#include "kernel/sound/SoundManager.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

using namespace testing::marisco;

namespace {

RecogToneLists tonesOfRound(int round, int voices)
{
    RecogToneLists lists(static_cast<size_t>(voices));
    for (int v = 0; v < voices; ++v)
        for (int k = 0; k < 6; ++k) {
            RecogTone t;
            t.pitch = 48 + (round + k * 3 + v * 7) % 36;
            t.startFrame = (round + k) % 5;
            t.endFrame = t.startFrame + 5;
            t.start = t.quantStart = CFraction(k, 16);
            t.end = t.quantEnd = CFraction(k + 8, 16);
            lists[size_t(v)].push_back(t);
        }
    return lists;
}

TEST(SoundManagerThreads, CallbacksReadTheDocumentWhileItIsEdited)
{
    static VltTuneLibrary recorder(vltTuneFakeDir());
    VltTuneRecorderControl control(recorder);
    ASSERT_TRUE(control.ok());
    control.reset();
    SoundManager::setModuleFolders({vltTuneFakeDir()});
    RecogDoc doc;
    doc.voiceTable().setDefault(3);
    doc.toneTable().setTones(tonesOfRound(0, 3));
    CSoundCapture capture;
    {
        Kernel kernel;
        SoundManager *mgr = kernel.soundManager();
        mgr->setWaveCapture(&capture);
        mgr->on_currDocChanged(&doc);
        ASSERT_TRUE(mgr->setSoundState(SoundManager::SoundSample)) << mgr->lastError().toStdString();
        for (int round = 1; round <= 300; ++round) {
            {
                std::lock_guard<std::recursive_mutex> beats(doc.beatMutex());
                doc.beatTab().setBeats({BeatTabBeat(round % 4, 1, 0), BeatTabBeat(round % 4 + 4, 1, 1)});
            }
            {
                std::lock_guard<std::recursive_mutex> tones(doc.toneMutex());
                doc.toneTable().setTones(tonesOfRound(round, 3));
            }
            SoundSettings s;
            s.quantised = round % 2 == 0;
            s.mixer = round % 101;
            mgr->setSoundSettings(s);
            mgr->setPlayCursor(doc.duration() * (round % 10) / 10.0);
            // Now and then a stretch of automatic play, which ends by itself.
            if (round % 50 == 0) {
                ASSERT_TRUE(mgr->setSoundState(round % 100 == 0 ? SoundManager::SoundSample : SoundManager::SoundAuto));
            }
            QThread::msleep(2);
        }
        mgr->setSoundState(SoundManager::SoundStop);
        mgr->on_currDocChanged(nullptr);
    }
    SoundManager::setModuleFolders({});
    // The sequencer asked the module for notes of the voices it was given.
    EXPECT_FALSE(control.calls(83).isEmpty());
}

} // namespace
