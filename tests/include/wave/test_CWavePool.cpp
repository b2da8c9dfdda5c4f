// The wave pool: stereo-to-mono modes and the ".wpool" layout, byte for byte.
#include "wave/CWavePool.h"

#include <QBuffer>
#include <QFile>
#include <cmath>
#include <gtest/gtest.h>

#include <algorithm>

#include "SerArchive.h"
#include "TestSupport.h"

using testing::marisco::hexBytes;
using testing::marisco::makeTempDir;

namespace {

// Starts from an empty pool, so the length of the result comes from the values alone. They are
// moved in, which is why the vector is taken by value.
CWavePool poolOf(std::vector<float> values, int rate = 44100)
{
    CWavePool p(0);
    p.setSampleRate(rate);
    p.samples = std::move(values);
    return p;
}

// Archives the pool into memory. The first flag of SerArchive selects the direction: true here,
// false in load(). The expected bytes are little-endian while a QDataStream starts out big-endian,
// so both helpers pass their stream through initArchiveStream before the archive uses it.
QByteArray store(CWavePool &pool)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    initArchiveStream(s);
    SerArchive ar(&s, true, true);
    pool.serialize(ar);
    return bytes;
}

// Loads into a pool that holds something else first; returns the stream status.
QDataStream::Status load(const QByteArray &bytes, CWavePool &pool)
{
    // The buffer is declared before the stream that reads from it, so it is destroyed after it.
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QDataStream s(&buf);
    initArchiveStream(s);
    SerArchive ar(&s, false, true);
    pool.serialize(ar);
    // A load reports damage through the stream status, so this is what the tests check for success
    // or refusal.
    return s.status();
}

} // namespace

TEST(WavePool, ConstructorsAndResize)
{
    CWavePool a;
    EXPECT_EQ(a.sampleRate, 10000);
    // 20000 samples at 10000 per second make two seconds.
    EXPECT_EQ(a.numSamples(), 20000);
    CWavePool b(5);
    EXPECT_EQ(b.numSamples(), 5);
    EXPECT_DOUBLE_EQ(b.sampleTime(), 1e-4);
    b.samples = {0.5f, -0.25f, 0.125f};
    // Resizing keeps the leading samples and pads with zeros. Shrinking to two afterwards cuts
    // from the end, so the first two values survive both steps.
    b.setNumSamples(5);
    EXPECT_EQ(b.samples, (std::vector<float>{0.5f, -0.25f, 0.125f, 0.0f, 0.0f}));
    b.setNumSamples(2);
    EXPECT_EQ(b.samples, (std::vector<float>{0.5f, -0.25f}));
}

// A reader's fresh pool: silence of the asked length whatever the pool held,
// also above the size from which several threads map the pages.
TEST(WavePool, ResetToSilenceGivesZerosOfTheLength)
{
    for (int n : {0, 3, 1 << 20, (3 << 20) + 7, -5}) {
        CWavePool p(1000);
        // Filling with 0.5 first makes a leftover sample show up in the zero check.
        std::fill(p.samples.begin(), p.samples.end(), 0.5f);
        p.resetToSilence(n);
        ASSERT_EQ(p.numSamples(), std::max(0, n)) << n;
        EXPECT_TRUE(std::all_of(p.samples.begin(), p.samples.end(), [](float v) { return v == 0.0f; })) << n;
        // back() on an empty vector is undefined, and the lengths 0 and -5 both give an empty
        // pool.
        if (n > 0) {
            p.samples.back() = 1.0f; // every sample is writable
            EXPECT_EQ(p.samples.back(), 1.0f);
        }
    }
}

struct StToMoCase
{
    const char *name;
    int mode;
    int index;
    float expected;
};
// GoogleTest finds this function by argument lookup and shows the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const StToMoCase &c, std::ostream *os) { *os << c.name; }

class WavePoolStToMo : public ::testing::TestWithParam<StToMoCase>
{
};

