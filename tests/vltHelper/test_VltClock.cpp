// The library clock with its wait, and the stacked widget that follows its page.
#include "vltHelper/QStackedWidgetX.h"
#include "vltHelper/VltClock.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <limits>
#include <thread>
#include <vector>

using namespace VltHelper;

namespace {

TEST(VltClock, ReadingsNeverDecreaseOnAnyThread)
{
    // Each thread compares its own successive readings only, so the test asks nothing about the
    // order of readings taken on different threads.
    std::vector<std::thread> threads;
    // There is one slot per thread, and the vector keeps its size while they run, so the threads
    // write to distinct elements and need no lock.
    std::vector<int> decreases(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &decreases] {
            double last = getTimeSec();
            for (int i = 0; i < 20000; ++i) {
                const double now = getTimeSec();
                // Equal readings are allowed, since two calls may fall within one clock step.
                if (now < last)
                    ++decreases[t];
                last = now;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    for (int d : decreases)
        EXPECT_EQ(d, 0);
    EXPECT_GT(getTimeSec(), 0.0);
}

TEST(VltClock, WaitSecReturnsAtOnceForNothingToWait)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // An interval of 0 makes the timer due at once, so even a single pass of the event loop would
    // raise ticks.
    timer.start(0);
    // NaN needs its own case because every ordered comparison with it is false: a guard written as
    // s <= 0 would let it through.
    for (double s : {0.0, -1.0, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        waitSec(s, false);
    EXPECT_EQ(ticks, 0) << "no event processing at all";
}

TEST(VltClock, WaitSecNeverEndsEarlyAndRunsTimers)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    // The shortest wait may end before the 5 ms timer is first due, so ticks are judged after all
    // three waits, which together last at least 64 ms.
    for (double s : {0.001, 0.013, 0.05}) {
        QElapsedTimer watch;
        watch.start();
        waitSec(s, true);
        // Only the lower bound is checked, as a busy machine may stretch a wait by any amount.
        EXPECT_GE(watch.nsecsElapsed(), qint64(s * 1e9)) << s;
    }
    EXPECT_GT(ticks, 0);
}

// The library seeds the program's qrand before main with the seconds since midnight.
TEST(VltClock, RandomSeedIsTheSecondsSinceMidnightAtStart)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const int first = qrand();
    // The first qrand result was drawn before this line, and it must be this thread's first draw
    // since seeding, because an earlier one would have moved the sequence on.
    const int now = QTime(0, 0).secsTo(QTime::currentTime());
    // The helper thread writes this flag and it is read after the join, so the two accesses cannot
    // overlap.
    bool found = false;
    // qrand's state is per thread: try the seeds of the last hour on a thread of its own.
    std::thread([&] {
        for (int back = 0; back <= 3600 && !found; ++back) {
            // Adding a day before the modulo keeps seeds valid across midnight: with now = 600
            // (00:10) and back = 900 the seed is 86100, which is 23:55 of the day before.
            qsrand(uint((now - back + 86400) % 86400));
            found = qrand() == first;
        }
    }).join();
    QT_WARNING_POP
    EXPECT_TRUE(found);
}

// Presses and releases the left button over the middle of the button's window,
// queued the way the window system delivers input.
void queueWindowSystemClick(QPushButton &button)
{
    // The handle exists once the button has a native window, so the button must have been shown
    // before this is called.
    QWindow *window = button.windowHandle();
    const QPointF local(button.width() / 2.0, button.height() / 2.0);
    const QPointF global = button.mapToGlobal(local.toPoint());
    // Asynchronous delivery only queues the event. Synchronous delivery would handle it here,
    // before the wait under test begins.
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
}

TEST(VltClock, WaitSecExcludingUserInputLeavesClicksQueued)
{
    QPushButton button("Klick");
    button.resize(120, 40);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QSignalSpy clicked(&button, &QPushButton::clicked);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);

    queueWindowSystemClick(button);
    waitSec(0.05, true);
    // Ticks show that the wait did process events, so the missing click below comes from the
    // exclusion and not from an idle wait.
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(clicked.count(), 0) << "the click waits until input is processed again";
    // The event loop's next passes deliver it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.count() == 1; }, 5000));

    // Without the exclusion the click arrives during the wait.
    queueWindowSystemClick(button);
    waitSec(0.05, false);
    // The spy counts from its creation, so 2 means the earlier click plus the one delivered in
    // this wait.
    EXPECT_EQ(clicked.count(), 2);
}

// ---- QStackedWidgetX

struct SizedPage : QWidget
{
    QSize hint, minHint;
    SizedPage(QSize h, QSize m, QSizePolicy policy) : hint(h), minHint(m) { setSizePolicy(policy); }
    QSize sizeHint() const override { return hint; }
    QSize minimumSizeHint() const override { return minHint; }
};

TEST(QStackedWidgetX, SizeHintFollowsTheCurrentPageOnlyWhenAsked)
{
    // This differs from a default QSizePolicy in both directions, so a policy taken over from the
    // second page can be told apart.
    const QSizePolicy smallPolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    for (bool follows : {false, true}) {
        QStackedWidgetX stack;
        stack.setSizeFollowsCurrent(follows);
        stack.addWidget(new SizedPage(QSize(400, 300), QSize(200, 150), QSizePolicy()));
        stack.addWidget(new SizedPage(QSize(40, 30), QSize(20, 15), smallPolicy));
        // The first page added becomes current, so this hint is taken while the large page is
        // showing.
        const QSize largeHint = stack.sizeHint();
        stack.setCurrentIndex(1);
        if (follows) {
            EXPECT_EQ(stack.sizeHint(), QSize(40, 30));
            EXPECT_EQ(stack.minimumSizeHint(), QSize(20, 15));
            EXPECT_EQ(stack.sizePolicy(), smallPolicy);
        } else {
            EXPECT_EQ(stack.sizeHint(), largeHint);
            // The lower bound shows that the hidden large page still counts although the small one
            // is current.
            EXPECT_GE(stack.sizeHint().width(), 400);
            EXPECT_NE(stack.sizePolicy(), smallPolicy);
        }
    }
}

} // namespace
