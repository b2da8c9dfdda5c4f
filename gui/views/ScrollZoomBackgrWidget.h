#pragma once
// A scroll-zoom content widget with a cached background. The cache holds device
// pixels, so a high-density screen renders at full resolution; only its dirty
// parts are rendered again: a pure scroll moves the cached pixels and renders
// just the exposed strip, a zoom renders everything. Subclasses render the
// background in paintBackgr and paint on top of it in paintForegr.
//
// GUI thread only.
#include "ScrollZoomClientWidget.h"

#include <QPixmap>
#include <QRegion>

class ScrollZoomBackgrWidget : public ScrollZoomClientWidget
{
    Q_OBJECT
public:
    ScrollZoomBackgrWidget(ScrollZoomWidget *xBar, ScrollZoomWidget *yBar, QWidget *parent = nullptr,
                           Qt::WindowFlags flags = Qt::WindowFlags());

    void scrolled(bool bScrollOnly, int dx, int dy) override;
    // Renders the background inside the rectangle (logical coordinates) into
    // the cache; the painter is clipped to it.
    virtual void paintBackgr(QPainter *painter, const QRect &rect);
    // Paints on top of the cached background inside the rectangle.
    virtual void paintForegr(QPainter *painter, const QRect &rect);

    // Marks the whole cache to be rendered again; the caller repaints.
    void invalidateBackgr();

    // The cache as it stands, and what of it waits to be rendered again (in
    // device pixels).
    const QPixmap &backgrCache() const { return m_backgr; }
    const QRegion &dirtyRegion() const { return m_dirty; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_backgr;
    QRegion m_dirty;
};
