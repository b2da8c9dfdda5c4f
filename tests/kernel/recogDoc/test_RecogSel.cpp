// The views' selection on a small document: ranges, snapping of the anchor,
// Shift- and Ctrl-clicks, validation against a changed document, the extent
// queries, equality and the archive byte for byte, whole and damaged.
#include "kernel/recogDoc/RecogSel.h"

#include "ArchiveSupport.h"
#include "TestSupport.h"
#include "kernel/recogDoc/RecogSelDoc.h"

#include <gtest/gtest.h>

void PrintTo(const CFraction &f, std::ostream *os)
{
    *os << f.numerator() << "/" << f.denominator();
}

void PrintTo(const RecogSelTone &p, std::ostream *os)
{
    *os << "(" << p.voice << "," << p.toneIndex << ")";
}

namespace {

using testing::marisco::loadArchive;
using testing::marisco::storeArchive;

using testing::marisco::hexBytes;
using Pairs = QVector<RecogSelTone>;

// What a selection reads of a document, from plain fields.
class SelDoc : public RecogSelDoc
{
public:
    int numVoices() const override { return int(tones.size()); }
    const std::vector<RecogTone> &voiceTones(int voice) const override { return tones[size_t(voice)]; }
    bool isVoiceRecogActive(int voice) const override { return active[size_t(voice)]; }
    int numBeatMarks() const override { return beatMarks; }
    int lowestPitch() const override { return 21; }
    int highestPitch() const override { return 108; }
    int frameCount() const override { return 1000; }
    CFraction scoreEnd() const override { return end; }

    RecogToneLists tones;
    std::vector<bool> active;
    int beatMarks = 0;
    CFraction end = CFraction(2, 1);
};

// Three voices of eight quarter notes each: tone k of voice v lies on
// [k/4, (k+1)/4) (aligned times; the rhythm times a little off), at pitch
// 60 + 2v + k and frames 10k..10k+9.
SelDoc gridDoc()
{
    SelDoc doc;
    doc.tones.resize(3);
    for (int v = 0; v < 3; ++v) {
        for (int k = 0; k < 8; ++k) {
            RecogTone t;
            t.pitch = 60 + 2 * v + k;
            t.startFrame = 10 * k;
            t.endFrame = 10 * k + 9;
            t.quantStart = CFraction(k, 4);
            t.quantEnd = CFraction(k + 1, 4);
            t.start = CFraction(8 * k + 1, 32);
            t.end = CFraction(8 * k + 7, 32);
            doc.tones[size_t(v)].push_back(t);
        }
    }
    doc.active = {true, false, true};
    doc.beatMarks = 7;
    return doc;
}

// The pairs of voices v0..v1 and tones k0..k1 of the grid.
Pairs grid(int v0, int v1, int k0, int k1)
{
    Pairs out;
    for (int v = v0; v <= v1; ++v)
        for (int k = k0; k <= k1; ++k)
            out.append(RecogSelTone(v, k));
    return out;
}

RecogSel withAnchor(int voice, CFraction time)
{
    RecogSel s;
    s.anchorVoice = voice;
    s.anchorTime = time;
    return s;
}

class RecogSelTest : public ::testing::Test
{
protected:
    SelDoc doc = gridDoc();
};

TEST_F(RecogSelTest, RangeIsTheSameFromEitherCorner)
{
    RecogSel a = withAnchor(1, {1, 2});
    RecogSel b = a;
    a.selectRange(doc, 2, 0, {3, 4}, {1, 4});
    b.selectRange(doc, 0, 2, {1, 4}, {3, 4});
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a.isTones());
    EXPECT_EQ(a.tones, grid(0, 2, 1, 2));
}

TEST_F(RecogSelTest, RangeTakesOnlyTonesWithinIt)
{
    // A tone reaching out on either side, or over both, stays out.
    doc.tones[1][2].quantStart = CFraction(1, 8);
    doc.tones[1][3].quantEnd = CFraction(9, 8);
    doc.tones[1][4].quantStart = CFraction(0, 1);
    doc.tones[1][4].quantEnd = CFraction(2, 1);
    RecogSel s;
    s.selectRange(doc, 1, 1, {1, 4}, {1, 1});
    EXPECT_EQ(s.tones, Pairs({{1, 1}}));
    // Voices beyond the document are passed over; nothing found is kind 0.
    s.selectRange(doc, -3, 9, {1, 4}, {1, 2});
    EXPECT_EQ(s.tones, grid(0, 2, 1, 1));
    s.selectRange(doc, 0, 2, {1, 8}, {1, 5});
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.tones, grid(0, 2, 1, 1)) << "the list stays, ignored";
}

