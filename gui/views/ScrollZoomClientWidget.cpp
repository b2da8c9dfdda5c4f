/*
 * Each axis keeps an offset, an end and a content length in pixels, taken from its bar by
 * calcXGeometry and calcYGeometry. Wheel, zoom and auto-scroll do not write them but change the
 * bar; its si_update comes back to on_xScrZUpdate or on_yScrZUpdate, which compare old and new
 * geometry and call scrolled. A press seen by the application-wide event filter starts the timer
 * that drives the auto-scroll, and a release stops it. The bars are held by guarded pointers, so
 * an axis can outlive its bar.
 */
#include "ScrollZoomClientWidget.h"

#include "ScrollZoomWidget.h"
#include "ToolsGui.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int AUTO_SCROLL_MS = 50;

QPoint systemCursorPos()
{
    return QCursor::pos();
}

Qt::MouseButtons systemMouseButtons()
{
    return QGuiApplication::mouseButtons();
}

Qt::KeyboardModifiers systemKeyboardModifiers()
{
    return currentKeyboardModifiers();
}

// The notches of a wheel event: the larger component by magnitude, x on a tie.
double wheelNotches(const QPoint &angleDelta)
{
    const double x = angleDelta.x();
    const double y = angleDelta.y();
    return (std::abs(x) >= std::abs(y) ? x : y) / 120.0;
}

} // namespace

ScrollZoomClientWidget::ScrollZoomClientWidget(ScrollZoomWidget *xBar, ScrollZoomWidget *yBar, QWidget *parent,
                                               Qt::WindowFlags flags)
    : QWidget(parent, flags), m_xBar(xBar), m_yBar(yBar)
{
    setAutoFillBackground(true);
    calcXGeometry();
    calcYGeometry();
    // On the application, so that presses and releases meant for other widgets are seen as well.
    qApp->installEventFilter(this);
    m_autoScrollTimer = new QTimer(this);
    m_autoScrollTimer->setInterval(AUTO_SCROLL_MS);
    connect(m_autoScrollTimer, &QTimer::timeout, this, &ScrollZoomClientWidget::on_autoScrollTimer);
    if (xBar)
        connect(xBar, &ScrollZoomWidget::si_update, this, &ScrollZoomClientWidget::on_xScrZUpdate);
    if (yBar)
        connect(yBar, &ScrollZoomWidget::si_update, this, &ScrollZoomClientWidget::on_yScrZUpdate);
}

ScrollZoomClientWidget::~ScrollZoomClientWidget()
{
    qApp->removeEventFilter(this);
}

ScrollZoomWidget *ScrollZoomClientWidget::xBar() const
{
    return m_xBar;
}

ScrollZoomWidget *ScrollZoomClientWidget::yBar() const
{
    return m_yBar;
}

// An offset below zero means that the content begins inside the widget. With offset -20, end 80
// and length 60 it lies at 20 and is 60 long; with offset 50, end 150 and length 400 it fills the
// widget from 0 to 100.
QRect ScrollZoomClientWidget::contentRect() const
{
    return QRect(std::max(0, -m_xOffset), std::max(0, -m_yOffset), std::min(m_xEnd - m_xOffset, m_xContentLen),
                 std::min(m_yEnd - m_yOffset, m_yContentLen));
}

void ScrollZoomClientWidget::setAutoScroll(int margin, double speed)
{
    m_autoScrollMargin = margin;
    m_autoScrollSpeed = speed;
}

void ScrollZoomClientWidget::setAutoScrollWidget(QWidget *widget)
{
    m_autoScrollTarget = widget;
}

void ScrollZoomClientWidget::setAutoScrollButtons(Qt::MouseButtons buttons)
{
    m_autoScrollButtons = buttons;
}

bool ScrollZoomClientWidget::isAutoScrolling() const
{
    return m_autoScrollTimer->isActive();
}

void ScrollZoomClientWidget::setAutoScrollInput(const AutoScrollInput &input)
{
    m_input = input;
}

QPoint ScrollZoomClientWidget::cursorPos() const
{
    return m_input.cursorPos ? m_input.cursorPos() : systemCursorPos();
}

Qt::MouseButtons ScrollZoomClientWidget::mouseButtons() const
{
    return m_input.mouseButtons ? m_input.mouseButtons() : systemMouseButtons();
}

Qt::KeyboardModifiers ScrollZoomClientWidget::keyboardModifiers() const
{
    return m_input.keyboardModifiers ? m_input.keyboardModifiers() : systemKeyboardModifiers();
}

