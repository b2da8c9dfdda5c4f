// The fatal error report and the message boxes.
#include "ToolsErr.h"
#include "ToolsMsgBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QMessageBox>
#include <QTimer>
#include <QtConcurrent>
#include <gtest/gtest.h>

#include <thread>

namespace {

// EXPECT_EXIT runs its statement in a child process, so ERR can end that process while the test
// run goes on. The last argument is a pattern matched against stderr, and the quotes around the
// message are part of the expected line.
TEST(ErrDeath, MainThreadLogsLineThenExitsWithCode1)
{
    EXPECT_EXIT(ERR("Foo::bar - broken"), ::testing::ExitedWithCode(1), "ERR: \"Foo::bar - broken\"");
}

// If ERR ended just the worker, join() would return and the statement would finish without an
// exit, which EXPECT_EXIT counts as a failure.
TEST(ErrDeath, WorkerThreadLogsLineThenExitsWithCode1)
{
    EXPECT_EXIT(
        {
            std::thread t([] { ERR("Worker::run - broken"); });
            t.join();
        },
        ::testing::ExitedWithCode(1), "ERR: \"Worker::run - broken\"");
}

// An ERR that waited for the main thread's event loop would deadlock here.
TEST(ErrDeath, PoolWorkerWhileMainThreadWaitsDoesNotHang)
{
    // The main thread blocks on the worker, as the parallel loop does.
    EXPECT_EXIT(
        {
            QFuture<void> f = QtConcurrent::run([] { ERR("Pool::task - broken"); });
            f.waitForFinished();
        },
        ::testing::ExitedWithCode(1), "ERR: \"Pool::task - broken\"");
}

TEST(ErrDeath, EmptyMessage)
{
    EXPECT_EXIT(ERR(QString()), ::testing::ExitedWithCode(1), "ERR: \"\"");
}

// Four line breaks between the two sentences make three empty lines.
TEST(Err, BoxTextHasThreeEmptyLinesForEmptyMessage)
{
    EXPECT_EQ(errBoxText(""), QString("Bei der Ausführung des Programms ist ein Fehler aufgetreten.\n\n\n\n"
                                      "Das Programm wird beendet."));
    EXPECT_FALSE(errCanShowBox()); // offscreen: never a box
}

// Closes the first visible message box once it is up, recording what it showed.
struct BoxSnapshot
{
    QString title, text, informative;
    QStringList buttonTexts;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Call this before the call that opens the box: that call blocks, and the zero timer fires inside
// the box's own event loop. The snapshot must outlive the box.
void closeBoxSoon(BoxSnapshot *snap, QMessageBox::StandardButton press)
{
    QTimer::singleShot(0, [snap, press]() {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible())
                continue;
            snap->title = box->windowTitle();
            snap->text = box->text();
            snap->informative = box->informativeText();
            for (QAbstractButton *b : box->buttons())
                snap->buttonTexts << b->text();
            if (box->defaultButton())
                snap->defaultButton = box->standardButton(box->defaultButton());
            // Clicking ends the box, so its texts are read first. The button pressed must be one
            // the box has.
            box->button(press)->click();
            return;
        }
        // No box is visible yet, so try again on a later pass of the event loop.
        closeBoxSoon(snap, press);
    });
}

// With an empty first text the other two move up: "Titel" becomes the title, "Haupttext" the main
// text, and the informative text stays empty.
TEST(MsgBox, TwoTextFormUsesText2AsTitle)
{
    BoxSnapshot snap;
    closeBoxSoon(&snap, QMessageBox::Ok);
    const int r = msgBoxInformation(nullptr, "", "Titel", "Haupttext");
    EXPECT_EQ(r, QMessageBox::Ok);
    EXPECT_EQ(snap.title, "Titel");
    EXPECT_EQ(snap.text, "Haupttext");
    EXPECT_TRUE(snap.informative.isEmpty());
}

// Discard is pressed while Save is the default, so the result must follow the click.
TEST(MsgBox, ThreeTextFormAndSaveDiscardTexts)
{
    BoxSnapshot snap;
    closeBoxSoon(&snap, QMessageBox::Discard);
    const int r = msgBoxQuestion(nullptr, "T", "Main", "Info", QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                 QMessageBox::Save);
    EXPECT_EQ(r, QMessageBox::Discard);
    EXPECT_EQ(snap.title, "T");
    EXPECT_EQ(snap.text, "Main");
    EXPECT_EQ(snap.informative, "Info");
    // text() keeps the ampersand that marks the shortcut letter.
    EXPECT_TRUE(snap.buttonTexts.contains("&Speichern"));
    EXPECT_TRUE(snap.buttonTexts.contains("&Verwerfen"));
    EXPECT_EQ(snap.defaultButton, QMessageBox::Save);
}

// QMessageBox takes ownership of a check box handed to it, but this one lives on the stack, so it
// has to be released before the box is destroyed.
TEST(MsgBox, DefaultButtonAndCheckBoxStayWithCaller)
{
    BoxSnapshot snap;
    QCheckBox check("Nicht mehr fragen");
    closeBoxSoon(&snap, QMessageBox::Cancel);
    const int r = msgBoxWarning(nullptr, "T", "Main", "", QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, &check);
    EXPECT_EQ(r, QMessageBox::Cancel);
    EXPECT_EQ(snap.defaultButton, QMessageBox::Cancel);
    EXPECT_TRUE(snap.informative.isEmpty());
    EXPECT_EQ(check.text(), "Nicht mehr fragen"); // still alive after the box is gone
}

} // namespace