struct SnapCase
{
    int voice;
    CFraction time;
    int snappedVoice;
    CFraction snappedTime;
};

TEST_F(RecogSelTest, RangeSnapsTheAnchorToTheNearerEdgesWithTiesToTheStart)
{
    // Voices 0..2, aligned times 1/4..3/4.
    const SnapCase cases[] = {
        {1, {1, 2}, 0, {1, 4}}, // both ties
        {2, {5, 8}, 2, {3, 4}}, {0, {3, 8}, 0, {1, 4}}, {7, {9, 1}, 2, {3, 4}}, {-4, {-1, 1}, 0, {1, 4}},
    };
    for (const SnapCase &c : cases) {
        RecogSel s = withAnchor(c.voice, c.time);
        s.selectRange(doc, 0, 2, {1, 4}, {3, 4});
        EXPECT_EQ(s.anchorVoice, c.snappedVoice) << c.voice;
        EXPECT_EQ(s.anchorTime, c.snappedTime) << c.voice;
    }
}

struct ShiftClickCase
{
    const char *name;
    int voice, tone;
    Pairs tones;
    int anchorVoice;
    CFraction anchorTime;
};

void PrintTo(const ShiftClickCase &c, std::ostream *os)
{
    *os << c.name;
}

class RecogSelShiftClick : public ::testing::TestWithParam<ShiftClickCase>
{
};

TEST_P(RecogSelShiftClick, SpansFromTheFixedCorner)
{
    const SelDoc doc = gridDoc();
    // Voices 1..2 over 1/2..1, anchored at (1, 1/2).
    RecogSel s = withAnchor(1, {1, 2});
    s.selectRange(doc, 1, 2, {1, 2}, {1, 1});
    ASSERT_EQ(s.anchorVoice, 1);
    ASSERT_EQ(s.anchorTime, CFraction(1, 2));
    const ShiftClickCase &c = GetParam();
    s.selectRangeTo(doc, c.voice, c.tone);
    EXPECT_EQ(s.tones, c.tones);
    EXPECT_EQ(s.anchorVoice, c.anchorVoice);
    EXPECT_EQ(s.anchorTime, c.anchorTime);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecogSelShiftClick,
    ::testing::Values(
        // Left of the selection: the right edge and the far voice (2) stay.
        ShiftClickCase{"early side", 0, 0, grid(0, 2, 0, 3), 0, {0, 1}},
        // Right of it: the left edge stays.
        ShiftClickCase{"late side", 0, 6, grid(0, 2, 2, 6), 0, {7, 4}},
        // Inside, nearer the anchor by its start: the right edge stays.
        ShiftClickCase{"inside, early", 1, 3, grid(1, 2, 3, 3), 1, {3, 4}}));

TEST_F(RecogSelTest, ShiftClickInsideGoesByTheNearerEdgeWithTiesEarly)
{
    // Voices 0..2 over 0..1 with the anchor voice in the middle (a tie: the
    // upper voice stays); tone 2 of voice 1 lies on [1/2, 3/4].
    struct Case
    {
        CFraction anchorTime;
        Pairs tones;
        CFraction snapped;
    };
    const Case cases[] = {
        {{5, 8}, grid(1, 2, 2, 3), {1, 2}},   // as far by start as by end: early, the end stays
        {{11, 16}, grid(1, 2, 0, 2), {3, 4}}, // nearer by its end: late, the start stays
    };
    for (const Case &c : cases) {
        RecogSel s;
        s.selectRange(doc, 0, 2, {0, 1}, {1, 1});
        s.anchorVoice = 1;
        s.anchorTime = c.anchorTime;
        s.selectRangeTo(doc, 1, 2);
        EXPECT_EQ(s.tones, c.tones);
        EXPECT_EQ(s.anchorVoice, 1);
        EXPECT_EQ(s.anchorTime, c.snapped);
    }
}

