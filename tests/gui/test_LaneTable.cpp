// Lanes of overlapping tones of one pitch: the sweep over hand-made interval
// maps (the cases a reader checks by drawing them), and the table a view
// builds from a document's tone table, with lookups outside the table and
// rebuilds only on changes of the recognition input.
#include "gui/views/LaneTable.h"
#include "gui/views/RecogView.h"

#include "kernel/recogDoc/RecogDoc.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Pair = LaneTable::Pair;

struct Tone
{
    int voice;
    int pitch;
    int start;
    int end;
};

// The tones' interval maps as the document builds them: per voice, ranges
// added in list order (the tones of a voice are listed by start).
LaneTable::Table sweepOf(const std::vector<Tone> &tones, int numVoices, int lowest = 21, int rows = 88)
{
    const size_t n = size_t(numVoices);
    std::vector<IntervalMap<int>> maps(n);
    std::vector<LaneTable::VoiceInput<int>> in(n);
    for (const Tone &t : tones) {
        LaneTable::VoiceInput<int> &v = in[size_t(t.voice)];
        maps[size_t(t.voice)].addRange(t.start, t.end, int(v.pitches.size()));
        v.pitches.push_back(t.pitch);
    }
    for (int v = 0; v < numVoices; ++v)
        in[size_t(v)].map = &maps[size_t(v)];
    return LaneTable::sweep<int>(in, lowest, rows);
}

struct LaneCase
{
    const char *name;
    int numVoices;
    std::vector<Tone> tones;
    // Per tone of `tones`, in the same order.
    std::vector<Pair> expected;
};

class LaneSweep : public ::testing::TestWithParam<LaneCase>
{
};

TEST_P(LaneSweep, GivesEveryToneItsCountAndLane)
{
    const LaneCase &c = GetParam();
    const LaneTable::Table t = sweepOf(c.tones, c.numVoices);
    ASSERT_EQ(t.size(), c.numVoices);
    std::vector<int> next(size_t(c.numVoices), 0);
    for (size_t i = 0; i < c.tones.size(); ++i) {
        const int v = c.tones[i].voice;
        const int idx = next[size_t(v)]++;
        ASSERT_LT(idx, t[v].size());
        EXPECT_EQ(t[v][idx].count, c.expected[i].count) << "tone " << i;
        EXPECT_EQ(t[v][idx].lane, c.expected[i].lane) << "tone " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    LaneTable, LaneSweep,
    ::testing::Values(
        // The first cluster ends at 150, where the third tone starts.
        LaneCase{"TwoVoicesOverlapThenATouchingThird", 2,
                 {{0, 60, 0, 100}, {1, 60, 50, 150}, {1, 60, 150, 200}},
                 {{2, 0}, {2, 1}, {1, 0}}},
        // The third tone takes lane 0, which the first freed at 100.
        LaneCase{"AChainOfThreeReusesAFreedLane", 1,
                 {{0, 60, 0, 100}, {0, 60, 50, 150}, {0, 60, 120, 200}},
                 {{2, 0}, {2, 1}, {2, 0}}},
        LaneCase{"TouchingTonesDoNotOverlap", 1, {{0, 60, 0, 100}, {0, 60, 100, 200}}, {{1, 0}, {1, 0}}},
        LaneCase{"DifferentPitchesNeverShare", 2, {{0, 60, 0, 100}, {1, 61, 0, 100}, {0, 62, 10, 90}},
                 {{1, 0}, {1, 0}, {1, 0}}},
        LaneCase{"AZeroLengthToneKeepsOneLane", 2, {{0, 60, 0, 100}, {1, 60, 50, 50}}, {{1, 0}, {1, 0}}},
        LaneCase{"ThreeAtOnce", 3, {{0, 60, 0, 100}, {1, 60, 10, 100}, {2, 60, 20, 100}},
                 {{3, 0}, {3, 1}, {3, 2}}},
        // Both start together: voice order decides.
        LaneCase{"EqualStartsGoByVoice", 2, {{0, 60, 0, 50}, {1, 60, 0, 100}}, {{2, 0}, {2, 1}}},
        // Pitches outside the rows (21..108) are skipped, never indexed.
        LaneCase{"PitchesOutsideTheRowsKeepOneLane", 2,
                 {{0, 10, 0, 100}, {1, 10, 0, 100}, {0, 200, 0, 100}, {1, 200, 0, 100}, {0, -5, 0, 100}},
                 {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}}),
    [](const ::testing::TestParamInfo<LaneCase> &info) { return std::string(info.param.name); });

TEST(LaneTable, AnIndexPastTheVoicesTonesIsSkipped)
{
    // A map that lists tone 5 of a voice with two tones (a caller between a
    // change and its rebuild) leaves the two tones alone.
    IntervalMap<int> map;
    map.addRange(0, 100, 0);
    map.addRange(0, 100, 5);
    map.addRange(50, 150, 1);
    std::vector<LaneTable::VoiceInput<int>> in(1);
    in[0].map = &map;
    in[0].pitches = {60, 60};
    const LaneTable::Table t = LaneTable::sweep<int>(in, 21, 88);
    ASSERT_EQ(t.size(), 1);
    ASSERT_EQ(t[0].size(), 2);
    EXPECT_EQ(t[0][0], (Pair{2, 0}));
    EXPECT_EQ(t[0][1], (Pair{2, 1}));
}

// ---------------------------------------------------------------- the view's table

RecogTone tone(int pitch, int startFrame, int endFrame, CFraction qs, CFraction qe)
{
    RecogTone t;
    t.pitch = pitch;
    t.startFrame = startFrame;
    t.endFrame = endFrame;
    t.start = t.quantStart = qs;
    t.end = t.quantEnd = qe;
    return t;
}

class LaneTableOfView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        doc.reset(static_cast<RecogDoc *>(AbstractDoc::createDoc(0)));
        ASSERT_TRUE(doc);
        // Overlapping in frames, one after the other once quantised.
        doc->toneTable().setTones({{tone(60, 0, 100, CFraction(0, 1), CFraction(1, 4))},
                                   {tone(60, 50, 150, CFraction(1, 4), CFraction(1, 2))}});
        view = std::make_unique<RecogView>(doc.get());
    }
    std::unique_ptr<RecogDoc> doc;
    std::unique_ptr<RecogView> view;
};

