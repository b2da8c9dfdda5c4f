/*
 * Turns the events of a tab drag into a drop position, shows it and carries it out. Each DragMove
 * computes m_dropPosition through dropPositionFor and lets updateDropIndicator follow it. A Drop
 * copies the position to m_pendingDrop, and a timer then runs performDrop, which splits and moves
 * through the owner. suspendChildDrops and restoreChildDrops belong around a drag as a pair, and
 * the restore also clears the position and the indicator.
 */
#include "DropMdiArea.h"

#include <QDragMoveEvent>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>

#include "SplitMdiArea.h"
#include "VltToolsGui.h"

namespace VltHelper {

DropMdiArea::DropMdiArea(SplitMdiArea *owner) : QMdiArea(owner), m_owner(owner) { setAcceptDrops(true); }

QTabBar *DropMdiArea::tabBarOf(const QMdiArea *pane)
{
    if (!pane || pane->viewMode() != QMdiArea::TabbedView)
        return nullptr;
    // The area makes its tab bar anew each time it enters tabbed view; an old one
    // may still wait for its deletion.
    const QList<QTabBar *> bars = pane->findChildren<QTabBar *>(QString(), Qt::FindDirectChildrenOnly);
    return bars.isEmpty() ? nullptr : bars.last();
}

int DropMdiArea::dropPositionFor(bool fromThisPane, int numSubWindows, int parentChildren, const QRect &tabBarRect,
                                 const QPoint &point, const QSize &paneSize)
{
    // From another pane the whole area is one target, so the point and the window count play no
    // part.
    if (!fromThisPane)
        return DROP_MOVE;
    // Splitting its own pane needs a window to stay behind and room to split.
    if (numSubWindows < 2 || parentChildren != 1 || tabBarRect.isNull() || tabBarRect.contains(point))
        return DROP_NONE;
    // For 800 x 600 the centre is (399, 299). Any point above it gives the right half, and (300,
    // 400) gives the bottom. At (700, 400) the right edge is 100 away and the bottom 200, so it is
    // the right half again.
    const QPoint c = QRect(QPoint(0, 0), paneSize).center();
    const int x = point.x();
    const int y = point.y();
    if (y < c.y())
        return DROP_RIGHT;
    if (x < c.x())
        return DROP_BOTTOM;
    // Lower right: the nearer of the right and the bottom edge decides.
    return paneSize.width() - x < paneSize.height() - y ? DROP_RIGHT : DROP_BOTTOM;
}

QRect DropMdiArea::indicatorRect(int dropPosition, const QSize &paneSize)
{
    const int w = paneSize.width();
    const int h = paneSize.height();
    switch (dropPosition) {
    case DROP_MOVE:
        return QRect(0, 0, w, h);
    case DROP_RIGHT:
        // The second half takes the odd pixel: a width of 801 gives x 400 and width 401.
        return QRect(w / 2, 0, w - w / 2, h);
    case DROP_BOTTOM:
        return QRect(0, h / 2, w, h - h / 2);
    default:
        return QRect();
    }
}

QColor DropMdiArea::indicatorColour() { return QColor(0, 0, 255, 64); }

void DropMdiArea::updateDropIndicator()
{
    if (m_dropPosition < 0) {
        delete m_indicator;
        m_indicator = nullptr;
        return;
    }
    if (!m_indicator) {
        m_indicator = new QWidget(this);
        setBackgroundColor(m_indicator, indicatorColour());
        m_indicator->show();
        m_indicator->raise();
    }
    m_indicator->setGeometry(indicatorRect(m_dropPosition, size()));
}

// Fills two parallel lists, so index i means the same child in both. A second call before the
// restore would save the flags already switched off.
void DropMdiArea::suspendChildDrops()
{
    m_savedChildren.clear();
    m_savedAcceptDrops.clear();
    for (QWidget *child : findChildren<QWidget *>()) {
        m_savedChildren << child;
        m_savedAcceptDrops << child->acceptDrops();
        child->setAcceptDrops(false);
    }
}

void DropMdiArea::restoreChildDrops()
{
    for (int i = 0; i < m_savedChildren.size(); ++i) {
        // The QPointer is null when the child was deleted during the drag.
        if (m_savedChildren[i])
            m_savedChildren[i]->setAcceptDrops(m_savedAcceptDrops[i]);
    }
    m_savedChildren.clear();
    m_savedAcceptDrops.clear();
    // Removes the indicator even when the drag ended elsewhere. m_pendingDrop stays as it is,
    // because performDrop may still have to run.
    m_dropPosition = DROP_NONE;
    updateDropIndicator();
}

bool DropMdiArea::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *enter = static_cast<QDragEnterEvent *>(event);
        if (!SplitMdiArea::isTabDrag(enter->mimeData(), enter->source()))
            break;
        enter->accept();
        return true;
    }
    case QEvent::DragMove: {
        auto *move = static_cast<QDragMoveEvent *>(event);
        if (!SplitMdiArea::isTabDrag(move->mimeData(), move->source()))
            break;
        const bool fromThisPane = move->source() == this;
        const QSplitter *parent = qobject_cast<QSplitter *>(parentWidget());
        const QTabBar *bar = tabBarOf(this);
        // Without a splitter as parent the count is 0, and dropPositionFor then refuses a split of
        // the own pane.
        m_dropPosition = dropPositionFor(fromThisPane, subWindowList().size(), parent ? parent->count() : 0,
                                         bar ? bar->rect() : QRect(), move->answerRect().center(), size());
        updateDropIndicator();
        if (m_dropPosition >= 0)
            move->accept();
        else
            move->ignore();
        return true;
    }
    case QEvent::DragLeave:
        m_dropPosition = DROP_NONE;
        updateDropIndicator();
        break;
    case QEvent::Drop:
        if (m_dropPosition >= 0) {
            // Kept apart from m_dropPosition, which may be reset before the timer fires.
            m_pendingDrop = m_dropPosition;
            // The move happens outside the drag's event handling.
            QTimer::singleShot(1, this, &DropMdiArea::performDrop);
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QMdiArea::event(event);
}

void DropMdiArea::performDrop()
{
    // The window moved is the owner's active one, not one named by the drag's data.
    QMdiSubWindow *window = m_owner->activeSubWindow();
    if (!window)
        return;
    // DROP_MOVE keeps this pane as the target; the split cases replace it, and a null result ends
    // the drop without a move.
    QMdiArea *target = this;
    if (m_pendingDrop == DROP_RIGHT)
        target = m_owner->split(Qt::Horizontal);
    else if (m_pendingDrop == DROP_BOTTOM)
        target = m_owner->split(Qt::Vertical);
    if (!target)
        return;
    m_owner->moveSubWindow(window, target);
    // The dropped window stays the active one, now in its new pane.
    m_owner->setActiveSubWindow(window);
}

} // namespace VltHelper
