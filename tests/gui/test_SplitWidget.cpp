// The split bar between tone area and score: 5 pixels high, shaded while
// hovered, a left-button drag announces the offset since the press, other
// buttons start nothing.
#include "gui/views/SplitWidget.h"

#include "ConstGui.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The position goes in as both local and window position, which holds because the tested bar is a
// window of its own. sendEvent delivers before it returns, so counts can be read right after a
// call. Buttons is the state after the event, hence NoButton there on a release.
void send(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST(SplitWidget, ALeftDragAnnouncesStartOffsetsAndEnd)
{
    SplitWidget s;
    s.resize(200, 5);
    s.show();
    EXPECT_EQ(s.height(), 5);
    EXPECT_EQ(s.cursor().shape(), Qt::SplitVCursor);
    QSignalSpy start(&s, &SplitWidget::si_splitStart);
    QSignalSpy move(&s, &SplitWidget::si_splitMove);
    QSignalSpy end(&s, &SplitWidget::si_splitEnd);

    // A right-button drag through press, move and release; a sum of zero means none of the three
    // signals came.
    send(&s, QEvent::MouseButtonPress, QPoint(10, 2), Qt::RightButton, Qt::RightButton);
    send(&s, QEvent::MouseMove, QPoint(10, 30), Qt::NoButton, Qt::RightButton);
    send(&s, QEvent::MouseButtonRelease, QPoint(10, 30), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(start.count() + move.count() + end.count(), 0);

    send(&s, QEvent::MouseButtonPress, QPoint(10, 2), Qt::LeftButton, Qt::LeftButton);
    // Offsets count from the press at y = 2: -38 - 2 = -40, then 12 - 2 = 10. Measured from the
    // move before, the second would be 50.
    send(&s, QEvent::MouseMove, QPoint(10, -38), Qt::NoButton, Qt::LeftButton);
    send(&s, QEvent::MouseMove, QPoint(10, 12), Qt::NoButton, Qt::LeftButton);
    send(&s, QEvent::MouseButtonRelease, QPoint(10, 12), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(start.count(), 1);
    // Stops the test here, since indexing the spy below needs both entries.
    ASSERT_EQ(move.count(), 2);
    EXPECT_EQ(move[0][0].toInt(), -40);
    EXPECT_EQ(move[1][0].toInt(), 10);
    EXPECT_EQ(end.count(), 1);
    EXPECT_FALSE(s.isDragging());
}

TEST(SplitWidget, ShadedOnlyWhileHovered)
{
    SplitWidget s;
    s.resize(40, 5);
    s.setAutoFillBackground(true);
    QPalette pal = s.palette();
    pal.setColor(QPalette::Window, Qt::white);
    s.setPalette(pal);
    s.show();
    const QRgb plain = s.grab().toImage().pixel(20, 2);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&s, &enter);
    EXPECT_TRUE(s.isHovered());
    // Black with alpha 0x20 (32 of 255) over white leaves 255 - 32 = 223; the tolerance of 2 takes
    // up rounding in the blend.
    const QColor shaded = s.grab().toImage().pixelColor(20, 2);
    // "#20000000" over white.
    EXPECT_NEAR(shaded.red(), 255 - 0x20, 2);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&s, &leave);
    EXPECT_FALSE(s.isHovered());
    EXPECT_EQ(s.grab().toImage().pixel(20, 2), plain);
}

} // namespace
