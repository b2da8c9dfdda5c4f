// The work-group progress dialog: rows, throttle, ticks, cancel, start and finish.
#include "BackgrWorkGroupDlg.h"
#include "CBackgrWorkGroupDlg.h"
#include "CBackgrWorkGroupDlgProt.h"
#include "IncludeIcon.h"
#include "ProgramClock.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The group the recognition document builds for a new project.
const QVector<QString> NAMES{"SPEC", "CARPET", "TUNE", "KEY", "ONSETS"};
// Goes with NAMES by index, so both lists need the same length and order.
const QVector<QString> TEXTS{"Berechne Spektrum...", "Berechne Tonteppich...", "Erkenne Stimmung...",
                             "Erkenne Tonart...", "Erkenne Töne..."};

// Reports less than 0.05 s after a shown one may be held back, so this waits 0.06 s. It measures
// with getTimeSec(), as the tests do, and runs no event loop, so the dialog gets no events
// meanwhile.
void waitPastThrottle()
{
    const double until = getTimeSec() + 0.06;
    while (getTimeSec() <= until)
        QThread::msleep(5);
}

class GroupDialog : public ::testing::Test
{
protected:
    // All tasks are added before start(), which builds the dialog with one row for each. The wait
    // at the end lets the first report of a test through, whatever start() itself has shown.
    void SetUp() override
    {
        group = new CBackgrWorkGroupDlg(nullptr, "");
        for (int i = 0; i < NAMES.size(); ++i)
            prots.append(group->addProt(NAMES[i], TEXTS[i]));
        group->start();
        ASSERT_NE(group->dialog(), nullptr);
        dlg = group->dialog();
        waitPastThrottle();
    }
    void TearDown() override { delete group; }

    CBackgrWorkGroupDlg *group = nullptr;
    QVector<CBackgrWorkProt *> prots;
    // Belongs to the group: finish() deletes it, and this pointer must not be used after that.
    BackgrWorkGroupDlg *dlg = nullptr;
};

TEST_F(GroupDialog, FiveRowsNamedByTheirTasks)
{
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->isModal());
    EXPECT_EQ(dlg->windowTitle(), "Bitte warten");
    EXPECT_FALSE(dlg->windowFlags() & Qt::WindowContextHelpButtonHint);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    // The override cursor holds for the whole application, so start() and finish() have to set and
    // remove it in pairs.
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(static_cast<CBackgrWorkGroupDlgProt *>(prots[i])->row(), i);
        EXPECT_EQ(dlg->bar(i)->format(), "  " + TEXTS[i]);
        EXPECT_EQ(dlg->bar(i)->value(), 0);
        EXPECT_GE(dlg->bar(i)->minimumWidth(), 300);
        // Before its first report a row shows no number at all; "0%" appears only once 0 has been
        // reported.
        EXPECT_EQ(dlg->percentLabel(i)->text(), "");
    }
    EXPECT_EQ(group->names(), NAMES);
}

TEST_F(GroupDialog, ThrottledUpdatesAndTheTick)
{
    const double t0 = getTimeSec();
    EXPECT_TRUE(prots[0]->setProgress(0.5));
    // Held back, yet the answer is still true: the return value tells whether to go on, not
    // whether the report was shown.
    EXPECT_TRUE(prots[0]->setProgress(0.51));
    // On a slow machine the second report may come late enough to be shown rightly. The clock is
    // read after both, so the checks run only when the pair was surely inside 0.05 s.
    const bool quick = getTimeSec() < t0 + 0.05;
    if (quick) {
        EXPECT_EQ(dlg->bar(0)->value(), 50);
        EXPECT_EQ(dlg->percentLabel(0)->text(), "50%");
    }
    // 1 is never held back, and shows the tick instead of a number.
    EXPECT_TRUE(prots[0]->setProgress(1.0));
    EXPECT_EQ(dlg->bar(0)->value(), 100);
    EXPECT_FALSE(dlg->percentLabel(0)->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(dlg->percentLabel(0)->text(), "");

    // The throttle is shared: a report on row 1 right after row 0's is not shown.
    waitPastThrottle();
    const double t1 = getTimeSec();
    EXPECT_TRUE(prots[2]->setProgress(0.2));
    EXPECT_TRUE(prots[1]->setProgress(0.7));
    if (getTimeSec() < t1 + 0.05) {
        EXPECT_EQ(dlg->bar(1)->value(), 0);
        EXPECT_EQ(dlg->percentLabel(1)->text(), "");
    }
    EXPECT_EQ(dlg->bar(2)->value(), 20);
    // 0 is never held back either.
    EXPECT_TRUE(prots[3]->setProgress(0.0));
    EXPECT_EQ(dlg->percentLabel(3)->text(), "0%");
}

// Traced: 0.33333 is 33.333 percent and shows 33, 0.004 is 0.4 and shows 0, 0.425 is 42.5 and
// shows 43. The waits between the reports are needed, as these values would otherwise be held
// back.
TEST_F(GroupDialog, PercentagesRoundHalvesUp)
{
    prots[4]->setProgress(0.33333);
    EXPECT_EQ(dlg->bar(4)->value(), 33);
    EXPECT_EQ(dlg->percentLabel(4)->text(), "33%");
    waitPastThrottle();
    prots[4]->setProgress(0.004);
    EXPECT_EQ(dlg->bar(4)->value(), 0);
    EXPECT_EQ(dlg->percentLabel(4)->text(), "0%");
    waitPastThrottle();
    prots[4]->setProgress(0.425);
    EXPECT_EQ(dlg->percentLabel(4)->text(), "43%");
}

// Cancelling only sets a mark in the dialog, which stays open. The tasks learn of it from the
// false that update() and setProgress() return, and rows other than the last one reported get the
// same answer.
TEST_F(GroupDialog, CancelOnlyMarksAndEveryRowAnswersFalse)
{
    EXPECT_TRUE(prots[1]->setProgress(0.1));
    QPushButton *cancel = dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel);
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(prots[1]->update());
    EXPECT_FALSE(prots[4]->setProgress(0.5));

    // Escape and closing the window cancel the same way and keep it open.
    QTest::keyClick(dlg, Qt::Key_Escape);
    dlg->close();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->isCancelled());
}