TEST_F(RecogSelTest, ShiftClickWithoutToneSelectionSpansFromTheAnchor)
{
    RecogSel s = withAnchor(2, {1, 1});
    s.setBeatMarks({3});
    s.selectRangeTo(doc, 0, 1);
    EXPECT_EQ(s.tones, grid(0, 2, 1, 3));
    EXPECT_EQ(s.anchorVoice, 0);
    EXPECT_EQ(s.anchorTime, CFraction(1, 4));
}

TEST_F(RecogSelTest, ExtendRangeToMovesTheAnchorWithThePoint)
{
    struct Case
    {
        const char *name;
        Pairs start;
        int anchorVoice;
        CFraction anchorTime;
        int voice;
        CFraction time;
        Pairs tones;
    };
    const Case cases[] = {
        // The corner far from the anchor (0, 0) stays.
        {"far corner", grid(0, 1, 0, 1), 0, {0, 1}, 2, {1, 1}, grid(1, 2, 2, 3)},
        // Ties: the upper voice and the late edge stay.
        {"ties", grid(0, 2, 0, 3), 1, {1, 2}, 1, {3, 4}, grid(1, 2, 3, 3)},
        // Without tones the anchor is the fixed corner.
        {"no tones", {}, 0, {0, 1}, 1, {1, 2}, grid(0, 1, 0, 1)},
    };
    for (const Case &c : cases) {
        RecogSel s = withAnchor(c.anchorVoice, c.anchorTime);
        s.setTones(c.start);
        s.extendRangeTo(doc, c.voice, c.time);
        EXPECT_EQ(s.tones, c.tones) << c.name;
        EXPECT_EQ(s.anchorVoice, c.voice) << c.name;
        EXPECT_EQ(s.anchorTime, c.time) << c.name;
    }
}

TEST_F(RecogSelTest, CtrlClickTogglesAndMovesTheAnchorToTheMovedEdge)
{
    RecogSel s;
    s.selectTone(doc, 0, 1);
    EXPECT_EQ(s.tones, Pairs({{0, 1}}));
    EXPECT_EQ(s.anchorTime, CFraction(1, 4));

    // Up and later: the upper voice and the late edge moved.
    s.toggleTone(doc, 2, 3);
    EXPECT_EQ(s.tones, (Pairs{{0, 1}, {2, 3}}));
    EXPECT_EQ(s.anchorVoice, 2);
    EXPECT_EQ(s.anchorTime, CFraction(1, 1));
    // Earlier: only the early edge moved.
    s.toggleTone(doc, 1, 0);
    EXPECT_EQ(s.tones, (Pairs{{0, 1}, {1, 0}, {2, 3}}));
    EXPECT_EQ(s.anchorVoice, 2);
    EXPECT_EQ(s.anchorTime, CFraction(0, 1));
    // Off again, lower voice unchanged: back to the late edge.
    // Off again: the upper voice and the late edge moved back.
    s.toggleTone(doc, 1, 0);
    s.toggleTone(doc, 2, 3);
    EXPECT_EQ(s.tones, Pairs({{0, 1}}));
    EXPECT_EQ(s.anchorVoice, 0);
    EXPECT_EQ(s.anchorTime, CFraction(1, 2));

    // The only tone off: nothing selected.
    s.toggleTone(doc, 0, 1);
    EXPECT_TRUE(s.isEmpty());

    // Into a beat-mark selection: a new tone selection of that tone alone.
    s.setBeatMarks({1, 2});
    s.toggleTone(doc, 1, 5);
    EXPECT_TRUE(s.isTones());
    EXPECT_EQ(s.tones, Pairs({{1, 5}}));
    EXPECT_EQ(s.beatMarks, QVector<int>({1, 2}));
    EXPECT_EQ(s.anchorVoice, 1);
    EXPECT_EQ(s.anchorTime, CFraction(5, 4));

    // A pair naming no tone changes nothing.
    const RecogSel before = s;
    s.toggleTone(doc, 1, 8);
    s.selectTone(doc, 3, 0);
    s.selectRangeTo(doc, -1, 0);
    EXPECT_EQ(s, before);
}

