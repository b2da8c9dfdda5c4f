// The progress protocols: area mapping, the worker protocol's throttle and cancel,
// the dialog protocol.
#include "CBackgrWorkGroup.h"
#include "CBackgrWorkProt.h"
#include "CBackgrWorkProtDlg.h"
#include "CBackgrWorkProtWorker.h"
#include "ProgramClock.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace {

// NaN fails every ordered comparison, so a clamp built from plain < and > tests can let it
// through. The tests below expect it to count as 0: as a progress it gives the lower end of the
// area, as a bound it gives 0.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Keeps every value that the base class hands to report, so a test sees the progress after the
// mapping into the area. The preset answer plays the part of the user: false means cancel.
class RecordingProt : public CBackgrWorkProt
{
public:
    bool report(double value) override
    {
        reports.push_back(value);
        return answer;
    }
    std::vector<double> reports;
    bool answer = true;
};

void expectArea(const CBackgrWorkProt &p, double from, double to)
{
    // Both start values lie outside 0..1, so a bound that getArea left unset cannot pass as a real
    // one.
    double f = -1, t = -1;
    p.getArea(f, t);
    EXPECT_DOUBLE_EQ(f, from);
    EXPECT_DOUBLE_EQ(t, to);
}

TEST(CBackgrWorkProt, ProgressIsMappedIntoTheAreaAndClamped)
{
    RecordingProt p;
    expectArea(p, 0.0, 1.0);
    p.setArea(0.2, 0.6);
    // In the area 0.2..0.6 a progress of 0.5 becomes 0.2 + 0.5 * 0.4 = 0.4. The next two values
    // are clamped to 1 and 0 first and so land on the ends, 0.6 and 0.2.
    EXPECT_TRUE(p.setProgress(0.5));
    EXPECT_TRUE(p.setProgress(2.0));
    EXPECT_TRUE(p.setProgress(-1.0));
    EXPECT_TRUE(p.setProgress(0.25));
    EXPECT_TRUE(p.setProgress(NaN));
    ASSERT_EQ(p.reports.size(), 5u);
    EXPECT_DOUBLE_EQ(p.reports[0], 0.4);
    EXPECT_DOUBLE_EQ(p.reports[1], 0.6);
    EXPECT_DOUBLE_EQ(p.reports[2], 0.2);
    EXPECT_DOUBLE_EQ(p.reports[3], 0.3);
    EXPECT_DOUBLE_EQ(p.reports[4], 0.2);
    // current gives the mapped value of the last report, not the fraction the caller passed.
    EXPECT_DOUBLE_EQ(p.current(), 0.2);

    // update repeats the last value; the answer passes through.
    p.setProgress(0.75);
    // Changed only after the 0.75 was reported as 0.2 + 0.75 * 0.4 = 0.5, so the false can come
    // only from the later calls.
    p.answer = false;
    EXPECT_FALSE(p.update());
    EXPECT_DOUBLE_EQ(p.reports.back(), 0.5);
    EXPECT_FALSE(p.setProgress(1.0));
}

TEST(CBackgrWorkProt, SubAreasAndAreasAreClampedAndOrdered)
{
    RecordingProt p;
    // Part 3 of 6, counted from 0, in the range 0..0.6: each part is 0.1 wide, which gives
    // 0.3..0.4.
    p.setSubArea(3, 6, 0.0, 0.6);
    expectArea(p, 0.3, 0.4);
    // An index past the end is taken as the last part, here 5 of 6; a negative one is taken as
    // part 0.
    p.setSubArea(9, 6, 0.0, 1.0);
    expectArea(p, 5.0 / 6.0, 1.0);
    p.setSubArea(-2, 6, 0.0, 1.0);
    expectArea(p, 0.0, 1.0 / 6.0);
    // A count of 0 behaves like a single part, so nothing is divided by zero, and the reversed
    // bounds come back in rising order.
    p.setSubArea(0, 0, 0.8, 0.2);
    expectArea(p, 0.2, 0.8);
    // NaN becomes 0 and 2.0 becomes 1 before the split, so part 1 of 2 is the upper half.
    p.setSubArea(1, 2, NaN, 2.0);
    expectArea(p, 0.5, 1.0);
    p.setArea(1.5, -0.5);
    expectArea(p, 0.0, 1.0);
    p.setArea(0.7, 0.3);
    expectArea(p, 0.3, 0.7);
    p.setArea(NaN, 0.5);
    expectArea(p, 0.0, 0.5);
}

