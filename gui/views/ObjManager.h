#pragma once
// The interactive objects of one view widget. The view forwards its mouse
// events to the manager; the manager finds by hit test the object under the
// mouse, shows its cursor, tool tip and status tip, and runs press, drag,
// release, double click and context menu on it. Only one drag runs in the
// whole program: while one does, presses, double clicks and context menus in
// every managed widget are swallowed.
//
// GUI thread only (the drag manager is a plain global of that thread).
#include <QCursor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QVector>

#include "ManagedObj.h"

class QContextMenuEvent;
class QMouseEvent;
class QPainter;
class QRect;
class QStatusBar;
class QWidget;

class ObjManager : public QObject
{
    Q_OBJECT
public:
    // A child of the widget, filtering its tool-tip events.
    explicit ObjManager(QWidget *widget);
    // A manager destroyed during its drag ends the drag program-wide.
    ~ObjManager() override;

    QWidget *widget() const { return m_widget; }
    // Adopts the object as a child; later objects win ties and paint on top.
    void add(ManagedObj *obj);
    const QVector<ManagedObj *> &objects() const { return m_objects; }

    // Where status tips go (the views pass the main window's status bar).
    void setStatusBar(QStatusBar *statusBar);
    // The widget's cursor when no hovered object gives one; an arrow by default.
    void setNormalCursor(const QCursor &cursor) { m_normalCursor = cursor; }
    QCursor normalCursor() const { return m_normalCursor; }

    // Each true when the event was consumed. mouseMove: the hover, or the
    // drag of this manager (true while it runs).
    bool mouseMove(QMouseEvent *event);
    bool mousePress(QMouseEvent *event);
    bool mouseRelease(QMouseEvent *event);
    bool mouseDoubleClick(QMouseEvent *event);
    bool contextMenu(QContextMenuEvent *event);
    // The widget was left: the hover is cleared; cursor and status text stay.
    void leave();
    // Escape: the dragged object gets (0, 0) as move and end, unless it
    // refuses, in which case the drag goes on.
    void cancelDrag();

    // The object (none to clear) becomes the hovered one with the hit; the
    // cursor and the status tip follow.
    void setHover(ManagedObj *obj, const ManagedObj::Hit &hit);
    ManagedObj *hoveredObj() const;
    bool isDragging() const { return m_dragIndex >= 0; }
    // Each object's paint, in the order of adding.
    void paint(QPainter *painter, const QRect &rect);

    // The manager whose object is being dragged right now, or none.
    static ObjManager *dragManager();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void removeObject(QObject *obj);
    void unhover();
    void endDrag();
    // The event position, plus the widget's scroll offset for an object in
    // content coordinates.
    QPoint dragPos(const QPoint &pos, ManagedObj *obj) const;

    QWidget *m_widget;
    QVector<ManagedObj *> m_objects;
    QCursor m_normalCursor;
    QPointer<QStatusBar> m_statusBar;
    int m_hoverIndex = -1;
    ManagedObj::Hit m_hoverHit;
    int m_dragIndex = -1;
    QPoint m_pressPos;
    int m_dragDx = 0;
    int m_dragDy = 0;
};