TEST_F(GroupDialog, StartTwiceShowsOneDialogAndFinishDetachesTheRows)
{
    group->start();
    EXPECT_EQ(group->dialog(), dlg);
    int dialogs = 0;
    // Looks at all top-level widgets, because a second dialog would not show up through
    // group->dialog().
    for (QWidget *w : QApplication::topLevelWidgets())
        dialogs += qobject_cast<BackgrWorkGroupDlg *>(w) != nullptr;
    EXPECT_EQ(dialogs, 1);

    QPointer<BackgrWorkGroupDlg> watched = dlg;
    group->finish();
    // No event loop runs between finish() and this check, so the dialog must be deleted at once
    // and not later.
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(group->dialog(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(prots[0]->setProgress(0.5)); // reports to nothing, never cancels
    // A second finish() must not take away a cursor that it did not set.
    group->finish();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A dialog needs both a task and a call of start(). When either is missing the cursor stays
// untouched as well, and reports are still answered with true.
TEST(GroupDialogPlain, WithoutTasksOrStartThereIsNoDialog)
{
    CBackgrWorkGroupDlg empty(nullptr, "Projekt");
    empty.start();
    EXPECT_EQ(empty.dialog(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    CBackgrWorkGroupDlg notStarted(nullptr, "");
    CBackgrWorkProt *p = notStarted.addProt("SPEC", "Rekonstruiere Spektrum...");
    EXPECT_TRUE(p->setProgress(0.5));
    notStarted.finish();
    EXPECT_EQ(notStarted.dialog(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(GroupDialogPlain, WideRowTextsWidenTheirBars)
{
    const QString wide = QString("Rekonstruiere Tonteppich ").repeated(4);
    BackgrWorkGroupDlg dlg({"Kurz", wide}, "Projekt laden", nullptr);
    QProgressBar *bar = dlg.bar(1);
    const int textWidth = QFontMetrics(bar->font()).horizontalAdvance("  " + wide);
    // The bar is one and a half times as wide as its text but at least 300, and 200 is where the
    // two meet. Only a wider text proves that the factor is used.
    ASSERT_GT(textWidth, 200);
    EXPECT_EQ(bar->minimumWidth(), qRound(1.5 * textWidth));
    EXPECT_EQ(dlg.bar(0)->minimumWidth(), 300);
    // findChild() returns the first label it meets, which has to be the heading and not a percent
    // label of a row.
    auto *top = dlg.findChild<QLabel *>();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->text(), "Projekt laden");
}

// Writes a picture of the five-row dialog for a person to look at, when
// MARISCO_SCREENSHOT_DIR names a folder. On a real display server, for example:
//   MARISCO_SCREENSHOT_DIR=$PWD/testtmp QT_QPA_PLATFORM=xcb xvfb-run -a bin/test_foundation_groupdlg
TEST(GroupDialogPlain, Screenshot)
{
    const QString dir = qEnvironmentVariable("MARISCO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "MARISCO_SCREENSHOT_DIR not set";
    CBackgrWorkGroupDlg group(nullptr, "");
    QVector<CBackgrWorkProt *> prots;
    for (int i = 0; i < NAMES.size(); ++i)
        prots.append(group.addProt(NAMES[i], TEXTS[i]));
    group.start();
    // Four values for five rows: two ticks, a part of the way, a zero, and a last row that has had
    // no report.
    const double values[] = {1.0, 1.0, 0.33333, 0.0};
    for (int i = 0; i < 4; ++i) {
        // Without the wait 0.33333 would be held back, as it follows right after another report; 1
        // and 0 would get through anyway.
        waitPastThrottle();
        prots[i]->setProgress(values[i]);
    }
    // Runs the event loop, so that the window is laid out and painted before it is grabbed.
    QTest::qWait(200);
    const QString path = dir + "/work-group-dialog.png";
    EXPECT_TRUE(group.dialog()->grab().save(path)) << path.toStdString();
}

} // namespace
