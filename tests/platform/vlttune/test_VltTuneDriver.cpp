// The sound module through its default audio driver: FluidSynth's PulseAudio driver
// on a private PulseAudio server with a null sink, whose monitor is recorded.
#include "AudioCheck.h"
#include "SoundTestSupport.h"
#include "PulseNullSink.h"
#include "TestSupport.h"
#include "VltTuneSupport.h"

#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

using namespace testing::marisco;
using namespace VltTune;

namespace {

TEST(VltTuneDriver, NoteSoundsOnThePulseAudioNullSink)
{
    if (!PulseNullSink::available())
        GTEST_SKIP() << "pulseaudio, pactl or parec not installed";
    if (!QFileInfo::exists("/usr/share/sounds/sf2/FluidR3_GM.sf2"))
        GTEST_SKIP() << "no FluidR3_GM.sf2";
    PulseNullSink sink;
    ASSERT_TRUE(sink.ok()) << sink.error().toStdString();

    clearModuleSettings();
    VltTuneLibrary lib;
    ASSERT_TRUE(lib.ok()) << lib.errorString().toStdString();
    lib.setCapture(QString());
    ASSERT_EQ(lib.call<InitFn>(EP_INIT), 0);
    const int clarinet = 71; // a steady pitch
    const int h = lib.createVoice(melodicVoice(clarinet));
    ASSERT_GE(h, 0);
    ASSERT_EQ(lib.loadSounds(h), 0);
    EXPECT_EQ(lib.call<SoundFlagsFn>(EP_SOUND_FLAGS) & SOUND_FLAG_OUTPUT_OPEN, SOUND_FLAG_OUTPUT_OPEN);

    const QString wav = makeTempDir("vlttune-driver") + "/monitor.wav";
    ASSERT_TRUE(sink.startRecording(wav));
    QThread::msleep(300);
    const QVector<qint16> notes = lib.notesOn({noteOn(h, 69, 110)});
    QThread::msleep(800);
    lib.notesOff(notes);
    QThread::msleep(300);
    sink.stopRecording();
    lib.deleteVoice(h);
    lib.call<ExitFn>(EP_EXIT);

    PcmAudio audio;
    QString error;
    ASSERT_TRUE(readPcmWave(wav, &audio, &error)) << error.toStdString();
    const std::vector<double> m = audio.mono();
    const int start = firstSoundFrame(m, audio.rate, 0.01);
    ASSERT_GE(start, 0) << "the monitor recording stayed silent";
    EXPECT_GT(soundtest::rms(m, start, audio.rate / 2), 0.01);
    // The note and not another: its peak lies within a quarter tone of A4. (A real
    // audio path on a busy machine may smear the pitch by a few cents.)
    const double hz = soundtest::peakFrequency(m, start + audio.rate / 10, audio.rate / 2, audio.rate, 400.0, 480.0);
    EXPECT_NEAR(centsBetween(440.0, hz), 0.0, 50.0) << hz;
}

} // namespace
