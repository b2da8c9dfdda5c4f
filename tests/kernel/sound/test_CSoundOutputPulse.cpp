// The mixer on a real audio output: a private PulseAudio server with a null
// sink (no sound card needed), the default device of this process, and the
// sink's monitor recorded with parec.
#include "kernel/sound/CSoundOutput.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "PulseNullSink.h"
#include "SoundTestSupport.h"

using soundtest::waitFor;

namespace {

const QString SINK = testing::marisco::PulseNullSink::sinkName();

// A `pulseaudio` of its own (on a socket in a fresh folder, so it neither meets a
// server of the user nor one of a parallel test run; as root it runs without
// --system, with a warning), this process's clients pointed at it. Failing to start
// is a test failure with the server's own words, never a skip.
class PulseNullSink : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir.reset(new QTemporaryDir(QDir::tempPath() + "/marisco-pa-XXXXXX"));
        sink.reset(new testing::marisco::PulseNullSink);
    }

    static void TearDownTestSuite()
    {
        sink.reset();
        dir.reset();
    }

    void SetUp() override { ASSERT_TRUE(sink->ok()) << sink->error().toStdString(); }

    static std::unique_ptr<QTemporaryDir> dir;
    static std::unique_ptr<testing::marisco::PulseNullSink> sink;
};

std::unique_ptr<QTemporaryDir> PulseNullSink::dir;
std::unique_ptr<testing::marisco::PulseNullSink> PulseNullSink::sink;

TEST_F(PulseNullSink, TheSinkIsAmongTheDevices)
{
    const QStringList names = CSoundOutput::deviceNames();
    EXPECT_TRUE(names.contains(SINK)) << names.join(", ").toStdString();
    // ALSA's aliases of the server and its plug-ins are not offered beside the sinks.
    for (const char *alias : {"default", "pulse", "lavrate", "jack", "oss", "upmix"})
        EXPECT_FALSE(names.contains(alias)) << alias << " in " << names.join(", ").toStdString();
}

TEST_F(PulseNullSink, ASinePlayedToTheDefaultDeviceIsInTheMonitorRecording)
{
    const int rate = 44100;
    // parec writes to a file: a pipe nobody reads would fill up and stall it.
    const QString recording = dir->path() + "/monitor.raw";
    QProcess rec;
    rec.setStandardOutputFile(recording);
    rec.start("parec", {"-d", testing::marisco::PulseNullSink::monitorSource(), "--rate=44100", "--channels=1", "--format=s16le",
                        "--raw", "--latency-msec=20"});
    ASSERT_TRUE(rec.waitForStarted(10000)) << rec.errorString().toStdString();

    CSoundOutput out;
    out.setFormat(QString(), false, rate, 10.0, 0.2);
    ASSERT_TRUE(out.start()) << out.lastError().toStdString();
    const int key = out.addChannel();
    out.setChannelActive(key, true);
    const qint64 total = qint64(1.5 * rate);
    std::vector<float> block(441);
    qint64 n = 0;
    while (n < total) {
        if (!out.channelNeedsData(key)) {
            QThread::msleep(1);
            continue;
        }
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = float(0.5 * std::sin(2.0 * M_PI * 1000.0 * double(n + qint64(i)) / rate));
        out.writeBufferData(key, &block, nullptr);
        n += qint64(block.size());
    }
    // The mixer writes whole periods only: wait until all but the last period played.
    EXPECT_TRUE(waitFor([&] { return out.playPosition() >= total - rate / 5; }));
    QThread::msleep(300);
    out.stop();
    rec.terminate();
    rec.waitForFinished(5000);
    QFile file(recording);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pcm = file.readAll();
    const std::vector<double> x = soundtest::channelOf(pcm, 1, 0);
    ASSERT_GE(int(x.size()), rate) << "parec recorded " << x.size() << " frames";
    // The loudest half second of the recording is the sine.
    int best = 0;
    double bestRms = 0.0;
    for (int first = 0; first + rate / 2 <= int(x.size()); first += rate / 20) {
        const double r = soundtest::rms(x, first, rate / 2);
        if (r > bestRms) {
            bestRms = r;
            best = first;
        }
    }
    EXPECT_GT(bestRms, 0.3) << "a sine of amplitude 0.5 has an RMS of 0.35";
    EXPECT_NEAR(soundtest::peakFrequency(x, best, rate / 2, rate, 900.0, 1100.0), 1000.0, 1.0);
}

} // namespace
