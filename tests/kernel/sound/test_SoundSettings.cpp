// The playback mix: its defaults, the gains of the mixer value, the archive
// form against hand-written bytes, and the volume-gain conversions.
#include "ArchiveSupport.h"
#include "kernel/sound/SoundManager.h"
#include "kernel/sound/SoundSettings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing::marisco;

namespace {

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
    double orig = -1.0, recog = -1.0;
    s.mixGains(orig, recog);
    EXPECT_NEAR(orig, GetParam().origGain, 1e-12);
    EXPECT_NEAR(recog, GetParam().recogGain, 1e-12);
}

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
    const QByteArray expected = QByteArray::fromHex("01000000"
                                                    "666666666666e63f"
                                                    "000000000000f03f"
                                                    "000000000000f03f"
                                                    "1e000000"
                                                    "010001"
                                                    "000000000000e03f");
    EXPECT_EQ(storeArchive(s).toHex(), expected.toHex());
    SoundSettings back;
    EXPECT_EQ(loadArchive(back, expected), QDataStream::Ok);
    EXPECT_EQ(back, s);
}

TEST(SoundSettings, NewerVersionIsRefusedAndTruncatedFormReported)
{
    SoundSettings s;
    EXPECT_THROW(loadArchive(s, QByteArray::fromHex("02000000")), WrongVersionException);
    SoundSettings t;
    EXPECT_EQ(loadArchive(t, QByteArray::fromHex("01000000666666")), QDataStream::ReadPastEnd);
}

TEST(SoundSettings, VolumeAndGainConvertBothWays)
{
    for (double v : {0.0, 0.25, 0.7, 1.0}) {
        EXPECT_DOUBLE_EQ(SoundManager::volToGain(v), v * v);
        EXPECT_DOUBLE_EQ(SoundManager::gainToVol(SoundManager::volToGain(v)), v);
    }
}

} // namespace
