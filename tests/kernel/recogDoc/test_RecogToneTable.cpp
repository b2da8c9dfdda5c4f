// The tone table's two quantisation passes, as the recognition document runs them
// for every voice.
#include "kernel/recogDoc/RecogToneTable.h"

#include "wave/BeatTab.h"

#include <gtest/gtest.h>

void PrintTo(const CFraction &f, std::ostream *os)
{
    *os << f.numerator() << "/" << f.denominator();
}

namespace {

RecogTone tone(int startFrame, int endFrame, int pitch = 60)
{
    RecogTone t;
    t.pitch = pitch;
    t.startFrame = startFrame;
    t.endFrame = endFrame;
    return t;
}

CQuantSettings settings(int raster, int rest0, int triplet, int minChordTimeMs)
{
    CQuantSettings q;
    q.raster = quint8(raster);
    q.rest0 = quint8(rest0);
    q.triplet = quint8(triplet);
    q.minChordTimeMs = qint16(minChordTimeMs);
    return q;
}

CQuantSettings undefinedSettings()
{
    CQuantSettings q;
    q.setUndefined();
    return q;
}

// 10 ms ticks, the first beat at tick 20 and a quarter note every 50 ticks
// (120 quarter notes per minute), 4/4 from a bar line.
class ToneTablePasses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        beatTab.init(2000, 0.01);
        QVector<BeatTabBeat> beats;
        for (int k = 0; k < 40; ++k)
            beats.append(BeatTabBeat(20 + 50 * k, 1 + k / 4, k % 4));
        beatTab.setBeats(beats);
        ASSERT_EQ(beatTab.firstBeatTick(), 20);
        ASSERT_DOUBLE_EQ(beatTab.tempoMap().tempoAtRhythmT(0.0), 2.0);
    }

    // The order the document runs after new tones arrive.
    void runBothPasses(int voice, const QVector<CQuantSettings> &voiceQuant)
    {
        table.reindex(voice, true, false);
        table.setRhythmTimes(voice, beatTab, voiceQuant);
        table.reindex(voice, false, true);
        table.calcAlignedTimes(voice, beatTab);
    }

    BeatTab beatTab;
    RecogToneTable table;
};

TEST(RecogToneTable, NewTableHasOneEmptyVoiceAndNoTriplets)
{
    RecogToneTable table;
    EXPECT_EQ(table.voiceCount(), 1);
    EXPECT_TRUE(table.tones(0).empty());
    EXPECT_FALSE(table.isOffRaster(0));
    EXPECT_FALSE(table.hasOffRasterTones());
    EXPECT_EQ(table.quant, settings(8, 8, 0, 0));
    EXPECT_EQ(table.effectiveQuant(undefinedSettings()), table.quant);
    EXPECT_EQ(table.effectiveQuant(settings(16, 4, 1, 50)), settings(16, 4, 1, 50));
}

TEST_F(ToneTablePasses, FramesBecomeRhythmTimesAlignedOnTheFineRaster)
{
    table.reset(1);
    // Listed out of order: the passes work in frame order.
    table.tones(0) = {tone(70, 120, 64), tone(20, 45, 60), tone(45, 70, 62), tone(5, 15, 55)};
    runBothPasses(0, {settings(8, 8, 1, 10000)});
    const std::vector<RecogTone> &t = table.tones(0);
    EXPECT_EQ(t[0].start, CFraction(1, 4));
    EXPECT_EQ(t[0].end, CFraction(1, 2));
    EXPECT_EQ(t[1].start, CFraction(0, 1));
    EXPECT_EQ(t[1].end, CFraction(1, 8));
    EXPECT_EQ(t[2].start, CFraction(1, 8));
    EXPECT_EQ(t[2].end, CFraction(1, 4));
    // Before the first beat: starts at 0 and lasts one tick, so it joins the chord
    // of the first tone and takes its end.
    EXPECT_EQ(t[3].start, CFraction(0, 1));
    EXPECT_EQ(t[3].end, CFraction(1, 8));
    for (const RecogTone &x : t) {
        EXPECT_EQ(x.quantStart, x.start);
        EXPECT_EQ(x.quantEnd, x.end);
    }
    EXPECT_FALSE(table.hasOffRasterTones());
    EXPECT_EQ(table.byTime(0), (std::vector<int>{1, 3, 2, 0}));
}

TEST_F(ToneTablePasses, EachVoiceQuantisesWithItsEffectiveSettings)
{
    table.reset(2);
    // Eighth triplets on the first beat: 0, 1/12 and 1/6 of a whole note.
    const std::vector<RecogTone> triplet = {tone(20, 36), tone(37, 53), tone(53, 70)};
    table.tones(0) = triplet;
    table.tones(1) = triplet;
    // Voice 0 falls back to the global settings (no triplets); voice 1 allows them.
    runBothPasses(-1, {undefinedSettings(), settings(8, 8, 1, 10000)});

    const std::vector<RecogTone> &own = table.tones(1);
    EXPECT_EQ(own[0].start, CFraction(0, 1));
    EXPECT_EQ(own[1].start, CFraction(1, 12));
    EXPECT_EQ(own[2].start, CFraction(1, 6));
    EXPECT_EQ(own[2].end, CFraction(1, 4));
    for (const RecogTone &x : table.tones(0)) {
        EXPECT_NE(x.start.denominator() % 3, 0);
        EXPECT_NE(x.end.denominator() % 3, 0);
    }
    // Both passes leave everything on the fine raster.
    EXPECT_FALSE(table.hasOffRasterTones());
}

TEST_F(ToneTablePasses, AlignedTimesMarkTonesOffTheFineRaster)
{
    table.reset(2);
    table.tones(0) = {tone(20, 70), tone(70, 120)};
    table.tones(1) = {tone(20, 120)};
    runBothPasses(-1, {});
    EXPECT_FALSE(table.hasOffRasterTones());

    // A tone moved by hand onto a time off the raster.
    table.tones(0)[1].start = CFraction(2, 7);
    table.reindex(0, false, true);
    table.calcAlignedTimes(0, beatTab);
    EXPECT_TRUE(table.isOffRaster(0));
    EXPECT_FALSE(table.isOffRaster(1));
    EXPECT_EQ(table.tones(0)[1].quantStart, CFraction(9, 32));

    // Aligning the tone as the edit does, then the second pass again, settles it.
    table.tones(0)[1].start = table.tones(0)[1].quantStart;
    table.tones(0)[1].end = table.tones(0)[1].quantEnd;
    table.calcAlignedTimes(0, beatTab);
    EXPECT_FALSE(table.hasOffRasterTones());
    const RecogTone settled = table.tones(0)[1];
    table.calcAlignedTimes(-1, beatTab);
    EXPECT_EQ(table.tones(0)[1].quantStart, settled.quantStart);
    EXPECT_EQ(table.tones(0)[1].quantEnd, settled.quantEnd);
}

} // namespace
