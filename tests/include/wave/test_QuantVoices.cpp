// Quantised voices: elements and start times of every voice, the common length
// with closing rests, position look-ups, tie groups, transposition and note order.
#include "wave/BeatTab.h"
#include "wave/QuantVoices.h"

#include <gtest/gtest.h>

// Found by argument lookup, so in the record's namespace.
void PrintTo(const CFraction &f, std::ostream *os)
{
    *os << f.numerator() << "/" << f.denominator();
}

namespace {

CFraction fr(int n, int d = 1)
{
    return CFraction(n, d);
}

QuantVoiceTones voice(const std::vector<std::pair<CFraction, CFraction>> &times, int pitch = 60)
{
    QuantVoiceTones v;
    for (const auto &t : times) {
        v.starts.push_back(t.first);
        v.ends.push_back(t.second);
        v.pitches.push_back(pitch);
    }
    return v;
}

TEST(QuantVoices, NewInstanceHasOneEmptyVoice)
{
    QuantVoices q;
    ASSERT_EQ(q.voiceCount(), 1);
    EXPECT_TRUE(q.elements(0).empty());
    EXPECT_EQ(q.starts(0), std::vector<CFraction>{fr(0)});
    int v = -1, e = -1;
    EXPECT_EQ(q.findLastStartBefore(fr(7, 4), -1, &v, &e), fr(0));
    EXPECT_EQ(v, 0);
    EXPECT_EQ(e, 0);

    q.reset(3);
    EXPECT_EQ(q.voiceCount(), 3);
    EXPECT_EQ(q.starts(2), std::vector<CFraction>{fr(0)});
    EXPECT_EQ(q.totalLength(), fr(0));
}

TEST(QuantVoices, VoicesFilledWithRestsToTheRecordingsLastBar)
{
    QuantVoices q;
    q.rebuild({voice({{fr(0), fr(1)}}), voice({{fr(0), fr(2)}})}, CMusicKey(), CMusicTime(4, 4), fr(0), 2.5);
    EXPECT_EQ(q.maxEnd(), fr(2));
    EXPECT_EQ(q.totalLength(), fr(3));

    ASSERT_EQ(q.elements(0).size(), 3u);
    EXPECT_TRUE(q.elements(0)[1].isRest());
    EXPECT_TRUE(q.elements(0)[2].isRest());
    EXPECT_EQ(q.elements(0)[2].durCode, 1);
    EXPECT_EQ(q.starts(0), (std::vector<CFraction>{fr(0), fr(1), fr(2), fr(3)}));

    ASSERT_EQ(q.elements(1).size(), 3u);
    EXPECT_EQ(q.elements(1)[0].flags, quint32(QuantElem::TIE_TO_NEXT));
    EXPECT_EQ(q.elements(1)[1].flags, quint32(QuantElem::TIE_FROM_PREVIOUS));
    EXPECT_TRUE(q.elements(1)[2].isRest());
    EXPECT_EQ(q.starts(1), (std::vector<CFraction>{fr(0), fr(1), fr(2), fr(3)}));

    // A recording that ends before the first beat adds nothing.
    q.rebuild({voice({{fr(0), fr(1)}}), voice({{fr(0), fr(2)}})}, CMusicKey(), CMusicTime(4, 4), fr(0), -1.0);
    EXPECT_EQ(q.totalLength(), fr(2));
    EXPECT_EQ(q.starts(0).back(), fr(2));
}

TEST(QuantVoices, RecordingEndFromTheBeatTable)
{
    // Ten seconds with a beat every half second in 4/4, the first beat on the last
    // quarter of its bar: the recording ends 19 quarters after the first beat.
    BeatTab tab;
    tab.init(1000, 0.01);
    QVector<BeatTabBeat> beats;
    for (int k = 0; k < 20; ++k)
        beats.push_back(BeatTabBeat(50 + 50 * k, (k + 3) / 4, (k + 3) % 4));
    tab.setBeats(beats);
    ASSERT_EQ(tab.upbeat(), fr(3, 4));
    ASSERT_NEAR(tab.timeToRhythmT(tab.duration()), 19.0 / 4, 1e-9);

    QuantVoices q;
    q.rebuild(tab, {voice({{fr(0), fr(1, 4)}})}, CMusicKey());
    EXPECT_EQ(q.maxEnd(), fr(1, 4));
    // Bars end at 1/4, 5/4, ..., 17/4, 21/4: the first at or after 19/4.
    EXPECT_EQ(q.totalLength(), fr(21, 4));
    EXPECT_EQ(q.starts(0).back(), fr(21, 4));
}

TEST(QuantVoices, ClosingRestsFollowTheUpbeatsBarLines)
{
    QuantVoices q;
    // 3/4 with a quarter upbeat: bar lines at 1/2, 5/4, 2, ...
    q.rebuild({voice({{fr(0), fr(1, 2)}}), voice({})}, CMusicKey(), CMusicTime(3, 4), fr(1, 4), 9.0 / 8);
    EXPECT_EQ(q.maxEnd(), fr(1, 2));
    EXPECT_EQ(q.totalLength(), fr(5, 4));
    EXPECT_EQ(q.starts(0).back(), fr(5, 4));
    EXPECT_EQ(q.starts(1).back(), fr(5, 4));
    // The empty voice: two quarter rests fill the upbeat bar (a half there would
    // not lie on the half-note raster of its bar), then half and quarter.
    EXPECT_EQ(q.starts(1), (std::vector<CFraction>{fr(0), fr(1, 4), fr(1, 2), fr(1), fr(5, 4)}));
}

TEST(QuantVoices, FindLastStartBefore)
{
    QuantVoices q;
    q.rebuild({voice({{fr(0), fr(1, 4)}, {fr(1, 4), fr(1, 2)}, {fr(1, 2), fr(1)}}), voice({{fr(1, 8), fr(1)}})},
              CMusicKey(), CMusicTime(4, 4), fr(0), 0.0);
    ASSERT_EQ(q.starts(0), (std::vector<CFraction>{fr(0), fr(1, 4), fr(1, 2), fr(1)}));
    int v = -1, e = -1;
    EXPECT_EQ(q.findLastStartBefore(fr(3, 8), 0, &v, &e), fr(1, 4));
    EXPECT_EQ(e, 1);
    EXPECT_EQ(q.findLastStartBefore(fr(1, 4), 0, &v, &e), fr(1, 4));
    EXPECT_EQ(e, 1);
    EXPECT_EQ(q.findLastStartBefore(fr(5), 0, &v, &e), fr(1));
    EXPECT_EQ(e, 3);
    EXPECT_EQ(q.findLastStartBefore(fr(-1, 2), 0, &v, &e), fr(0));
    EXPECT_EQ(e, 0);

    // Voice 1: rest 8 at 0, the note at 1/8 (dotted quarter, quarter, half, tied).
    EXPECT_EQ(q.findLastStartBefore(fr(3, 16), -1, &v, &e), fr(1, 8));
    EXPECT_EQ(v, 1);
    EXPECT_EQ(e, 1);
    // Both voices end at 1: the first voice examined wins.
    EXPECT_EQ(q.findLastStartBefore(fr(1), -1, &v, &e), fr(1));
    EXPECT_EQ(v, 0);
    EXPECT_EQ(e, 3);
}

TEST(QuantVoices, TieGroups)
{
    QuantVoices q;
    // Quarter, quarter, then a tone over two bar lines: half (to next), whole
    // (both), half (from previous).
    q.rebuild({voice({{fr(0), fr(1, 4)}, {fr(1, 4), fr(1, 2)}, {fr(1, 2), fr(5, 2)}})}, CMusicKey(),
              CMusicTime(4, 4), fr(0), 0.0);
    ASSERT_GE(q.elements(0).size(), 5u);
    EXPECT_EQ(q.elements(0)[2].flags, 0x04u);
    EXPECT_EQ(q.elements(0)[3].flags, 0x0cu);
    EXPECT_EQ(q.elements(0)[4].flags, 0x08u);
    EXPECT_EQ(q.firstOfGroup(0, 4), 2);
    EXPECT_EQ(q.firstOfGroup(0, 3), 2);
    EXPECT_EQ(q.lastOfGroup(0, 2), 4);
    EXPECT_EQ(q.lastOfGroup(0, 3), 4);
    EXPECT_EQ(q.firstOfGroup(0, 1), 1);
    EXPECT_EQ(q.lastOfGroup(0, 1), 1);
    EXPECT_EQ(q.firstOfGroup(0, 0), 0);
    EXPECT_EQ(q.lastOfGroup(0, int(q.elements(0).size()) - 1), int(q.elements(0).size()) - 1);
}

TEST(QuantVoices, TransposingStaffIsWrittenInItsKey)
{
    // A part that sounds a whole tone below its notes: C major sounds, D major is written.
    QuantVoiceTones v;
    v.starts = {fr(0), fr(1, 4)};
    v.ends = {fr(1, 4), fr(1, 2)};
    v.pitches = {60, 66};
    v.transposition = -2;
    QuantVoices q;
    q.rebuild({v}, CMusicKey(), CMusicTime(4, 4), fr(0), 0.0);
    ASSERT_GE(q.elements(0).size(), 2u);
    EXPECT_EQ(q.elements(0)[0].notes, std::vector<QuantNote>{QuantNote(61, 0, 0)});
    EXPECT_EQ(q.elements(0)[1].notes, std::vector<QuantNote>{QuantNote(64, 1, 1)});
}

TEST(QuantVoices, ChordNotesRiseAfterRebuild)
{
    QuantVoiceTones v;
    v.starts = {fr(0), fr(0)};
    v.ends = {fr(1, 4), fr(1, 4)};
    v.pitches = {67, 60};
    v.toneIndices = {5, 2};
    QuantVoices q;
    q.rebuild({v}, CMusicKey(), CMusicTime(4, 4), fr(0), 0.0);
    EXPECT_EQ(q.elements(0)[0].notes, (std::vector<QuantNote>{QuantNote(60, 0, 2), QuantNote(64, 0, 5)}));
}

struct TransposeCase
{
    const char *name;
    int fifths;
    int semitones;
    int hint;
    int fifthsOut;
    QuantNote in;
    QuantNote out;
};

void PrintTo(const TransposeCase &c, std::ostream *os)
{
    *os << c.name;
}

class TransposeElements : public ::testing::TestWithParam<TransposeCase>
{
};

TEST_P(TransposeElements, MovesNotesWithTheTonic)
{
    const TransposeCase &c = GetParam();
    std::vector<QuantElem> elems(1);
    elems[0].notes = {c.in};
    CMusicKey out;
    transposeElements(CMusicKey(c.fifths, false), c.semitones, out, &elems, c.hint);
    EXPECT_EQ(out.fifths, c.fifthsOut);
    ASSERT_EQ(elems[0].notes.size(), 1u);
    EXPECT_EQ(elems[0].notes[0], c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransposeElements,
    ::testing::Values(TransposeCase{"CUpAWholeToneIsD", 0, 2, 0, 2, QuantNote(60, 0, 3), QuantNote(61, 0, 3)},
                      TransposeCase{"CUpASemitoneIsDFlat", 0, 1, 0, -5, QuantNote(60, 0), QuantNote(61, -1)},
                      TransposeCase{"BFlatDownAMinorThirdIsG", -2, -3, 0, 1, QuantNote(66, -1), QuantNote(64, 0)},
                      TransposeCase{"EFlatUpAMajorSixthIsC", -3, 9, 0, 0, QuantNote(62, -1), QuantNote(67, 0)},
                      TransposeCase{"OctaveKeepsSpelling", 1, 12, 0, 1, QuantNote(63, 1), QuantNote(70, 1)},
                      TransposeCase{"SharpSideAtSixWithHint", 0, 6, 1, 6, QuantNote(60, 0), QuantNote(63, 1)},
                      TransposeCase{"FlatSideAtSixWithHint", 0, 6, -1, -6, QuantNote(60, 0), QuantNote(64, -1)},
                      // A damaged staff transposition: far out, but the note still
                      // lands in the written range with its pitch class.
                      TransposeCase{"HugeInterval", 0, 1200000, 0, 0, QuantNote(60, 0), QuantNote(88, 0)}));

TEST(TransposeElements, NothingToDoLeavesTheElements)
{
    std::vector<QuantElem> elems(1);
    elems[0].notes = {QuantNote(60, 3)};
    CMusicKey out;
    transposeElements(CMusicKey(2, true), 0, out, &elems, 0);
    EXPECT_EQ(out, CMusicKey(2, true));
    EXPECT_EQ(elems[0].notes[0], QuantNote(60, 3));
    transposeElements(CMusicKey(2, true), 5, out, nullptr, 0);
    EXPECT_EQ(out, CMusicKey(1, true));
}

TEST(SortNotesByPitch, AscendingReversesEqualPitches)
{
    std::vector<QuantNote> notes = {QuantNote(62, 0, 0), QuantNote(60, 0, 1), QuantNote(61, -1, 2)};
    sortNotesByPitch(notes, false);
    EXPECT_EQ(notes, (std::vector<QuantNote>{QuantNote(60, 0, 1), QuantNote(61, -1, 2), QuantNote(62, 0, 0)}));
    sortNotesByPitch(notes, true);
    EXPECT_EQ(notes, (std::vector<QuantNote>{QuantNote(62, 0, 0), QuantNote(61, -1, 2), QuantNote(60, 0, 1)}));

    std::vector<QuantNote> same = {QuantNote(60, 1, 0), QuantNote(61, -1, 1)};
    sortNotesByPitch(same, false);
    EXPECT_EQ(same, (std::vector<QuantNote>{QuantNote(61, -1, 1), QuantNote(60, 1, 0)}));
    sortNotesByPitch(same, true);
    EXPECT_EQ(same, (std::vector<QuantNote>{QuantNote(61, -1, 1), QuantNote(60, 1, 0)}));
}

} // namespace
