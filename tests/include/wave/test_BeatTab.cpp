// The beat table: derived tempo map, upbeat and tempo curve, the time and bar
// conversions, the lookups, and the archive form with its checks on loading.
#include "wave/BeatTab.h"

#include "SerArchive.h"
#include "TestSupport.h"

#include <QDataStream>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

using testing::marisco::hexBytes;

namespace {

// Checks what a beat table derives from its beats and how it is stored. The tests build their
// beats with beatsAt, hand them to setBeats and then read back the tempo map, upbeat, curve and
// lookups, which depend on the grid from init and the time signature from setMusicTime. The
// archive tests write and read through store and load and compare with one fixed byte layout. The
// damaged variants of that layout must fail to load and leave the target table as it was.
QVector<BeatTabBeat> beatsAt(std::initializer_list<int> ticks, int firstPos, int numerator)
{
    QVector<BeatTabBeat> v;
    int pos = firstPos;
    int bar = 0;
    for (int t : ticks) {
        if (pos == 0)
            ++bar;
        v.append(BeatTabBeat(t, bar, pos));
        pos = (pos + 1) % numerator;
    }
    return v;
}

void expectFrac(const CFraction &f, int n, int d)
{
    EXPECT_EQ(f.numerator(), n);
    EXPECT_EQ(f.denominator(), d);
}

// ---------------------------------------------------------------- derived fields

struct FewBeatsCase
{
    const char *name;
    QVector<BeatTabBeat> beats;
};

void PrintTo(const FewBeatsCase &c, std::ostream *os) { *os << c.name; }

class BeatTabFewBeats : public ::testing::TestWithParam<FewBeatsCase>
{
};

// Fewer than two beats hold no interval to take a tempo from, so the table has to fall back to the
// default map of 2.0 s per whole note starting at time 0.
TEST_P(BeatTabFewBeats, DefaultMapAndNoUpbeat)
{
    BeatTab tab;
    tab.init(1000, 0.01);
    // Leave something behind that must not survive.
    tab.setBeats(beatsAt({100, 150, 210}, 3, 4));
    // Proves that the first setBeats did derive something, so that the zero expected below comes
    // from a reset and not from a table that was never filled.
    ASSERT_EQ(tab.firstBeatTick(), 100);
    tab.setBeats(GetParam().beats);
    EXPECT_EQ(tab.firstBeatTick(), 0);
    EXPECT_EQ(tab.tempoMap(), CTempoMap());
    expectFrac(tab.upbeat(), 0, 1);
    EXPECT_DOUBLE_EQ(tab.rhythmTToTime(1.0), 2.0);
    EXPECT_DOUBLE_EQ(tab.timeToRhythmT(2.0), 1.0);
    EXPECT_TRUE(tab.tempoCurve().yValues().size() <= 1);
}

INSTANTIATE_TEST_SUITE_P(Table, BeatTabFewBeats,
                         ::testing::Values(FewBeatsCase{"no_beats", {}},
                                           FewBeatsCase{"one_beat", {BeatTabBeat(300, 0, 3)}}),
                         [](const ::testing::TestParamInfo<FewBeatsCase> &i) { return std::string(i.param.name); });

TEST(BeatTab, SteadyBeatsGiveOneTempoSegmentAndTheirCurve)
{
    BeatTab tab;
    tab.init(1000, 0.01);
    tab.setBeats(beatsAt({100, 150, 200}, 0, 4));
    EXPECT_EQ(tab.firstBeatTick(), 100);
    // Breakpoints 0 and 1/4 at 2.0 s per whole note: the second keeps the tempo.
    EXPECT_EQ(tab.tempoMap().segmentRhythmT(), std::vector<double>{0.0});
    EXPECT_EQ(tab.tempoMap().segmentTempo(), std::vector<double>{2.0});
    const std::vector<double> x = tab.tempoCurve().xValues();
    const std::vector<double> y = tab.tempoCurve().yValues();
    ASSERT_EQ(x.size(), 2u);
    // Each curve point sits midway between two beats: the beats at 1.0, 1.5 and 2.0 s give 1.25
    // and 1.75 s, and an interval of 0.5 s gives 60 / 0.5 = 120.
    EXPECT_DOUBLE_EQ(x[0], 1.25);
    EXPECT_DOUBLE_EQ(x[1], 1.75);
    EXPECT_DOUBLE_EQ(y[0], 120.0);
    EXPECT_DOUBLE_EQ(y[1], 120.0);
    // The first beat at 1.0 s is rhythm time 0, so 0.25 whole notes at 2.0 s each end at 1.0 + 0.5
    // = 1.5 s.
    EXPECT_DOUBLE_EQ(tab.rhythmTToTime(0.25), 1.5);
    // Rhythm times before the first beat are held at the first beat's time, while the way back
    // answers -1.0 for a time before it, so the two conversions are not inverse there.
    EXPECT_DOUBLE_EQ(tab.rhythmTToTime(-3.0), 1.0);
    EXPECT_DOUBLE_EQ(tab.timeToRhythmT(0.5), -1.0);
    // (1.75 - 1.0) / 2.0 = 0.375.
    EXPECT_DOUBLE_EQ(tab.timeToRhythmT(1.75), 0.375);
    EXPECT_DOUBLE_EQ(tab.duration(), 10.0);
}

TEST(BeatTab, ChangingTempoFollowsEachBeatInTheDenominatorsUnit)
{
    BeatTab tab;
    tab.init(2000, 0.01);
    tab.setMusicTime(CMusicTime(6, 8));
    tab.setBeats(beatsAt({100, 130, 160, 200}, 0, 6));
    // Eighths: 0.3 s per eighth is 2.4 s per whole note, then 0.4 s is 3.2 s.
    const CTempoMap &map = tab.tempoMap();
    // Three intervals give only two segments, because the second one has the same tempo as the
    // first and is merged into it.
    ASSERT_EQ(map.segmentCount(), 2);
    EXPECT_DOUBLE_EQ(map.segmentRhythmT()[1], 0.25);
    EXPECT_NEAR(map.segmentTempo()[0], 2.4, 1e-12);
    EXPECT_NEAR(map.segmentTempo()[1], 3.2, 1e-12);
    // The third beat lies two eighths after the first, the fourth three.
    EXPECT_NEAR(tab.rhythmTToTime(2.0 / 8.0), 1.6, 1e-12);
    // Crosses the tempo change: 1.0 s for the first beat, 0.25 * 2.4 = 0.6 s in the first segment
    // and 0.125 * 3.2 = 0.4 s in the second make 2.0 s.
    EXPECT_NEAR(tab.rhythmTToTime(3.0 / 8.0), 2.0, 1e-12);
    EXPECT_NEAR(tab.timeToRhythmT(2.0), 3.0 / 8.0, 1e-12);
}

// The median keeps one slow beat from shifting the result. The mean interval of 0.5, 0.5 and 0.6 s
// would give 112.5 per minute instead of 120.
TEST(BeatTab, MedianTempoInBeatsOfTheDenominator)
{
    BeatTab tab;
    tab.init(2000, 0.01);
    EXPECT_EQ(tab.medianBpm(), 0.0);
    tab.setBeats(beatsAt({100}, 0, 4));
    EXPECT_EQ(tab.medianBpm(), 0.0) << "one beat has no tempo";
    // Two beats of 0.5 s and one of 0.6 s: the median is 120 per minute.
    tab.setBeats(beatsAt({100, 150, 200, 260}, 0, 4));
    EXPECT_NEAR(tab.medianBpm(), 120.0, 1e-9);
    // In 6/8 a beat is an eighth: 0.3 s gives 200 per minute.
    tab.setMusicTime(CMusicTime(6, 8));
    tab.setBeats(beatsAt({100, 130, 160, 200}, 0, 6));
    EXPECT_NEAR(tab.medianBpm(), 200.0, 1e-9);
}

TEST(BeatTab, UpbeatMovesTheBarLines)
{
    BeatTab tab;
    tab.init(1000, 0.01);
    tab.setBeats(beatsAt({100, 150, 200, 250}, 3, 4));
    // Rhythm time 0 is the first beat, here the fourth quarter of its bar. The bar lines therefore
    // lie at -3/4, 1/4, 5/4 and so on, not at whole numbers.
    expectFrac(tab.upbeat(), 3, 4);
    expectFrac(tab.floorToBarRhythmT(CFraction(0, 1)), -3, 4);
    expectFrac(tab.ceilToBarRhythmT(CFraction(0, 1)), 1, 4);
    // A time exactly on a bar line is its own floor and its own ceiling, as 1/4 here and 5/4 in
    // the next line show.
    expectFrac(tab.ceilToBarRhythmT(CFraction(1, 4)), 1, 4);
    expectFrac(tab.floorToBarRhythmT(CFraction(5, 4)), 5, 4);
    // 9/8 lies between the bar lines at 1/4 and 5/4.
    expectFrac(tab.floorToBarRhythmT(CFraction(9, 8)), 1, 4);
    expectFrac(tab.ceilToBarRhythmT(CFraction(9, 8)), 5, 4);
    // Negative rhythm times count as 0.
    expectFrac(tab.floorToBarRhythmT(CFraction(-1, 2)), -3, 4);
    expectFrac(tab.ceilToBarRhythmT(CFraction(-7, 2)), 1, 4);
}

TEST(BeatTab, BeatRasterFollowsTheDenominator)
{
    BeatTab tab;
    // 3/8 is one and a half quarters and so off the raster of a default table in 4/4. In 6/8 it is
    // three whole eighths, while 3/16 falls between two of them.
    EXPECT_FALSE(tab.isOnBeatRaster(CFraction(3, 8)));
    EXPECT_TRUE(tab.isOnBeatRaster(CFraction(3, 4)));
    EXPECT_TRUE(tab.isOnBeatRaster(CFraction(-1, 4)));
    tab.setMusicTime(CMusicTime(6, 8));
    EXPECT_TRUE(tab.isOnBeatRaster(CFraction(3, 8)));
    EXPECT_FALSE(tab.isOnBeatRaster(CFraction(3, 16)));
}

TEST(BeatTab, LookupsFindExactTicksOnly)
{
    BeatTab tab;
    tab.init(1000, 0.01);
    tab.setBeats(beatsAt({100, 150, 200, 250}, 0, 4));
    // The marks on neighbouring ticks 300 and 301 make sure that a search does not settle for the
    // tick next to the wanted one.
    tab.setMarks({BeatTabMark{120, 0}, BeatTabMark{300, 1}, BeatTabMark{301, 1}});
    EXPECT_EQ(tab.beatIndexAt(100), 0);
    EXPECT_EQ(tab.beatIndexAt(250), 3);
    // The misses cover a tick just before a beat, one behind the last beat and one before the
    // first.
    EXPECT_EQ(tab.beatIndexAt(149), -1);
    EXPECT_EQ(tab.beatIndexAt(251), -1);
    EXPECT_EQ(tab.beatIndexAt(0), -1);
    EXPECT_EQ(tab.markIndexAt(301), 2);
    EXPECT_EQ(tab.markIndexAt(120), 0);
    EXPECT_EQ(tab.markIndexAt(200), -1);
}

TEST(BeatTab, DistancesOnTheGrid)
{
    BeatTab tab;
    tab.init(1000, 0.01);
    // 80 ticks are 0.8 s, four beats of 0.2 s each, which is 300 beats per minute. With three
    // beats in the bar it is 0.6 s, or 60 ticks.
    EXPECT_EQ(tab.minBarDistTicks(), 80);
    EXPECT_EQ(tab.pickDistTicks(), 20);
    tab.setMusicTime(CMusicTime(3, 4));
    EXPECT_EQ(tab.minBarDistTicks(), 60);
    tab.init(10, 10.0); // coarser than the distances: still one tick
    EXPECT_EQ(tab.minBarDistTicks(), 1);
    EXPECT_EQ(tab.pickDistTicks(), 1);
}

TEST(BeatTab, InitForgetsEverything)
{
    BeatTab tab;
    // A table that was never initialised already has a usable grid of one tick of 0.01 s.
    EXPECT_EQ(tab.tickCount(), 1);
    EXPECT_DOUBLE_EQ(tab.tickLength(), 0.01);
    tab.init(1000, 0.01);
    tab.setMusicTime(CMusicTime(3, 4));
    tab.setMarks({BeatTabMark{120, 0}});
    tab.setBeats(beatsAt({100, 150, 200}, 2, 3));
    tab.setConstraintsHonoured(true);
    tab.init(500, 0.02);
    EXPECT_EQ(tab.tickCount(), 500);
    EXPECT_DOUBLE_EQ(tab.tickLength(), 0.02);
    // The time signature goes back to 4/4 as well, so a caller has to set it after init and not
    // before.
    EXPECT_EQ(tab.musicTime(), CMusicTime(4, 4));
    EXPECT_TRUE(tab.marks().isEmpty());
    EXPECT_TRUE(tab.beats().isEmpty());
    EXPECT_EQ(tab.firstBeatTick(), 0);
    EXPECT_EQ(tab.tempoMap(), CTempoMap());
    expectFrac(tab.upbeat(), 0, 1);
    EXPECT_FALSE(tab.constraintsHonoured());
    // An empty curve answers 0 at a time where a filled one would give a tempo.
    EXPECT_DOUBLE_EQ(tab.tempoCurve().value(5.0), 0.0);
}

// ---------------------------------------------------------------- archive

QByteArray store(BeatTab &tab)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    initArchiveStream(s);
    // The second argument sets the direction: true writes here, false reads in load. Both sides
    // prepare the stream with initArchiveStream, so that they agree on its format.
    SerArchive ar(&s, true, true);
    tab.serialize(ar);
    return bytes;
}

