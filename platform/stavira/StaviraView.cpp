/*
 * Shows an engraved score as pages laid out on a graphics scene, in hundredths of a millimetre,
 * and turns mouse and key input into score positions. The scene serves for its rectangle and
 * scroll bars: pages are painted in drawBackground(), with the selection, hover and caret over
 * them in drawForeground(). Page rectangles follow the document's revision, and painting, hit
 * testing and scrolling go through that geometry. Before a page is first painted, si_pageDrawing
 * gives the receiver a chance to fill it. A close listener on the document makes the view let go
 * of it in time.
 */
#include "StaviraView.h"

#include "EngravedSystem.h"
#include "Stavira.h"
#include "StaviraDoc.h"
#include "StaviraEngraver.h"
#include "StaviraPageLayout.h"
#include "StaviraPages.h"

#include <QAction>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollBar>
#include <QScroller>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// The largest page pixmap the cache keeps; larger pages are painted directly.
constexpr qint64 MAX_CACHED_PIXELS = 4096LL * 4096LL;
// The longest scene side in pixels; well inside int, which the scroll bars use.
constexpr double MAX_SCENE_PIXELS = double(1 << 30);

} // namespace

StaviraView::StaviraView(QWidget *parent)
    : QGraphicsView(parent), m_pages(new StaviraPages), m_scene(new QGraphicsScene(this))
{
    // Registered by name so that these types can be carried as arguments by queued signals and
    // by-name calls.
    Stavira::registerMetaTypes();
    qRegisterMetaType<Qt::MouseButton>("Qt::MouseButton");
    qRegisterMetaType<Qt::KeyboardModifiers>("Qt::KeyboardModifiers");
    qRegisterMetaType<StaviraView::ClickContext>("StaviraView::ClickContext");
    qRegisterMetaType<QPainter *>("QPainter*");
    qRegisterMetaType<QAction *>("QAction*");
    setScene(m_scene);
    // Without anchors Qt does not shift the view to hold a point in place when the scale or widget
    // size changes. Full updates suit overlays that are painted directly and have no items of
    // their own to report changed areas.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // Started before the connections below, since markManualScroll() reads this clock.
    m_clock.start();
    // actionTriggered comes from user actions on the bar, not from setValue(), so scrolling done
    // by code does not count as manual here.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this] { markManualScroll(); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { markManualScroll(); });
    connect(QScroller::scroller(viewport()), &QScroller::stateChanged, this, [this](QScroller::State s) {
        if (s == QScroller::Dragging || s == QScroller::Scrolling)
            markManualScroll();
    });
    // The view frames its pages unless told otherwise.
    StaviraPages::Look look;
    look.pageFrame = true;
    m_pages->setLook(look);
    applyTransform();
    layoutScene();
}

StaviraView::~StaviraView()
{
    // The listener's callback captures this view, so it has to be gone before the view is, should
    // the document live longer.
    if (m_doc)
        m_doc->removeCloseListener(this);
}

// --- document and pages

void StaviraView::setDoc(StaviraAbstractDoc *doc)
{
    if (m_doc)
        m_doc->removeCloseListener(this);
    // A document of another kind casts to null, and the view then shows the empty ground just as
    // for a null argument. The listener on the previous document is removed first, while the
    // pointer still leads to it.
    m_doc = dynamic_cast<StaviraDoc *>(doc);
    if (m_doc)
        m_doc->addCloseListener(this, [this] { detachDoc(); });
    m_pages->setDoc(m_doc);
    // Selection, hover and drag hold positions in the previous document and mean nothing in the
    // new one. The selection is reset here without si_selectionChanged.
    m_selection = TSelection();
    m_hovering = false;
    m_dragging = false;
    invalidatePages();
}

StaviraAbstractDoc *StaviraView::doc() const
{
    return m_doc;
}

void StaviraView::detachDoc()
{
    // The document is going: let go of it without touching it.
    m_doc = nullptr;
    // m_doc is already null at this point, because invalidatePages() ends in syncGeometry(), which
    // would otherwise ask the closing document for its revision.
    m_pages->setDoc(nullptr);
    m_selection = TSelection();
    m_hovering = false;
    m_dragging = false;
    invalidatePages();
}

void StaviraView::invalidatePages()
{
    m_pages->invalidate();
    m_pixmaps.clear();
    // An impossible revision makes the next syncGeometry() rebuild the rectangles even though the
    // document is unchanged, as after a new gap or column count.
    m_geomRevision = ~quint64(0);
    layoutScene();
    // Runs after layoutScene(), which brings m_pageRects up to date. With the flags back at 0,
    // each page sends si_pageDrawing again before it is next painted.
    m_drawn.assign(m_pageRects.size(), 0);
    viewport()->update();
}