void ScrollZoomClientWidget::calcGeometry(ScrollZoomWidget *bar, int size, int &offset, int &end,
                                          int &contentLen) const
{
    if (bar) {
        bar->getPixGeometry(offset, end, contentLen);
        return;
    }
    offset = 0;
    end = std::max(size, 1);
    contentLen = end;
}

void ScrollZoomClientWidget::calcXGeometry()
{
    calcGeometry(m_xBar, width(), m_xOffset, m_xEnd, m_xContentLen);
}

void ScrollZoomClientWidget::calcYGeometry()
{
    calcGeometry(m_yBar, height(), m_yOffset, m_yEnd, m_yContentLen);
}

void ScrollZoomClientWidget::scrolled(bool bScrollOnly, int dx, int dy)
{
    if (bScrollOnly)
        scroll(-dx, -dy);
    else
        update();
}

void ScrollZoomClientWidget::on_xScrZUpdate()
{
    const int oldOffset = m_xOffset;
    const int oldVisible = m_xEnd - m_xOffset;
    const int oldLen = m_xContentLen;
    calcXGeometry();
    // End minus offset is the visible length. If it and the content length stay, the zoom is the
    // same and the old pixels can be moved; otherwise they must be painted anew. An unchanged
    // offset needs nothing.
    if (m_xContentLen == oldLen && m_xEnd - m_xOffset == oldVisible) {
        if (m_xOffset != oldOffset)
            scrolled(true, m_xOffset - oldOffset, 0);
    } else {
        scrolled(false, 0, 0);
    }
}

void ScrollZoomClientWidget::on_yScrZUpdate()
{
    const int oldOffset = m_yOffset;
    const int oldVisible = m_yEnd - m_yOffset;
    const int oldLen = m_yContentLen;
    calcYGeometry();
    if (m_yContentLen == oldLen && m_yEnd - m_yOffset == oldVisible) {
        if (m_yOffset != oldOffset)
            scrolled(true, 0, m_yOffset - oldOffset);
    } else {
        scrolled(false, 0, 0);
    }
}

void ScrollZoomClientWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = std::max(width(), 1);
    // A new length makes the bar emit si_update, which leads through on_xScrZUpdate to a full
    // repaint. Across, the window keeps its start; down, its centre.
    if (m_xBar && w != m_xBar->viewPixLen())
        m_xBar->setViewPixLen(w, ScrollZoomWidget::KeepStart);
    const int h = std::max(height(), 1);
    if (m_yBar && h != m_yBar->viewPixLen())
        m_yBar->setViewPixLen(h, ScrollZoomWidget::KeepCentre);
    // Needed for an axis without a bar, which no signal updates.
    calcXGeometry();
    calcYGeometry();
}

void ScrollZoomClientWidget::wheelEvent(QWheelEvent *event)
{
    event->ignore();
    const double n = wheelNotches(event->angleDelta());
    if (!(event->modifiers() & Qt::ControlModifier)) {
        const bool xTakes = m_xBar && m_xBar->wheelScrollStep() > 0.0;
        const bool yTakes = m_yBar && m_yBar->wheelScrollStep() > 0.0;
        if (!xTakes && !yTakes)
            return;
        const QPoint pd = event->pixelDelta();
        // A device that reports pixels scrolls both axes at once; the window's length over
        // viewPixLen gives the units per pixel.
        if (!pd.isNull()) {
            if (xTakes) {
                ScrollZoomWidget *b = m_xBar;
                b->setX1(b->x1() - pd.x() * (b->x2() - b->x1()) / b->viewPixLen());
                b->touchUserTime();
            }
            if (yTakes) {
                ScrollZoomWidget *b = m_yBar;
                b->setX1(b->x1() - pd.y() * (b->x2() - b->x1()) / b->viewPixLen());
                b->touchUserTime();
            }
        } else {
            // Notches move one bar only: x, or y with Shift held or when x takes none. With a step
            // of 0.1 one notch moves the window by a tenth of its length.
            const bool useY = yTakes && (!xTakes || (event->modifiers() & Qt::ShiftModifier));
            ScrollZoomWidget *b = useY ? m_yBar.data() : m_xBar.data();
            b->setX1(b->x1() - (b->x2() - b->x1()) * b->wheelScrollStep() * n);
            b->touchUserTime();
        }
        event->accept();
        return;
    }
    if (zoomBy(n))
        event->accept();
}

