/*
 * Draws an icon from a pixmap that is rendered ahead and kept. The setters store their value and
 * ask for a repaint; the icon, the icon size and the enabled state also feed the pixmap, so their
 * changes go through renderPixmap first. Enter and leave events just flip the hover flag, and
 * paintEvent puts the picture together from the stored state.
 */
#include "IconLabel.h"

#include "ConstPaint.h"
#include "Rounding.h"
#include "VltPainterGuards.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace VltHelper {

IconLabel::IconLabel(QWidget *parent) : QWidget(parent)
{
    const int side = style()->pixelMetric(QStyle::PM_ButtonIconSize, nullptr, this);
    m_iconSize = QSize(side, side);
    // With a fixed policy a layout gives the label its size hint, which is the icon size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMinimumSize(0, 0);
}

void IconLabel::renderPixmap()
{
    m_pixmap = m_icon.isNull()
        ? QPixmap()
        : m_icon.pixmap(m_iconSize, isEnabled() ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
}

void IconLabel::setIcon(const QIcon &icon)
{
    m_icon = icon;
    renderPixmap();
    update();
}

void IconLabel::setIconSize(const QSize &size)
{
    // Raised before the comparison: 0 x 24 is stored as 1 x 24, and setting it again changes
    // nothing.
    const QSize s = size.expandedTo(QSize(1, 1));
    if (s == m_iconSize)
        return;
    m_iconSize = s;
    renderPixmap();
    updateGeometry();
    update();
}

void IconLabel::setBackgrColor(const QColor &colour)
{
    if (colour == m_backgrColor)
        return;
    m_backgrColor = colour;
    update();
}

void IconLabel::setHoverColor(const QColor &colour)
{
    if (colour == m_hoverColor)
        return;
    m_hoverColor = colour;
    update();
}

void IconLabel::setRoundHover(bool round)
{
    if (round == m_roundHover)
        return;
    m_roundHover = round;
    update();
}

QSize IconLabel::sizeHint() const
{
    return m_iconSize;
}

void IconLabel::enterEvent(QEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void IconLabel::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void IconLabel::changeEvent(QEvent *event)
{
    // The kept pixmap holds the look of the former state until it is rendered again.
    if (event->type() == QEvent::EnabledChange) {
        renderPixmap();
        update();
    }
    QWidget::changeEvent(event);
}

void IconLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_backgrColor.isValid())
        painter.fillRect(rect(), m_backgrColor);
    if (m_hoverColor.isValid() && m_hovered) {
        const QRect mark(QPoint((width() - m_iconSize.width()) / 2, (height() - m_iconSize.height()) / 2), m_iconSize);
        if (m_roundHover) {
            PainterBrushSaver brush(&painter, m_hoverColor);
            PainterPenSaver pen(&painter, NO_PEN);
            PainterAntialiasSaver antialias(&painter, true);
            painter.drawEllipse(mark);
        } else {
            painter.fillRect(mark, m_hoverColor);
        }
    }
    if (m_pixmap.isNull())
        return;
    // The pixmap counts device pixels, the widget logical ones: 48 pixels at ratio 1.5 are 32 wide
    // and start at 34 in a label of width 100. The pixmap is measured because an icon may deliver
    // less than m_iconSize.
    const double ratio = m_pixmap.devicePixelRatio();
    const int w = roundHalfUp(m_pixmap.width() / ratio);
    const int h = roundHalfUp(m_pixmap.height() / ratio);
    painter.drawPixmap(roundHalfUp(width() * 0.5 - w * 0.5), roundHalfUp(height() * 0.5 - h * 0.5), m_pixmap);
}

} // namespace VltHelper
