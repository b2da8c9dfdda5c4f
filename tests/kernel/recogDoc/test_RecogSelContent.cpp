// Selections that come back from a damaged project, given to the edit
// facade and to the selection snapshot: entries that name no beat mark or
// tone are passed over. The snapshot's equality ignores aligned times.
#include "kernel/recogDoc/RecogEdits.h"

#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogEditor.h"
#include "kernel/recogDoc/RecogSel.h"
#include "kernel/recogDoc/RecogSelContent.h"

#include <QStringList>

#include <gtest/gtest.h>

#include "UndoTestSupport.h"

using namespace testing::marisco;

namespace {

class SelectionDocTest : public UndoDocTest
{
protected:
    void setMarks(const QVector<BeatTabMark> &marks)
    {
        doc->beatTab().setMarks(marks);
        doc->beatTab().recalc(doc->toneAreas());
    }

    RecogSel sel;
};

class RecogEditsSelectionTest : public SelectionDocTest
{
};

class RecogSelContentTest : public SelectionDocTest
{
};

TEST_F(RecogEditsSelectionTest, BeatMarkKindPassesOverIndicesThatNameNoMark)
{
    const int n = doc->frameCount();
    setMarks({BeatTabMark{n / 4, 1}, BeatTabMark{n / 2, 1}});
    waitForRun(*doc);
    // A selection read from a damaged project: indices beyond the marks.
    sel.setBeatMarks({1, 2, 40000});
    doc->edits()->setBeatMarkKind(0, sel);
    EXPECT_EQ(doc->beatTab().marks(), QVector<BeatTabMark>({BeatTabMark{n / 4, 1}, BeatTabMark{n / 2, 0}}));
    EXPECT_EQ(doc->editor()->stepNames(), QStringList({"Schlagmarke (Eigenschaften)"}));
    waitForRun(*doc);

    // Without selected marks nothing changes and no step is recorded.
    sel.setTones({RecogSelTone(0, 0)});
    doc->edits()->setBeatMarkKind(1, sel);
    EXPECT_EQ(doc->beatTab().marks()[1].kind, 0);
    EXPECT_EQ(doc->editor()->stepCount(), 1);
    waitForRun(*doc);
}

TEST_F(RecogSelContentTest, SkipsMissingEntriesAndIgnoresAlignedTimes)
{
    const int n = doc->frameCount();
    setMarks({BeatTabMark{n / 4, 1}});
    RecogSel marks;
    marks.setBeatMarks({0, 3, -1});
    RecogSelContent a;
    a.assign(marks, *doc);
    EXPECT_EQ(a.marks, QVector<BeatTabMark>({BeatTabMark{n / 4, 1}}));
    EXPECT_TRUE(a.tones.isEmpty());

    RecogSel tones;
    tones.setTones({RecogSelTone(0, 0), RecogSelTone(0, 100000), RecogSelTone(9, 0)});
    RecogSelContent b;
    b.assign(tones, *doc);
    ASSERT_EQ(b.tones.size(), 1);
    EXPECT_TRUE(b.marks.isEmpty());
    RecogSelContent c = b;
    c.tones[0].quantStart += CFraction(1, 3);
    EXPECT_EQ(b, c);
    c.tones[0].pitch += 1;
    EXPECT_NE(b, c);
    EXPECT_NE(a, b);
}

} // namespace
