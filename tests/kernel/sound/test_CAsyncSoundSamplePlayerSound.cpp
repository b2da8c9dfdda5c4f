// What the note sequencer plays through the bridge and the real sound module (the
// test's own handle on the module only chooses the capture),
// rendered into the module's capture file with the system's General MIDI font:
// fine tuning, volume, pan, and a held note struck once.
#include "AudioCheck.h"
#include "SoundTestSupport.h"
#include "ProgramClock.h"
#include "TestSupport.h"
#include "VltTuneSupport.h"
#include "kernel/sound/CAsyncSoundSamplePlayer.h"
#include "vltHelper/ScoreSound.h"
#include "wave/CTempoMap.h"

#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace testing::marisco;
using VltHelper::ScoreSound;

namespace {

constexpr int FLUTE = 73;
// Its pitch holds still (no vibrato in the system's font): the tuning tests use it.
constexpr int CLARINET = 71;
constexpr int MARIMBA = 12;

// The note the callback plays: one pitch with a fine tuning; a new id every
// strikeEverySec of rhythm time (0: one id throughout).
struct HeldNote
{
    int pitch = 69;
    int tuning = 0;
    double strikeEverySec = 0.0;
};

void heldNoteCallback(void *userData, int, int, double rhythmT, CSoundSample &sample)
{
    const auto *n = static_cast<const HeldNote *>(userData);
    CSoundSampleNote note;
    note.pitch = quint8(n->pitch);
    note.velocity = 100;
    note.tuning = qint16(n->tuning);
    note.id = n->strikeEverySec > 0.0 ? 1 + int(std::floor(rhythmT / n->strikeEverySec)) : 1;
    sample.insertByPitch(note);
}

class CAsyncSoundSamplePlayerSound : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        clearModuleSettings();
        qputenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    }

    void SetUp() override
    {
        if (!QFileInfo::exists("/usr/share/sounds/sf2/FluidR3_GM.sf2"))
            GTEST_SKIP() << "no FluidR3_GM.sf2";
        ASSERT_TRUE(m_lib.ok()) << m_lib.errorString().toStdString();
        // The bridge and the test's own handle reach the same module.
        ASSERT_TRUE(m_bridge.init({vltTuneModuleDir()}, false)) << m_bridge.lastError().toStdString();
        m_dir = makeTempDir("sequencer-sound");
    }

    // Plays the held note for holdSec through the sequencer on a new voice of the
    // program (made by the bridge from a staff sound), with volume and pan set through
    // the bridge, into a capture file.
    PcmAudio play(int program, const HeldNote &note, double holdSec, int volume = ScoreSound::UNCHANGED,
                  int pan = ScoreSound::UNCHANGED)
    {
        const QString path = QString("%1/take%2.wav").arg(m_dir).arg(m_takes++);
        m_lib.setCapture(path);
        ScoreSoundSound staff;
        staff.instr = program;
        staff.volume = 100;
        QString device;
        const int h = m_bridge.createVoice(staff, &device);
        EXPECT_GE(h, 0) << m_bridge.lastError().toStdString();
        EXPECT_EQ(device, "FluidSynth: Aufnahme");
        m_bridge.setVoiceVolPan(h, volume, pan);

        HeldNote data = note;
        CTempoMap map(1.0);
        const CSoundSampleEventList list{{0.0, CSoundSample()}};
        CAsyncSoundSamplePlayer seq;
        seq.setModule(&m_bridge);
        seq.setCallback(&data, &heldNoteCallback);
        seq.playAuto(0.0, 1.0, 0.0, -1.0, &map, {h}, {&list}, getTimeSec(), 0.0, 0.0, 0, 0.0);
        QThread::msleep(int(holdSec * 1000));
        seq.stop();
        QThread::msleep(200); // the release
        m_bridge.deleteVoice(h);
        m_lib.setCapture(QString());
        PcmAudio audio;
        QString error;
        EXPECT_TRUE(readPcmWave(path, &audio, &error)) << error.toStdString();
        return audio;
    }

    VltTuneLibrary m_lib;
    ScoreSound m_bridge{"de"};
    QString m_dir;
    int m_takes = 0;
};

// A standard pitch of 442 Hz is a fine tuning of 79 (1/1000 semitone): against the
// same note at tuning 0 (the font's own tuning cancels) the note sounds 442/440 up.
TEST_F(CAsyncSoundSamplePlayerSound, TuningOf79SoundsAt442WhereZeroGives440)
{
    const double at440 = noteFrequency(play(CLARINET, HeldNote{69, 0}, 0.8), 440.0);
    const double at442 = noteFrequency(play(CLARINET, HeldNote{69, 79}, 0.8), 442.0);
    EXPECT_NEAR(centsBetween(at440, at442), centsBetween(440.0, 442.0), 0.6) << at440 << " " << at442;
    EXPECT_NEAR(at442 / at440 * 440.0, 442.0, 0.15);
}

TEST_F(CAsyncSoundSamplePlayerSound, VolumeZeroIsSilent)
{
    const PcmAudio heard = play(FLUTE, HeldNote{69, 0}, 0.5, 100);
    const PcmAudio silent = play(FLUTE, HeldNote{69, 0}, 0.5, 0);
    EXPECT_GT(soundtest::rms(heard.mono(), 0, heard.frames()), 0.005);
    EXPECT_LT(soundtest::rms(silent.mono(), 0, silent.frames()), 1e-4);
}

TEST_F(CAsyncSoundSamplePlayerSound, PanToOneSideIsLouderThere)
{
    const PcmAudio left = play(FLUTE, HeldNote{69, 0}, 0.5, ScoreSound::UNCHANGED, -64);
    const PcmAudio right = play(FLUTE, HeldNote{69, 0}, 0.5, ScoreSound::UNCHANGED, 63);
    ASSERT_EQ(left.channels.size(), 2u);
    ASSERT_EQ(right.channels.size(), 2u);
    const double ll = soundtest::rms(left.channels[0], 0, left.frames()), lr = soundtest::rms(left.channels[1], 0, left.frames());
    const double rl = soundtest::rms(right.channels[0], 0, right.frames()), rr = soundtest::rms(right.channels[1], 0, right.frames());
    // The font's own stereo placement of its samples stays: clearly louder, not only
    // on one side.
    EXPECT_GT(ll, 1.5 * lr) << ll << " " << lr;
    EXPECT_GT(rr, 1.5 * rl) << rl << " " << rr;
}

// Over many steps the same id keeps the note sounding: one strike; a new id every
// 0.3 s strikes it again each time.
TEST_F(CAsyncSoundSamplePlayerSound, HeldNoteWithTheSameIdIsStruckOnce)
{
    const PcmAudio held = play(MARIMBA, HeldNote{72, 0, 0.0}, 1.2);
    const PcmAudio repeated = play(MARIMBA, HeldNote{72, 0, 0.3}, 1.2);
    EXPECT_EQ(countStrikes(held.mono(), held.rate, 0.005), 1);
    EXPECT_GE(countStrikes(repeated.mono(), repeated.rate, 0.005), 3);
}

} // namespace