// Left {0.5, 0.3, 0.7}, right {0.25, -0.1}: the right pool ends one sample earlier.
TEST_P(WavePoolStToMo, MonoSample)
{
    const CWavePool l = poolOf({0.5f, 0.3f, 0.7f});
    const CWavePool r = poolOf({0.25f, -0.1f});
    const StToMoCase &c = GetParam();
    // Mode 3 is half the difference: (0.5 - 0.25) / 2 = 0.125. An index outside a pool counts as 0
    // for that side, so at index 2 both mode 0 and mode 3 give 0.7 / 2 = 0.35. The comparison
    // allows a few units in the last place, as 0.3 and 0.7 are not exact in binary.
    EXPECT_FLOAT_EQ(getWavePoolStToMoSample(&l, &r, c.mode, c.index), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WavePoolStToMo,
    ::testing::Values(StToMoCase{"mean", 0, 0, 0.375f}, StToMoCase{"left", 1, 0, 0.5f},
                      StToMoCase{"right", 2, 0, 0.25f}, StToMoCase{"karaoke", 3, 0, 0.125f},
                      StToMoCase{"meanBeyondRightEnd", 0, 2, 0.35f},
                      StToMoCase{"karaokeBeyondRightEnd", 3, 2, 0.35f},
                      StToMoCase{"meanBeforeStart", 0, -1, 0.0f}, StToMoCase{"leftBeforeStart", 1, -1, 0.0f},
                      StToMoCase{"rightBeyondEnd", 2, 2, 0.0f}, StToMoCase{"leftAtCount", 1, 3, 0.0f},
                      StToMoCase{"meanAtCount", 0, 3, 0.0f}));

TEST(WavePoolStToMo, SumInSinglePrecisionHalvingInDouble)
{
    // 1 + 2^-24 rounds to 1 in single precision before the halving.
    const CWavePool l = poolOf({1.0f});
    // The literal is 2^-24, half the distance from 1 to the next float. The tie goes to the even
    // neighbour, which is 1.
    const CWavePool r = poolOf({5.9604645e-08f});
    EXPECT_EQ(getWavePoolStToMoSample(&l, &r, 0, 0), 0.5f);
}

// Mode 1 must not touch the right pool and mode 2 must not touch the left one, so a caller may
// pass null for the unused side.
TEST(WavePoolStToMo, OneSidedModesNeedOnlyTheirPool)
{
    const CWavePool l = poolOf({0.5f});
    EXPECT_EQ(getWavePoolStToMoSample(&l, nullptr, 1, 0), 0.5f);
    EXPECT_EQ(getWavePoolStToMoSample(nullptr, &l, 2, 0), 0.5f);
}

// EXPECT_EXIT runs the call in a child process and matches its exit code and error output. The
// modes 4 and -1 lie just outside the valid range 0 to 3 on either side.
TEST(WavePoolStToMoDeath, InvalidModeEndsTheProgram)
{
    const CWavePool l = poolOf({0.5f});
    EXPECT_EXIT(getWavePoolStToMoSample(&l, &l, 4, 0), ::testing::ExitedWithCode(1),
                "getWavePoolStToMoSample - Invalid stereo mode");
    EXPECT_EXIT(getWavePoolStToMoSample(&l, &l, -1, 0), ::testing::ExitedWithCode(1),
                "getWavePoolStToMoSample - Invalid stereo mode");
}

TEST(WavePool, StereoModeLabels)
{
    EXPECT_EQ(wavePoolStereoModeLabel(0), QString::fromUtf8("linken und rechten Kanal mitteln"));
    EXPECT_EQ(wavePoolStereoModeLabel(3), QString::fromUtf8("linken und rechten Kanal subtrahieren"));
    // isNull is stricter than isEmpty: an empty but non-null string would fail here.
    EXPECT_TRUE(wavePoolStereoModeLabel(4).isNull());
}

TEST(WavePoolArchive, StoresHandWrittenLayout)
{
    // 1.0 and above store 32767, -1.0 and below -32768, halves away from zero,
    // NaN stores silence.
    CWavePool p = poolOf({1.0f, -1.0f, 0.5f, 1.0f / 65536, -1.0f / 65536, 2.0f, -3.0f, 0.0f,
                          std::nanf("")},
                         44100);
    // The header is the rate and the count as 32-bit integers (0xac44 = 44100, then 9), followed
    // by 16-bit samples scaled by 32768. So 0.5 becomes 16384 = 0x4000, stored as 00 40, and
    // 1/65536 becomes 0.5, which rounds to 1. The same value negated gives -1, stored as ff ff.
    EXPECT_EQ(store(p).toHex(' '),
              hexBytes("44ac0000 09000000 ff7f 0080 0040 0100 ffff ff7f 0080 0000 0000").toHex(' '));
}

TEST(WavePoolArchive, LoadsHandWrittenLayout)
{
    CWavePool p;
    ASSERT_EQ(load(hexBytes("22560000 03000000 ff7f 0080 9eff"), p), QDataStream::Ok);
    EXPECT_EQ(p.sampleRate, 22050);
    ASSERT_EQ(p.numSamples(), 3);
    // Loading divides by 32768, so the largest code gives 32767/32768. A stored 1.0 therefore
    // comes back slightly smaller, while -1.0 comes back exactly.
    EXPECT_EQ(p.samples[0], 0.999969482421875f);
    EXPECT_EQ(p.samples[1], -1.0f);
    EXPECT_EQ(p.samples[2], float(-98.0 / 32768));
}

TEST(WavePoolArchive, EmptyPoolIsEightBytes)
{
    CWavePool p = poolOf({}, 8000);
    const QByteArray bytes = store(p);
    EXPECT_EQ(bytes.toHex(' '), hexBytes("401f0000 00000000").toHex(' '));
    // The default pool holds 20000 samples at another rate, so both checks below prove that the
    // load replaced them.
    CWavePool q;
    ASSERT_EQ(load(bytes, q), QDataStream::Ok);
    EXPECT_EQ(q.sampleRate, 8000);
    EXPECT_EQ(q.numSamples(), 0);
}

TEST(WavePoolArchive, CountBeyondTheBytesIsRefusedWithoutSizing)
{
    // Declares 0x7ffffff0 samples but holds two: no pool of gigabytes, no samples.
    CWavePool p;
    EXPECT_NE(load(hexBytes("44ac0000 f0ffff7f 0100 0200"), p), QDataStream::Ok);
    // A refused archive load leaves the pool empty, unlike a failed loadFile, which keeps the old
    // samples.
    EXPECT_EQ(p.numSamples(), 0);
    CWavePool q;
    // Read as a signed integer, this count is -1.
    EXPECT_NE(load(hexBytes("44ac0000 ffffffff"), q), QDataStream::Ok);
    EXPECT_EQ(q.numSamples(), 0);
}

TEST(WavePoolFile, RoundTripIsByteExact)
{
    const QString dir = makeTempDir("wpool");
    std::vector<float> values;
    // Multiples of 1/32768 in this range fit a float exactly and map back to the same 16-bit code,
    // so the samples can be compared with plain equality after the round trip.
    for (int i = -32768; i <= 32767; i += 97)
        values.push_back(float(i / 32768.0));
    CWavePool p = poolOf(values, 44100);
    QString error;
    ASSERT_TRUE(p.saveFile(dir + "/a.wpool", &error)) << error.toStdString();
    QFile f(dir + "/a.wpool");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readAll();
    EXPECT_EQ(first.size(), 8 + 2 * int(values.size()));

    CWavePool q;
    ASSERT_TRUE(q.loadFile(dir + "/a.wpool", &error)) << error.toStdString();
    EXPECT_EQ(q.samples, values);
    ASSERT_TRUE(q.saveFile(dir + "/b.wpool", &error));
    QFile g(dir + "/b.wpool");
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), first);
}