// A bad load shows in one of two ways: through the returned stream status, or as a
// WrongVersionException that passes through to the caller. Tests of damaged data have to allow for
// both.
QDataStream::Status load(const QByteArray &bytes, BeatTab &tab)
{
    QDataStream s(bytes);
    initArchiveStream(s);
    SerArchive ar(&s, false, true);
    tab.serialize(ar);
    return s.status();
}

// 500 ticks of 0.01 s, 3/4, marks (100, bar line) and (250, beat), beats at
// 100, 150, 200 in bar 1, constraints honoured.
const char *kGoldenHex = "01000000"
                         "f4010000"
                         "7b14ae47e17a843f"
                         "01000000 03000000 04000000"
                         "02000000"
                         "01 64000000 00"
                         "01 fa000000 01"
                         "03000000"
                         "01 64000000 01000000 00000000"
                         "01 96000000 01000000 01000000"
                         "01 c8000000 01000000 02000000"
                         "01";

BeatTab goldenTable()
{
    BeatTab tab;
    tab.init(500, 0.01);
    // Has to follow init, which would put the time signature back to 4/4.
    tab.setMusicTime(CMusicTime(3, 4));
    tab.setMarks({BeatTabMark{100, 0}, BeatTabMark{250, 1}});
    tab.setBeats(beatsAt({100, 150, 200}, 0, 3));
    tab.setConstraintsHonoured(true);
    return tab;
}