// Rebuilds the page rectangles when the document's revision has moved on, otherwise returns at
// once. It is const because plain getters call it first, so they answer for the current document
// without waiting for a paint.
void StaviraView::syncGeometry() const
{
    const quint64 rev = m_doc ? m_doc->revision() : 0;
    if (rev == m_geomRevision && (m_doc || m_pageRects.empty()))
        return;
    m_geomRevision = rev;
    m_pageRects.clear();
    const int n = m_pages->numPages();
    // Page mode 0 is a single column; other modes fill rows from left to right. With 5 pages and 2
    // columns the rows hold pages 0 and 1, 2 and 3, and 4 alone.
    const int cols = m_pageMode == 0 ? 1 : std::max(1, m_pageCols);
    double y = 0.0;
    for (int row = 0; row * qint64(cols) < n; ++row) {
        double x = 0.0, rowH = 0.0;
        for (int c = 0; c < cols && row * cols + c < n; ++c) {
            const QSizeF s = m_pages->pageSize(row * cols + c);
            m_pageRects.push_back(QRectF(QPointF(x, y), s));
            x += s.width() + m_pageGap;
            rowH = std::max(rowH, s.height());
        }
        // The tallest page of a row sets the step to the next one, so pages of mixed sizes do not
        // overlap.
        y += rowH + m_pageGap;
    }
}

void StaviraView::layoutScene()
{
    syncGeometry();
    QRectF bounds;
    for (const QRectF &r : m_pageRects)
        bounds = bounds.united(r);
    // With no pages the union stays a null rectangle; a small one takes its place so that the
    // scene has a valid extent.
    if (!bounds.isValid())
        bounds = QRectF(0, 0, 1, 1);
    const double g = m_pageGap;
    bounds.adjust(-g, -g, g, g);
    // Scroll bars count pixels in int: a row of pages longer than that at the
    // zoom (a long strip zoomed far in) is cut where the bars end, so the
    // pages before stay reachable and placed to the pixel.
    // The larger of the zoom set and the one in force, so that neither side of
    // a zoom change sees too long a scene.
    const double s = std::max(m_zoom * m_pixPerMm / 100.0, transform().m11());
    // The limit is in pixels and the scene in its own units, so it is divided by the scale: at 4
    // pixels per unit the scene may reach 2^30 / 4 = 268435456 units.
    const double reach = MAX_SCENE_PIXELS / s;
    bounds.setRight(std::min(bounds.right(), bounds.left() + reach));
    bounds.setBottom(std::min(bounds.bottom(), bounds.top() + reach));
    if (m_scene->sceneRect() != bounds)
        m_scene->setSceneRect(bounds);
    // Resizing keeps the flags of pages already drawn and starts added pages at 0, so a growing
    // document does not ask for its earlier pages again.
    if (m_drawn.size() != m_pageRects.size())
        m_drawn.resize(m_pageRects.size(), 0);
}

int StaviraView::numPages() const
{
    syncGeometry();
    return int(m_pageRects.size());
}

QRectF StaviraView::pageRect(int page) const
{
    syncGeometry();
    return page >= 0 && page < int(m_pageRects.size()) ? m_pageRects[size_t(page)] : QRectF();
}

void StaviraView::ensurePageDrawn(int page)
{
    if (page < 0 || page >= int(m_drawn.size()) || m_drawn[size_t(page)])
        return;
    // The flag is set before the signal goes out, so a receiver that causes another call for this
    // page returns at the check above instead of recursing. The old pixmap goes too, as it would
    // show the page before it was filled.
    m_drawn[size_t(page)] = 1;
    m_pixmaps.erase(page);
    // The caller may fill the page's system now.
    emit si_pageDrawing(page);
}

void StaviraView::forcePageDraw(int page)
{
    // Brings m_drawn to the current page count first; ensurePageDrawn() ignores a page beyond it.
    layoutScene();
    if (page < 0 || page >= int(m_pageRects.size()))
        return;
    ensurePageDrawn(page);
    // Does now what the next paint would do: renders the page into the cache, or without the cache
    // requests its systems so that they are engraved ahead.
    if (m_pixelCache)
        pagePixmap(page);
    else if (const StaviraPageLayout *lay = m_pages->layout())
        for (const StaviraPageLayout::SystemPlace &sp : lay->pages()[size_t(page)].systems)
            m_pages->system(sp.system);
    viewport()->update();
}

// Returns the cached image of a page, rendering it on first use. A null pixmap means the page is
// under one pixel or too large to cache, and the caller then paints it directly.
QPixmap StaviraView::pagePixmap(int page)
{
    auto it = m_pixmaps.find(page);
    if (it != m_pixmaps.end())
        return it->second;
    const QRectF r = pageRect(page);
    const double s = transform().m11();
    const double w = std::ceil(r.width() * s), h = std::ceil(r.height() * s);
    // Checked in double, before the conversion to int could overflow; the negated test also
    // catches NaN. A page of 21000 x 29700 units at scale 0.125 takes 2625 x 3713 = 9746625 pixels
    // and is cached; at 0.25 it takes 5250 x 7425 = 38981250, over the limit of 16777216.
    if (!(w >= 1.0 && h >= 1.0) || w * h > double(MAX_CACHED_PIXELS))
        return QPixmap();
    const QSize px{int(w), int(h)};
    QPixmap pm(px);
    // A new QPixmap has undefined contents, so the paper colour has to cover it before anything is
    // drawn.
    pm.fill(m_pages->look().paper);
    QPainter p(&pm);
    p.scale(s, s);
    m_pages->paintPage(&p, page);
    p.end();
    m_pixmaps[page] = pm;
    return pm;
}