TEST_F(RecogSelTest, MakeValidDropsStaleEntriesWhereverTheyStand)
{
    RecogSel s;
    s.setBeatMarks({1, 4, 7});
    s.makeValid(doc);
    EXPECT_EQ(s.beatMarks, QVector<int>({1, 4}));
    s.setBeatMarks({1, 4, 7});
    doc.beatMarks = 8;
    s.makeValid(doc);
    EXPECT_EQ(s.beatMarks, QVector<int>({1, 4, 7}));
    s.setBeatMarks({-1, 9});
    s.makeValid(doc);
    EXPECT_TRUE(s.isEmpty());

    // Voice 0 shrank to three tones while voice 2 keeps its selected one: the
    // inner pairs go, the order of the rest stays.
    s.setTones({{0, 1}, {0, 5}, {0, 7}, {1, 2}, {2, 7}, {4, 0}});
    doc.tones[0].resize(3);
    s.makeValid(doc);
    EXPECT_EQ(s.tones, (Pairs{{0, 1}, {1, 2}, {2, 7}}));
    EXPECT_EQ(s.minPitch(doc), 61);
    s.setTones({{0, 5}, {5, 0}});
    s.makeValid(doc);
    EXPECT_TRUE(s.isEmpty());
}

TEST_F(RecogSelTest, MakeValidClampsTheAnchor)
{
    const SnapCase cases[] = {{5, {9, 2}, 2, {2, 1}}, {-1, {-1, 4}, 0, {0, 1}}, {1, {3, 2}, 1, {3, 2}}};
    for (const SnapCase &c : cases) {
        RecogSel s = withAnchor(c.voice, c.time);
        s.makeValid(doc);
        EXPECT_EQ(s.anchorVoice, c.snappedVoice);
        EXPECT_EQ(s.anchorTime, c.snappedTime);
    }
    SelDoc empty;
    RecogSel s = withAnchor(3, {1, 1});
    s.makeValid(empty);
    EXPECT_EQ(s.anchorVoice, 0);
}

TEST_F(RecogSelTest, DropTonesOfRecogVoicesKeepsVoicesWithoutRecognition)
{
    RecogSel s;
    s.setTones({{-1, 0}, {0, 2}, {1, 0}, {1, 4}, {2, 1}, {3, 0}});
    s.dropTonesOfRecogVoices(doc);
    EXPECT_EQ(s.tones, (Pairs{{1, 0}, {1, 4}}));
    s.setTones({{0, 2}, {2, 1}});
    s.dropTonesOfRecogVoices(doc);
    EXPECT_TRUE(s.isEmpty());
    // Other kinds are left alone.
    s.setBeatMarks({2});
    s.dropTonesOfRecogVoices(doc);
    EXPECT_TRUE(s.isBeatMarks());
}

TEST_F(RecogSelTest, ExtentsOfATonesSelection)
{
    RecogSel s;
    s.setTones({{0, 2}, {1, 5}});
    EXPECT_EQ(s.maxPitch(doc), 67);
    EXPECT_EQ(s.minPitch(doc), 62);
    EXPECT_EQ(s.maxStartFrame(doc), 50);
    EXPECT_EQ(s.maxEndFrame(doc), 59);
    EXPECT_EQ(s.minStartFrame(doc), 20);
    EXPECT_EQ(s.minEndFrame(doc), 29);
    EXPECT_EQ(s.maxStartTime(doc), CFraction(41, 32));
    EXPECT_EQ(s.maxEndTime(doc), CFraction(47, 32));
    EXPECT_EQ(s.maxQuantEndTime(doc), CFraction(3, 2));
    EXPECT_EQ(s.minStartTime(doc), CFraction(17, 32));
    EXPECT_EQ(s.minEndTime(doc), CFraction(23, 32));
    EXPECT_EQ(s.minQuantStartTime(doc), CFraction(1, 2));
    EXPECT_EQ(s.maxVoice(doc), 1);
    EXPECT_EQ(s.minVoice(doc), 0);
    // The start values hold where no tone passes them: the score end for the
    // earliest aligned start, the frame count for the earliest frames.
    doc.end = CFraction(1, 4);
    doc.tones[0][2].startFrame = 5000;
    s.setTones({{0, 2}});
    EXPECT_EQ(s.minQuantStartTime(doc), CFraction(1, 4));
    EXPECT_EQ(s.minStartFrame(doc), 1000);
}

