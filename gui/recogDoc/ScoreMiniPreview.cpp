#include "ScoreMiniPreview.h"

#include <QScrollBar>
#include <QScroller>

#include <cfloat>

ScoreMiniPreview::ScoreMiniPreview(QWidget *parent) : StaviraView(parent)
{
    setPixelCache(true);
    setTileMode(true);
    setPageMode(1);
    setPageMultiNumCols(1);
    setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    setPageGap(500);
    enableKinScroll(true);
    ScoreScrollOptions scroll = scrollOptions();
    scroll.smoothSec = 0.25;
    setScrollOptions(scroll);
    // The vertical bar always takes its room, so one page width stays one page
    // width whether the pages overflow or not.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setMinZoom(0.0);
    setMaxZoom(DBL_MAX);
    setColorMode(false);
    setGroundColor(QColor(QStringLiteral("#e8e8e8")));
    setPageFrameVisible(true);
    setCursorFlags(0, 255);
    setInteractionFlags(0);
    setFocusPolicy(Qt::NoFocus);
    // Dragging with the right button scrolls, with the kinetic feel of the
    // viewport's scroller.
    QScroller::scroller(this)->setScrollerProperties(QScroller::scroller(viewport())->scrollerProperties());
    QScroller::grabGesture(viewport(), QScroller::RightMouseButtonGesture);
}

void ScoreMiniPreview::setDocFitWidth(StaviraAbstractDoc *doc)
{
    if (!doc)
        scrollToOrigin();
    setDoc(doc);
    zoomForPageW(1);
}

int ScoreMiniPreview::forceDrawAllPages()
{
    if (!doc())
        return 0;
    // The count is read again after each page: drawing lays the pages out.
    for (int page = 0; page < numPages(); ++page)
        forcePageDraw(page);
    return numPages();
}

void ScoreMiniPreview::enableCursor()
{
    setCursorFlags(CURSOR_CARET | CURSOR_SELECTION, 255);
    setCursorColor(QColor(QStringLiteral("#008757")));
    setInteractionFlags(INTERACT_SELECT);
}

void ScoreMiniPreview::resizeEvent(QResizeEvent *event)
{
    StaviraView::resizeEvent(event);
    zoomForPageW(1);
}
