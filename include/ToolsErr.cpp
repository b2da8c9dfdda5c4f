#include "ToolsErr.h"

#include <QApplication>
#include <QAtomicInt>
#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// How long a worker waits for the GUI thread to start showing its box before it
// concludes the GUI thread is blocked (waiting for this very worker) and exits.
const int kGuiPickupTimeoutMs = 3000;

void showErrBox(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.exec();
}

[[noreturn]] void endProcess(bool onMainThread)
{
    fflush(stdout);
    fflush(stderr);
    if (onMainThread)
        std::exit(1);
    // From a worker, running the static destructors would wait for the thread
    // pool, which holds this very thread: end without them.
    std::_Exit(1);
}

} // namespace

QString errBoxText(const QString &msg)
{
    return QCoreApplication::translate("Tools_ERR",
                                       "Bei der Ausführung des Programms ist ein Fehler aufgetreten.\n\n%1\n\n"
                                       "Das Programm wird beendet.")
        .arg(msg);
}

bool errCanShowBox()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return false;
    const QString platform = QGuiApplication::platformName();
    return !(platform == "offscreen" || platform == "minimal" || platform == "minimalegl");
}

void ERR(const QString &msg)
{
    qDebug() << "ERR:" << msg;
    errShowBoxAndExit(QCoreApplication::translate("Tools_ERR", "Schwerer Fehler"), errBoxText(msg), false);
}

void errShowBoxAndExit(const QString &title, const QString &text, bool textToStderr)
{
    QCoreApplication *app = QCoreApplication::instance();
    const bool onMainThread = !app || QThread::currentThread() == app->thread();
    if (!errCanShowBox()) {
        if (textToStderr)
            fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        endProcess(onMainThread);
    }

    if (onMainThread) {
        showErrBox(title, text);
        endProcess(true);
    }

    // Hand the box to the GUI thread and block until it has been closed.
    auto *pickedUp = new QAtomicInt(0);
    auto *closed = new QSemaphore(0);
    QTimer::singleShot(0, app, [title, text, pickedUp, closed]() {
        pickedUp->storeRelease(1);
        showErrBox(title, text);
        closed->release();
    });
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (closed->tryAcquire(1, 50))
            break;
        if (!pickedUp->loadAcquire() && t.elapsed() > kGuiPickupTimeoutMs)
            break;
    }
    endProcess(false);
}