TEST_F(RecogSelTest, ExtentsOfOtherKindsAreMinusOne)
{
    RecogSel none;
    RecogSel marks;
    marks.setBeatMarks({0});
    marks.tones = {{0, 0}};
    for (const RecogSel &s : {none, marks}) {
        for (int x : {s.maxPitch(doc), s.minPitch(doc), s.maxStartFrame(doc), s.maxEndFrame(doc),
                      s.minStartFrame(doc), s.minEndFrame(doc), s.maxVoice(doc), s.minVoice(doc)})
            EXPECT_EQ(x, -1);
        for (const CFraction &t : {s.maxStartTime(doc), s.maxEndTime(doc), s.maxQuantEndTime(doc),
                                   s.minStartTime(doc), s.minEndTime(doc), s.minQuantStartTime(doc)})
            EXPECT_EQ(t, CFraction(-1, 1));
    }
}

TEST_F(RecogSelTest, EqualityLooksAtTheKindsListAnchorAndExtra)
{
    RecogSel a;
    a.setBeatMarks({1});
    RecogSel b = a;
    b.tones = {{2, 2}};
    EXPECT_EQ(a, b) << "the tone list is not of the kind";
    b.extra = QVariant(3);
    EXPECT_NE(a, b);
    b.extra = QVariant();
    b.anchorTime = CFraction(1, 8);
    EXPECT_NE(a, b);
    a.setTones({{0, 0}});
    b = a;
    b.beatMarks = {7};
    EXPECT_EQ(a, b);
    b.setTones({{0, 1}});
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.containsTone(doc, 0, 0));
    EXPECT_FALSE(a.containsTone(doc, 0, 1));
    EXPECT_EQ(b.indexOfTone(0, 1), 0);
    EXPECT_EQ(b.indexOfTone(0, 0), -1);
}

TEST(RecogSelInsertSorted, LowerAndUpperBoundPositions)
{
    Pairs list{{0, 1}, {1, 0}, {1, 0}, {2, 3}};
    EXPECT_EQ(RecogSel::insertSorted(list, {1, 0}, true), 1);
    EXPECT_EQ(RecogSel::insertSorted(list, {1, 0}, false), 4);
    EXPECT_EQ(RecogSel::insertSorted(list, {3, 0}, true), 6);
    EXPECT_EQ(RecogSel::insertSorted(list, {-1, 9}, false), 0);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
}

// -- archive

// Tones (0, 2) and (1, 5), anchored at (1, 3/8), with data of the view.
RecogSel busySel()
{
    RecogSel s = withAnchor(1, {3, 8});
    s.setTones({{0, 2}, {1, 5}});
    s.extra = QVariant(QStringLiteral("view"));
    return s;
}

struct LayoutCase
{
    const char *name;
    RecogSel sel;
    const char *hex;
};

void PrintTo(const LayoutCase &c, std::ostream *os)
{
    *os << c.name;
}

class RecogSelLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(RecogSelLayout, WritesAndReadsTheHandWrittenBytes)
{
    RecogSel sel = GetParam().sel;
    EXPECT_EQ(storeArchive(sel).toHex(' '), hexBytes(GetParam().hex).toHex(' '));
    RecogSel loaded = busySel();
    ASSERT_EQ(loadArchive(loaded, hexBytes(GetParam().hex)), QDataStream::Ok);
    sel.extra = QVariant();
    EXPECT_EQ(loaded, sel) << "equal but for extra, which is not stored";
}

RecogSel tonePairSel()
{
    RecogSel s = withAnchor(1, {1, 4});
    s.setTones({{1, 3}});
    s.beatMarks = {9};
    return s;
}