bool StaviraView::savePDF(QPdfWriter *writer)
{
    m_lastError.clear();
    if (!m_doc) {
        m_lastError = QCoreApplication::translate("Stavira", "Es ist kein Dokument zum Drucken da");
        return false;
    }
    QString error;
    // The callback gives a page that was never on screen its si_pageDrawing as well. layoutScene()
    // comes first because ensurePageDrawn() refuses pages that m_drawn does not cover yet.
    const bool ok = m_pages->writePdf(writer, error, [this](int page) {
        layoutScene();
        ensurePageDrawn(page);
    });
    if (!ok)
        m_lastError = error;
    return ok;
}

// --- zoom and scrolling

void StaviraView::applyTransform()
{
    // Pixels per scene unit, a hundredth of a millimetre. Zoom 1 at 4 pixels per mm gives 0.04, so
    // a page 21000 units wide takes 840 pixels.
    const double s = m_zoom * m_pixPerMm / 100.0;
    m_programScroll = true;
    // Laid out on both sides of the change: first the larger of old and new scale limits the
    // scene, so the bars do not overflow during setTransform(). The second pass sees just the new
    // scale and can widen the scene again after zooming out.
    layoutScene();
    setTransform(QTransform::fromScale(s, s));
    layoutScene();
    m_programScroll = false;
    // The pixmaps were rendered at the old scale.
    m_pixmaps.clear();
}

void StaviraView::setZoom(double zoom)
{
    // The upper limit is applied last and wins if the two conflict. NaN passes through both
    // comparisons unchanged and is caught by the test below.
    zoom = std::min(std::max(zoom, m_minZoom), m_maxZoom);
    // A zoom of 0, a negative or no number would leave nothing to see.
    if (!std::isfinite(zoom) || zoom <= 1e-6 || zoom > 1e6)
        return;
    // An unchanged zoom returns early and so keeps the cached pixmaps.
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    applyTransform();
    viewport()->update();
}

void StaviraView::setMinZoom(double zoom)
{
    // The limit takes effect at the next setZoom(); the zoom in force is left as it is.
    m_minZoom = std::isfinite(zoom) ? std::max(0.0, zoom) : 0.0;
}

void StaviraView::setMaxZoom(double zoom)
{
    // NaN stands for no upper limit; other values are raised to the minimum if they lie below it.
    m_maxZoom = std::isnan(zoom) ? DBL_MAX : std::max(zoom, m_minZoom);
}

double StaviraView::zoomForPageW(int n)
{
    n = std::max(1, std::min(n, 1000));
    syncGeometry();
    const double pageW = m_pageRects.empty() ? 0.0 : m_pageRects.front().width();
    const int w = viewport()->width();
    // Room for n pages as wide as the first, with a gap between them and at both edges. For n = 2,
    // pages of 21000 and a gap of 500 this is 43500 units, or 1740 pixels at zoom 1 and 4 pixels
    // per mm; a viewport of 870 pixels then gives zoom 0.5.
    const double sceneW = n * pageW + (n + 1) * double(m_pageGap);
    if (w > 0 && sceneW > 0.0)
        setZoom(w / (sceneW * m_pixPerMm / 100.0));
    // The zoom in force, which differs from the computed one when the limits cut it or there was
    // nothing to fit.
    return m_zoom;
}

void StaviraView::setPixPerMm(double pixPerMm)
{
    if (!std::isfinite(pixPerMm) || pixPerMm <= 0.0)
        return;
    m_pixPerMm = pixPerMm;
    applyTransform();
}

void StaviraView::scrollToOrigin()
{
    m_programScroll = true;
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    m_programScroll = false;
}

void StaviraView::enableDragScroll(bool on)
{
    setDragMode(on ? QGraphicsView::ScrollHandDrag : QGraphicsView::NoDrag);
}

void StaviraView::enableKinScroll(bool on)
{
    // The touch gesture reacts to touch events alone, which leaves mouse drags free for selecting.
    if (on)
        QScroller::grabGesture(viewport(), QScroller::TouchGesture);
    else
        QScroller::ungrabGesture(viewport());
}

void StaviraView::markManualScroll()
{
    if (!m_programScroll)
        m_lastManualScrollMs = m_clock.elapsed();
}

double StaviraView::lastManualScrollTime() const
{
    // A negative stamp means no manual scroll so far. It is reported as 1e9 seconds, so a caller
    // asking whether the last one is long past gets yes.
    return m_lastManualScrollMs < 0 ? 1e9 : (m_clock.elapsed() - m_lastManualScrollMs) / 1000.0;
}

// --- look

void StaviraView::setPageMode(int mode)
{
    m_pageMode = mode;
    invalidatePages();
}

void StaviraView::setPageMultiNumCols(int cols)
{
    m_pageCols = std::max(1, cols);
    invalidatePages();
}

