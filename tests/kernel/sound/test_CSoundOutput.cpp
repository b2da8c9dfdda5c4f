// The software mixer on the capture: its tables, keys, how blocks are added,
// the mixer pass, and a producer's ramp through a small ring.
#include "kernel/sound/CSoundOutput.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <vector>

#include "ProgramClock.h"
#include "SoundTestSupport.h"
#include "TestSupport.h"
#include "kernel/sound/CSoundCapture.h"

using soundtest::rawChannelOf;
using soundtest::waitFor;

namespace {

// ---- format tables

struct FormatRow
{
    const char *name;
    int rate;
    double ringSec, latencySec;
    int wantRate, wantRing, wantBuffer;
};

// Test names in ctest show the row's name, not its bytes.
void PrintTo(const FormatRow &r, std::ostream *os)
{
    *os << r.name;
}

class CSoundOutputFormat : public ::testing::TestWithParam<FormatRow>
{
};

TEST_P(CSoundOutputFormat, RateRingAndBuffer)
{
    const FormatRow &r = GetParam();
    CSoundCapture capture;
    CSoundOutput out(&capture);
    out.setFormat(QString(), false, r.rate, r.ringSec, r.latencySec);
    EXPECT_EQ(out.sampleRate(), r.wantRate);
    EXPECT_EQ(out.ringFrameCount(), r.wantRing);
    EXPECT_DOUBLE_EQ(out.latencySec(), double(r.wantBuffer) / r.wantRate);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CSoundOutputFormat,
    ::testing::Values(FormatRow{"Defaults", 44100, 10.0, 0.2, 44100, 441000, 8820},
                      FormatRow{"HalvesAwayFromZero", 1000, 0.0105, 0.0025, 1000, 11, 3},
                      FormatRow{"BufferAtMostRing", 1000, 0.05, 0.2, 1000, 50, 50},
                      FormatRow{"RateBelowTwo", 1, 10.0, 0.2, 1, 10, 1},
                      FormatRow{"RateZero", 0, 10.0, 0.2, 1, 10, 1},
                      FormatRow{"NegativeRate", -5, 3.0, 2.0, 1, 3, 2},
                      FormatRow{"EmptyRingAndBuffer", 44100, 0.0, 0.0, 44100, 1, 1},
                      FormatRow{"OneAndAHalfFramesRoundToTwo", 1000, 0.0015, 0.0014, 1000, 2, 1}),
    [](const ::testing::TestParamInfo<FormatRow> &i) { return i.param.name; });

// ---- keys

TEST(CSoundOutput, KeysAreOneThenLargestPlusOneAndUnknownKeysAreHarmless)
{
    CSoundCapture capture;
    CSoundOutput out(&capture);
    out.setFormat(QString(), true, 1000, 1.0, 0.05);
    EXPECT_EQ(out.addChannel(), 1);
    EXPECT_EQ(out.addChannel(), 2);
    EXPECT_EQ(out.addChannel(), 3);
    out.setFormat(QString(), true, 1000, 1.0, 0.05);
    EXPECT_EQ(out.addChannel(), 1) << "setFormat removes all channels";

    EXPECT_EQ(out.channelWritePos(7), 0);
    EXPECT_FALSE(out.channelNeedsData(7));
    out.setChannelActive(7, true);
    out.writeBufferData(7, nullptr, nullptr); // ignored before any check
    EXPECT_TRUE(out.channelNeedsData(1));
    const std::vector<float> block(10, 0.5f);
    out.writeBufferData(1, &block, nullptr);
    EXPECT_EQ(out.channelWritePos(1), 10);
    EXPECT_EQ(out.channelWritePos(7), 0) << "an unknown key answers writtenPos";
}

TEST(CSoundOutputDeathTest, WriteBufferDataMisuse)
{
    auto write = [](const std::vector<float> *l, const std::vector<float> *r) {
        CSoundCapture capture;
        CSoundOutput out(&capture);
        out.setFormat(QString(), true, 1000, 1.0, 0.05);
        out.writeBufferData(out.addChannel(), l, r);
    };
    const std::vector<float> a(4), b(5);
    EXPECT_EXIT(write(nullptr, nullptr), ::testing::ExitedWithCode(1),
                "CSoundOutput::writeBufferData - No data specified");
    EXPECT_EXIT(write(&a, &b), ::testing::ExitedWithCode(1), "CSoundOutput::writeBufferData - Different vector sizes");
}

// ---- what reaches the device

// A started output on a capture whose period is `period` frames.
struct Rig
{
    explicit Rig(bool stereo, int period = 10, int rate = 1000, double ringSec = 1.0, double latencySec = 0.05)
        : capture(period), out(&capture)
    {
        out.setFormat(QString(), stereo, rate, ringSec, latencySec);
    }
    bool startAndWaitFor(qint64 frames)
    {
        return out.start() && waitFor([&] { return capture.frames() >= frames; });
    }
    CSoundCapture capture;
    CSoundOutput out;
};

struct BlockRow
{
    const char *name;
    bool stereo;
    int sides;  // 1 left only, 2 right only, 3 both, 4 the same vector twice
    std::vector<int> want; // per frame: left (and right)
};

// Test names in ctest show the row's name, not its bytes.
void PrintTo(const BlockRow &r, std::ostream *os)
{
    *os << r.name;
}

class CSoundOutputBlocks : public ::testing::TestWithParam<BlockRow>
{
};

TEST_P(CSoundOutputBlocks, AddedAsTheOutputHasChannels)
{
    const BlockRow &r = GetParam();
    Rig rig(r.stereo);
    const int key = rig.out.addChannel();
    // 0.5 and 0.25 convert to 16384 and 8192 (halves away from zero); out of
    // range values are clamped to +-32767.
    const std::vector<float> left{0.5f, 1.5f, -2.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    const std::vector<float> right{0.25f, 0.25f, 0.25f, -0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
    rig.out.writeBufferData(key, r.sides & 1 || r.sides == 4 ? &left : nullptr,
                            r.sides == 4 ? &left : (r.sides & 2 ? &right : nullptr));
    rig.out.setChannelActive(key, true);
    ASSERT_TRUE(rig.startAndWaitFor(10)) << rig.out.lastError().toStdString();
    rig.out.stop();
    const QByteArray pcm = rig.capture.data();
    const int ch = r.stereo ? 2 : 1;
    ASSERT_EQ(pcm.size(), 10 * 2 * ch) << "exactly the one period written";
    std::vector<int> got;
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < ch; ++c)
            got.push_back(rawChannelOf(pcm, ch, c)[size_t(i)]);
    EXPECT_EQ(got, r.want);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CSoundOutputBlocks,
    ::testing::Values(
        BlockRow{"StereoLeftOnly", true, 1, {16384, 0, 32767, 0, -32767, 0, 0, 0}},
        BlockRow{"StereoRightOnly", true, 2, {0, 8192, 0, 8192, 0, 8192, 0, -8192}},
        BlockRow{"StereoBoth", true, 3, {16384, 8192, 32767, 8192, -32767, 8192, 0, -8192}},
        BlockRow{"MonoOneVector", false, 1, {16384, 32767, -32767, 0}},
        BlockRow{"MonoRightVectorAlone", false, 2, {8192, 8192, 8192, -8192}},
        BlockRow{"MonoSameVectorTwiceAddedOnce", false, 4, {16384, 32767, -32767, 0}},
        BlockRow{"MonoTwoVectorsTheirMean", false, 3, {12288, 28671, -28671, -4096}}),
    [](const ::testing::TestParamInfo<BlockRow> &i) { return i.param.name; });

TEST(CSoundOutput, NothingReachesTheDeviceWithoutAnActiveChannel)
{
    Rig rig(false);
    const int inactive = rig.out.addChannel();
    const std::vector<float> block(40, 0.5f);
    rig.out.writeBufferData(inactive, &block, nullptr);
    ASSERT_TRUE(rig.out.start());
    // Give the mixer many passes to do the wrong thing.
    ASSERT_TRUE(waitFor([&] { return rig.capture.stateQueries() >= 10; }));
    EXPECT_EQ(rig.capture.frames(), 0);
    EXPECT_EQ(rig.out.writtenPosition(), 0);

    // An active channel that has written one period releases that much, with
    // the inactive channel's data mixed in.
    const int active = rig.out.addChannel();
    const std::vector<float> small(10, 0.25f);
    rig.out.writeBufferData(active, &small, nullptr);
    rig.out.setChannelActive(active, true);
    ASSERT_TRUE(waitFor([&] { return rig.capture.frames() >= 10; }));
    ASSERT_TRUE(waitFor([&] { return rig.capture.stateQueries() >= 30; }));
    EXPECT_EQ(rig.capture.frames(), 10);
    EXPECT_EQ(rawChannelOf(rig.capture.data(), 1, 0)[0], 24575) << "0.75 mixed from both channels";
}

TEST(CSoundOutput, ALateProducerMovesUpAndCellsAreZeroOnceConverted)
{
    // Ring of 30 frames: the late block lands where the device plays next.
    Rig rig(false, 10, 1000, 0.03, 0.02);
    const int a = rig.out.addChannel();
    const int b = rig.out.addChannel();
    rig.out.setChannelActive(a, true);
    const std::vector<float> ten(10, 0.5f);
    rig.out.writeBufferData(a, &ten, nullptr);
    rig.out.writeBufferData(a, &ten, nullptr);
    ASSERT_TRUE(rig.startAndWaitFor(20));
    ASSERT_TRUE(waitFor([&] { return rig.out.channelWritePos(b) == 20; })) << "b was behind and is moved up";
    const std::vector<float> quarter(10, 0.25f);
    rig.out.writeBufferData(b, &quarter, nullptr);
    EXPECT_EQ(rig.out.channelWritePos(b), 30);
    // a writes the next period (frames 20..29) and then one more, after a full
    // ring wrap, to frames 30..39 = ring cells 0..9 that held frame 0..9's 0.5.
    rig.out.writeBufferData(a, &ten, nullptr);
    ASSERT_TRUE(waitFor([&] { return rig.capture.frames() >= 30; }));
    const std::vector<float> zero(10, 0.0f);
    rig.out.writeBufferData(a, &zero, nullptr);
    ASSERT_TRUE(waitFor([&] { return rig.capture.frames() >= 40; }));
    rig.out.stop();
    const std::vector<int> got = rawChannelOf(rig.capture.data(), 1, 0);
    ASSERT_EQ(got.size(), 40u);
    EXPECT_EQ(got[0], 16384);
    EXPECT_EQ(got[25], 24575) << "b's late block sounds with a's frames 20..29";
    EXPECT_EQ(got[35], 0) << "a converted cell is zero, the wrap does not replay frame 5";
}

TEST(CSoundOutput, PlayPositionNeverRunsBackOrPastWhatWasWritten)
{
    Rig rig(true, 20, 2000, 1.0, 0.05);
    const int key = rig.out.addChannel();
    rig.out.setChannelActive(key, true);
    ASSERT_TRUE(rig.out.start());
    const std::vector<float> block(20, 0.1f);
    qint64 lastPlay = 0;
    bool ok = true;
    while (rig.out.channelWritePos(key) < 1000) {
        if (rig.out.channelNeedsData(key))
            rig.out.writeBufferData(key, &block, &block);
        else
            QThread::msleep(1);
        const qint64 play = rig.out.playPosition();
        const qint64 written = rig.out.writtenPosition();
        ok = ok && play >= lastPlay && play <= written;
        lastPlay = play;
    }
    EXPECT_TRUE(ok);
    EXPECT_TRUE(waitFor([&] { return rig.out.playPosition() == 1000; })) << "it reaches the end of what was written";
}

// A producer writes a ramp through channelNeedsData/writeBufferData into a ring
// of 250 frames; the capture holds exactly the ramp, in order, after several wraps.
TEST(CSoundOutput, ProducerRampArrivesExactlyAcrossRingWraps)
{
    Rig rig(true, 12, 1000, 0.25, 0.05);
    const int key = rig.out.addChannel();
    rig.out.setChannelActive(key, true);
    ASSERT_TRUE(rig.out.start());
    const int total = 7 * 12 * 15; // whole blocks of 7 and whole periods of 12
    auto ramp = [](int n) { return float((n % 200 - 100) / 128.0); };
    std::vector<float> left(7), right(7);
    int n = 0;
    while (n < total) {
        if (!rig.out.channelNeedsData(key)) {
            QThread::msleep(1);
            continue;
        }
        for (int i = 0; i < 7; ++i) {
            left[size_t(i)] = ramp(n + i);
            right[size_t(i)] = -ramp(n + i);
        }
        rig.out.writeBufferData(key, &left, &right);
        n += 7;
    }
    ASSERT_TRUE(waitFor([&] { return rig.capture.frames() >= total; }));
    rig.out.stop();
    const QByteArray pcm = rig.capture.data();
    ASSERT_EQ(pcm.size(), total * 4);
    const std::vector<int> l = rawChannelOf(pcm, 2, 0), r = rawChannelOf(pcm, 2, 1);
    int mismatches = 0;
    for (int i = 0; i < total; ++i) {
        const int want = int(std::lround(ramp(i) * 32767.0));
        mismatches += (l[size_t(i)] != want) + (r[size_t(i)] != -want);
    }
    EXPECT_EQ(mismatches, 0);
}

// ---- start, stop and the device

TEST(CSoundOutput, StartOnARunningOutputReturnsAtOnceWithoutReopening)
{
    Rig rig(false);
    const int key = rig.out.addChannel();
    rig.out.setChannelActive(key, true);
    const std::vector<float> ten(10, 0.5f);
    rig.out.writeBufferData(key, &ten, nullptr);
    ASSERT_TRUE(rig.startAndWaitFor(10));
    EXPECT_TRUE(rig.out.start());
    EXPECT_EQ(rig.capture.frames(), 10) << "a reopened capture would have started a new recording";
    rig.out.stop();
    EXPECT_EQ(rig.out.channelWritePos(key), rig.out.writtenPosition()) << "stop removes the channels";
}

TEST(CSoundOutput, AStoppedDeviceGetsNothingAndThePassStillSleeps)
{
    Rig rig(false);
    const int key = rig.out.addChannel();
    rig.out.setChannelActive(key, true);
    ASSERT_TRUE(rig.out.start());
    rig.capture.setStopped(true);
    const std::vector<float> block(100, 0.5f);
    rig.out.writeBufferData(key, &block, nullptr);
    const int q0 = rig.capture.stateQueries();
    const double t0 = getTimeSec();
    QThread::msleep(300);
    const int q1 = rig.capture.stateQueries();
    const double t1 = getTimeSec();
    EXPECT_EQ(rig.capture.frames(), 0);
    // Every pass sleeps 10 ms, so the passes can be no more than the elapsed
    // time allows (a spinning pass would ask thousands of times).
    EXPECT_LE(q1 - q0, int((t1 - t0) / 0.010) + 2);
    EXPECT_GE(rig.out.playPosition(), 0);
    rig.out.stop();
}

TEST(CSoundOutput, AnUnknownDeviceNameFailsWithItsText)
{
    CSoundOutput out;
    out.setFormat("Kein solches Gerät 42", true, 44100, 10.0, 0.2);
    EXPECT_FALSE(out.start());
    EXPECT_EQ(out.lastError(),
              QString("Fehler beim Öffnen von Sound-Ausgabe: 'Kein solches Gerät 42' ist kein gültiges Gerät."));
    EXPECT_FALSE(out.isRunning());
    EXPECT_FALSE(CSoundOutput::deviceNames().contains("Kein solches Gerät 42"));
}

struct PickCase
{
    const char *name;
    QList<CSoundOutput::DeviceReport> devices;
    QString defaultName;
    QStringList offered;
};

void PrintTo(const PickCase &c, std::ostream *os)
{
    *os << c.name;
}

class CSoundOutputPick : public testing::TestWithParam<PickCase>
{
};

TEST_P(CSoundOutputPick, OffersWhatAUserCanPick)
{
    const PickCase &c = GetParam();
    EXPECT_EQ(CSoundOutput::pickableDevices(c.devices, c.defaultName), c.offered);
}

// ALSA's plug-ins that cannot be opened (no server, no slave) report no rates;
// with a sound server running, ALSA's "default" and "pulse" are aliases of it.
INSTANTIATE_TEST_SUITE_P(
    Devices, CSoundOutputPick,
    testing::Values(
        PickCase{"ServerWithTwoSinks",
                 {{"default", "alsa", true}, {"lavrate", "alsa", false}, {"jack", "alsa", false},
                  {"pulse", "alsa", true}, {"upmix", "alsa", false}, {"speakers", "default", true},
                  {"headphones", "default", true}},
                 "speakers",
                 {"speakers", "headphones"}},
        PickCase{"AlsaOnly",
                 {{"default", "alsa", true}, {"oss", "alsa", false}, {"sysdefault:CARD=PCH", "alsa", true},
                  {"hw:CARD=PCH,DEV=0", "alsa", true}, {"", "default", false}},
                 "default",
                 {"sysdefault:CARD=PCH", "hw:CARD=PCH,DEV=0"}},
        PickCase{"NothingPlays", {{"default", "alsa", false}, {"lavrate", "alsa", false}, {"", "default", false}},
                 "",
                 {}},
        PickCase{"ServerWithoutSinks", {{"default", "alsa", true}, {"pulse", "alsa", true}, {"x", "default", false}},
                 "default",
                 {"pulse"}},
        PickCase{"RepeatedName", {{"a", "default", true}, {"a", "default", true}}, "a", {"a"}}));

TEST(CSoundCapture, SavesWhatItWasGivenAsWave)
{
    // One frame a second: the capture keeps level with the clock and would put the
    // silence of a slow writer in front, which a loaded machine must not bring in here.
    CSoundCapture capture(4);
    capture.open(2, 1, 64);
    const qint16 frames[] = {1, -1, 2, -2, 3, -3, 4, -4};
    ASSERT_EQ(capture.write(reinterpret_cast<const char *>(frames), 16), 16);
    capture.close();
    const QString file = testing::marisco::makeTempDir("capture") + "/capture.wav";
    ASSERT_TRUE(capture.saveWave(file, nullptr));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // RIFF, size 36 + 16, WAVE, fmt chunk of 16: PCM, 2 channels, 1 Hz,
    // 4 bytes/s, block 4, 16 bits; data chunk of 16 bytes.
    const QByteArray header = QByteArray::fromHex("52494646340000005741564566" "6d7420100000000100020001"
                                                  "000000040000000400100064617461" "10000000");
    EXPECT_EQ(bytes.left(44).toHex(), header.toHex());
    EXPECT_EQ(bytes.mid(44), QByteArray(reinterpret_cast<const char *>(frames), 16));
}

} // namespace
