// The sound module through its default audio driver: FluidSynth's PulseAudio driver
// on a private PulseAudio server with a null sink, whose monitor is recorded.
#include "AudioCheck.h"
#include "SoundTestSupport.h"
#include "PulseNullSink.h"
#include "TestSupport.h"
#include "VltTuneSupport.h"

#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>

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
    ASSERT_EQ(lib.call<EP_INIT>(), 0);
    const int clarinet = 71; // a steady pitch
    const int h = lib.createVoice(melodicVoice(clarinet));
    ASSERT_GE(h, 0);
    ASSERT_EQ(lib.loadSounds(h), 0);
    EXPECT_EQ(lib.call<EP_SOUND_FLAGS>() & SOUND_FLAG_OUTPUT_OPEN, SOUND_FLAG_OUTPUT_OPEN);

    // A real audio path on a loaded machine can drop a buffer now and then; the
    // note is played up to three times and must sound right once. Every attempt's
    // figures are reported.
    const QString dir = makeTempDir("vlttune-driver");
    QStringList attempts;
    bool sounded = false;
    for (int attempt = 0; attempt < 3 && !sounded; ++attempt) {
        const QString wav = dir + QString("/monitor%1.wav").arg(attempt);
        ASSERT_TRUE(sink.startRecording(wav));
        QThread::msleep(300);
        const QVector<qint16> notes = lib.notesOn({noteOn(h, 69, 110)});
        QThread::msleep(800);
        lib.notesOff(notes);
        QThread::msleep(300);
        sink.stopRecording();

        PcmAudio audio;
        QString error;
        ASSERT_TRUE(readPcmWave(wav, &audio, &error)) << error.toStdString();
        const std::vector<double> m = audio.mono();
        const int start = firstSoundFrame(m, audio.rate, 0.01);
        if (start < 0) {
            attempts << "silent";
            continue;
        }
        const double level = soundtest::rms(m, start, audio.rate / 2);
        // The note and not another: its peak lies within a quarter tone of A4.
        const double hz = soundtest::peakFrequency(m, start + audio.rate / 10, audio.rate / 2, audio.rate, 400.0, 480.0);
        attempts << QString("rms %1, peak %2 Hz").arg(level).arg(hz);
        sounded = level > 0.01 && std::abs(centsBetween(440.0, hz)) <= 50.0;
    }
    lib.deleteVoice(h);
    lib.call<EP_EXIT>();
    EXPECT_TRUE(sounded) << attempts.join("; ").toStdString();
}

} // namespace
