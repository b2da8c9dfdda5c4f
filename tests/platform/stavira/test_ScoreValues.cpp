// The score library's value types: duration steps, the chord record and the
// clef's middle octave.
#include "Clef.h"
#include "ScoreChord.h"
#include "Stavira.h"

#include <gtest/gtest.h>

namespace {

TEST(Stavira, DurationStepsOfNoteValues)
{
    const int denominators[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512};
    for (int step = 0; step <= Stavira::MAX_DURATION_STEP; ++step) {
        EXPECT_EQ(Stavira::intDurToStep(denominators[step]), step);
        EXPECT_EQ(Stavira::stepToIntDur(step), denominators[step]);
    }
    // Between two values the longer one; beyond the range the nearest end.
    EXPECT_EQ(Stavira::intDurToStep(12), 3);
    EXPECT_EQ(Stavira::intDurToStep(0), 0);
    EXPECT_EQ(Stavira::intDurToStep(-8), 0);
    EXPECT_EQ(Stavira::intDurToStep(1 << 20), Stavira::MAX_DURATION_STEP);
    EXPECT_EQ(Stavira::stepToIntDur(-1), 1);
    EXPECT_EQ(Stavira::stepToIntDur(40), 512);
}

TEST(ScoreChord, DefaultValueAndTicks)
{
    ScoreChord c;
    EXPECT_TRUE(c.isRest());
    EXPECT_EQ(c.durationStep, 2);
    EXPECT_EQ(c.flags, 0);
    EXPECT_EQ(c.ticks(), 384);
    c.flags = ScoreChord::DOTTED;
    EXPECT_EQ(c.ticks(), 576);
    c.flags = ScoreChord::TRIPLET | ScoreChord::BRACKET_START;
    EXPECT_EQ(c.ticks(), 256);
    c.durationStep = 8;
    EXPECT_EQ(c.ticks(), 4);

    ScoreChord d = c;
    d.notes.push_back(ScoreNote{35, -1});
    EXPECT_NE(d, c);
    EXPECT_FALSE(d.isRest());
    c = d;
    EXPECT_EQ(c, d);
}

// The octave a clef's staff centres on: the C at or below its middle line,
// moved by the octave bits; every code the clef editor offers has one.
TEST(Clef, MidiBaseIsTheCAtOrBelowTheMiddleLine)
{
    const struct
    {
        int code;
        int base;
        const char *clef;
    } rows[] = {
        {88, 60, "treble"},           {74, 48, "bass"},
        {81, 60, "alto"},             {73, 48, "tenor"},
        {152, 48, "treble 8 below"},  {138, 36, "bass 8 below"},
        {24, 72, "treble 8 above"},   {96, 72, "French violin, middle line D5"},
        {97, 60, "soprano, middle line G4"}, {89, 60, "mezzo-soprano, middle line E4"},
        {65, 48, "baritone C, middle line F3"}, {82, 48, "baritone F, middle line F3"},
        {66, 36, "sub-bass, middle line B2"}, {83, 60, "percussion as treble"},
        {92, 60, "no clef as treble"},  {255, 60, "several clefs as treble"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(Clef(quint8(row.code)).MidiBase(), row.base) << row.code << " " << row.clef;
    // The clefs of the staff layouts' words.
    EXPECT_EQ(Clef::fromLayoutName("G2-").MidiBase(), 48);
    EXPECT_EQ(Clef::fromLayoutName("unknown").MidiBase(), 60);
}

} // namespace