bool ScrollZoomClientWidget::zoomBy(double dPower)
{
    ScrollZoomWidget *xb = m_xBar && m_xBar->wheelZoomBase() > 0.0 ? m_xBar.data() : nullptr;
    ScrollZoomWidget *yb = m_yBar && m_yBar->wheelZoomBase() > 0.0 ? m_yBar.data() : nullptr;
    if (!xb && !yb)
        return false;
    double base = 0.0;
    if (xb && yb)
        base = (xb->wheelZoomBase() + yb->wheelZoomBase()) / 2.0;
    else
        base = xb ? xb->wheelZoomBase() : yb->wheelZoomBase();
    // The factor passes both limits before either bar is touched. If x allows 1.5 and y only 1.2,
    // both get 1.2 and the proportion of the two zooms holds.
    double f = std::pow(base, dPower);
    if (xb)
        f = xb->clampZoomMul(f);
    if (yb)
        f = yb->clampZoomMul(f);
    if (xb) {
        xb->setZoomF(xb->zoomF() * f);
        xb->touchUserTime();
    }
    if (yb) {
        yb->setZoomF(yb->zoomF() * f);
        yb->touchUserTime();
    }
    return true;
}

bool ScrollZoomClientWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Watches every event of the application and consumes none: the drag that
    // started the scrolling must go on as if nobody looked.
    if (event->type() == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(event);
        // The press counts when the cursor is over this widget, whoever receives it. The filter
        // can see one press several times, on its way through window and widget, hence the check
        // for a running timer.
        if (testAttribute(Qt::WA_UnderMouse) && (me->button() & m_autoScrollButtons)) {
            m_autoScrollModifiers = me->modifiers();
            if (!m_autoScrollTimer->isActive())
                m_autoScrollTimer->start();
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        // buttons() holds those still down after the release, so scrolling goes on while another
        // of the chosen buttons is held.
        if (!(me->buttons() & m_autoScrollButtons))
            m_autoScrollTimer->stop();
    }
    return QWidget::eventFilter(watched, event);
}

int ScrollZoomClientWidget::autoScrollStep(int pos, int size) const
{
    if (3 * m_autoScrollMargin >= size)
        return 0;
    // The distance past the margin, signed by direction. With margin 10, speed 0.5 and size 200,
    // position -20 gives -30 and a step of -15 pixels; position 195 gives 6 and a step of 3.
    int overshoot = 0;
    if (pos < m_autoScrollMargin)
        overshoot = pos - m_autoScrollMargin;
    else if (pos > size - m_autoScrollMargin - 1)
        overshoot = pos + m_autoScrollMargin - size + 1;
    const double step = overshoot * m_autoScrollSpeed;
    if (!std::isfinite(step))
        return 0;
    // Bounded before rounding, since a large speed could leave the range of int.
    return qRound(std::max(-1.0e9, std::min(step, 1.0e9)));
}

void ScrollZoomClientWidget::on_autoScrollTimer()
{
    if (!m_autoScrollTimer->isActive())
        return;
    const QPoint global = cursorPos();
    const QPoint local = mapFromGlobal(global);
    const int xStep = m_xBar ? autoScrollStep(local.x(), width()) : 0;
    const int yStep = m_yBar ? autoScrollStep(local.y(), height()) : 0;
    // Pixels become units through the window's length: 10 pixels of a 400-pixel view of 200 units
    // are 5 units. On a descending axis the length is negative and turns the step with it.
    if (xStep != 0)
        m_xBar->setX1(m_xBar->x1() + xStep * (m_xBar->x2() - m_xBar->x1()) / m_xBar->viewPixLen());
    if (yStep != 0)
        m_yBar->setX1(m_yBar->x1() + yStep * (m_yBar->x2() - m_yBar->x1()) / m_yBar->viewPixLen());

    const Qt::KeyboardModifiers mods = keyboardModifiers();
    // A changed modifier alone also sends a move, so a drag that depends on it can react while the
    // mouse rests.
    const bool modsChanged = mods != m_autoScrollModifiers;
    m_autoScrollModifiers = mods;
    if (xStep == 0 && yStep == 0 && !modsChanged)
        return;
    // A running drag follows the content that moved under the cursor.
    QWidget *target = m_autoScrollTarget ? m_autoScrollTarget.data() : this;
    // Sent after the bars have been set, so the receiver meets the new scroll position.
    QMouseEvent move(QEvent::MouseMove, target->mapFromGlobal(global), global, Qt::NoButton, mouseButtons(), mods);
    QApplication::sendEvent(target, &move);
}
