/*
 * A thin handle that turns a left-button drag into start, move and end signals and moves nothing
 * itself.
 */
#include "SplitWidget.h"

#include "ConstGui.h"

#include <QMouseEvent>
#include <QPainter>

SplitWidget::SplitWidget(QWidget *parent) : QFrame(parent)
{
    setFixedHeight(5);
    setCursor(Qt::SplitVCursor);
    setMouseTracking(true);
}

void SplitWidget::enterEvent(QEvent *event)
{
    m_hovered = true;
    update();
    QFrame::enterEvent(event);
}

void SplitWidget::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QFrame::leaveEvent(event);
}

void SplitWidget::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (m_hovered) {
        QPainter p(this);
        p.fillRect(rect(), COL_HOVER_SHADE);
    }
}

void SplitWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = true;
    // Global, since local coordinates would shift if the handle moved during the drag; a press at
    // 400 and a move to 430 emit 30.
    m_pressY = event->globalPos().y();
    emit si_splitStart();
}

void SplitWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking delivers moves without a pressed button too; the flag drops those.
    if (m_dragging)
        emit si_splitMove(event->globalPos().y() - m_pressY);
}

void SplitWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        emit si_splitEnd();
    }
}