void StaviraView::setPageGap(int gap)
{
    // A negative gap would push the pages over each other, so it counts as 0.
    m_pageGap = std::max(0, std::min(gap, StaviraPageLayout::MAX_PAPER));
    invalidatePages();
}

void StaviraView::setPixelCache(bool on)
{
    m_pixelCache = on;
    // Cleared in both directions: switching off frees the memory, switching on starts with fresh
    // images.
    m_pixmaps.clear();
}

void StaviraView::setPaperColor(const QColor &c)
{
    // The look goes into the page images, so changing it has to drop the cached pixmaps through
    // invalidatePages(). Ground and cursor colours lie outside those images and need just a
    // repaint.
    StaviraPages::Look look = m_pages->look();
    look.paper = c;
    m_pages->setLook(look);
    invalidatePages();
}

void StaviraView::setGroundColor(const QColor &c)
{
    m_groundColor = c;
    viewport()->update();
}

void StaviraView::setNoPageGroundColor(const QColor &c)
{
    m_noPageGroundColor = c;
    viewport()->update();
}

void StaviraView::setColorMode(bool on)
{
    StaviraPages::Look look = m_pages->look();
    look.voiceColors = on;
    m_pages->setLook(look);
    invalidatePages();
}

void StaviraView::setPrintFrameVisible(bool on)
{
    StaviraPages::Look look = m_pages->look();
    look.printFrame = on;
    m_pages->setLook(look);
    invalidatePages();
}

void StaviraView::setPageFrameVisible(bool on)
{
    StaviraPages::Look look = m_pages->look();
    look.pageFrame = on;
    m_pages->setLook(look);
    invalidatePages();
}

void StaviraView::setSystemBarVisible(bool on)
{
    StaviraPages::Look look = m_pages->look();
    look.systemBar = on;
    m_pages->setLook(look);
    invalidatePages();
}

void StaviraView::setCursorFlags(int flags, int mask)
{
    // Replaces the bits named by mask and keeps the rest: flags 5 with new flags 2 and mask 3
    // become (5 & ~3) | 2 = 6.
    m_cursorFlags = (m_cursorFlags & ~mask) | (flags & mask);
    viewport()->update();
}

void StaviraView::setCursorColor(const QColor &c)
{
    m_cursorColor = c;
    viewport()->update();
}

void StaviraView::setInteractionFlags(int flags)
{
    m_interactionFlags = flags;
    // Ends a running hover when chords stop reacting, so that the enter already sent gets its
    // leave; mouse moves no longer call setHover() after this.
    if (!(flags & INTERACT_CHORDS) && m_hovering) {
        m_hovering = false;
        emit si_chordHoverLeave();
    }
    viewport()->update();
}

// --- painting

void StaviraView::drawBackground(QPainter *painter, const QRectF &rect)
{
    // The document may have changed since the last paint, so geometry and flags are brought up to
    // date before pages are chosen.
    layoutScene();
    if (!m_doc || m_pageRects.empty()) {
        painter->fillRect(rect, m_noPageGroundColor);
        return;
    }
    painter->fillRect(rect, m_groundColor);
    for (int page = 0; page < int(m_pageRects.size()); ++page) {
        // A copy, because the receiver of si_pageDrawing can cause the rectangles to be rebuilt
        // while this page is being handled.
        const QRectF r = m_pageRects[size_t(page)];
        if (!r.intersects(rect))
            continue;
        ensurePageDrawn(page);
        // The filler may have changed the document's pages.
        if (page >= int(m_pageRects.size()))
            break;
        const QPixmap pm = m_pixelCache ? pagePixmap(page) : QPixmap();
        if (!pm.isNull()) {
            painter->drawPixmap(r, pm, QRectF(pm.rect()));
        } else {
            painter->save();
            // paintPage() draws from the page's own corner, as it does for the pixmap, so the
            // painter is moved there and kept from drawing past the page's edge.
            painter->setClipRect(r, Qt::IntersectClip);
            painter->translate(r.topLeft());
            m_pages->paintPage(painter, page);
            painter->restore();
        }
    }
}

void StaviraView::drawForeground(QPainter *painter, const QRectF &rect)
{
    Q_UNUSED(rect);
    if (!m_doc)
        return;
    painter->save();
    // The selection and its adjust band are drawn under every cursor flag: the
    // callers' 0 (the score view in tone-cursor mode, where it sets ranges) and
    // 2 alike; only the caret depends on a flag.
    drawSelection(painter);
    if (m_hovering && (m_interactionFlags & INTERACT_CHORDS)) {
        const QRectF r = noteObjItemRect(m_hoverPos, m_hoverHead, true);
        if (r.isValid()) {
            painter->setPen(m_hoverPen);
            painter->setBrush(m_hoverBrush);
            painter->drawRect(r);
        }
    }
    if (m_cursorFlags & CURSOR_CARET) {
        const QRectF r = cursorRect(m_selection);
        if (r.isValid())
            painter->fillRect(r, m_cursorColor);
    }
    painter->restore();
}

