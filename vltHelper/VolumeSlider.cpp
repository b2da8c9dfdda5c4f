/*
 * Draws a horizontal slider over a wedge that rises to the right, or from the middle to both sides
 * when symmetric. paintEvent picks the colours and calls paintWedge once or twice, then lets
 * QSlider paint on top. The setters store a value and ask for a repaint only when it changed.
 */
#include "VolumeSlider.h"

#include "ClickSliderStyle.h"
#include "ConstPaint.h"
#include "VltToolsGui.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace VltHelper {

namespace {
const int kPreferredWidth = 70;
const int kMinimumWidth = 50;
const int kMinimumHeight = 16;
// Distance of the wedge's top and bottom from the widget's edges.
const int kWedgeInset = 3;
} // namespace

VolumeSlider::VolumeSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    auto *clickStyle = new ClickSliderStyle;
    // setStyle does not take ownership, so the style is made a child and goes with the slider.
    clickStyle->setParent(this);
    setStyle(clickStyle);
}

void VolumeSlider::setNumAreas(int n)
{
    if (n == m_numAreas)
        return;
    m_numAreas = n;
    update();
}

void VolumeSlider::setSymmetric(bool on)
{
    if (on == m_symmetric)
        return;
    m_symmetric = on;
    update();
}

void VolumeSlider::setColorTriangle(const QColor &colour)
{
    if (colour == m_colorTriangle)
        return;
    m_colorTriangle = colour;
    update();
}

QSize VolumeSlider::sizeHint() const
{
    return QSize(kPreferredWidth, std::max(QSlider::sizeHint().height(), kMinimumHeight));
}

QSize VolumeSlider::minimumSizeHint() const
{
    return QSize(kMinimumWidth, std::max(QSlider::minimumSizeHint().height(), kMinimumHeight));
}

void VolumeSlider::paintWedge(QPainter &painter, int xLow, int xHigh, int n, const QColor &fill,
                              const QColor &separator) const
{
    const double top = kWedgeInset;
    const double bottom = height() - kWedgeInset;
    painter.setPen(NO_PEN);
    painter.setBrush(fill);
    // xHigh may lie left of xLow: the left half of a slider 100 wide runs from 50 to 0.
    painter.drawPolygon(QPolygonF({QPointF(xLow, bottom), QPointF(xHigh, top), QPointF(xHigh, bottom)}));
    if (n < 2)
        return;
    painter.setPen(QPen(separator, 1.0));
    for (int i = 1; i < n; ++i) {
        // Half a pixel puts the line on a column's centre, so antialiasing does not smear it over
        // two. From 0 to 70 with n = 4, the first x is 17.5; at height 16 its y is 10.5.
        const double x = std::trunc(xLow + double(xHigh - xLow) * i / n) + 0.5;
        const double y = bottom - (bottom - top) * i / n;
        drawLine(&painter, x, y, x, bottom);
    }
}

void VolumeSlider::paintEvent(QPaintEvent *event)
{
    {
        // The inner scope ends this painter before QSlider::paintEvent opens its own on the same
        // widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor fill = isEnabled() ? m_colorTriangle : mixColor(0.9, m_colorTriangle, QColor(180, 180, 180));
        // The surrounding window's colour makes the separators look like gaps in the wedge.
        const QColor separator = (parentWidget() ? parentWidget()->palette() : palette()).color(QPalette::Window);
        if (m_symmetric) {
            const int middle = width() / 2;
            // Rounded up, so 5 areas give 3 on each side.
            const int n = (m_numAreas + 1) / 2;
            paintWedge(painter, middle, 0, n, fill, separator);
            paintWedge(painter, middle, width(), n, fill, separator);
        } else {
            paintWedge(painter, 0, width(), m_numAreas, fill, separator);
        }
    }
    QSlider::paintEvent(event);
}

} // namespace VltHelper