// The spaces only group the digits for the reader and are removed before decoding. Each call
// returns new bytes, so a test may spoil its copy.
QByteArray golden() { return hexBytes(QByteArray(kGoldenHex).replace(' ', "").constData()); }

TEST(BeatTabArchive, WritesTheStoredLayout)
{
    BeatTab tab = goldenTable();
    // Compared as hex text so that a failure prints readable bytes.
    EXPECT_EQ(store(tab).toHex(), golden().toHex());
}

TEST(BeatTabArchive, ReadsTheStoredLayoutAndDerivesTheRest)
{
    BeatTab tab;
    ASSERT_EQ(load(golden(), tab), QDataStream::Ok);
    BeatTab want = goldenTable();
    EXPECT_EQ(tab.tickCount(), 500);
    EXPECT_DOUBLE_EQ(tab.tickLength(), 0.01);
    EXPECT_EQ(tab.musicTime(), CMusicTime(3, 4));
    EXPECT_EQ(tab.marks(), want.marks());
    EXPECT_EQ(tab.beats(), want.beats());
    EXPECT_TRUE(tab.constraintsHonoured());
    // From here on the values are not in the stream. Loading has to derive them from the stored
    // beats, grid and time signature, just as setBeats does for the expected table.
    EXPECT_EQ(tab.firstBeatTick(), 100);
    EXPECT_EQ(tab.tempoMap(), want.tempoMap());
    EXPECT_EQ(tab.upbeat(), CFraction(0, 1));
    EXPECT_EQ(tab.tempoCurve().xValues(), want.tempoCurve().xValues());
}