// Draws either the separately selected items or, when there are none, the range between the two
// ends. Both go through the geometry functions below, so an object that has no place gives an
// invalid rectangle and is left out.
void StaviraView::drawSelection(QPainter *painter)
{
    const TSelection &sel = m_selection;
    if (sel.isWholeScore())
        return;
    for (const TPos &item : sel.items()) {
        // A head mask of -1 is the complete object, 0 the object with the plain selection pen, and
        // anything else a set of heads by bit: mask 5 marks heads 0 and 2.
        const bool whole = item.headMask() == -1;
        painter->setPen(whole ? m_complSelPen : m_selPen);
        painter->setBrush(whole ? m_complSelBrush : m_selBrush);
        if (whole || item.headMask() == 0) {
            const QRectF r = noteObjItemRect(item, -1, true);
            if (r.isValid())
                painter->drawRect(r);
            continue;
        }
        for (int h = 0; h < 31; ++h)
            if (item.headMask() & (1 << h)) {
                const QRectF r = noteObjItemRect(item, h, false);
                if (r.isValid())
                    painter->drawRect(r);
            }
    }
    if (sel.isCursor() || !sel.items().isEmpty())
        return;
    // A range: per system the stretch between the two ends over the staves of
    // the voices between them.
    const TPos a = sel.StartPos(), b = sel.EndPos();
    if (a.isPageObjectPos())
        return;
    const int ta = m_doc->absTime(a), tb = m_doc->absTime(b);
    const int staffLo = std::max(0, std::min(a.staff(), b.staff()));
    const int staffHi = std::max(a.staff(), b.staff());
    painter->setPen(m_selPen);
    painter->setBrush(m_selBrush);
    int count = 0;
    QRectF band;
    for (int s = std::max(0, a.system()); s <= std::min(b.system(), m_doc->numSystems() - 1); ++s) {
        QPointF origin;
        const EngravedSystem *es = nullptr;
        if (!systemPlace(s, origin, es) || es->staffTop.isEmpty())
            continue;
        const double space = m_pages->spaceHmm();
        // A range that began in an earlier system starts at this one's first notes, and one that
        // goes on runs to its full width. For times 100 to 500 over systems 0 to 300 and 300 to
        // 600, the first is marked from time 100 to its end, the second from its notes to its own
        // time 200.
        const float x0 = ta <= es->start ? es->notesX - 0.8f : es->xOfTime(ta - es->start) - 0.8f;
        const float x1 = tb >= es->end ? es->width : es->xOfTime(tb - es->start) - 0.8f;
        const int hi = std::min(staffHi, es->staffTop.size() - 1);
        const int lo = std::min(staffLo, hi);
        // Staff spaces times the space size give scene units. The rectangle reaches 1.5 spaces
        // above the upper staff and, with four spaces inside a staff, 1.5 below the lower one.
        const QRectF r(origin + QPointF(x0, es->staffTop[lo] - 1.5) * space,
                       origin + QPointF(x1, es->staffTop[hi] + 5.5) * space);
        if (r.width() > 0)
            painter->drawRect(r);
        // Counts objects from ta up to but not including tb, without signs, and sums over the
        // systems of the range.
        for (const EngravedObj &o : es->objs)
            if (o.kind != EngravedObj::SIGN && o.staff >= lo && o.staff <= hi && es->start + o.sysTime >= ta
                && es->start + o.sysTime < tb)
                ++count;
        // Overwritten in each system, so the adjust band ends up below the last one drawn and
        // carries the total count.
        band = QRectF(r.left(), r.bottom(), r.width(), 1.5 * space);
    }
    if (band.isValid() && m_selAdjustBrush.style() != Qt::NoBrush) {
        painter->setPen(m_selAdjustPen);
        painter->setBrush(m_selAdjustBrush);
        painter->drawRect(band);
        if (m_selAdjustNumberColor.alpha() > 0) {
            QFont f = painter->font();
            // The size is in scene units, as the painter is scaled; QFont needs a pixel size above
            // 0.
            f.setPixelSize(std::max(1, int(band.height() * 0.8)));
            painter->setFont(f);
            painter->setPen(m_selAdjustNumberColor);
            painter->drawText(band, Qt::AlignCenter, QString::number(count));
        }
    }
}

void StaviraView::paintEvent(QPaintEvent *event)
{
    QGraphicsView::paintEvent(event);
    // Opened after the base class has finished painting, because a widget takes one active painter
    // at a time. It works in viewport pixels, and what receivers draw lies on top of the score.
    QPainter p(viewport());
    emit si_userPaint(&p);
}

void StaviraView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    emit si_sizeChanged(event->size());
}

// --- geometry of positions

bool StaviraView::systemPlace(int system, QPointF &origin, const EngravedSystem *&es) const
{
    if (!m_doc)
        return false;
    // Makes the page rectangles match the layout that is read next; the page number found there
    // indexes them.
    syncGeometry();
    const StaviraPageLayout *lay = m_pages->layout();
    if (!lay)
        return false;
    const StaviraPageLayout::SystemPlace *place = lay->placeOf(system);
    const int page = lay->pageOfSystem(system);
    if (!place || page < 0 || page >= int(m_pageRects.size()))
        return false;
    es = m_pages->system(system);
    if (!es)
        return false;
    // The page's corner in the scene plus the system's place on the page. False from this method
    // means origin must not be used.
    origin = m_pageRects[size_t(page)].topLeft() + place->origin;
    return true;
}

