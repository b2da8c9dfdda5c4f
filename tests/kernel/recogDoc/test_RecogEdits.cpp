// The edit facade on real recordings: replacing the voice table, aligning
// tone boxes with and without frames, tapping bar lines on a pulse with
// accented downbeats.
#include "kernel/recogDoc/RecogEdits.h"

#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogEditor.h"
#include "kernel/recogDoc/RecogSel.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

#include "NewProject.h"
#include "TestSupport.h"
#include "UndoTestSupport.h"

using namespace testing::marisco;

namespace {

// Drives the edit calls of a document and compares its tables, the selection and the editor's list
// of steps before and after. The tests put their starting state straight into the tables, which
// leaves no step behind, so the edit under test is the first step and going back to index 0 undoes
// just that one. An edit may start a recognition run, and the tests wait for it before they rely
// on the tables again. The tapping tests share one document built from synthesised audio and reset
// it before each test.
class RecogEditsTest : public UndoDocTest
{
protected:
    RecogEdits *edits() const { return doc->edits(); }
    RecogEditor *editor() const { return doc->editor(); }
    // Moves a tone's rhythm start off the alignment raster.
    void moveOffRaster(int voice, int index)
    {
        // The shift goes directly into the stored tone, past the editor. calcAlignedTimes has to
        // follow, so that the aligned times belong to the changed start before the table is asked
        // for tones off the raster. A failing ASSERT leaves only this helper; the calling test
        // runs on.
        RecogToneTable &table = doc->toneTable();
        table.tones(voice)[size_t(index)].start += CFraction(1, 500);
        table.calcAlignedTimes(voice, doc->beatTab());
        ASSERT_TRUE(table.hasOffRasterTones());
    }