TEST(WavePoolFile, DamagedFilesFailAndKeepThePool)
{
    const QString dir = makeTempDir("wpool-bad");
    // The truncated case promises three samples, six bytes, but carries three bytes. The negative
    // count is -2. The case rateZero has a complete sample, so its rate is the sole reason for
    // refusal.
    struct Bad
    {
        const char *name;
        const char *hex;
    } cases[] = {{"truncated", "44ac0000 03000000 0100 02"},
                 {"hugeCount", "44ac0000 f0ffff7f 0000"},
                 {"negativeCount", "44ac0000 feffffff"},
                 {"rateZero", "00000000 01000000 0100"},
                 {"shortHeader", "44ac00"}};
    for (const Bad &c : cases) {
        const QString path = dir + "/" + c.name + ".wpool";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(hexBytes(c.hex));
        // Closing flushes the buffered bytes to disk before loadFile opens the same path.
        f.close();
        // Seven samples differ from the default length, so a pool reset to its defaults would be
        // noticed too.
        CWavePool p(7);
        QString error;
        EXPECT_FALSE(p.loadFile(path, &error)) << c.name;
        EXPECT_TRUE(error.startsWith(path)) << c.name;
        EXPECT_EQ(p.numSamples(), 7) << c.name;
        EXPECT_EQ(p.sampleRate, 10000) << c.name;
    }
}
