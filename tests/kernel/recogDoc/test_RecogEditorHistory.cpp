// The editor's history: steps, the saved marker and the modified flag over
// sequences of edits, undos, redos and saves; the finish operations recorded
// where the finish kinds switch, so undo and redo restore finished and
// hand-edited tones without recognising them again; the selection handed
// back; runs started and stopped by the operations.
#include "kernel/recogDoc/RecogEditor.h"

#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogOp.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UndoTestSupport.h"

using namespace testing::marisco;

namespace {

// ---- sequences on a document without recognition: neutral steps only

struct HistoryCase
{
    // Becomes part of the gtest test name, so it may hold only letters, digits and underscores and
    // must be unique among the cases.
    const char *name;
    // "edit", "save", "undo", "redo", "goto N"; an edit sets a new export title.
    std::vector<std::string> actions;
    // Expected number of recorded steps, including undone ones that can still be redone: two edits
    // and an undo leave 2 here and 1 in current.
    int steps;
    // Number of steps applied, so 0 is the state before the first step.
    int current;
    // Value of current at which the document matches its last save, or -1 once no kept step leads
    // back there. A new document starts at 0 without any save.
    int saved;
    // True whenever current and saved differ, so undo and redo can clear it as well as set it.
    bool modified;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of HistoryCase;
// without it a failing case is printed as raw bytes.
void PrintTo(const HistoryCase &c, std::ostream *os)
{
    *os << c.name;
}

std::vector<std::string> edits(int n)
{
    return std::vector<std::string>(size_t(n), "edit");
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The last four values are steps, current, saved and modified. The history keeps at most 100
// steps: after a save at 0, edit 101 pushes out the oldest step, the saved state falls off the
// start and the marker turns -1. A new step after an undo cuts the redo steps: saved at 3, two
// undos go to 1, the edit makes 2 steps and the save is lost. A save at 1 survives the same cut,
// because it lies at or before the point of the cut.
const HistoryCase kHistoryCases[] = {
    {"HundredAndOneStepsAfterASaveAtZero", std::vector<std::string>{"save"} + edits(101), 100, 100, -1, true},
    {"HundredStepsKeepTheSavedStart", std::vector<std::string>{"save"} + edits(100), 100, 100, 0, true},
    {"NewStepAfterUndoDropsRedoStepsAndTheSave", edits(3) + std::vector<std::string>{"save", "undo", "undo", "edit"},
     2, 2, -1, true},
    {"NewStepAfterUndoKeepsAnEarlierSave", edits(1) + std::vector<std::string>{"save", "edit", "undo", "edit"}, 2, 2, 1,
     true},
    {"UndoAfterSaveModifies", edits(2) + std::vector<std::string>{"save", "undo"}, 2, 1, 2, true},
    {"RedoBackToTheSaveClears", edits(2) + std::vector<std::string>{"save", "undo", "redo"}, 2, 2, 2, false},
    {"GotoClampsAbove", edits(3) + std::vector<std::string>{"goto 0", "goto 99"}, 3, 3, 0, true},
    {"GotoClampsBelowToTheSave", edits(3) + std::vector<std::string>{"goto -5"}, 3, 0, 0, false},
};

class RecogEditorSequenceTest : public ::testing::TestWithParam<HistoryCase>
{
};

TEST_P(RecogEditorSequenceTest, StepsSavedMarkerAndModifiedFlag)
{
    const HistoryCase &c = GetParam();
    RecogDoc doc;
    RecogEditor *editor = doc.editor();
    RecogSel sel;
    const QString initialTitle = doc.exportSettings().title;
    // Counts edits made and is not set back by an undo, so each edit has its own number and a
    // dropped step cannot be mistaken for its replacement.
    int edit = 0;
    for (const std::string &a : c.actions) {
        if (a == "edit") {
            RecogExportSettings s = doc.exportSettings();
            s.title = QString("Titel %1").arg(++edit);
            editor->doOp(new RecogOpRecogExportSett(&doc, sel, s), QString("Schritt %1").arg(edit), sel);
        } else if (a == "save") {
            editor->setSaved();
        } else if (a == "undo") {
            // The target is an absolute index, not a distance, so undo and redo are moves to a
            // neighbouring index.
            editor->undoRedoTo(editor->currentIndex() - 1, sel);
        } else if (a == "redo") {
            editor->undoRedoTo(editor->currentIndex() + 1, sel);
        } else {
            // Skips the five characters of "goto " and keeps the sign: "goto -5" asks for index
            // -5, which the editor must clamp to 0, and "goto 99" must stop at the last step.
            editor->undoRedoTo(std::stoi(a.substr(5)), sel);
        }
    }
    EXPECT_EQ(editor->stepCount(), c.steps);
    EXPECT_EQ(editor->stepNames().size(), c.steps);
    EXPECT_EQ(editor->currentIndex(), c.current);
    EXPECT_EQ(editor->savedIndex(), c.saved);
    EXPECT_EQ(doc.isModified(), c.modified);
    // The title is the one of the last applied edit.
    QString undo;
    // Cutting the eight characters of "Schritt " leaves the edit's number: with "Schritt 3" to
    // undo, the title must be "Titel 3". With nothing left to undo, the title from before the
    // first edit must be back.
    if (editor->undoName(&undo))
        EXPECT_EQ(doc.exportSettings().title, "Titel " + undo.mid(8));
    else
        EXPECT_EQ(doc.exportSettings().title, initialTitle);
}

INSTANTIATE_TEST_SUITE_P(Sequences, RecogEditorSequenceTest, ::testing::ValuesIn(kHistoryCases),
                         [](const ::testing::TestParamInfo<HistoryCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(RecogEditorNames, UndoAndRedoNamesAndSilentMoves)
{
    RecogDoc doc;
    RecogEditor *editor = doc.editor();
    RecogSel sel;
    QString name = "x";
    // With no step to undo, the call returns false and also clears the string, so the old "x" must
    // not survive. The redo query accepts a null pointer when only the answer is wanted.
    EXPECT_FALSE(editor->undoName(&name));
    EXPECT_TRUE(name.isEmpty());
    EXPECT_FALSE(editor->redoName(nullptr));
    for (const char *step : {"Eins", "Zwei"}) {
        RecogExportSettings s = doc.exportSettings();
        s.title = step;
        editor->doOp(new RecogOpRecogExportSett(&doc, sel, s), step, sel);
    }
    EXPECT_EQ(editor->stepNames(), QStringList({"Eins", "Zwei"}));
    editor->undoRedoTo(1, sel);
    EXPECT_TRUE(editor->undoName(&name));
    EXPECT_EQ(name, "Eins");
    EXPECT_TRUE(editor->redoName(&name));
    EXPECT_EQ(name, "Zwei");

    // At the current index nothing happens and nothing is announced.
    QSignalSpy history(editor, &RecogEditor::si_undoRedoChanged);
    QSignalSpy done(editor, &RecogEditor::si_undoRedoDone);
    QSignalSpy changed(&doc, &AbstractDoc::si_changed);
    editor->undoRedoTo(1, sel);
    EXPECT_EQ(history.count() + done.count() + changed.count(), 0);
    editor->undoRedoTo(0, sel);
    EXPECT_EQ(history.count(), 1);
    EXPECT_EQ(done.count(), 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 0x40);
    // A save where the saved marker already stands announces nothing.
    editor->setSaved();
    EXPECT_EQ(history.count(), 1);
    // Moves over two steps but announces the history once, which makes 2. The first save at index
    // 2 makes 3, and the repeated one adds nothing.
    editor->undoRedoTo(2, sel);
    editor->setSaved();
    editor->setSaved();
    EXPECT_EQ(history.count(), 3);
    EXPECT_FALSE(doc.isModified());
}

// ---- sequences with finishing runs on a recognised document

class RecogEditorRunsTest : public UndoDocTest
{
protected:
    // A recognition-parameter drag of a few updates, committed.
    void dragParams(double factor)
    {
        // Follows the order of a live drag: begin, updates that each apply at once, then one
        // commit that records a single step. Each update scales the parameters read at the start,
        // so factors do not pile up within a drag, but a second drag starts from the result of the
        // first.
        auto *op = new RecogOpParamsDrag(doc.get(), sel);
        editor()->beginOp(op);
        RecogParams p = doc->toneTable().params;
        for (double f : {1.0, factor}) {
            RecogParams q = p;
            q.volThreshF *= f;
            editor()->updateOp(op->update(q), sel);
        }
        editor()->commit("Empfindlichkeit");
    }
    void dragTone(int voice)
    {
        // The result of update() decides whether doOpChecked records a step; the operation must
        // have its new tones before it is handed over.
        auto *op = new RecogOpTonesDrag(doc.get(), sel);
        editor()->doOpChecked(op, "Ton", op->update(withRaisedTone(voice)), sel);
    }
    RecogEditor *editor() const { return doc->editor(); }

    // Goes in as the selection before an operation and is overwritten by the editor with the one
    // valid afterwards.
    RecogSel sel;
};

TEST_F(RecogEditorRunsTest, RedoAfterParametersRestoresFinishedTonesWithoutARun)
{
    dragParams(1.3);
    EXPECT_TRUE(editor()->isFinishing());
    waitForRun(*doc);
    const RecogToneLists finished = doc->toneTable().tones();
    dragTone(0);
    const RecogToneLists edited = doc->toneTable().tones();
    // The finish operation went into the parameter step.
    EXPECT_EQ(editor()->stepNames(), QStringList({"Empfindlichkeit", "Ton"}));

    editor()->undoRedoTo(0, sel);
    // Nothing finished was recorded for the state before the parameter step, so going back there
    // has to recognise again.
    EXPECT_TRUE(editor()->isFinishing());
    // Let this run install its tones first; otherwise the comparison after the redo could pass on
    // tones that were never replaced.
    waitForRun(*doc);
    editor()->undoRedoTo(1, sel);
    EXPECT_FALSE(editor()->isFinishing());
    EXPECT_TRUE(doc->toneTable().tones() == finished);
    editor()->undoRedoTo(2, sel);
    EXPECT_FALSE(editor()->isFinishing());
    EXPECT_TRUE(doc->toneTable().tones() == edited);
}

TEST_F(RecogEditorRunsTest, UndoOfValuesAfterAToneDragRestoresTheHandEdits)
{
    dragTone(1);
    const RecogToneLists edited = doc->toneTable().tones();
    auto *op = new RecogOpVoiceTabValuesDrag(doc.get(), sel);
    QVector<VoiceValues> values = doc->voiceTable().voiceValues();
    values[0].recog.minPitch += 1;
    editor()->doOpChecked(op, "Stimme", op->update(values), sel);
    EXPECT_TRUE(editor()->isFinishing());
    waitForRun(*doc);
    // The voice edited by hand kept its tones through the run.
    EXPECT_TRUE(doc->toneTable().tones(1) == edited[1]);

    editor()->undoRedoTo(1, sel);
    EXPECT_FALSE(editor()->isFinishing());
    // Covers both voices: the run had replaced voice 0's tones, and undo must bring those back
    // along with the hand-edited ones of voice 1.
    EXPECT_TRUE(doc->toneTable().tones() == edited);
    // The local values hold the raised pitch, so one less is the original.
    EXPECT_EQ(doc->voiceTable().voiceValues()[0].recog.minPitch, values[0].recog.minPitch - 1);
}

TEST_F(RecogEditorRunsTest, UncheckedOperationAppliesOnceAndRecordsNothing)
{
    RecogExportSettings s = doc->exportSettings();
    s.title = "Ohne Schritt";
    QSignalSpy history(editor(), &RecogEditor::si_undoRedoChanged);
    // The false stands where update() results are passed elsewhere: the operation is applied, but
    // no step is made and the modified flag stays clear although the title changed.
    editor()->doOpChecked(new RecogOpRecogExportSett(doc.get(), sel, s), "Export", false, sel);
    EXPECT_EQ(doc->exportSettings().title, "Ohne Schritt");
    EXPECT_EQ(editor()->stepCount(), 0);
    EXPECT_EQ(history.count(), 0);
    EXPECT_FALSE(doc->isModified());
    // An input operation restarts the run even unrecorded.
    editor()->doOpChecked(new RecogOpBeatTabDrag(doc.get(), sel), "Takt", false, sel);
    EXPECT_TRUE(editor()->isFinishing());
    EXPECT_EQ(editor()->stepCount(), 0);
    waitForRun(*doc);
}

TEST_F(RecogEditorRunsTest, TwoInputChangesInARowInstallOneResult)
{
    QSignalSpy changed(doc.get(), &AbstractDoc::si_changed);
    QSignalSpy finishing(editor(), &RecogEditor::si_finishingChanged);
    dragParams(1.2);
    // Begins without waiting for the first drag's run, which is thereby stopped and must not
    // install its result.
    dragParams(1.4);
    waitForRun(*doc);
    // Counts only 0x30, the value announced when a run installs its tones, since si_changed also
    // reports other changes.
    int installs = 0;
    for (const QList<QVariant> &args : changed)
        installs += args.at(0).toInt() == 0x30 ? 1 : 0;
    EXPECT_EQ(installs, 1);
    // Each drag update restarted the run: every start has its end.
    ASSERT_EQ(finishing.count() % 2, 0);
    EXPECT_FALSE(finishing.last().at(0).toBool());
    EXPECT_EQ(editor()->stepNames(), QStringList({"Empfindlichkeit", "Empfindlichkeit"}));
}

TEST_F(RecogEditorRunsTest, SelectionAfterDropsTonesARunReplaces)
{
    QVector<VoiceValues> values = doc->voiceTable().voiceValues();
    values[1].recog.active = false;
    // Set directly on the table, not through the editor, so it adds no step and starts no run.
    doc->voiceTable().setVoiceValues(values);
    sel.setTones({RecogSelTone(0, 0), RecogSelTone(1, 0)});
    dragParams(1.1);
    // Checked before the run ends: the selection shrinks with the operation itself. Voice 0 will
    // get new tones, so its entry goes, while voice 1 has recognition off and keeps its entry.
    EXPECT_EQ(sel.tones, QVector<RecogSelTone>({RecogSelTone(1, 0)}));
    waitForRun(*doc);

    // A tone drag hands back its selection after, and undo the one before.
    RecogSel before;
    before.setTones({RecogSelTone(0, 0)});
    RecogSel after;
    after.setTones({RecogSelTone(0, 1)});
    auto *op = new RecogOpTonesDrag(doc.get(), before);
    editor()->doOpChecked(op, "Ton", op->update(withRaisedTone(0), &after), sel);
    EXPECT_EQ(sel, after);
    editor()->undoRedoTo(editor()->currentIndex() - 1, sel);
    // sel held voice 1's tone when the drag was applied, so this shows that undo returns the
    // selection given to the operation's constructor.
    EXPECT_EQ(sel, before);
}

} // namespace
