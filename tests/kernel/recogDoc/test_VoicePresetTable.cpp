// The built-in instrumentations: voice ranges and chord rules per preset.
#include "kernel/recogDoc/VoicePresetTable.h"

#include <gtest/gtest.h>

namespace {

TEST(VoicePresetTable, MediumChordalPianoIsTheDefault)
{
    EXPECT_EQ(voicePresetTitle(VOICE_PRESET_DEFAULT), QString("Klavier (akkordisch, mittel)"));
    const VoicePresetDef &p = voicePresetDef(VOICE_PRESET_DEFAULT);
    EXPECT_STREQ(p.templateName, "piano");
    EXPECT_EQ(p.colorIndices, (QVector<int>{0, 4}));
    ASSERT_EQ(p.recog.size(), 2);
    VoiceRecogSettings upper;
    upper.minPitch = 55;
    upper.maxPitch = 108;
    upper.chords = true;
    upper.chordsMaxTones = 3;
    upper.chordsMaxInterval = 9;
    upper.chordsOnlyLongDur = true;
    upper.chordsOnlyDurMin = 8;
    VoiceRecogSettings lower = upper;
    lower.minPitch = 21;
    lower.maxPitch = 60;
    EXPECT_EQ(p.recog[0], upper);
    EXPECT_EQ(p.recog[1], lower);
}

TEST(VoicePresetTable, EveryPresetHasAColourAndRangePerVoice)
{
    for (int i = 0; i < VOICE_PRESET_COUNT; ++i) {
        const VoicePresetDef &p = voicePresetDef(i);
        EXPECT_FALSE(voicePresetTitle(i).isEmpty()) << i;
        ASSERT_EQ(p.colorIndices.size(), p.recog.size()) << i;
        for (const VoiceRecogSettings &v : p.recog) {
            EXPECT_LE(v.minPitch, v.maxPitch) << i;
            EXPECT_EQ(v.instrGroup, 2) << i;
        }
    }
    // Only the chord column changes voice values: the simple chordal piano
    // gives chords to the upper voice alone.
    EXPECT_TRUE(voicePresetDef(2).recog[0].chords);
    EXPECT_EQ(voicePresetDef(2).recog[0].chordsMaxInterval, 4);
    EXPECT_EQ(voicePresetDef(2).recog[0].chordsOnlyDurMin, 4);
    EXPECT_FALSE(voicePresetDef(2).recog[1].chords);
    EXPECT_EQ(voicePresetDef(12).recog.size(), 3);
    EXPECT_FALSE(voicePresetDef(12).recog[2].chords);
    EXPECT_EQ(voicePresetDef(9).recog[1].minPitch, 59);
}

TEST(VoicePresetTable, TitlesGroupsAndBadIndices)
{
    EXPECT_EQ(voicePresetTitle(14), QString());
    EXPECT_EQ(voicePresetTitle(-1), QString());
    EXPECT_EQ(voicePresetTitle(8), QString::fromUtf8("Blechbläserquartett"));
    for (int i = 0; i < VOICE_PRESET_COUNT; ++i)
        EXPECT_EQ(isVoicePresetGroupStart(i), i == 5 || i == 8 || i == 10) << i;
    EXPECT_EXIT(voicePresetDef(14), ::testing::ExitedWithCode(1), "voicePresetDef - Invalid index");
}

} // namespace
