/*
 * Routes a widget's mouse, menu, tool tip and paint events to the objects it owns. A mouse move
 * hit-tests the objects and sets the hovered one; presses, double clicks, context menus and tips
 * then go to that object without a new hit test, so a move has to come first. A press answered
 * with 2 starts a drag, which takes over the moves until release, cancel or removal of the object.
 * Since callbacks may delete objects or the manager itself, indices and pointers are checked again
 * after several of them.
 */
#include "ObjManager.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolTip>
#include <QWidget>

#include <limits>

#include "ToolsGui.h"

namespace {

// The manager with the running drag, shared by all managers: while it is set, presses, double
// clicks and context menus are swallowed in every view.
ObjManager *s_dragManager = nullptr;

} // namespace

ObjManager::ObjManager(QWidget *widget) : QObject(widget), m_widget(widget), m_normalCursor(Qt::ArrowCursor)
{
    // The filter acts on tool tip events only; the other events arrive through the handler
    // methods.
    widget->installEventFilter(this);
}

ObjManager::~ObjManager()
{
    // The next Escape or press must not reach a freed manager.
    if (s_dragManager == this)
        s_dragManager = nullptr;
}

ObjManager *ObjManager::dragManager() { return s_dragManager; }

void ObjManager::add(ManagedObj *obj)
{
    if (!obj || m_objects.contains(obj))
        return;
    // The manager becomes the parent and so deletes its remaining objects with itself.
    obj->setParent(this);
    obj->m_manager = this;
    m_objects.append(obj);
    // An object deleted by its owner leaves the list, and with it the hover
    // or the drag it had.
    connect(obj, &QObject::destroyed, this, &ObjManager::removeObject);
}

void ObjManager::removeObject(QObject *obj)
{
    // Compared as QObjects: the object is no ManagedObj any more while it
    // announces its destruction.
    int index = -1;
    for (int i = 0; i < m_objects.size() && index < 0; ++i)
        if (static_cast<QObject *>(m_objects[i]) == obj)
            index = i;
    if (index < 0)
        return;
    m_objects.remove(index);
    // The indices must follow the shortened list: with object 3 hovered, removing object 1 makes
    // it object 2.
    if (m_hoverIndex == index) {
        m_hoverIndex = -1;
        m_hoverHit = ManagedObj::Hit();
    } else if (m_hoverIndex > index) {
        --m_hoverIndex;
    }
    // The object is already being destroyed, so the drag stops without a dragEnd call.
    if (m_dragIndex == index)
        endDrag();
    else if (m_dragIndex > index)
        --m_dragIndex;
}

void ObjManager::setStatusBar(QStatusBar *statusBar) { m_statusBar = statusBar; }

ManagedObj *ObjManager::hoveredObj() const { return m_hoverIndex >= 0 ? m_objects[m_hoverIndex] : nullptr; }

void ObjManager::unhover()
{
    if (m_hoverIndex < 0)
        return;
    ManagedObj *old = m_objects[m_hoverIndex];
    // All hover state is cleared before the callback, so hoverChanged already sees the object as
    // not hovered.
    m_hoverIndex = -1;
    m_hoverHit = ManagedObj::Hit();
    old->m_hovered = false;
    old->m_hoverHit = ManagedObj::Hit();
    old->hoverChanged();
}

void ObjManager::setHover(ManagedObj *obj, const ManagedObj::Hit &hit)
{
    const int index = obj ? m_objects.indexOf(obj) : -1;
    // Nothing was hovered and nothing is now, so the cursor and the status bar stay untouched.
    if (index < 0 && m_hoverIndex < 0)
        return;
    if (m_hoverIndex >= 0 && m_objects[m_hoverIndex] != obj)
        unhover();
    if (index >= 0) {
        m_hoverIndex = index;
        m_hoverHit = hit;
        // Moving within the same hit does not call hoverChanged again, though cursor and status
        // tip are still refreshed below.
        if (!obj->m_hovered || obj->m_hoverHit != hit) {
            obj->m_hovered = true;
            obj->m_hoverHit = hit;
            obj->hoverChanged();
        }
    }
    // hoverChanged may have removed objects.
    ManagedObj *hovered = hoveredObj();
    QCursor cursor = m_normalCursor;
    if (hovered) {
        QCursor own;
        if (hovered->cursor(m_hoverHit, own))
            cursor = own;
    }
    m_widget->setCursor(cursor);
    if (m_statusBar) {
        QString tip = hovered ? hovered->statusTip(m_hoverHit) : QString();
        if (tip.isEmpty())
            tip = m_widget->statusTip();
        m_statusBar->showMessage(tip);
    }
}