    RecogSel sel;
};

TEST_F(RecogEditsTest, ChangeVoiceTableClampsKeepsGuiStateAndEmptiesTones)
{
    // Two different values, one per existing voice, tell a kept GUI state from a swapped one and
    // from the 99 that the new table brings along.
    const QVariant gui[] = {QVariant(17), QVariant(QString("offen"))};
    QVector<VoiceValues> current;
    for (int v = 0; v < 2; ++v) {
        VoiceValues values = doc->voiceTable().voiceValuesAt(v);
        values.userData = gui[v];
        current.append(values);
    }
    doc->voiceTable().setVoiceValues(current);
    VoiceTable table;
    table.setDefault(3);
    QVector<VoiceValues> values = table.voiceValues();
    for (VoiceValues &v : values) {
        // The full MIDI range, so the edit has to cut it down wherever the document's own lowest
        // and highest pitch are narrower.
        v.recog.minPitch = 0;
        v.recog.maxPitch = 127;
        v.userData.setValue(99);
    }
    table.setVoiceValues(values);
    // Names a tone that the change removes; kept past the edit, the selection would point into an
    // empty list.
    sel.setTones({RecogSelTone(0, 0)});

    edits()->changeVoiceTable(table, sel, "Instrumentierung");
    EXPECT_TRUE(sel.isEmpty());
    EXPECT_EQ(editor()->stepNames(), QStringList({"Instrumentierung"}));
    ASSERT_EQ(doc->numVoices(), 3);
    const QVector<VoiceValues> &now = doc->voiceTable().voiceValues();
    for (const VoiceValues &v : now) {
        EXPECT_EQ(v.recog.minPitch, doc->lowestPitch());
        EXPECT_EQ(v.recog.maxPitch, doc->highestPitch());
    }
    // Voices 0 and 1 keep the state of the document. Voice 2 has no predecessor and takes the
    // value from the new table.
    EXPECT_EQ(now[0].userData, QVariant(17));
    EXPECT_EQ(now[1].userData, QVariant(QString("offen")));
    EXPECT_EQ(now[2].userData, QVariant(99));
    // The run that follows recognises the new voices from empty lists.
    EXPECT_TRUE(editor()->isFinishing());
    EXPECT_EQ(doc->toneTable().voiceCount(), 3);
    for (int v = 0; v < 3; ++v)
        EXPECT_TRUE(doc->toneTable().tones(v).empty()) << v;
    waitForRun(*doc);

    editor()->undoRedoTo(0, sel);
    waitForRun(*doc);
    EXPECT_EQ(doc->numVoices(), 2);
    EXPECT_EQ(doc->toneTable().voiceCount(), 2);
}

TEST_F(RecogEditsTest, AlignToneBoxesMovesTimesOnly)
{
    moveOffRaster(0, 1);
    // A copy, because the quantised times from before the edit are the expected values after it.
    const RecogToneLists before = doc->toneTable().tones();
    const QVector<RecogSelTone> off = doc->toneTable().tonesOffQuant();
    ASSERT_TRUE(off.contains(RecogSelTone(0, 1)));
    ASSERT_TRUE(edits()->canAlignToneBoxes(sel));

    edits()->alignToneBoxes(false, sel);
    EXPECT_EQ(editor()->stepNames(), QStringList({"Tonkästchen angleichen"}));
    // The edit selects exactly the tones it moved, in the order in which tonesOffQuant lists them.
    EXPECT_EQ(sel.tones, off);
    for (const RecogSelTone &pair : off) {
        // One index serves both lists, which works only as long as aligning neither adds, removes
        // nor reorders tones.
        const RecogTone &was = before[size_t(pair.voice)][size_t(pair.toneIndex)];
        const RecogTone &t = doc->toneTable().tones(pair.voice)[size_t(pair.toneIndex)];
        EXPECT_EQ(t.start, was.quantStart);
        EXPECT_EQ(t.end, was.quantEnd);
        EXPECT_EQ(t.startFrame, was.startFrame);
        EXPECT_EQ(t.endFrame, was.endFrame);
    }
    // Now every tone lies on the raster.
    EXPECT_FALSE(edits()->canAlignToneBoxes(sel));
    // A voice aligned by hand is no longer recognised.
    EXPECT_FALSE(doc->voiceTable().voiceValues()[0].recog.active);
    // Undo brings back the tones off the raster.
    editor()->undoRedoTo(0, sel);
    EXPECT_TRUE(doc->toneTable().tones() == before);
    EXPECT_TRUE(edits()->canAlignToneBoxes(sel));
}

TEST_F(RecogEditsTest, AlignToneBoxesWithFramesKeepsAFrameAtLeast)
{
    // A tone squeezed to nothing in rhythm time still keeps one frame.
    RecogToneTable &table = doc->toneTable();
    // t refers into the live table and is not used after the edit, which may replace the list. The
    // loop below fetches the tones afresh.
    RecogTone &t = table.tones(1)[0];
    t.end = t.start + CFraction(1, 700);
    table.calcAlignedTimes(1, doc->beatTab());
    ASSERT_TRUE(table.hasOffRasterTones());
    edits()->alignToneBoxes(true, sel);
    ASSERT_EQ(editor()->stepCount(), 1);
    for (const RecogSelTone &pair : sel.tones) {
        const RecogTone &moved = doc->toneTable().tones(pair.voice)[size_t(pair.toneIndex)];
        // The frames are computed again on a copy, from the aligned times and the beat table.
        // Equal values show that the stored frames already follow from the times.
        RecogTone expect = moved;
        expect.setFramesFromTimes(doc->beatTab());
        EXPECT_EQ(moved.startFrame, expect.startFrame);
        EXPECT_EQ(moved.endFrame, expect.endFrame);
        EXPECT_GE(moved.endFrame - moved.startFrame, 1);
    }
    // With an empty selection the loop above would pass without having checked a tone.
    EXPECT_FALSE(sel.tones.isEmpty());
}

TEST_F(RecogEditsTest, NoAlignmentDuringARun)
{
    // With no tone off the raster the answer would be no anyway; with one, the running recognition
    // is what forbids the edit.
    moveOffRaster(0, 0);
    editor()->startFinishing();
    EXPECT_FALSE(edits()->canAlignToneBoxes(sel));
    edits()->alignToneBoxes(true, sel);
    EXPECT_EQ(editor()->stepCount(), 0);
    editor()->stopFinishing();
}

// ---- tapping on a pulse: 120 beats per minute in 4/4, every bar's first
// beat loud and low, the others soft and high.

class RecogEditsTapTest : public ::testing::Test
{
protected:
    static constexpr double kBeatSec = 0.5;

