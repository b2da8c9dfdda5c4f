// marisco-analyze --play: the recording's resynthesis as the tool renders it,
// its files, its JSON figures and its failure on a prefix it cannot write.
#include <QFile>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <memory>

#include "AnalyzeRun.h"
#include "SoundTestSupport.h"
#include "TestSupport.h"
#include "wave/CAudioFileIO.h"
#include "wave/CWavePool.h"

using testing::marisco::makeTempDir;
using testing::marisco::runTool;

namespace {

TEST(AnalyzeToolPlay, RendersTheResynthesisAtItsPitchAndReportsPositionsAfterTheLatency)
{
    const QString dir = makeTempDir("analyze-play");
    const QString wav = dir + "/a.wav";
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1.5", "sine", "440"}));
    const ToolRun r = analyze({"--json", "--play", dir + "/p", wav}, 120000);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = jsonOut(r);
    const QJsonObject play = o["play"].toObject();
    const int specSamples = o["spectrum"].toObject()["samples"].toInt();
    EXPECT_EQ(play["sampleRate"].toInt(), 22050);
    EXPECT_EQ(play["channels"].toInt(), 1);
    EXPECT_EQ(play["latencySec"].toDouble(), 0.2);
    EXPECT_NEAR(play["lastCursorSec"].toDouble(), (specSamples - 1) / 100.0, 1e-9);
    EXPECT_GT(play["cpuSec"].toDouble(), 0.0);
    EXPECT_TRUE(o["seconds"].toObject().contains("play"));

    // The wave: what the mixer handed to the device, the 440 Hz tone inside.
    CWavePool *p1 = nullptr, *p2 = nullptr;
    QString msg;
    ASSERT_TRUE(CAudioFileIO::createWavePoolFromAudioFile(dir + "/p-wave.wav", true, p1, p2, msg, nullptr))
        << msg.toStdString();
    std::unique_ptr<CWavePool> pool(p1);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(pool->getSampleRate(), 22050);
    EXPECT_EQ(pool->numSamples(), play["frames"].toInt());
    const std::vector<double> x(pool->samples.begin(), pool->samples.end());
    ASSERT_GT(int(x.size()), 22050 + 11025);
    // After the 0.2 s pre-roll, the middle of the 1.5 s tone.
    EXPECT_NEAR(soundtest::peakFrequency(x, 22050 / 2, 11025, 22050, 400.0, 480.0), 440.0, 1.0);

    // One line per position report: clock seconds since the start, "cursor",
    // the position; each is shown no earlier than the latency after its sample
    // was due.
    QFile events(dir + "/p-events.txt");
    ASSERT_TRUE(events.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(events.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), play["cursorReports"].toInt());
    ASSERT_GT(lines.size(), 10);
    double lastPos = -1.0;
    for (const QString &line : lines) {
        const QStringList f = line.split(' ');
        ASSERT_EQ(f.size(), 3) << line.toStdString();
        EXPECT_EQ(f[1], "cursor");
        const double t = f[0].toDouble(), pos = f[2].toDouble();
        EXPECT_GT(pos, lastPos);
        EXPECT_GE(t, pos - 0.005 + 0.2) << line.toStdString();
        lastPos = pos;
    }
    EXPECT_NEAR(lastPos, play["lastCursorSec"].toDouble(), 1e-3);
}

TEST(AnalyzeToolPlay, APrefixItCannotWriteExitsWithTwo)
{
    const QString dir = makeTempDir("analyze-play-bad");
    const QString wav = dir + "/a.wav";
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "22050", "-c", "1", "-b", "16", wav, "synth", "0.5", "sine", "440"}));
    const ToolRun r = analyze({"--play", dir + "/no/such/folder/p", wav});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("marisco-analyze: cannot write")) << r.err.toStdString();
}

} // namespace
