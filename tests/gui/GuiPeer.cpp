// The desktop program with a test's hand on it: it starts exactly as the
// program does (a later start while several instances are off hands its file
// over and ends), and a primary runs the program's own event loop while the
// modal-answer helper of the GUI tests answers its dialogs. The hand takes
// orders on standard input, one a line, and reports on standard output:
//
//   ok       queue an answer: press OK in the next message box
//   discard  queue an answer: press Discard in the next message box (save prompt)
//   accept   queue an answer: accept the next dialog (the new-project dialog)
//   hold     queue an answer: leave the next dialog open until "release"
//   release  accept the held dialog
//   state    report "state docs=N current=FILE modal=CLASS" ("-" for none)
//   quit     trigger the main window's "&Beenden" as a user would
//
// Reports: "ready" once the start-up chain hands files to the GUI, "shown
// KIND|TITLE|TEXT|CLASS" for every dialog that was shown (answered or not),
// "held CLASS" for a held dialog. A dialog without a queued answer is
// cancelled by the helper.
#include <QAction>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

#include "ModalAnswers.h"
#include "gui/MainWindow.h"
#include "gui/app/App.h"
#include "gui/app/Gui.h"
#include "gui/app/StartShell.h"
#include "kernel/AbstractDoc.h"
#include "kernel/DocManager.h"
#include "kernel/Kernel.h"

namespace {

void report(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString oneLine(QString text) { return text.replace('\n', ' ').replace('|', '/'); }

class Hand : public QObject
{
public:
    Hand()
    {
        m_answers.setAcceptNewProject(false);
        connect(&m_input, &QSocketNotifier::activated, this, &Hand::readInput);
        connect(&m_watch, &QTimer::timeout, this, &Hand::watch);
        m_watch.start(10);
    }

private:
    void readInput()
    {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            m_input.setEnabled(false);
            return;
        }
        m_pending.append(buffer, int(n));
        int end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QByteArray order = m_pending.left(end).trimmed();
            m_pending.remove(0, end + 1);
            // Out of the notifier's signal: an order may run a dialog.
            QTimer::singleShot(0, this, [this, order] { obey(order); });
        }
    }

    void obey(const QByteArray &order)
    {
        if (order == "ok") {
            m_answers.pressButton(QMessageBox::Ok);
        } else if (order == "discard") {
            m_answers.pressButton(QMessageBox::Discard);
        } else if (order == "accept") {
            m_answers.answer([](QWidget *w) { QMetaObject::invokeMethod(w, "accept", Qt::QueuedConnection); });
        } else if (order == "hold") {
            m_answers.answer([this](QWidget *w) {
                m_held = w;
                report("held " + QString::fromLatin1(w->metaObject()->className()));
            });
        } else if (order == "release") {
            if (m_held)
                QMetaObject::invokeMethod(m_held, "accept", Qt::QueuedConnection);
        } else if (order == "state") {
            DocManager *dm = theKernel ? theKernel->docManager() : nullptr;
            const AbstractDoc *curr = dm ? dm->currDoc() : nullptr;
            const QWidget *modal = QApplication::activeModalWidget();
            report(QStringLiteral("state docs=%1 current=%2 modal=%3")
                       .arg(dm ? dm->docs().size() : 0)
                       .arg(curr ? curr->fileName() : QStringLiteral("-"))
                       .arg(modal ? QString::fromLatin1(modal->metaObject()->className()) : QStringLiteral("-")));
        } else if (order == "quit") {
            MainWindow *window = theGui ? theGui->mainWindow() : nullptr;
            if (auto *quit = window ? window->findChild<QAction *>(QStringLiteral("actQuit")) : nullptr)
                quit->trigger();
        }
    }

    void watch()
    {
        if (!m_ready && theGui && theGui->chainStep() >= Gui::CHAIN_FILE) {
            m_ready = true;
            report(QStringLiteral("ready"));
        }
        const QVector<guiTest::ShownDialog> &shown = m_answers.shown();
        for (; m_reported < shown.size(); ++m_reported) {
            const guiTest::ShownDialog &d = shown.at(m_reported);
            report(QStringLiteral("shown %1|%2|%3|%4").arg(d.kind, oneLine(d.title), oneLine(d.text), d.className));
        }
    }

    guiTest::ModalAnswers m_answers;
    QSocketNotifier m_input{STDIN_FILENO, QSocketNotifier::Read};
    QTimer m_watch;
    QByteArray m_pending;
    QPointer<QWidget> m_held;
    int m_reported = 0;
    bool m_ready = false;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    App app(argc, argv);
    app.processEvents();
    if (handOverToRunningInstance(app))
        return 0;
    Hand hand;
    return runProgram(app);
}
