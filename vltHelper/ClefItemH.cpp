/*
 * Draws nothing but fills its rectangle for the scene's hover tests, so the tool tip set in the
 * constructor shows wherever the mouse rests within width x height.
 */
#include "ClefItemH.h"

#include <QCoreApplication>

namespace VltHelper {

ClefItemH::ClefItemH(qreal width, qreal height, QGraphicsItem *parent)
    : QGraphicsItem(parent)
    , m_width(width)
    , m_height(height)
{
    setAcceptHoverEvents(true);
    setToolTip(QCoreApplication::translate("VltHelper::widgetnotelines",
                                           "Der Violinschlüssel dient\nnur der Orientierung."));
}

QRectF ClefItemH::boundingRect() const
{
    return QRectF(0, 0, m_width, m_height);
}

void ClefItemH::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *)
{
}

} // namespace VltHelper