QRectF StaviraView::cursorRect(const TSelection &sel) const
{
    if (!m_doc || sel.isWholeScore())
        return QRectF();
    TPos p = sel.cursorPos();
    if (p.isPageObjectPos() || p.system() >= m_doc->numSystems())
        return QRectF();
    // Corrects a local copy; the selection itself stays as it was set.
    p.MakeValid(m_doc);
    QPointF origin;
    const EngravedSystem *es = nullptr;
    if (!systemPlace(p.system(), origin, es))
        return QRectF();
    const double space = m_pages->spaceHmm();
    const float x = es->xOfTime(p.GetSysTime());
    float top = -1.0f, bottom = 1.0f;
    if (!es->staffTop.isEmpty()) {
        // The caret covers one staff when the position names an existing staff and voice,
        // otherwise it runs from the first staff to the last.
        const bool oneStaff = p.staff() >= 0 && p.staff() < es->staffTop.size() && m_doc->flatVoice(p.staff(), std::max(0, p.voice())) >= 0;
        top = es->staffTop[oneStaff ? p.staff() : 0] - 1.5f;
        bottom = es->staffTop[oneStaff ? p.staff() : es->staffTop.size() - 1] + 5.5f;
    }
    // The caret is 0.4 spaces wide and starts 0.7 left of the time's column, which puts it just
    // before the notes.
    return QRectF(origin + QPointF(x - 0.7, top) * space, QSizeF(0.4 * space, (bottom - top) * space));
}

QRectF StaviraView::noteObjItemRect(const TPos &pos, int head, bool withExtras) const
{
    QPointF origin;
    const EngravedSystem *es = nullptr;
    if (!m_doc || pos.isPageObjectPos() || !systemPlace(pos.system(), origin, es))
        return QRectF();
    const EngravedObj *o = es->findObj(pos.staff(), pos.voice(), pos.noteObj());
    if (!o)
        return QRectF();
    const double space = m_pages->spaceHmm();
    QRectF r;
    // A head index selects that head, or nothing if the object has fewer. Without one the result
    // is the whole box, or just the area the heads cover when extras are not wanted.
    if (head >= 0) {
        if (head >= o->heads.size())
            return QRectF();
        r = o->heads[head];
    } else if (withExtras || o->heads.isEmpty()) {
        r = o->box;
    } else {
        for (const QRectF &h : o->heads)
            r = r.isNull() ? h : r.united(h);
    }
    return QRectF(origin + r.topLeft() * space, r.size() * space);
}

double StaviraView::staffLineDist(const TPos &pos) const
{
    return m_doc ? m_doc->staffLineDist(pos) : StaviraEngraver::effectiveSpaceHmm(0.0);
}

// --- selection

void StaviraView::setSelection(const TSelection &sel, bool scroll, bool notify)
{
    const bool changed = sel != m_selection;
    // Stored before scrolling and signalling, so receivers already find the new selection in the
    // view.
    m_selection = sel;
    if (scroll) {
        const QRectF r = cursorRect(sel);
        if (r.isValid()) {
            const QSize vp = viewport()->size();
            m_programScroll = true;
            // The margins are fractions of the viewport: 0.1 of a width of 800 keeps 80 pixels
            // free beside the caret. The flag around the call marks the scroll as the program's
            // own.
            ensureVisible(r, int(vp.width() * m_scrollOptions.marginLeft), int(vp.height() * m_scrollOptions.marginTop));
            m_programScroll = false;
        }
    }
    viewport()->update();
    if (notify && changed)
        emit si_selectionChanged(m_selection);
}

// The way in for mouse and keyboard: an unchanged selection is dropped, so a drag within one
// object neither scrolls nor signals repeatedly.
void StaviraView::changeSelection(const TSelection &sel)
{
    if (sel == m_selection)
        return;
    setSelection(sel, m_scrollOptions.autoScroll, true);
}

