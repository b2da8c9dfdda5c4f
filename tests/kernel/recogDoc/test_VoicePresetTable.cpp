// The built-in instrumentations: voice ranges and chord rules per preset.
#include "kernel/recogDoc/VoicePresetTable.h"
#include "kernel/recogDoc/VoiceTable.h"
#include "kernel/recogDoc/VoiceTemplates.h"

#include "Stavira.h"
#include "StaviraDoc.h"

#include <gtest/gtest.h>

#include <ostream>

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

struct PresetStavesCase
{
    int index;
    QVector<qint32> voicesPerStaff;
    QVector<qint32> transpositions;
    const char *firstStaff;
    const char *lastStaff;
};

void PrintTo(const PresetStavesCase &c, std::ostream *os)
{
    *os << "preset " << c.index;
}

class VoiceTablePreset : public ::testing::TestWithParam<PresetStavesCase>
{
};

// The staves come from the preset's score template, the voice values from the
// preset table, voice by voice.
TEST_P(VoiceTablePreset, StavesTranspositionsAndVoiceValues)
{
    const PresetStavesCase &c = GetParam();
    VoiceTable t;
    t.setPreset(c.index);
    EXPECT_EQ(t.voicesPerStaff(), c.voicesPerStaff);
    EXPECT_EQ(t.staffTranspositions(), c.transpositions);
    EXPECT_EQ(t.staffName(0), QString::fromUtf8(c.firstStaff));
    EXPECT_EQ(t.staffName(t.numStaves() - 1), QString::fromUtf8(c.lastStaff));
    EXPECT_EQ(t.recogValues(), voicePresetDef(c.index).recog);
}

INSTANTIATE_TEST_SUITE_P(
    Presets, VoiceTablePreset,
    ::testing::Values(PresetStavesCase{3, {1, 1}, {0, 0}, "Klavier R", "Klavier L"},
                      PresetStavesCase{1, {2, 2}, {0, 0}, "Klavier R", "Klavier L"},
                      PresetStavesCase{7, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, "Violine 1", "Kontrabass"},
                      PresetStavesCase{9, {1, 1, 1, 1, 1}, {0, 0, -2, -7, 0}, "Flöte", "Fagott"},
                      PresetStavesCase{10, {1}, {0}, "Stimme", "Stimme"},
                      PresetStavesCase{11, {2}, {0}, "Gitarre", "Gitarre"},
                      PresetStavesCase{12, {1, 1, 1}, {0, 0, 0}, "Manual R", "Pedal"},
                      PresetStavesCase{13, {1, 1, 1, 1}, {0, 0, 0, 0}, "Sopran", "Bass"}),
    [](const ::testing::TestParamInfo<PresetStavesCase> &i) { return "preset" + std::to_string(i.param.index); });

TEST(VoiceTablePreset, EveryPresetTemplateHasAsManyVoicesAsTheTable)
{
    for (int i = 0; i < VOICE_PRESET_COUNT; ++i) {
        VoiceTable t;
        t.setPreset(i);
        EXPECT_EQ(t.numVoices(), voicePresetDef(i).recog.size()) << i;
        EXPECT_EQ(t.numVoices(), voicePresetDef(i).colorIndices.size()) << i;
    }
    EXPECT_TRUE(voiceTemplateLayoutXml("nonesuch").isEmpty());
    // Staff names are written as XML text, so that "Flöte" survives the round trip.
    EXPECT_TRUE(voiceTemplateLayoutXml("windQuintet").contains(QString::fromUtf8("description=\"Flöte\"")));
}

// The piano presets' two staves name one instrument with one sound: the score
// library draws them as a grand staff (brace, bar lines through both) and
// MusicXML groups them. No other preset has one, although the string and
// choir presets give neighbouring staves the same sound.
TEST(VoiceTablePreset, OnlyThePianoPresetsMakeAGrandStaff)
{
    for (int i = 0; i < VOICE_PRESET_COUNT; ++i) {
        VoiceTable t;
        t.setPreset(i);
        Stavira lib;
        StaviraDoc *doc = lib.createEmptyDoc("preset");
        ScoreLayoutTemplateParams p;
        p.voicesPerStaff = t.voicesPerStaff();
        p.staffKeys = QVector<int>(t.numStaves(), 0);
        ASSERT_TRUE(doc->layout()->createEmptyTemplate(p, t.xml().toUtf8())) << i;
        QVector<int> ends;
        for (int s = 0; s < doc->layout()->numStaves(); ++s)
            ends << doc->layout()->grandStaffEnd(s);
        const bool piano = i <= 4;
        EXPECT_EQ(ends, piano ? QVector<int>({1, 1}) : [&] {
            QVector<int> alone;
            for (int s = 0; s < doc->layout()->numStaves(); ++s)
                alone << s;
            return alone;
        }()) << "preset " << i;
    }
}

TEST(VoiceTablePreset, PitchRangesClampedIntoTheDocumentsRange)
{
    VoiceTable t;
    t.setPreset(3);
    t.clampPitchRanges(36, 96);
    EXPECT_EQ(t.recogValues()[0].minPitch, 55);
    EXPECT_EQ(t.recogValues()[0].maxPitch, 96);
    EXPECT_EQ(t.recogValues()[1].minPitch, 36);
    EXPECT_EQ(t.recogValues()[1].maxPitch, 60);
    // A range wholly outside collapses onto the nearer end.
    t.clampPitchRanges(70, 80);
    EXPECT_EQ(t.recogValues()[1].minPitch, 70);
    EXPECT_EQ(t.recogValues()[1].maxPitch, 70);
    // A new layout with more voices gives the new ones default values.
    t.setDefault(3);
    EXPECT_EQ(t.recogValues(), QVector<VoiceRecogSettings>(3));
}

} // namespace
