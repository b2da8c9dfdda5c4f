// The playback mix: its defaults, the gains of the mixer value, the archive
// form against hand-written bytes, and the volume-gain conversions.
#include "ArchiveSupport.h"
#include "kernel/sound/SoundManager.h"
#include "kernel/sound/SoundSettings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing::marisco;

namespace {

// A fresh object must match these values exactly, so they are compared with EXPECT_EQ and no
// tolerance. The volumes and the tempo factor here are also what a NaN in the archive reads as in
// the NaN case further down.
TEST(SoundSettings, Defaults)
{
    const SoundSettings s;
    EXPECT_EQ(s.origVol, 0.7);
    EXPECT_EQ(s.recogVol, 1.0);
    EXPECT_EQ(s.metronomeVol, 1.0);
    EXPECT_EQ(s.mixer, 100);
    EXPECT_TRUE(s.quantised);
    EXPECT_TRUE(s.metronome);
    EXPECT_FALSE(s.recordBeats);
    EXPECT_EQ(s.tempoF, 1.0);
}

struct MixCase
{
    // Position between the original recording and the recognised notes: 0 gives the original
    // alone, 100 the notes alone, 50 both at full gain.
    int mixer;
    double origGain;
    double recogGain;
};

class SoundSettingsMix : public ::testing::TestWithParam<MixCase>
{
};

TEST_P(SoundSettingsMix, GainsOfTheMixerValue)
{
    SoundSettings s;
    s.mixer = GetParam().mixer;
    // Both outputs start at -1.0, which no case expects, so a gain that mixGains failed to write
    // would show up as a mismatch.
    double orig = -1.0, recog = -1.0;
    s.mixGains(orig, recog);
    EXPECT_NEAR(orig, GetParam().origGain, 1e-12);
    EXPECT_NEAR(recog, GetParam().recogGain, 1e-12);
}

// The two halves follow different curves. Below 50 the original stays at 1.0 and 25 expects the
// root of 25/50, about 0.707, for the notes. Above 50 the notes stay at 1.0 and 75 expects (100 -
// 75)/50 = 0.5 for the original, with no root taken.
INSTANTIATE_TEST_SUITE_P(MixerValues, SoundSettingsMix,
                         ::testing::Values(MixCase{0, 1.0, 0.0}, MixCase{25, 1.0, std::sqrt(0.5)},
                                           MixCase{50, 1.0, 1.0}, MixCase{75, 0.5, 1.0}, MixCase{100, 0.0, 1.0}));

// int32 version 1, three doubles, int32 mixer, three one-byte flags, a double.
TEST(SoundSettings, ArchiveFormIsTheHandWrittenBytes)
{
    SoundSettings s;
    s.mixer = 30;
    s.metronome = false;
    s.recordBeats = true;
    s.tempoF = 0.5;
    // The bytes are little-endian, so mixer 30 reads 1e000000. The flags 01 00 01 are quantised
    // (left at its default), metronome and recordBeats, in that order.
    const QByteArray expected = QByteArray::fromHex("01000000"
                                                    "666666666666e63f"
                                                    "000000000000f03f"
                                                    "000000000000f03f"
                                                    "1e000000"
                                                    "010001"
                                                    "000000000000e03f");
    EXPECT_EQ(storeArchive(s).toHex(), expected.toHex());
    SoundSettings back;
    // Loading starts from the hand-written bytes and not from the stored ones, so the same mistake
    // in storing and loading cannot cancel itself out.
    EXPECT_EQ(loadArchive(back, expected), QDataStream::Ok);
    EXPECT_EQ(back, s);
}

TEST(SoundSettings, NewerVersionIsRefusedAndTruncatedFormReported)
{
    SoundSettings s;
    // The version number alone must be enough for the refusal, as no field follows it.
    EXPECT_THROW(loadArchive(s, QByteArray::fromHex("02000000")), WrongVersionException);
    SoundSettings t;
    // Here the version is accepted, but only three of the first double's eight bytes follow. This
    // comes back as a stream status and not as an exception.
    EXPECT_EQ(loadArchive(t, QByteArray::fromHex("01000000666666")), QDataStream::ReadPastEnd);
}

// Extreme values in the archive: each field reads inside the range its
// control offers (volumes 0..200 %, mixer 0..100, tempo 1..800 %), a NaN as
// its default.
struct ExtremeMix
{
    // Becomes part of the test's name, so it must be unique in the list and hold only letters and
    // digits.
    const char *name;
    double value; // written into every double field
    qint32 mixer;
    double origVol, recogVol, metronomeVol, tempoF;
    int mixerRead;
};

// GoogleTest finds this through the argument's namespace and prints the case's name in place of
// its raw bytes.
void PrintTo(const ExtremeMix &c, std::ostream *os)
{
    *os << c.name;
}

class SoundSettingsExtremes : public ::testing::TestWithParam<ExtremeMix>
{
};

TEST_P(SoundSettingsExtremes, ReadIntoTheControlsRanges)
{
    const ExtremeMix &c = GetParam();
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // QDataStream writes big-endian unless told otherwise, while the archive form is
        // little-endian.
        out.setByteOrder(QDataStream::LittleEndian);
        out.setFloatingPointPrecision(QDataStream::DoublePrecision);
        // The casts fix the width of each field. Metronome is written as 0 against its default of
        // true, so the check below proves that the flag came from the bytes.
        out << qint32(1) << c.value << c.value << c.value << c.mixer << quint8(1) << quint8(0) << quint8(0)
            << c.value;
    }
    SoundSettings s;
    // A value out of range is no stream error: the load succeeds and the field is brought into its
    // range.
    ASSERT_EQ(loadArchive(s, bytes), QDataStream::Ok);
    EXPECT_EQ(s.origVol, c.origVol);
    EXPECT_EQ(s.recogVol, c.recogVol);
    EXPECT_EQ(s.metronomeVol, c.metronomeVol);
    EXPECT_EQ(s.tempoF, c.tempoF);
    EXPECT_EQ(s.mixer, c.mixerRead);
    EXPECT_TRUE(s.quantised);
    EXPECT_FALSE(s.metronome);
}