RecogSel beatMarkSel()
{
    RecogSel s = withAnchor(-2, {5, 1});
    s.setBeatMarks({2, 5});
    s.tones = {{0, 0}};
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecogSelLayout,
    ::testing::Values(LayoutCase{"default", RecogSel(), "01000000 00000000 00000000 00000000 01000000"},
                      LayoutCase{"one tone", tonePairSel(),
                                 "01000000 02000000 01000000 01 01000000 03000000 01000000 01000000 04000000"},
                      LayoutCase{"beat marks", beatMarkSel(),
                                 "01000000 01000000 02000000 02000000 05000000 feffffff 05000000 01000000"}));

TEST(RecogSelArchive, ReadListsAreSortedAndUnique)
{
    RecogSel s;
    ASSERT_EQ(loadArchive(s, hexBytes("01000000 02000000 03000000 01 02000000 00000000 01 00000000 04000000"
                                  " 01 02000000 00000000 00000000 00000000 02000000")),
              QDataStream::Ok);
    EXPECT_EQ(s.tones, (Pairs{{0, 4}, {2, 0}}));
    EXPECT_EQ(s.anchorTime, CFraction(0, 1)) << "0/2 reduced";
    ASSERT_EQ(loadArchive(s, hexBytes("01000000 01000000 03000000 07000000 02000000 07000000 00000000 01000000 01000000")),
              QDataStream::Ok);
    EXPECT_EQ(s.beatMarks, QVector<int>({2, 7}));
    // A kind with an empty list is nothing selected.
    ASSERT_EQ(loadArchive(s, hexBytes("01000000 02000000 00000000 00000000 00000000 01000000")), QDataStream::Ok);
    EXPECT_TRUE(s.isEmpty());
}

TEST(RecogSelArchive, NewerVersionsRaise)
{
    for (const char *hex : {"02000000 00000000 00000000 00000000 01000000",
                            "01000000 02000000 01000000 02 01000000 03000000 01000000 01000000 04000000"}) {
        RecogSel s = busySel();
        EXPECT_THROW(loadArchive(s, hexBytes(hex)), WrongVersionException) << hex;
        EXPECT_EQ(s, RecogSel()) << "reading starts from the default selection";
    }
}

struct DamagedSel
{
    const char *name;
    const char *hex;
    QDataStream::Status status;
};

void PrintTo(const DamagedSel &c, std::ostream *os)
{
    *os << c.name;
}

class RecogSelDamaged : public ::testing::TestWithParam<DamagedSel>
{
};

TEST_P(RecogSelDamaged, GivesTheDefaultSelection)
{
    RecogSel s = busySel();
    EXPECT_EQ(loadArchive(s, hexBytes(GetParam().hex)), GetParam().status);
    EXPECT_EQ(s, RecogSel());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecogSelDamaged,
    ::testing::Values(
        DamagedSel{"kind 3", "01000000 03000000 00000000 00000000 01000000", QDataStream::ReadCorruptData},
        DamagedSel{"kind -1", "01000000 ffffffff 00000000 00000000 01000000", QDataStream::ReadCorruptData},
        DamagedSel{"huge mark count", "01000000 01000000 ffffff7f 00000000 00000000 01000000",
                   QDataStream::ReadPastEnd},
        DamagedSel{"negative pair count", "01000000 02000000 ffffffff 00000000 00000000 01000000",
                   QDataStream::ReadPastEnd},
        DamagedSel{"two pairs in the bytes of one",
                   "01000000 02000000 02000000 01 01000000 03000000 01000000 01000000 04000000",
                   QDataStream::ReadPastEnd},
        DamagedSel{"anchor over zero", "01000000 00000000 00000000 01000000 00000000", QDataStream::ReadCorruptData},
        DamagedSel{"anchor over minus two", "01000000 00000000 00000000 01000000 feffffff",
                   QDataStream::ReadCorruptData}));

TEST(RecogSelArchive, EveryTruncationGivesTheDefaultSelection)
{
    RecogSel whole = busySel();
    const QByteArray bytes = storeArchive(whole);
    for (int n = 0; n < bytes.size(); ++n) {
        RecogSel s = busySel();
        EXPECT_NE(loadArchive(s, bytes.left(n)), QDataStream::Ok) << n;
        EXPECT_EQ(s, RecogSel()) << n;
    }
}

} // namespace
