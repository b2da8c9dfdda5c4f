// The split-panel title bar: tool bars shown only with actions, the help field
// only with a text, and the drag zone along the top edge, off unless switched
// on (a press there then goes to the parent), announcing the total offset
// since the press when on.
#include "gui/panels/HelpField.h"
#include "gui/panels/TitleWidget.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Counts the presses that reach it.
class Parent : public QWidget
{
public:
    int presses = 0;

protected:
    // A press arrives here when the child under it has ignored it, as Qt then offers it to the
    // parent. Accepting ends its way, so one press counts once.
    void mousePressEvent(QMouseEvent *e) override
    {
        ++presses;
        e->accept();
    }
};

// The title bar may lie inside a parent with layout margins, so window and local position differ
// and are mapped separately. Delivery is finished on return.
void send(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapTo(w->window(), pos), w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST(TitleWidget, ToolBarsAndHelpFieldShowOnlyWithContent)
{
    QWidget top;
    auto *t = new TitleWidget(&top);
    // The window is never shown, so isVisible would be false throughout. isVisibleTo asks whether
    // the part would show if the title bar did.
    EXPECT_FALSE(t->leftToolBar()->isVisibleTo(t));
    EXPECT_FALSE(t->rightToolBar()->isVisibleTo(t));
    EXPECT_FALSE(t->helpField()->isVisibleTo(t));

    QAction a(QStringLiteral("A"), nullptr);
    // True puts the action on the right bar, false on the left. The same action may sit on both;
    // the test owns it.
    t->addAction(&a, true);
    EXPECT_FALSE(t->leftToolBar()->isVisibleTo(t));
    EXPECT_TRUE(t->rightToolBar()->isVisibleTo(t));
    t->addAction(&a, false);
    EXPECT_TRUE(t->leftToolBar()->isVisibleTo(t));

    t->setText(QStringLiteral("↓ Tonhöhe"));
    EXPECT_EQ(t->text(), QStringLiteral("↓ Tonhöhe"));
    t->setHelpText(QStringLiteral("<p>Hilfe</p>"));
    EXPECT_TRUE(t->helpField()->isVisibleTo(t));
    EXPECT_EQ(t->helpText(), QStringLiteral("<p>Hilfe</p>"));
    // Taking the text away hides the field again, so it follows the content both ways.
    t->setHelpText(QString());
    EXPECT_FALSE(t->helpField()->isVisibleTo(t));
    EXPECT_FALSE(t->splitDrag());
    EXPECT_EQ(t->dragZoneHeight(), 6);
    // The label must let the mouse through, or it would take presses meant for the title bar
    // beneath it.
    EXPECT_TRUE(t->titleLabel()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(TitleWidget, WithTheSplitDragOffAPressInTheTopZoneGoesToTheParent)
{
    Parent parent;
    auto *lay = new QVBoxLayout(&parent);
    auto *t = new TitleWidget;
    lay->addWidget(t);
    parent.resize(300, 60);
    parent.show();
    QSignalSpy start(t, &TitleWidget::si_splitStart);
    QSignalSpy move(t, &TitleWidget::si_splitMove);
    // At y = 2 this lies inside the 6-pixel zone, where a drag would start if it were switched on.
    // The moves and the release must be as silent as the press.
    send(t, QEvent::MouseMove, QPoint(50, 2), Qt::NoButton, Qt::NoButton);
    send(t, QEvent::MouseButtonPress, QPoint(50, 2), Qt::LeftButton, Qt::LeftButton);
    send(t, QEvent::MouseMove, QPoint(50, 22), Qt::NoButton, Qt::LeftButton);
    send(t, QEvent::MouseButtonRelease, QPoint(50, 22), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(parent.presses, 1);
    EXPECT_EQ(start.count(), 0);
    EXPECT_EQ(move.count(), 0);
    // The attribute is set when a widget has a cursor of its own; unset, the hover changed
    // nothing.
    EXPECT_FALSE(t->testAttribute(Qt::WA_SetCursor));
}

TEST(TitleWidget, WithTheSplitDragOnMovesAnnounceTheTotalOffset)
{
    Parent parent;
    auto *lay = new QVBoxLayout(&parent);
    auto *t = new TitleWidget;
    lay->addWidget(t);
    parent.resize(300, 60);
    parent.show();
    t->setSplitDrag(true);
    QSignalSpy start(t, &TitleWidget::si_splitStart);
    QSignalSpy move(t, &TitleWidget::si_splitMove);
    QSignalSpy end(t, &TitleWidget::si_splitEnd);

    // A move without buttons is plain hovering. Sent directly, it arrives without mouse tracking
    // being on, so tracking itself is not tested here.
    send(t, QEvent::MouseMove, QPoint(50, 3), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(t->cursor().shape(), Qt::SplitVCursor);
    send(t, QEvent::MouseMove, QPoint(50, 10), Qt::NoButton, Qt::NoButton);
    // Leaving the zone removes the cursor instead of setting an arrow, so the bar shows that of
    // its parent again.
    EXPECT_FALSE(t->testAttribute(Qt::WA_SetCursor));

    // Below the zone: no drag, the press goes on.
    send(t, QEvent::MouseButtonPress, QPoint(50, 8), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(start.count(), 0);
    EXPECT_EQ(parent.presses, 1);
    send(t, QEvent::MouseButtonRelease, QPoint(50, 8), Qt::LeftButton, Qt::NoButton);
    // Another button in the zone: no drag either.
    send(t, QEvent::MouseButtonPress, QPoint(50, 3), Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(start.count(), 0);
    send(t, QEvent::MouseButtonRelease, QPoint(50, 3), Qt::RightButton, Qt::NoButton);

    // The offsets count from y = 3: 23 - 3 = 20 and 18 - 3 = 15. Measured from the move before,
    // the second would be -5.
    send(t, QEvent::MouseButtonPress, QPoint(50, 3), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(start.count(), 1);
    send(t, QEvent::MouseMove, QPoint(50, 23), Qt::NoButton, Qt::LeftButton);
    send(t, QEvent::MouseMove, QPoint(50, 18), Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(move.count(), 2);
    EXPECT_EQ(move[0][0].toInt(), 20);
    EXPECT_EQ(move[1][0].toInt(), 15);
    send(t, QEvent::MouseButtonRelease, QPoint(50, 18), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(end.count(), 1);
    send(t, QEvent::MouseMove, QPoint(50, 40), Qt::NoButton, Qt::NoButton);
    // The release ended the drag, so moving on without a button adds nothing to the two moves.
    EXPECT_EQ(move.count(), 2);
}

} // namespace