TEST_F(LaneTableOfView, FrameAndQuantisedTablesMayDiffer)
{
    EXPECT_EQ(view->laneOf(0, 0, false), (Pair{2, 0}));
    EXPECT_EQ(view->laneOf(1, 0, false), (Pair{2, 1}));
    EXPECT_EQ(view->laneOf(0, 0, true), (Pair{1, 0}));
    EXPECT_EQ(view->laneOf(1, 0, true), (Pair{1, 0}));
}

TEST_F(LaneTableOfView, LookupsOutsideTheTableGiveOneLane)
{
    for (auto vt : {std::pair<int, int>{2, 0}, {-1, 0}, {0, 1}, {0, -1}, {1000000, 1000000}}) {
        EXPECT_EQ(view->laneOf(vt.first, vt.second, false), (Pair{1, 0}));
        EXPECT_EQ(view->laneOf(vt.first, vt.second, true), (Pair{1, 0}));
    }
}

TEST_F(LaneTableOfView, RebuiltOnlyOnChangesOfTheRecognitionInput)
{
    // The tones change; a change without 0x10 leaves the lanes as they were.
    doc->toneTable().setTones({{tone(60, 0, 100, CFraction(0, 1), CFraction(1, 4))},
                               {tone(60, 200, 300, CFraction(1, 4), CFraction(1, 2)),
                                tone(60, 250, 300, CFraction(1, 4), CFraction(1, 2))}});
    view->on_docChanged(0x40);
    EXPECT_EQ(view->laneOf(1, 0, false), (Pair{2, 1}));
    EXPECT_EQ(view->laneOf(1, 1, false), (Pair{1, 0})); // not in the old table
    view->on_docChanged(0x10);
    EXPECT_EQ(view->laneOf(0, 0, false), (Pair{1, 0}));
    EXPECT_EQ(view->laneOf(1, 0, false), (Pair{2, 0}));
    EXPECT_EQ(view->laneOf(1, 1, false), (Pair{2, 1}));
    EXPECT_EQ(view->laneOf(1, 0, true), (Pair{2, 0}));
    EXPECT_EQ(view->laneOf(1, 1, true), (Pair{2, 1}));
}

} // namespace