    static void SetUpTestSuite()
    {
        const QString dir = makeTempDir("taps");
        const QString loud = dir + "/loud.wav", soft = dir + "/soft.wav", bar = dir + "/bar.wav",
                      pulse = dir + "/pulse.wav";
        const QStringList head{"-n", "-r", "44100", "-b", "16", "-c", "1"};
        // The order matters: the bar needs both tones and the pulse needs the bar. One loud and
        // three soft tones of 0.5 s make a bar of 2 s; repeat 4 plays it five times, which gives
        // 10 s with downbeats at 0, 2, 4, 6 and 8 s. If a call fails, s_doc stays null and SetUp
        // stops the tests.
        if (!runTool("sox", head + QStringList{loud, "synth", "0.5", "pluck", "A2", "vol", "0.9"}) ||
            !runTool("sox", head + QStringList{soft, "synth", "0.5", "pluck", "E5", "vol", "0.25"}) ||
            !runTool("sox", {loud, soft, soft, soft, bar}) || !runTool("sox", {bar, pulse, "repeat", "4"}))
            return;
        QString error;
        // The suite owns the document from here on; TearDownTestSuite deletes it.
        s_doc = newProject(pulse, &error).release();
        if (!s_doc)
            ADD_FAILURE() << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete s_doc;
        s_doc = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(s_doc, nullptr);
        // Each test starts without marks.
        RecogSel none;
        // Undo and the wait come before the direct clearing, since an undone step or a late run
        // result could bring marks or beats back. recalc then fits the beat table to the empty
        // list of marks.
        s_doc->editor()->undoRedoTo(0, none);
        waitForRun(*s_doc);
        s_doc->beatTab().setMarks({});
        s_doc->beatTab().recalc(s_doc->toneAreas());
    }

    // Every new mark is a bar line within 0.1 s of a tap.
    static void expectMarksNearTaps(const QVector<int> &added, const QVector<double> &taps)
    {
        const QVector<BeatTabMark> &marks = s_doc->beatTab().marks();
        for (int index : added) {
            ASSERT_LT(index, marks.size());
            EXPECT_EQ(marks[index].kind, 0);
            const double sec = s_doc->frameToTime(marks[index].tick);
            double nearest = 1e9;
            for (double t : taps)
                nearest = std::min(nearest, std::abs(sec - t));
            // One tick is added to the 0.1 s because a mark can only sit on a whole tick.
            EXPECT_LE(nearest, 0.1 + s_doc->beatTab().tickLength()) << sec;
        }
    }

    static RecogDoc *s_doc;
};
RecogDoc *RecogEditsTapTest::s_doc = nullptr;

TEST_F(RecogEditsTapTest, TappedDownbeatsBecomeBarMarks)
{
    RecogDoc &doc = *s_doc;
    // A beat mark among the taps goes; one before them stays.
    const BeatTabMark early{doc.timeToFrameIndex(0.25), 1};
    const BeatTabMark among{doc.timeToFrameIndex(3.0), 1};
    doc.beatTab().setMarks({early, among});
    // The taps miss the downbeats at 2, 4 and 6 s by at most 0.02 s, far less than the 0.5 s
    // between two beats.
    const QVector<double> taps{2.02, 3.98, 6.01};
    RecogSel sel;
    const bool honoured = doc.edits()->setRecordedBeats(taps, sel);
    EXPECT_TRUE(honoured);
    EXPECT_EQ(doc.editor()->stepNames(), QStringList({"Taktschläge klopfen"}));
    ASSERT_TRUE(sel.isBeatMarks());
    EXPECT_EQ(sel.beatMarks.size(), 3);
    expectMarksNearTaps(sel.beatMarks, taps);
    const QVector<BeatTabMark> &marks = doc.beatTab().marks();
    EXPECT_EQ(marks.first(), early);
    EXPECT_FALSE(marks.contains(among));
    for (int i = 1; i < marks.size(); ++i)
        EXPECT_LE(marks[i - 1].tick, marks[i].tick);
    // The tracked beats put bar lines on the tapped downbeats.
    waitForRun(doc);
    for (double t : taps) {
        bool bar = false;
        for (const BeatTabBeat &b : doc.beatTab().beats())
            bar = bar || (b.beatInBar == 0 && std::abs(doc.frameToTime(b.tick) - t) <= 0.1);
        EXPECT_TRUE(bar) << t;
    }
}

TEST_F(RecogEditsTapTest, OneTapMakesAtMostItsOwnMark)
{
    RecogSel sel;
    const QVector<double> taps{4.0};
    s_doc->edits()->setRecordedBeats(taps, sel);
    // No mark at all is accepted too. The selection then need not hold beat marks, hence the empty
    // list passed in that case.
    EXPECT_LE(sel.beatMarks.size(), 1);
    expectMarksNearTaps(sel.isBeatMarks() ? sel.beatMarks : QVector<int>(), taps);
    // SetUp removed all marks, so those found here stem from this tap.
    for (const BeatTabMark &m : s_doc->beatTab().marks())
        EXPECT_LE(std::abs(s_doc->frameToTime(m.tick) - 4.0), 0.1 + s_doc->beatTab().tickLength());
}

} // namespace