const double kNaN = std::nan("");

// The upper limit is 4.0 for the original and metronome volumes but 2.0 for the recognised one.
// Tempo stops at 0.01 and never reaches 0, as MinusOne shows. The smallest int is spelled as a
// subtraction because 2147483648 does not fit an int literal.
INSTANTIATE_TEST_SUITE_P(
    Values, SoundSettingsExtremes,
    ::testing::Values(ExtremeMix{"Zero", 0.0, 0, 0.0, 0.0, 0.0, 0.01, 0},
                      ExtremeMix{"MinusOne", -1.0, -1, 0.0, 0.0, 0.0, 0.01, 0},
                      ExtremeMix{"TwoToThe30", 1073741824.0, 1073741824, 4.0, 2.0, 4.0, 8.0, 100},
                      ExtremeMix{"IntMax", 2147483647.0, 2147483647, 4.0, 2.0, 4.0, 8.0, 100},
                      ExtremeMix{"IntMin", -2147483648.0, -2147483647 - 1, 0.0, 0.0, 0.0, 0.01, 0},
                      ExtremeMix{"Infinity", HUGE_VAL, 50, 4.0, 2.0, 4.0, 8.0, 50},
                      ExtremeMix{"NaN", kNaN, 100, 0.7, 1.0, 1.0, 1.0, 100},
                      ExtremeMix{"InRange", 1.5, 40, 1.5, 1.5, 1.5, 1.5, 40}),
    [](const ::testing::TestParamInfo<ExtremeMix> &info) { return std::string(info.param.name); });

// Gain is the square of volume, so 0.7 becomes 0.49 and the way back takes the root.
// EXPECT_DOUBLE_EQ leaves room for the rounding of both steps.
TEST(SoundSettings, VolumeAndGainConvertBothWays)
{
    for (double v : {0.0, 0.25, 0.7, 1.0}) {
        EXPECT_DOUBLE_EQ(SoundManager::volToGain(v), v * v);
        EXPECT_DOUBLE_EQ(SoundManager::gainToVol(SoundManager::volToGain(v)), v);
    }
}

} // namespace