TEST(CBackgrWorkProt, NestedStepsRunTheDisplayOnceFromZeroToOne)
{
    // A step subdivides its own area into parts and restores it afterwards.
    RecordingProt p;
    p.setArea(0.5, 1.0);
    double from, to;
    // The bounds are read before the loop because each setSubArea replaces the current area.
    // Reading them again inside the loop would make the second part a piece of the first.
    p.getArea(from, to);
    for (int i = 0; i < 2; ++i) {
        p.setSubArea(i, 2, from, to);
        p.setProgress(0.0);
        p.setProgress(1.0);
    }
    p.setArea(from, to);
    // The comparison is exact, which works because quarters have exact binary values. 0.75 appears
    // twice: as the end of the first part and as the start of the second.
    EXPECT_EQ(p.reports, (std::vector<double>{0.5, 0.75, 0.75, 1.0}));
}

TEST(CBackgrWorkProt, NullProtocolMeansNoReportsAndNoCancel)
{
    // The free functions let a caller without a protocol skip its own null check: null answers
    // true, which means go on. With a protocol they pass its answer through.
    EXPECT_TRUE(protSetProgress(nullptr, 0.5));
    EXPECT_TRUE(protUpdate(nullptr));
    RecordingProt p;
    p.answer = false;
    EXPECT_FALSE(protSetProgress(&p, 0.5));
    EXPECT_FALSE(protUpdate(&p));
}

// Waits (without a busy loop) until the program clock has passed t.
void waitUntilClock(double t)
{
    while (getTimeSec() <= t)
        QThread::msleep(5);
}

// Collects the first argument of each recorded signal, in the order of emission.
std::vector<double> emitted(const QSignalSpy &spy)
{
    std::vector<double> v;
    for (const QList<QVariant> &args : spy)
        v.push_back(args.at(0).toDouble());
    return v;
}

TEST(CBackgrWorkProtWorker, ThrottlesButNeverHoldsBackZeroAndOne)
{
    CBackgrWorkProtWorker p;
    QSignalSpy spy(&p, &CBackgrWorkProtWorker::si_progressChanged);
    waitUntilClock(0.06); // past the initial time stamp of 0

    // The time is taken before the first report, so the quick test below covers the whole span in
    // which 0.1 and 0.12 compete for the 0.05 s throttle.
    const double t0 = getTimeSec();
    EXPECT_TRUE(p.report(0.1));
    EXPECT_TRUE(p.report(0.1));
    EXPECT_TRUE(p.report(0.12));
    // Measured before the reports of 1.0 and 0.0, since those pass whatever the clock says. Only
    // the fate of 0.12 depends on the time.
    const bool quick = getTimeSec() < t0 + 0.05;
    EXPECT_TRUE(p.report(1.0));
    // The repeated 1.0 sends no second signal: the ends of the range get past the throttle, but an
    // unchanged value does not.
    EXPECT_TRUE(p.report(1.0));
    EXPECT_TRUE(p.report(0.0));
    if (quick)
        EXPECT_EQ(emitted(spy), (std::vector<double>{0.1, 1.0, 0.0}));
    else // the machine stalled between the reports: 0.12 may pass the throttle
        EXPECT_EQ(emitted(spy).front(), 0.1);

    // After more than 0.05 s a new value passes again.
    waitUntilClock(getTimeSec() + 0.06);
    // The earlier signals are dropped so that the list below holds only what passes after the
    // wait.
    spy.clear();
    EXPECT_TRUE(p.report(0.3));
    EXPECT_EQ(emitted(spy), (std::vector<double>{0.3}));
}

TEST(CBackgrWorkProtWorker, CancelFromAnotherThreadTurnsEveryLaterAnswerToFalse)
{
    CBackgrWorkProtWorker p;
    QSignalSpy spy(&p, &CBackgrWorkProtWorker::si_progressChanged);
    EXPECT_FALSE(p.isCanceled());
    EXPECT_TRUE(p.setProgress(0.0));
    std::thread gui([&p] { p.cancel(); });
    // The join ensures that the cancel has taken effect before the checks start.
    gui.join();
    EXPECT_TRUE(p.isCanceled());
    // A cancelled protocol answers false but still sends 1.0. The update that follows repeats that
    // value and adds no signal, so the list ends with a single 1.0.
    EXPECT_FALSE(p.setProgress(1.0));
    EXPECT_FALSE(p.update());
    // Reports still leave as signals after the cancel.
    EXPECT_EQ(emitted(spy), (std::vector<double>{0.0, 1.0}));
}

