/*
 * Paints the button's icon from its colour, at construction and after each real change.
 */
#include "ColorButton.h"

#include <QPainter>
#include <QPixmap>

namespace VltHelper {

ColorButton::ColorButton(QWidget *parent) : QToolButton(parent)
{
    updateIcon();
}

void ColorButton::setColor(const QColor &col)
{
    if (col == m_color)
        return;
    m_color = col;
    updateIcon();
    emit colorChanged(m_color);
}

void ColorButton::updateIcon()
{
    QPixmap swatch(iconSize());
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.setPen(QColor(128, 128, 128));
    painter.setBrush(m_color);
    // The pen adds a pixel at the right and bottom, so the smaller rectangle keeps the outline
    // visible.
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    painter.end();
    setIcon(QIcon(swatch));
}

} // namespace VltHelper
