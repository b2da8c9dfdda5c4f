/*
 * Keeps the rendered background in a pixmap, together with the region of it that is out of date.
 * scrolled shifts both or marks everything; paintEvent renders the marked parts through
 * paintBackgr, copies the exposed area to the widget and lets paintForegr draw over it. The region
 * counts device pixels and the painters logical ones, so the pixel ratio converts between them.
 */
#include "ScrollZoomBackgrWidget.h"

#include "Rounding.h"

#include <QPaintEvent>
#include <QPainter>

ScrollZoomBackgrWidget::ScrollZoomBackgrWidget(ScrollZoomWidget *xBar, ScrollZoomWidget *yBar, QWidget *parent,
                                               Qt::WindowFlags flags)
    : ScrollZoomClientWidget(xBar, yBar, parent, flags)
{
}

void ScrollZoomBackgrWidget::paintBackgr(QPainter *, const QRect &) {}

void ScrollZoomBackgrWidget::paintForegr(QPainter *, const QRect &) {}

void ScrollZoomBackgrWidget::invalidateBackgr()
{
    // Without a pixmap there is nothing to mark; paintEvent marks all of a new one.
    if (!m_backgr.isNull())
        m_dirty = QRegion(m_backgr.rect());
}

void ScrollZoomBackgrWidget::scrolled(bool bScrollOnly, int dx, int dy)
{
    if (!bScrollOnly) {
        invalidateBackgr();
        update();
        return;
    }
    if (!m_backgr.isNull()) {
        const double r = m_backgr.devicePixelRatioF();
        const int ddx = roundHalfAwaySat(-dx * r);
        const int ddy = roundHalfAwaySat(-dy * r);
        // Stale areas move along with their pixels, and the strip uncovered by the shift joins
        // them. At ratio 1.5 a dx of 10 shifts by -15 device pixels.
        m_dirty.translate(ddx, ddy);
        m_dirty &= QRegion(m_backgr.rect());
        QRegion exposed;
        m_backgr.scroll(ddx, ddy, m_backgr.rect(), &exposed);
        m_dirty += exposed;
    }
    scroll(-dx, -dy);
}

void ScrollZoomBackgrWidget::paintEvent(QPaintEvent *event)
{
    if (width() <= 0 || height() <= 0)
        return;
    const double r = devicePixelRatioF();
    const QSize deviceSize(roundHalfAwaySat(width() * r), roundHalfAwaySat(height() * r));
    // A resize or another pixel ratio makes a new pixmap, stale all over.
    if (m_backgr.isNull() || m_backgr.size() != deviceSize || m_backgr.devicePixelRatioF() != r) {
        m_backgr = QPixmap(deviceSize);
        m_backgr.setDevicePixelRatio(r);
        m_dirty = QRegion(m_backgr.rect());
    }

    if (!m_dirty.isEmpty()) {
        QPainter p(&m_backgr);
        const QRect widgetRect = rect();
        for (const QRect &d : m_dirty) {
            const QRectF logical(d.x() / r, d.y() / r, d.width() / r, d.height() / r);
            // Rounded outwards, so that fractional logical edges are covered in full.
            const QRect lr = logical.toAlignedRect() & widgetRect;
            if (lr.isEmpty())
                continue;
            p.setClipRect(lr, Qt::ReplaceClip);
            // From a clean slate: no stale or uninitialised pixels where a
            // subclass leaves parts unpainted or paints with transparency.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(lr, Qt::transparent);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            paintBackgr(&p, lr);
        }
        m_dirty = QRegion();
    }

    QPainter p(this);
    const QRegion region = event->region() & QRegion(rect());
    for (const QRect &pr : region) {
        p.setClipRect(pr, Qt::ReplaceClip);
        p.drawPixmap(QPointF(pr.topLeft()), m_backgr, QRectF(pr.x() * r, pr.y() * r, pr.width() * r, pr.height() * r));
        paintForegr(&p, pr);
    }
}