TEST(BeatTabArchive, MarkKindKeepsItsLowByte)
{
    BeatTab tab;
    tab.init(500, 0.01);
    // The kind takes one byte in the archive: 300 = 256 + 44 comes back as 44. 255 is the largest
    // value that fits, and it would come back as -1 if the byte were read as signed.
    tab.setMarks({BeatTabMark{10, 300}, BeatTabMark{20, 255}});
    const QByteArray bytes = store(tab);
    BeatTab back;
    ASSERT_EQ(load(bytes, back), QDataStream::Ok);
    ASSERT_EQ(back.marks().size(), 2);
    EXPECT_EQ(back.marks()[0].kind, 44);
    EXPECT_EQ(back.marks()[1].kind, 255);
}

TEST(BeatTabArchive, NewerVersionsRaise)
{
    BeatTab tab;
    QByteArray bytes = golden();
    // The table's version is stored low byte first, so changing byte 0 turns version 1 into 2.
    bytes[0] = 2;
    EXPECT_THROW(load(bytes, tab), WrongVersionException);
    bytes = golden();
    bytes[38] = 2; // the second mark's version byte
    // Confirms that offset 38 really hits the mark's version byte. With a shifted layout the test
    // could otherwise raise for some other reason.
    ASSERT_EQ(bytes.mid(38, 5).toHex(), QByteArray("02fa000000"));
    EXPECT_THROW(load(bytes, tab), WrongVersionException);
}