QPoint ObjManager::dragPos(const QPoint &pos, ManagedObj *obj) const
{
    // Adding the scroll position makes scrolling count as movement: a mouse resting at 100 while
    // the view scrolls from 50 to 80 goes from 150 to 180, a distance of 30.
    return obj->usesContentCoords() ? pos + getScrollPos(m_widget) : pos;
}

bool ObjManager::mouseMove(QMouseEvent *event)
{
    if (isDragging()) {
        ManagedObj *obj = m_objects[m_dragIndex];
        const QPoint d = dragPos(event->pos(), obj) - m_pressPos;
        m_dragDx = d.x();
        m_dragDy = d.y();
        obj->dragMove(m_dragDx, m_dragDy);
        return true;
    }
    int best = std::numeric_limits<int>::max();
    ManagedObj *winner = nullptr;
    ManagedObj::Hit winnerHit;
    // A copy: a hit test must not change the list under the loop.
    const QVector<ManagedObj *> objects = m_objects;
    for (ManagedObj *obj : objects) {
        for (const ManagedObj::Hit &hit : obj->hitTest(event->pos())) {
            // Equal priorities go to the later hit: of 1, 2 and 1 the third wins. Objects added
            // later are also painted later, so the one on top gets the mouse.
            if (hit.prio <= best) {
                best = hit.prio;
                winner = obj;
                winnerHit = hit;
            }
        }
    }
    setHover(winner, winnerHit);
    return false;
}

bool ObjManager::mousePress(QMouseEvent *event)
{
    // Reported as handled, so that a second button cannot start another action during a drag.
    if (s_dragManager)
        return true;
    ManagedObj *obj = hoveredObj();
    if (!obj)
        return false;
    const int index = m_hoverIndex;
    const QPointer<ObjManager> self(this);
    const int result = obj->mousePress(event);
    if (result != 2)
        return result != 0;
    // The press may have removed the object or the manager.
    if (!self || index >= m_objects.size() || m_objects[index] != obj)
        return true;
    // Kept in the same coordinates that mouseMove uses, or the first move would jump by the scroll
    // position.
    m_pressPos = dragPos(event->pos(), obj);
    m_dragDx = m_dragDy = 0;
    m_dragIndex = index;
    s_dragManager = this;
    return true;
}

void ObjManager::endDrag()
{
    m_dragIndex = -1;
    // Leaves another manager's drag alone; calling this twice does no harm, as when the object was
    // removed during its own dragEnd.
    if (s_dragManager == this)
        s_dragManager = nullptr;
}

bool ObjManager::mouseRelease(QMouseEvent *)
{
    if (!isDragging())
        return false;
    // The release position is not used: the last move's distance holds the
    // scrolled distance of an auto-scroll.
    ManagedObj *obj = m_objects[m_dragIndex];
    const QPointer<ObjManager> self(this);
    // Still dragging while the object ends it: what it does then (commit a
    // step, set a selection) sees a drag running.
    obj->dragEnd(m_dragDx, m_dragDy);
    if (self)
        endDrag();
    return true;
}

void ObjManager::cancelDrag()
{
    if (!isDragging())
        return;
    ManagedObj *obj = m_objects[m_dragIndex];
    // The object may refuse, and then the drag goes on unchanged.
    if (!obj->canCancelDrag())
        return;
    m_dragDx = m_dragDy = 0;
    const QPointer<ObjManager> self(this);
    const QPointer<ManagedObj> alive(obj);
    // Moves the object back to its starting place first, so that the following dragEnd finishes
    // with no distance.
    obj->dragMove(0, 0);
    if (alive)
        obj->dragEnd(0, 0);
    if (self)
        endDrag();
}

bool ObjManager::mouseDoubleClick(QMouseEvent *event)
{
    if (s_dragManager)
        return true;
    ManagedObj *obj = hoveredObj();
    return obj ? obj->mouseDoubleClick(event) : false;
}

bool ObjManager::contextMenu(QContextMenuEvent *event)
{
    if (s_dragManager)
        return true;
    ManagedObj *obj = hoveredObj();
    return obj ? obj->contextMenu(event) : false;
}

// A running drag is not ended here and continues outside the widget.
void ObjManager::leave() { unhover(); }

void ObjManager::paint(QPainter *painter, const QRect &rect)
{
    // Painted in the order of adding, from a copy so that a change to the list cannot upset the
    // loop.
    const QVector<ManagedObj *> objects = m_objects;
    for (ManagedObj *obj : objects)
        obj->paint(painter, rect);
}

bool ObjManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_widget || event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    ManagedObj *obj = hoveredObj();
    const QString tip = obj ? obj->toolTip(m_hoverHit) : QString();
    if (!tip.isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip, m_widget);
        return true;
    }
    // Removes a tip left from an earlier hover; returning false still lets the widget handle the
    // event.
    QToolTip::hideText();
    event->ignore();
    return false;
}
