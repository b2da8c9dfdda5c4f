// The tone table: its two quantisation passes as the recognition document runs
// them for every voice, the index orders and interval maps, frames from rhythm
// times, the tones off the raster, and the archive byte for byte, whole and
// damaged.
#include "kernel/recogDoc/RecogToneTable.h"

#include "ArchiveSupport.h"
#include "TestSupport.h"
#include "wave/BeatTab.h"

#include <gtest/gtest.h>

#include <functional>

void PrintTo(const CFraction &f, std::ostream *os)
{
    *os << f.numerator() << "/" << f.denominator();
}

namespace {

using testing::marisco::loadArchive;
using testing::marisco::storeArchive;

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
    EXPECT_EQ(table.params.volThreshF, 1.0);
    EXPECT_EQ(table.params.sharpness, 2);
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

namespace {

RecogTone timedTone(int startFrame, int endFrame, CFraction start, CFraction end)
{
    RecogTone t = tone(startFrame, endFrame);
    t.start = t.quantStart = start;
    t.end = t.quantEnd = end;
    return t;
}

TEST(RecogToneTable, ReindexRebuildsOnlyTheVoicesAndOrdersAskedFor)
{
    RecogToneTable table;
    const std::vector<RecogTone> list = {timedTone(30, 40, {1, 2}, {3, 4}), timedTone(10, 20, {0, 1}, {1, 4})};
    table.setTones({list, list, list});
    const auto frameAt = [&table](int v, int f) { return table.frameMap(v).query(f, f); };
    const auto timeAt = [&table](int v, double t) { return table.timeMap(v).query(t, t); };
    EXPECT_EQ(table.byFrame(0), (std::vector<int>{1, 0}));
    EXPECT_EQ(frameAt(0, 15), (std::vector<int>{1}));
    EXPECT_EQ(timeAt(0, 0.6), (std::vector<int>{0}));

    // Voices 1 and 2 change; only voice 1's frame order is rebuilt.
    for (int v : {1, 2}) {
        table.tones(v)[0] = timedTone(0, 5, {2, 1}, {3, 1});
        table.tones(v)[1] = timedTone(50, 60, {0, 1}, {1, 8});
    }
    table.reindex(1, true, false);
    EXPECT_EQ(table.byFrame(1), (std::vector<int>{0, 1}));
    EXPECT_EQ(frameAt(1, 2), (std::vector<int>{0}));
    EXPECT_EQ(frameAt(1, 15), (std::vector<int>{}));
    EXPECT_EQ(table.byTime(1), (std::vector<int>{1, 0}));
    EXPECT_EQ(timeAt(1, 0.6), (std::vector<int>{0})) << "the time map keeps the old times";
    EXPECT_EQ(table.byFrame(2), (std::vector<int>{1, 0}));
    EXPECT_EQ(frameAt(2, 15), (std::vector<int>{1})) << "voice 2 was not asked for";

    table.reindex(2, false, true);
    EXPECT_EQ(timeAt(2, 2.5), (std::vector<int>{0}));
    EXPECT_EQ(frameAt(2, 15), (std::vector<int>{1}));
    // A voice outside the table is left alone.
    table.reindex(7, true, true);
    EXPECT_EQ(table.voiceCount(), 3);
}

TEST(RecogToneTable, TonesOffQuantGoByTheVoiceFlagsInVoiceAndListOrder)
{
    RecogToneTable table;
    RecogTone on = timedTone(0, 10, {0, 1}, {1, 4});
    RecogTone offStart = on;
    offStart.start = CFraction(1, 33);
    RecogTone offEnd = on;
    offEnd.end = CFraction(9, 32);
    table.setTones({{on, on}, {offEnd, on, offStart}, {on, offStart}});
    EXPECT_EQ(table.offRaster(), (std::vector<bool>{false, true, true}));
    // Moved off the raster without the aligned times recomputed: the voice's
    // flag still says on, so it contributes nothing yet.
    table.tones(0)[1] = offEnd;
    const QVector<RecogSelTone> expected = {{1, 0}, {1, 2}, {2, 1}};
    EXPECT_EQ(table.tonesOffQuant(), expected);
}

TEST(RecogToneTable, SetTonesKeepsOneFlagPerVoice)
{
    RecogToneTable table;
    RecogTone on = timedTone(0, 10, {0, 1}, {1, 4});
    RecogTone off = on;
    off.end = CFraction(1, 3);
    table.setTones({{on}, {off}});
    EXPECT_EQ(table.offRaster(), (std::vector<bool>{false, true}));
    // Another voice count, as a voice-table operation installs: the flags follow
    // the voices they stand for, so voice 0's flag now comes from its new tones.
    table.setTones({{off}, {on}, {}, {off, on}});
    EXPECT_EQ(table.offRaster(), (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(table.frameMap(3).query(5, 5), (std::vector<int>{0, 1}));
    table.setTones({});
    EXPECT_EQ(table.voiceCount(), 0);
    EXPECT_TRUE(table.offRaster().empty());
    EXPECT_TRUE(table.tonesOffQuant().isEmpty());
}

TEST_F(ToneTablePasses, FramesFromTimesRoundToTheNearestTickAndClamp)
{
    // rhythmTToTime(r) = 0.2 s + 2 s per whole note; 10 ms ticks.
    struct Case
    {
        CFraction start, end;
        int startFrame, endFrame;
    };
    const Case cases[] = {
        {{0, 1}, {1, 4}, 20, 70},
        {{1, 4}, {1, 4}, 70, 71},          // the end stays after the start
        {{1, 4}, {1, 8}, 70, 71},
        {{-1, 4}, {1, 1}, 20, 220},        // before the first beat: at the first beat
        {{1, 600}, {1, 1000}, 20, 21},     // 20.33 and 20.2 round down, the end moves up
        {{1, 500}, {3, 1000}, 20, 21},     // 20.4 down, 20.6 up
        {{100, 1}, {200, 1}, 1999, 2000},  // beyond the recording
        {{2147483647, 1}, {2147483647, 1}, 1999, 2000},
    };
    for (const Case &c : cases) {
        RecogTone t;
        t.start = c.start;
        t.end = c.end;
        t.setFramesFromTimes(beatTab);
        EXPECT_EQ(t.startFrame, c.startFrame) << c.start.numerator() << "/" << c.start.denominator();
        EXPECT_EQ(t.endFrame, c.endFrame) << c.end.numerator() << "/" << c.end.denominator();
    }
}

TEST_F(ToneTablePasses, FitsRecordingChecksFramesAndTimesOfEveryTone)
{
    const RecogTone ok = timedTone(20, 2000, {0, 1}, {9, 1});
    struct Case
    {
        const char *name;
        std::function<void(RecogTone &)> damage;
        bool fits;
    };
    const Case cases[] = {
        {"as recognised", [](RecogTone &) {}, true},
        {"end one bar past the span", [](RecogTone &t) { t.quantEnd = CFraction(11, 1); }, true},
        {"negative frame", [](RecogTone &t) { t.startFrame = -1; }, false},
        {"frame past the recording", [](RecogTone &t) { t.endFrame = 2001; }, false},
        {"start far away", [](RecogTone &t) { t.start = CFraction(100000, 1); }, false},
        {"end far away", [](RecogTone &t) { t.end = CFraction(40, 1); }, false},
        {"aligned start far before", [](RecogTone &t) { t.quantStart = CFraction(-5, 1); }, false},
        {"aligned end far away", [](RecogTone &t) { t.quantEnd = CFraction(2000000000, 3); }, false},
    };
    for (const Case &c : cases) {
        RecogTone t = ok;
        c.damage(t);
        table.setTones({{ok}, {ok, t}});
        EXPECT_EQ(table.fitsRecording(beatTab), c.fits) << c.name;
    }
}

// -- archive

// A table reset to one voice holding one default tone.
const char *const ONE_TONE_HEX = "01000000"
                                 "01000000 000000000000F03F 02000000"
                                 "01000000 00000000 00"
                                 "02000000 08 08 00 0000"
                                 "01000000 01000000"
                                 "01 3C00 64 01 00000000 01000000 00000000 01000000 01000000 04000000"
                                 " 00000000 01000000 01000000 04000000"
                                 "01000000 00";

QByteArray patched(QByteArray bytes, int offset, const char *hex)
{
    const QByteArray b = testing::marisco::hexBytes(hex);
    bytes.replace(offset, b.size(), b);
    return bytes;
}

// Everything a load must either take whole or leave alone.
void expectSameTable(const RecogToneTable &a, const RecogToneTable &b)
{
    ASSERT_EQ(a.voiceCount(), b.voiceCount());
    EXPECT_EQ(a.params.volThreshF, b.params.volThreshF);
    EXPECT_EQ(a.params.sharpness, b.params.sharpness);
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.quant, b.quant);
    EXPECT_EQ(a.offRaster(), b.offRaster());
    for (int v = 0; v < a.voiceCount(); ++v) {
        EXPECT_EQ(a.tones(v), b.tones(v));
        for (size_t i = 0; i < a.tones(v).size() && i < b.tones(v).size(); ++i) {
            EXPECT_EQ(a.tones(v)[i].quantStart, b.tones(v)[i].quantStart);
            EXPECT_EQ(a.tones(v)[i].quantEnd, b.tones(v)[i].quantEnd);
        }
        EXPECT_EQ(a.byFrame(v), b.byFrame(v));
        EXPECT_EQ(a.byTime(v), b.byTime(v));
        EXPECT_EQ(a.frameMap(v).keys(), b.frameMap(v).keys());
        EXPECT_EQ(a.frameMap(v).lists(), b.frameMap(v).lists());
        EXPECT_EQ(a.timeMap(v).keys(), b.timeMap(v).keys());
        EXPECT_EQ(a.timeMap(v).lists(), b.timeMap(v).lists());
    }
}

// A table of two voices that differs from the golden one everywhere.
RecogToneTable busyTable()
{
    RecogToneTable table;
    table.params.volThreshF = 0.5;
    table.params.sharpness = 4;
    table.key = CMusicKey(-3, true);
    table.quant = settings(16, 4, 1, 30);
    RecogTone a = timedTone(100, 150, {1, 2}, {3, 4});
    a.pitch = 21;
    a.velocity = -5;
    a.flag = 3;
    a.quantEnd = CFraction(25, 32);
    table.setTones({{a, timedTone(0, 300, {0, 1}, {2, 1})}, {}});
    return table;
}

TEST(RecogToneTableArchive, OneDefaultToneIsNinetySixBytes)
{
    RecogToneTable table;
    table.reset(1);
    table.tones(0) = {RecogTone()};
    table.reindex(-1, true, true);
    const QByteArray bytes = storeArchive(table);
    EXPECT_EQ(bytes.size(), 96);
    EXPECT_EQ(bytes.toHex(' '), testing::marisco::hexBytes(ONE_TONE_HEX).toHex(' '));

    RecogToneTable loaded = busyTable();
    ASSERT_EQ(loadArchive(loaded, bytes), QDataStream::Ok);
    expectSameTable(loaded, table);
}

TEST(RecogToneTableArchive, RoundTripKeepsEverythingAndRebuildsTheMaps)
{
    RecogToneTable table = busyTable();
    RecogToneTable loaded;
    ASSERT_EQ(loadArchive(loaded, storeArchive(table)), QDataStream::Ok);
    expectSameTable(loaded, table);
    EXPECT_EQ(loaded.tones(0)[0].velocity, -5);
    EXPECT_EQ(loaded.frameMap(0).query(120, 120), (std::vector<int>{0, 1}));
    EXPECT_EQ(loaded.timeMap(0).query(1.0, 1.0), (std::vector<int>{1}));
}

TEST(RecogToneTableArchive, OffRasterFlagsAreReadNotRecomputed)
{
    struct Case
    {
        const char *name;
        int offset;
        const char *hex;
        int size; // of the damaged archive
        std::vector<bool> flags;
    };
    // The tone of the golden bytes lies on the raster; its quantEnd starts at
    // 83, the flag count at 91.
    const Case cases[] = {
        {"stored true for a tone on the raster", 95, "01", 96, {true}},
        {"stored false for a tone off the raster", 83, "01000000 02000000 01000000 00", 96, {false}},
        {"no flags stored: computed, on", 91, "00000000", 95, {false}},
        {"no flags stored: computed, off", 83, "01000000 02000000 00000000", 95, {true}},
        {"two flags for one voice", 91, "02000000 01 00", 97, {true}},
    };
    for (const Case &c : cases) {
        QByteArray bytes = patched(testing::marisco::hexBytes(ONE_TONE_HEX), c.offset, c.hex);
        bytes.resize(c.size);
        RecogToneTable table;
        ASSERT_EQ(loadArchive(table, bytes), QDataStream::Ok) << c.name;
        EXPECT_EQ(table.offRaster(), c.flags) << c.name;
        // Stored again, the table has one flag per voice.
        EXPECT_EQ(storeArchive(table).size(), 96) << c.name;
    }
}

TEST(RecogToneTableArchive, NewerVersionsRaiseAndLeaveTheTable)
{
    for (const std::pair<int, const char *> &at : {std::make_pair(0, "02000000"), std::make_pair(46, "02")}) {
        RecogToneTable table = busyTable();
        EXPECT_THROW(loadArchive(table, patched(testing::marisco::hexBytes(ONE_TONE_HEX), at.first, at.second)),
                     WrongVersionException)
            << at.first;
        expectSameTable(table, busyTable());
    }
}

struct DamagedTable
{
    const char *name;
    int offset;
    const char *hex;
    QDataStream::Status status;
};

void PrintTo(const DamagedTable &c, std::ostream *os)
{
    *os << c.name;
}

class RecogToneTableDamaged : public ::testing::TestWithParam<DamagedTable>
{
};

TEST_P(RecogToneTableDamaged, FailsCleanlyAndKeepsTheTable)
{
    const DamagedTable &c = GetParam();
    RecogToneTable table = busyTable();
    EXPECT_EQ(loadArchive(table, patched(testing::marisco::hexBytes(ONE_TONE_HEX), c.offset, c.hex)), c.status);
    expectSameTable(table, busyTable());
    EXPECT_EQ(table.frameMap(0).query(120, 120), (std::vector<int>{0, 1}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecogToneTableDamaged,
    ::testing::Values(DamagedTable{"huge voice count", 38, "ffffff7f", QDataStream::ReadPastEnd},
                      DamagedTable{"negative voice count", 38, "ffffffff", QDataStream::ReadPastEnd},
                      DamagedTable{"two tones in the bytes of one", 42, "02000000", QDataStream::ReadPastEnd},
                      DamagedTable{"negative tone count", 42, "feffffff", QDataStream::ReadPastEnd},
                      DamagedTable{"start over zero", 63, "00000000", QDataStream::ReadCorruptData},
                      DamagedTable{"end over minus four", 71, "fcffffff", QDataStream::ReadCorruptData},
                      DamagedTable{"aligned end over zero", 87, "00000000", QDataStream::ReadCorruptData},
                      DamagedTable{"more flags than bytes", 91, "02000000", QDataStream::ReadPastEnd},
                      DamagedTable{"key of seven sharps", 24, "07000000", QDataStream::ReadCorruptData},
                      DamagedTable{"sharpness level 5", 16, "05000000", QDataStream::ReadCorruptData}));

TEST(RecogToneTableArchive, EveryTruncationFailsAndKeepsTheTable)
{
    const QByteArray whole = testing::marisco::hexBytes(ONE_TONE_HEX);
    for (int n = 0; n < whole.size(); ++n) {
        RecogToneTable table = busyTable();
        EXPECT_NE(loadArchive(table, whole.left(n)), QDataStream::Ok) << n;
        expectSameTable(table, busyTable());
    }
}

TEST(RecogToneTableArchive, StoredFractionsAreReduced)
{
    // start 2/8 and end 4/8 as a foreign writer may store them.
    const QByteArray bytes =
        patched(testing::marisco::hexBytes(ONE_TONE_HEX), 59, "02000000 08000000 04000000 08000000");
    RecogToneTable table;
    ASSERT_EQ(loadArchive(table, bytes), QDataStream::Ok);
    EXPECT_EQ(table.tones(0)[0].start, CFraction(1, 4));
    EXPECT_EQ(table.tones(0)[0].end, CFraction(1, 2));
}

} // namespace