// A damaged record: the bytes, spoiled at one place.
struct BadCase
{
    const char *name;
    std::function<void(QByteArray &)> spoil;
};

void PrintTo(const BadCase &c, std::ostream *os) { *os << c.name; }

// Overwrites four bytes in place, low byte first as in the archive, so all later offsets stay
// valid. The cast to unsigned makes negative values shift cleanly: -1 becomes four bytes of ff.
void putInt(QByteArray &b, int at, qint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((quint32(v) >> (8 * i)) & 0xff);
}

void putDouble(QByteArray &b, int at, double v)
{
    quint64 bits = 0;
    // Copies the bit pattern itself, so that NaN, infinity and denormal values reach the archive
    // unchanged.
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        b[at + i] = char((bits >> (8 * i)) & 0xff);
}

// Offsets in the golden layout.
constexpr int kTickCountAt = 4;
constexpr int kTickLengthAt = 8;
constexpr int kNumeratorAt = 20;
constexpr int kDenominatorAt = 24;
constexpr int kMarkCountAt = 28;
// The count takes 4 bytes and the mark's version 1, so the first tick is at 28 + 4 + 1 = 33.
constexpr int kMark0TickAt = 33;
// A mark takes 6 bytes: version 1, tick 4, kind 1.
constexpr int kMark1TickAt = 39;
// Two marks of 6 bytes follow the count that ends at 32, which gives 32 + 12 = 44. Changing the
// golden marks moves this and all later offsets.
constexpr int kBeatCountAt = 44;
constexpr int kBeat0TickAt = 49;
// A beat takes 13 bytes, a version byte and three integers of 4, so the ticks are at 49, 62 and
// 75.
constexpr int kBeat1TickAt = 62;
constexpr int kBeat2TickAt = 75;