// Narrows a scene point down to page, system, staff, object and time. Fields that find no match
// keep their defaults, so callers test onPage, system and obj before relying on the rest.
StaviraView::Hit StaviraView::hitTest(const QPointF &scenePos) const
{
    Hit hit;
    if (!m_doc)
        return hit;
    syncGeometry();
    for (int page = 0; page < int(m_pageRects.size()); ++page)
        if (m_pageRects[size_t(page)].contains(scenePos)) {
            hit.onPage = true;
            hit.page = page;
            break;
        }
    const StaviraPageLayout *lay = m_pages->layout();
    if (!hit.onPage || !lay || hit.page >= lay->numPages())
        return hit;
    const double space = m_pages->spaceHmm();
    double best = DBL_MAX;
    for (const StaviraPageLayout::SystemPlace &place : lay->pages()[size_t(hit.page)].systems) {
        const EngravedSystem *es = m_pages->system(place.system);
        if (!es)
            continue;
        // From here on the point is in staff spaces from the system's origin, the unit of the
        // engraved boxes.
        const QPointF local = (scenePos - m_pageRects[size_t(hit.page)].topLeft() - place.origin) / space;
        // The nearest system by its staves.
        const double top = es->staffTop.isEmpty() ? 0.0 : es->staffTop.front() - 2.0;
        const double bottom = es->staffTop.isEmpty() ? es->height : es->staffTop.back() + 6.0;
        const double dist = local.y() < top ? top - local.y() : local.y() > bottom ? local.y() - bottom : 0.0;
        // Distance is 0 between the outer staves, and of equally near systems the first is kept. A
        // point more than one space beyond either side does not belong to the system.
        if (dist >= best || local.x() < -1.0 || local.x() > es->width + 1.0)
            continue;
        best = dist;
        hit.system = place.system;
        // An object found in a farther system must not survive the change to a nearer one.
        hit.obj = nullptr;
        hit.head = -1;
        // The staff: the nearest by its middle line.
        double bestStaff = DBL_MAX;
        for (int s = 0; s < es->staffTop.size(); ++s) {
            // For staff tops 0 and 10 and a point at 8 the distances are |8 - 2| = 6 and |8 - 12|
            // = 4, so the second staff is taken.
            const double d = std::abs(local.y() - (es->staffTop[s] + 2.0));
            if (d < bestStaff) {
                bestStaff = d;
                hit.staff = s;
            }
        }
        // Heads first, then whole objects.
        for (const EngravedObj &o : es->objs)
            for (int h = 0; h < o.heads.size(); ++h)
                if (o.heads[h].adjusted(-0.1, -0.1, 0.1, 0.1).contains(local)) {
                    hit.obj = &o;
                    hit.head = h;
                }
        // Whole boxes come second, with a wider tolerance, so a precise hit on a head is not lost
        // to a neighbour's box; head stays -1 in this case.
        if (!hit.obj)
            for (const EngravedObj &o : es->objs)
                if (o.box.adjusted(-0.2, -0.2, 0.2, 0.2).contains(local)) {
                    hit.obj = &o;
                    break;
                }
        // The time: the column at or before the point.
        hit.sysTime = 0;
        // The last column that passes wins, which relies on the columns running from left to
        // right. Each begins 0.8 spaces early to take in its note heads; a point before the first
        // gives time 0.
        for (const auto &c : es->columns)
            if (c.second - 0.8f <= local.x())
                hit.sysTime = c.first;
    }
    return hit;
}

TPos StaviraView::hitPos(const Hit &hit, bool withHead) const
{
    if (hit.obj) {
        TPos p(hit.system, hit.obj->staff, hit.obj->voice, hit.obj->index, hit.obj->sysTime, 0, 0);
        // One bit for the head hit, so head 2 gives mask 4, or -1 for the whole chord. The cap at
        // 30 keeps the shift clear of the sign bit.
        if (hit.obj->kind == EngravedObj::CHORD)
            p.setHeadMask(withHead && hit.head >= 0 ? 1 << std::min(hit.head, 30) : -1);
        if (hit.obj->kind == EngravedObj::SIGN)
            p.setContext(CC_SIGN);
        return p;
    }
    TPos p;
    // With no object under the point, the position comes from the column's time on the nearest
    // staff, in voice 0.
    p.SetFromSysTime(m_doc, std::max(0, hit.system), hit.sysTime, std::max(0, hit.staff), 0);
    return p;
}

void StaviraView::setHover(const Hit &hit)
{
    const bool over = hit.obj && hit.obj->kind == EngravedObj::CHORD;
    const TPos pos = over ? hitPos(hit, false) : TPos();
    const int head = over ? hit.head : -1;
    // Moving straight from one chord or head to another passes through both blocks in one call, so
    // receivers get the leave before the next enter.
    if (m_hovering && (!over || !pos.isEqualWithoutHeadMask(m_hoverPos) || head != m_hoverHead)) {
        m_hovering = false;
        emit si_chordHoverLeave();
        viewport()->update();
    }
    if (over && !m_hovering) {
        m_hovering = true;
        m_hoverPos = pos;
        m_hoverHead = head;
        emit si_chordHoverEnter(pos, head);
        viewport()->update();
    }
}

