#pragma once
// How a sub-view of the recognition view that has no content yet shows
// itself: a light ground with its object name, so that a picture of the view
// shows where each part sits. GUI thread only.
#include <QPainter>
#include <QWidget>

inline void paintPlaceholder(QWidget *w)
{
    QPainter p(w);
    p.fillRect(w->rect(), QColor(0xf4, 0xf4, 0xf4));
    p.setPen(QColor(0x90, 0x90, 0x90));
    p.drawRect(w->rect().adjusted(0, 0, -1, -1));
    p.drawText(w->rect(), Qt::AlignCenter, w->objectName());
}
