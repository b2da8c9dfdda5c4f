// The library clock, and the library's start-up objects that must exist before
// main. Static libraries leave out units that nothing references, so every binary
// linking the library is told to keep this one (see the anchor below and the
// library's CMakeLists.txt).
#include "VltClock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QTime>

#include <algorithm>
#include <cstdlib>

// Referenced by the linker option of the library's users.
extern "C" {
int marisco_vltHelper_startupAnchor = 0;
}

namespace {

struct LibraryClock
{
    QMutex mutex;
    QElapsedTimer timer;
    LibraryClock() { timer.start(); }
};

// Built on first use, so readings from other units' start-up code are safe too.
LibraryClock &libraryClock()
{
    static LibraryClock clock;
    return clock;
}

struct LibraryStartup
{
    LibraryStartup()
    {
        libraryClock();
        // Every later qrand of the program draws from this seed.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        qsrand(uint(QTime(0, 0).secsTo(QTime::currentTime())));
        QT_WARNING_POP
    }
} libraryStartup;

} // namespace

namespace VltHelper {

double getTimeSec()
{
    LibraryClock &clock = libraryClock();
    QMutexLocker lock(&clock.mutex);
    // Nanoseconds rather than whole milliseconds: a wait measured on this clock
    // must never end before its time.
    return double(clock.timer.nsecsElapsed()) / 1e9;
}

void waitSec(double seconds, bool excludeUserInput)
{
    const double start = getTimeSec();
    if (!(seconds > 0.0))
        return;
    const auto flags = excludeUserInput ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents;
    while (start + seconds > getTimeSec()) {
        QThread::msleep(10);
        QCoreApplication::processEvents(flags);
    }
    // Input held back here must reach the next pass of the event loop; Qt's glib
    // dispatcher would otherwise keep it until something else wakes it.
    if (excludeUserInput) {
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
    }
}

} // namespace VltHelper