void StaviraView::mousePressEvent(QMouseEvent *event)
{
    const Hit hit = hitTest(mapToScene(event->pos()));
    bool used = false;
    if (event->button() == Qt::LeftButton && m_doc && hit.system >= 0) {
        // Reporting the chord and selecting are independent; one click does both when both flags
        // are set.
        if ((m_interactionFlags & INTERACT_CHORDS) && hit.obj && hit.obj->kind == EngravedObj::CHORD) {
            emit si_chordClicked(hitPos(hit, false), hit.head, event->button(), event->modifiers());
            used = true;
        }
        if (m_interactionFlags & INTERACT_SELECT) {
            const bool heads = (m_interactionFlags & INTERACT_HEADS) && hit.obj && hit.head >= 0;
            const TPos pos = hitPos(hit, heads);
            // A new selection has both ends at the click. With Shift the far end of the previous
            // one is kept, so the selection stretches from there to the click.
            TSelection sel(pos);
            if (event->modifiers() & Qt::ShiftModifier && !m_selection.isWholeScore())
                sel.setFarPos(m_selection.farPos());
            sel.setHead(heads ? hit.head : -1);
            m_dragging = true;
            // Later moves measure from the far end, which is the click itself or, with Shift, the
            // old far end.
            m_dragAnchor = sel.farPos();
            changeSelection(sel);
            used = true;
        }
    } else if (event->button() == Qt::RightButton && (m_interactionFlags & INTERACT_CONTEXT) && m_doc) {
        // From the outside in: beside the pages, on a page but no system, in a system without an
        // object, on an object. A sign is then set apart from other objects.
        ClickContext ctx = !hit.onPage ? CC_NONE : hit.system < 0 ? CC_PAGE : !hit.obj ? CC_STAFF : CC_NOTEOBJ;
        if (hit.obj && hit.obj->kind == EngravedObj::SIGN)
            ctx = CC_SIGN;
        TPos pos = hit.system >= 0 ? hitPos(hit, false) : TPos::DrawObjs;
        pos.setContext(ctx);
        TSelection sel(pos);
        emit si_contextClicked(ctx, sel, event->globalPos(), nullptr);
        used = true;
    }
    if (!used)
        QGraphicsView::mousePressEvent(event);
}

void StaviraView::mouseMoveEvent(QMouseEvent *event)
{
    const Hit hit = hitTest(mapToScene(event->pos()));
    if (m_dragging && (event->buttons() & Qt::LeftButton) && hit.system >= 0) {
        TPos pos = hitPos(hit, false);
        // Dragging selects a stretch of music, so single heads play no part in it.
        pos.setHeadMask(0);
        TSelection sel(pos);
        sel.setFarPos(m_dragAnchor);
        // Dragging forwards takes the object under the mouse in.
        if (hit.obj && hit.obj->kind != EngravedObj::SIGN && !(pos < m_dragAnchor))
            sel.cursorPos().setNoteObj(pos.noteObj() + 1);
        // When the drag comes back to its start the range would be empty, so it becomes a plain
        // cursor at the anchor.
        if (sel.farPos().isEqualWithoutHeadMask(sel.cursorPos()))
            sel = TSelection(m_dragAnchor);
        changeSelection(sel);
    } else if (m_interactionFlags & INTERACT_CHORDS) {
        setHover(hit);
    }
    QGraphicsView::mouseMoveEvent(event);
}

void StaviraView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QGraphicsView::mouseReleaseEvent(event);
}

void StaviraView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click is a second press for the selection, nothing more.
    mousePressEvent(event);
}

void StaviraView::contextMenuEvent(QContextMenuEvent *event)
{
    // Right clicks are reported on the press; the view has no menu of its own.
    event->accept();
}

void StaviraView::wheelEvent(QWheelEvent *event)
{
    if (!m_wheelScroll) {
        // An ignored wheel event is passed on to the parent widget, which can scroll instead.
        event->ignore();
        return;
    }
    markManualScroll();
    QGraphicsView::wheelEvent(event);
}

void StaviraView::keyPressEvent(QKeyEvent *event)
{
    if ((m_keyboardFlags & KEYS_CARET) && m_doc && !m_selection.isWholeScore()
        && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        TPos p = m_selection.cursorPos();
        p.MakeValid(m_doc);
        const int step = event->key() == Qt::Key_Right ? 1 : -1;
        int index = p.noteObj() + step;
        int system = p.system();
        // Stepping past either end of a system goes on in the neighbouring one, same staff and
        // voice. With 4 objects, Right from index 3 gives 4 and lands on index 0 of the next
        // system; Left from index 0 lands on the last object of the one before.
        if (index < 0 && system > 0) {
            --system;
            index = m_doc->numNoteObjs(TPos(system, p.staff(), p.voice(), 0, 0, 0, 0)) - 1;
        } else if (index >= m_doc->numNoteObjs(p) && system + 1 < m_doc->numSystems()) {
            ++system;
            index = 0;
        }
        // Index -1 arises at the very start of the score or when the previous system has no
        // objects in this voice; it becomes 0.
        TPos q(system, p.staff(), p.voice(), std::max(0, index), 0, 0, 0);
        q.MakeValid(m_doc);
        changeSelection(TSelection(q));
        event->accept();
        return;
    }
    // The base class scrolls on these keys, so they count as manual scrolling like the wheel.
    if (event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp || event->key() == Qt::Key_Up
        || event->key() == Qt::Key_Down)
        markManualScroll();
    QGraphicsView::keyPressEvent(event);
}

void StaviraView::leaveEvent(QEvent *event)
{
    // No more mouse moves arrive once the pointer is outside, so the hover has to end here.
    if (m_hovering) {
        m_hovering = false;
        emit si_chordHoverLeave();
        viewport()->update();
    }
    QGraphicsView::leaveEvent(event);
}