class BeatTabBadArchive : public ::testing::TestWithParam<BadCase>
{
};

TEST_P(BeatTabBadArchive, FailsCleanlyAndKeepsTheTable)
{
    QByteArray bytes = golden();
    GetParam().spoil(bytes);
    BeatTab tab;
    // The old contents differ from the golden table in tick count, tick length, time signature,
    // marks and beats, so even a partly applied load would show.
    tab.init(77, 0.02);
    tab.setMarks({BeatTabMark{5, 0}});
    tab.setBeats(beatsAt({10, 30, 50}, 1, 4));
    // A lying count may make a later byte read as a newer version: either way
    // the load fails and the table stays.
    bool failed = false;
    try {
        failed = load(bytes, tab) != QDataStream::Ok;
    } catch (const WrongVersionException &) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(tab.tickCount(), 77);
    EXPECT_DOUBLE_EQ(tab.tickLength(), 0.02);
    EXPECT_EQ(tab.musicTime(), CMusicTime(4, 4));
    EXPECT_EQ(tab.marks(), (QVector<BeatTabMark>{BeatTabMark{5, 0}}));
    EXPECT_EQ(tab.beats(), beatsAt({10, 30, 50}, 1, 4));
    // The derived values must survive the failed load too, not only the stored ones.
    EXPECT_EQ(tab.firstBeatTick(), 10);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each case breaks one rule of the format. Ticks must lie in 0 to 499, so 500 is already too far.
// Marks must be in order, so 260 before 250 fails. Beats must strictly increase, so a second beat
// at 100 fails as well. A tick length must be finite and positive, and must also leave usable
// times: at 1e307 the beat on tick 100 would be at 1e309, beyond the largest double.
INSTANTIATE_TEST_SUITE_P(
    Table, BeatTabBadArchive,
    ::testing::Values(
        BadCase{"empty", [](QByteArray &b) { b.clear(); }},
        BadCase{"cut_in_header", [](QByteArray &b) { b.truncate(10); }},
        BadCase{"cut_in_marks", [](QByteArray &b) { b.truncate(kMark1TickAt); }},
        BadCase{"cut_in_beats", [](QByteArray &b) { b.truncate(kBeat1TickAt + 2); }},
        BadCase{"cut_before_flag", [](QByteArray &b) { b.chop(1); }},
        BadCase{"version_zero", [](QByteArray &b) { b[0] = 0; }},
        BadCase{"huge_mark_count", [](QByteArray &b) { putInt(b, kMarkCountAt, 0x7fffffff); }},
        BadCase{"negative_mark_count", [](QByteArray &b) { putInt(b, kMarkCountAt, -1); }},
        BadCase{"mark_count_one_too_many", [](QByteArray &b) { putInt(b, kMarkCountAt, 3); }},
        BadCase{"huge_beat_count", [](QByteArray &b) { putInt(b, kBeatCountAt, 400000000); }},
        BadCase{"beat_count_one_too_many", [](QByteArray &b) { putInt(b, kBeatCountAt, 4); }},
        BadCase{"negative_tick_count", [](QByteArray &b) { putInt(b, kTickCountAt, -500); }},
        BadCase{"mark_beyond_grid", [](QByteArray &b) { putInt(b, kMark1TickAt, 500); }},
        BadCase{"negative_mark_tick", [](QByteArray &b) { putInt(b, kMark0TickAt, -1); }},
        BadCase{"marks_out_of_order", [](QByteArray &b) { putInt(b, kMark0TickAt, 260); }},
        BadCase{"beat_beyond_grid", [](QByteArray &b) { putInt(b, kBeat2TickAt, 500); }},
        BadCase{"negative_beat_tick", [](QByteArray &b) { putInt(b, kBeat0TickAt, -100); }},
        BadCase{"beats_on_one_tick", [](QByteArray &b) { putInt(b, kBeat1TickAt, 100); }},
        BadCase{"beats_out_of_order", [](QByteArray &b) { putInt(b, kBeat0TickAt, 170); }},
        BadCase{"zero_tick_length", [](QByteArray &b) { putDouble(b, kTickLengthAt, 0.0); }},
        BadCase{"negative_tick_length", [](QByteArray &b) { putDouble(b, kTickLengthAt, -0.01); }},
        BadCase{"nan_tick_length", [](QByteArray &b) { putDouble(b, kTickLengthAt, kNaN); }},
        BadCase{"infinite_tick_length",
                [](QByteArray &b) { putDouble(b, kTickLengthAt, std::numeric_limits<double>::infinity()); }},
        // Finite and positive, yet the tempo curve's times or values leave the
        // doubles (or fall together) and the spline could not be built.
        BadCase{"huge_tick_length", [](QByteArray &b) { putDouble(b, kTickLengthAt, 1e307); }},
        BadCase{"tempo_beyond_doubles", [](QByteArray &b) { putDouble(b, kTickLengthAt, 1e306); }},
        BadCase{"denormal_tick_length",
                [](QByteArray &b) { putDouble(b, kTickLengthAt, std::numeric_limits<double>::denorm_min()); }},
        BadCase{"denormal_tick_length_next_beats",
                [](QByteArray &b) {
                    // Beats on neighbouring ticks are then just one smallest double apart, which
                    // leaves no number between them for the curve's midpoint.
                    putDouble(b, kTickLengthAt, std::numeric_limits<double>::denorm_min());
                    putInt(b, kBeat1TickAt, 101);
                    putInt(b, kBeat2TickAt, 102);
                }},
        // A whole damaged table as fuzzing found it: a denormal tick length.
        BadCase{"fuzzed_denormal_table",
                [](QByteArray &b) {
                    b = QByteArray::fromHex("01000000640000000100000000000000010000000400000004000000000000000500"
                                            "000001000000000100000000000000010100000001000000010000000102");
                }},
        BadCase{"zero_numerator", [](QByteArray &b) { putInt(b, kNumeratorAt, 0); }},
        BadCase{"huge_numerator", [](QByteArray &b) { putInt(b, kNumeratorAt, 1 << 30); }},
        BadCase{"denominator_three", [](QByteArray &b) { putInt(b, kDenominatorAt, 3); }},
        BadCase{"zero_denominator", [](QByteArray &b) { putInt(b, kDenominatorAt, 0); }},
        BadCase{"negative_denominator", [](QByteArray &b) { putInt(b, kDenominatorAt, -4); }}),
    [](const ::testing::TestParamInfo<BadCase> &i) { return std::string(i.param.name); });

TEST(BeatTabArchive, EveryTruncationFailsCleanly)
{
    const QByteArray full = golden();
    // Stops one short of the full length, which would load. Cuts between two fields are covered as
    // well as cuts inside one.
    for (int len = 0; len < full.size(); ++len) {
        BeatTab tab;
        tab.init(77, 0.02);
        EXPECT_NE(load(full.left(len), tab), QDataStream::Ok) << len;
        EXPECT_EQ(tab.tickCount(), 77) << len;
        EXPECT_TRUE(tab.beats().isEmpty()) << len;
    }
}

TEST(BeatTabArchive, EmptyTableRoundTrips)
{
    BeatTab tab;
    // A grid of zero ticks is valid and has to load, unlike a negative tick count.
    tab.init(0, 0.01);
    BeatTab back;
    // Gives the target a beat beforehand, so that the empty list below shows that loading replaced
    // it.
    back.setBeats(beatsAt({0}, 0, 4));
    ASSERT_EQ(load(store(tab), back), QDataStream::Ok);
    EXPECT_EQ(back.tickCount(), 0);
    EXPECT_TRUE(back.beats().isEmpty());
    EXPECT_TRUE(back.marks().isEmpty());
}

} // namespace