TEST(CBackgrWorkProtWorker, SignalReachesTheGuiThreadQueued)
{
    CBackgrWorkProtWorker p;
    std::vector<double> received;
    QObject receiver;
    // The receiver object decides where the lambda runs. It lives in the test's thread and the
    // signal comes from another one, so Qt queues the call; without this context object the lambda
    // would run directly in the worker.
    QObject::connect(&p, &CBackgrWorkProtWorker::si_progressChanged, &receiver, [&](double v) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        received.push_back(v);
    });
    std::thread worker([&p] {
        p.setProgress(0.0);
        p.setProgress(1.0);
    });
    worker.join();
    // Queued calls wait in the receiver's event queue until events are processed. Both are posted
    // by now because the worker has been joined.
    QCoreApplication::processEvents();
    EXPECT_EQ(received, (std::vector<double>{0.0, 1.0}));
}

TEST(CBackgrWorkProtDlg, ShowsTenThousandStepsAndTheTexts)
{
    // Created on the heap so that the test can destroy it halfway and look at the cursor
    // afterwards.
    auto *p = new CBackgrWorkProtDlg(nullptr, "");
    QProgressDialog *d = p->dialog();
    EXPECT_EQ(d->windowTitle(), "Bitte warten");
    EXPECT_EQ(d->labelText(), "In Arbeit...");
    EXPECT_TRUE(d->isModal());
    EXPECT_FALSE(d->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(d->minimum(), 0);
    EXPECT_EQ(d->maximum(), 10000);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);

    p->setArea(0.0, 0.5);
    // 0.66666 in the area 0..0.5 is 0.33333, and of 10000 steps that is 3333 after the fraction is
    // dropped.
    EXPECT_TRUE(p->setProgress(0.66666));
    EXPECT_EQ(d->value(), 3333);
    EXPECT_TRUE(d->isVisible());
    delete p;
    // Qt keeps override cursors on a stack for the whole application, so the protocol must take
    // its own off again when it is destroyed.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    CBackgrWorkProtDlg named(nullptr, "Berechne Spektrum...");
    EXPECT_EQ(named.dialog()->labelText(), "Berechne Spektrum...");
}

TEST(CBackgrWorkProtDlg, CancelButtonCancelsEveryLaterReport)
{
    CBackgrWorkProtDlg p(nullptr, "Lade...");
    EXPECT_TRUE(p.setProgress(0.1));
    QPushButton *cancel = p.dialog()->findChild<QPushButton *>();
    ASSERT_NE(cancel, nullptr);
    // click emits its signal before it returns, so no event processing is needed before the next
    // report.
    cancel->click();
    EXPECT_FALSE(p.setProgress(0.2));
    // The cancel lasts: a second question gets false again, without another click.
    EXPECT_FALSE(p.update());
}

// The smallest group that can be created: start and finish do nothing, because the test looks only
// at how the tasks are kept.
class TestGroup : public CBackgrWorkGroup
{
public:
    CBackgrWorkProt *addProt(const QString &name, const QString &text) override
    {
        auto *p = new RecordingProt;
        QObject::connect(p, &QObject::destroyed, [this] { ++deleted; });
        appendTask(name, text, p);
        return p;
    }
    void start() override {}
    void finish() override {}
    // Static because the protocols are deleted in the base class part, when the TestGroup part of
    // the object is already gone. A plain member could no longer be counted up then.
    static int deleted;
};
int TestGroup::deleted = 0;

TEST(CBackgrWorkGroup, KeepsTheTasksInOrderAndDeletesTheirProtocols)
{
    // The counter outlives the groups, so it starts from 0 here even when the test is repeated in
    // one process.
    TestGroup::deleted = 0;
    {
        // The inner scope destroys the group, and with it the protocols, before the count is
        // checked.
        TestGroup g;
        CBackgrWorkProt *a = g.addProt("SPEC", "Berechne Spektrum...");
        CBackgrWorkProt *b = g.addProt("CARPET", "Berechne Tonteppich...");
        EXPECT_EQ(g.names(), (QVector<QString>{"SPEC", "CARPET"}));
        EXPECT_EQ(g.texts(), (QVector<QString>{"Berechne Spektrum...", "Berechne Tonteppich..."}));
        EXPECT_EQ(g.protocols(), (QVector<CBackgrWorkProt *>{a, b}));
    }
    EXPECT_EQ(TestGroup::deleted, 2);
}

} // namespace
