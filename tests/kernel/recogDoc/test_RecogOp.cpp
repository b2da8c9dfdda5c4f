// The undoable operations on a real recognised document: each one done,
// compared, undone, compared and done again; the standard pitch's semitone
// rule; the tone drag's update and its recognition switches; the voice
// switch; the layout drag; the selection after a redo.
#include "kernel/recogDoc/RecogOp.h"

#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "UndoTestSupport.h"

using namespace testing::marisco;

namespace {

// One row pairs an operation's expected properties with a factory. A factory is needed because the
// operation takes a document, and that exists only once the fixture of the running test is set up.
struct OpCase
{
    // Becomes the last part of the test's name, so it has to be unique and made of letters and
    // digits.
    const char *name;
    int changeMask;
    bool stopSound;
    int finishKind;
    // Builds the operation with its new values.
    std::function<RecogOp *(RecogDoc &)> make;
};

// Found by googletest through argument lookup; a failing row is then reported by its name instead
// of a dump of its bytes.
void PrintTo(const OpCase &c, std::ostream *os)
{
    *os << c.name;
}

// Gives the layout of a default table for the same number of voices, so it still fits the
// document's voice values and tones. The tests using it rely on the fixture's own layout being a
// different one.
QString otherLayout(const RecogDoc &doc)
{
    VoiceTable t;
    t.setDefault(doc.numVoices());
    return t.xml();
}

// The drag rows are built in two steps: the constructor gets the document, then update() brings
// the new values and tells whether they differ from the old ones. Expecting true there keeps a row
// from passing with an operation that does nothing. It is EXPECT and not ASSERT because the fatal
// form returns without a value, which a lambda returning a pointer can't do.
const OpCase kOpCases[] = {
    {"BeatTabDrag", 0x34, false, 0,
     [](RecogDoc &d) {
         // The raw pointer is handed to the caller, which puts it into a unique_ptr.
         auto *op = new RecogOpBeatTabDrag(&d, RecogSel());
         QVector<BeatTabMark> marks = d.beatTab().marks();
         BeatTabMark m;
         m.tick = d.frameCount() / 2;
         m.kind = 0;
         marks.append(m);
         const CMusicTime three(3, 4);
         EXPECT_TRUE(op->update(&three, &marks, nullptr));
         return op;
     }},
    {"MusicKey", 0x10, false, 0,
     [](RecogDoc &d) {
         CMusicKey k = d.toneTable().key;
         // Two steps towards or past zero, so the new key differs from any old one and stays in
         // range: 3 gives 1, 1 gives -1, 0 gives 2, -7 gives -5.
         k.fifths = k.fifths > 0 ? k.fifths - 2 : k.fifths + 2;
         return new RecogOpMusicKey(&d, RecogSel(), k);
     }},
    {"ParamsDrag", 0x10, false, 0,
     [](RecogDoc &d) {
         auto *op = new RecogOpParamsDrag(&d, RecogSel());
         RecogParams p = d.toneTable().params;
         p.volThreshF *= 1.5;
         EXPECT_TRUE(op->update(p));
         return op;
     }},
    {"QuantDrag", 0x10, false, 0,
     [](RecogDoc &d) {
         auto *op = new RecogOpQuantDrag(&d, RecogSel());
         CQuantSettings q = d.toneTable().quant;
         q.triplet = q.triplet ? 0 : 1;
         EXPECT_TRUE(op->update(q));
         return op;
     }},
    {"RecogExportSett", 0x40, false, 2,
     [](RecogDoc &d) {
         RecogExportSettings s = d.exportSettings();
         s.title = "Ein anderer Titel";
         return new RecogOpRecogExportSett(&d, RecogSel(), s);
     }},
    {"StdPitchFrq", 0x32, true, 0, [](RecogDoc &d) { return new RecogOpStdPitchFrq(&d, RecogSel(), 466.16); }},
    {"TonesDrag", 0x38, false, 1,
     [](RecogDoc &d) {
         auto *op = new RecogOpTonesDrag(&d, RecogSel());
         RecogToneLists lists = d.toneTable().tones();
         // Needs at least one tone in voice 1.
         lists[1][0].pitch += 1;
         EXPECT_TRUE(op->update(lists));
         return op;
     }},
    {"VoiceTab", 0x38, true, 0,
     [](RecogDoc &d) {
         // Three voices against the fixture's two, with three empty tone lists to match. This is
         // the row that changes the number of voices.
         VoiceTable t;
         t.setDefault(3);
         return new RecogOpVoiceTab(&d, RecogSel(), t.xml(), t.voiceValues(), RecogToneLists(3), RecogSel());
     }},
    {"VoiceTabActive", 0x38, true, 1, [](RecogDoc &d) { return new RecogOpVoiceTabActive(&d, RecogSel(), 1, false); }},
    {"VoiceTabValuesDrag", 0x08, false, 0,
     [](RecogDoc &d) {
         auto *op = new RecogOpVoiceTabValuesDrag(&d, RecogSel());
         QVector<VoiceValues> values = d.voiceTable().voiceValues();
         values[0].recog.minPitch += 2;
         EXPECT_TRUE(op->update(values));
         return op;
     }},
    {"VoiceTabXml", 0x08, true, 2, [](RecogDoc &d) { return new RecogOpVoiceTabXml(&d, RecogSel(), otherLayout(d)); }},
    {"VoiceTabXmlDrag", 0x08, false, 2,
     [](RecogDoc &d) {
         // Unlike the other drags, this one is given its starting value by the caller.
         auto *op = new RecogOpVoiceTabXmlDrag(&d, RecogSel(), d.voiceTable().xml());
         EXPECT_TRUE(op->update(otherLayout(d)));
         return op;
     }},
};

// UndoDocTest is already a googletest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RecogOpTest : public UndoDocTest, public ::testing::WithParamInterface<OpCase>
{
};

TEST_P(RecogOpTest, DoUndoRedoRestoresExactly)
{
    const OpCase &c = GetParam();
    // Taken before the operation is built, so it also serves to show that neither constructor nor
    // update() touches the document.
    const DocState before(*doc);
    std::unique_ptr<RecogOp> op(c.make(*doc));
    EXPECT_EQ(op->changeMask(), c.changeMask);
    EXPECT_EQ(op->stopSound(), c.stopSound);
    EXPECT_EQ(op->finishKind(), c.finishKind);
    // Building an operation changes nothing.
    EXPECT_EQ(DocState(*doc), before);

    op->apply(true);
    const DocState done(*doc);
    EXPECT_NE(done, before);
    op->apply(false);
    EXPECT_EQ(DocState(*doc), before);
    // The second redo must reach the same state as the first, which fails if the undo spoils the
    // stored new values.
    op->apply(true);
    EXPECT_EQ(DocState(*doc), done);
    // Ends on the old state, so the counts of two below hold for the VoiceTab row as well, whose
    // new table has three voices.
    op->apply(false);
    // The derived tables follow the restored values.
    EXPECT_EQ(doc->toneTable().voiceCount(), 2);
    EXPECT_EQ(doc->quantVoices().voiceCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(AllOperations, RecogOpTest, ::testing::ValuesIn(kOpCases),
                         [](const ::testing::TestParamInfo<OpCase> &info) { return std::string(info.param.name); });

class RecogOpFinishTest : public UndoDocTest
{
};

TEST_F(RecogOpFinishTest, RestoresTheStoredTonesBothWays)
{
    const RecogToneLists finished = doc->toneTable().tones();
    RecogSel sel;
    sel.setBeatMarks({0});
    // Has to be built while the document still holds the finished tones, since the loop below
    // empties them.
    RecogOpFinish op(doc.get(), sel);
    EXPECT_EQ(op.changeMask(), 0x30);
    EXPECT_FALSE(op.stopSound());
    EXPECT_EQ(op.finishKind(), 1);
    for (bool redo : {true, false}) {
        // Both lists are emptied in each pass; otherwise the second pass would find the right
        // tones left over from the first.
        doc->toneTable().setTones(RecogToneLists(2));
        doc->editor()->startFinishing();
        op.apply(redo);
        // A run would overwrite the restored tones: it is stopped.
        EXPECT_FALSE(doc->editor()->isFinishing());
        EXPECT_TRUE(doc->toneTable().tones() == finished);
    }
    EXPECT_EQ(op.selAfter(), sel);
}

// A new standard pitch and the whole semitones it should count as, seen from 440 Hz.
struct PitchCase
{
    double newHz;
    int semitones;
};

void PrintTo(const PitchCase &c, std::ostream *os)
{
    *os << "440 -> " << c.newHz << " Hz";
}

class RecogOpStdPitchFrqTest : public UndoDocTest, public ::testing::WithParamInterface<PitchCase>
{
};

// A higher standard pitch makes the same sound a lower note: at 466.16 Hz the old b flat becomes
// the a, so tones and key go down by one semitone.
TEST_P(RecogOpStdPitchFrqTest, MovesTonesAndKeyAgainstThePitch)
{
    const PitchCase c = GetParam();
    // Set before the operation is built, as the expected semitones are counted from 440 Hz.
    doc->setStdPitchFrq(440.0);
    RecogToneLists lists = doc->toneTable().tones();
    // One tone at each end of the pitch range.
    lists[0][0].pitch = doc->lowestPitch();
    // With a tone at each limit, a shift in either direction pushes one of them out of range. The
    // clamping can't be undone by shifting back: the lowest pitch L stays L on the way down and
    // would come back as L + 1. The undo therefore needs the old lists themselves.
    lists[1][0].pitch = doc->highestPitch();
    doc->toneTable().setTones(lists);
    const CMusicKey oldKey = doc->toneTable().key;

    RecogOpStdPitchFrq op(doc.get(), RecogSel(), c.newHz);
    EXPECT_EQ(op.semitones(), c.semitones);
    op.apply(true);
    EXPECT_EQ(doc->stdPitchFrq(), c.newHz);
    CMusicKey key = oldKey;
    key.transpose(-c.semitones, 0);
    EXPECT_EQ(doc->toneTable().key, key);
    for (int v = 0; v < 2; ++v)
        for (size_t i = 0; i < lists[size_t(v)].size(); ++i) {
            // The limits are applied after the shift, to each tone by itself, so tones near a
            // limit may end up on the same pitch.
            const int expected =
                std::clamp(lists[size_t(v)][i].pitch - c.semitones, doc->lowestPitch(), doc->highestPitch());
            EXPECT_EQ(doc->toneTable().tones(v)[i].pitch, expected) << v << " " << i;
        }
    op.apply(false);
    EXPECT_EQ(doc->stdPitchFrq(), 440.0);
    EXPECT_EQ(doc->toneTable().key, oldKey);
    EXPECT_TRUE(doc->toneTable().tones() == lists);
}

// The count is rounded to the nearest semitone: 452 Hz is about 0.47 up and gives 0. Of the two
// rows around the half, truncating would get -0.51 wrong and rounding down would get -0.49 wrong.
INSTANTIATE_TEST_SUITE_P(
    Semitones, RecogOpStdPitchFrqTest,
    ::testing::Values(PitchCase{466.16, 1}, PitchCase{452.0, 0}, PitchCase{415.3, -1},
                      // Just under and just over half a semitone down.
                      PitchCase{440.0 * std::pow(2.0, -0.49 / 12.0), 0},
                      PitchCase{440.0 * std::pow(2.0, -0.51 / 12.0), -1}, PitchCase{880.0, 12},
                      PitchCase{220.0, -12}));

class RecogOpTonesDragTest : public UndoDocTest
{
};

TEST_F(RecogOpTonesDragTest, OnlyChangedVoicesLoseTheirRecognition)
{
    RecogOpTonesDrag op(doc.get(), RecogSel());
    // Equal lists, with other aligned times: nothing changed.
    RecogToneLists same = doc->toneTable().tones();
    // A change of 1/64 in an aligned end alone must not count as an edit, or it would switch off
    // the voice's recognition.
    same[0][0].quantEnd += CFraction(1, 64);
    EXPECT_FALSE(op.update(same));
    EXPECT_EQ(op.newActiveFlags(), QVector<bool>({true, true}));

    EXPECT_TRUE(op.update(withRaisedTone(1)));
    EXPECT_EQ(op.newActiveFlags(), QVector<bool>({true, false}));
    op.apply(true);
    EXPECT_TRUE(doc->voiceTable().voiceValues()[0].recog.active);
    EXPECT_FALSE(doc->voiceTable().voiceValues()[1].recog.active);
    // The undo also puts the old tones back into the document, which the next update() needs, as
    // it passes them as the unchanged lists.
    op.apply(false);
    EXPECT_TRUE(doc->voiceTable().voiceValues()[1].recog.active);

    // Back to the old lists: no change, and the flags as they were.
    EXPECT_FALSE(op.update(doc->toneTable().tones()));
    // Voice 1 is on again, so each update() works out the flags from the old state and doesn't add
    // to those of the update before.
    EXPECT_EQ(op.newActiveFlags(), QVector<bool>({true, true}));
}

TEST_F(RecogOpTonesDragTest, RedoAfterShorterListsSelectsOnlyExistingTones)
{
    // The selection after names the last tone of voice 1, which the new
    // lists no longer hold.
    const int count = int(doc->toneTable().tones(1).size());
    RecogSel after;
    // With five tones in voice 1 this names index 4, while the shortened list ends at index 3.
    after.setTones({RecogSelTone(0, 0), RecogSelTone(1, count - 1)});
    RecogToneLists lists = doc->toneTable().tones();
    lists[1].pop_back();
    RecogOpTonesDrag op(doc.get(), RecogSel());
    EXPECT_TRUE(op.update(lists, &after));
    op.apply(true);
    EXPECT_EQ(op.selAfter().tones, QVector<RecogSelTone>({RecogSelTone(0, 0)}));
    // The undo brings the longer list back, in which the dropped tone exists again; the second
    // redo must leave it out once more.
    op.apply(false);
    op.apply(true);
    EXPECT_EQ(op.selAfter().tones, QVector<RecogSelTone>({RecogSelTone(0, 0)}));
}

class RecogOpVoiceTabActiveTest : public UndoDocTest
{
};

TEST_F(RecogOpVoiceTabActiveTest, KindFollowsTheSwitchAndUndoRestoresTones)
{
    // These two are only asked for their kind and never applied.
    EXPECT_EQ(RecogOpVoiceTabActive(doc.get(), RecogSel(), 1, false).finishKind(), 1);
    EXPECT_EQ(RecogOpVoiceTabActive(doc.get(), RecogSel(), 1, true).finishKind(), 0);

    // Switched off with hand-edited tones, then switched on again: the run
    // after it would replace the tones; undo brings back tones and switch.
    QVector<VoiceValues> values = doc->voiceTable().voiceValues();
    // Switched off directly in the table, so that the operation below finds the voice off as its
    // old state.
    values[1].recog.active = false;
    doc->voiceTable().setVoiceValues(values);
    const RecogToneLists edited = withRaisedTone(1);
    doc->toneTable().setTones(edited);
    // Built after the edit, so the edited tones are the ones its undo has to bring back.
    RecogOpVoiceTabActive on(doc.get(), RecogSel(), 1, true);
    on.apply(true);
    EXPECT_TRUE(doc->voiceTable().voiceValues()[1].recog.active);
    // Stands in for the run's result by emptying both voices. The undo then refills voice 1 alone;
    // voice 0 stays empty, which shows that only the switched voice's tones are restored.
    doc->toneTable().setTones(RecogToneLists(2));
    on.apply(false);
    EXPECT_FALSE(doc->voiceTable().voiceValues()[1].recog.active);
    EXPECT_TRUE(doc->toneTable().tones(1) == edited[1]);
    EXPECT_TRUE(doc->toneTable().tones(0).empty());
}

// The same calls are made during and after a run, so the run alone decides the refusals. Switching
// a voice on is allowed even while it lasts.
TEST_F(RecogOpVoiceTabActiveTest, SwitchingOffIsRefusedDuringARun)
{
    doc->editor()->startFinishing();
    EXPECT_FALSE(RecogOpVoiceTabActive::canApply(doc.get(), RecogSel(), 0, false));
    EXPECT_TRUE(RecogOpVoiceTabActive::canApply(doc.get(), RecogSel(), 0, true));
    EXPECT_FALSE(RecogOpTonesDrag::canApply(doc.get(), RecogSel()));
    doc->editor()->stopFinishing();
    EXPECT_TRUE(RecogOpVoiceTabActive::canApply(doc.get(), RecogSel(), 0, false));
    EXPECT_TRUE(RecogOpTonesDrag::canApply(doc.get(), RecogSel()));
}

class RecogOpVoiceTabXmlDragTest : public UndoDocTest
{
};

TEST_F(RecogOpVoiceTabXmlDragTest, BackToTheStartIsNoChange)
{
    const QString start = doc->voiceTable().xml();
    RecogOpVoiceTabXmlDrag op(doc.get(), RecogSel(), start);
    EXPECT_TRUE(op.update(otherLayout(*doc)));
    // The update before brought a different layout, so false here shows that the comparison is
    // with the starting layout and not with the last one given.
    EXPECT_FALSE(op.update(start));
}

class RecogOpBeatTabDragTest : public UndoDocTest
{
};

TEST_F(RecogOpBeatTabDragTest, UpdateComparesWithTheOldValues)
{
    RecogOpBeatTabDrag op(doc.get(), RecogSel());
    const QVector<BeatTabMark> old = doc->beatTab().marks();
    // A null argument doesn't count as a change, so time and marks can each be tested alone.
    EXPECT_FALSE(op.update(nullptr, &old, nullptr));
    const CMusicTime same = doc->beatTab().musicTime();
    EXPECT_FALSE(op.update(&same, nullptr, nullptr));
    QVector<BeatTabMark> marks = old;
    marks.append(BeatTabMark{doc->frameCount() / 3, 0});
    EXPECT_TRUE(op.update(nullptr, &marks, nullptr));
    // The old marks must still be there after an update that brought new ones.
    EXPECT_EQ(op.origBeatMarks(), old);
}

} // namespace
