#pragma once
// An interactive object of a view: it owns one kind of element (play markers,
// tones, beat marks, pitch ranges, ...), says where it is hit, and handles
// hover, press, drag, double click, context menu and painting for it. The
// view's ObjManager holds the objects and decides which one is under the
// mouse.
//
// GUI thread only.
#include <QObject>
#include <QVariant>
#include <QVector>

class ObjManager;
class QContextMenuEvent;
class QCursor;
class QMouseEvent;
class QPainter;
class QPoint;
class QRect;

class ManagedObj : public QObject
{
    Q_OBJECT
public:
    // One place where the object is hit. Competing hits are ordered by prio:
    // the lowest value wins. data is the object's own description of what was
    // hit (a value of a meta type of its own, a QVariantList, or nothing).
    struct Hit
    {
        int prio = 1;
        QVariant data;

        bool operator==(const Hit &o) const { return prio == o.prio && data == o.data; }
        bool operator!=(const Hit &o) const { return !(*this == o); }
    };

    // Without parent until a manager adopts it (ObjManager::add).
    ManagedObj();
    ~ManagedObj() override;

    ObjManager *manager() const { return m_manager; }
    bool isHovered() const { return m_hovered; }
    // The hit under the mouse while hovered, else the default hit.
    const Hit &hoverHit() const { return m_hoverHit; }

    // Called when the object becomes hovered or un-hovered, or its hovered hit changes.
    virtual void hoverChanged();
    // The hits at a position in widget coordinates, in the order the ties go
    // (the later wins).
    virtual QVector<Hit> hitTest(const QPoint &pos);
    // true: the widget shows the given cursor while the hit is hovered.
    virtual bool cursor(const Hit &hit, QCursor &cursor);
    // Rich text allowed; empty: no tip.
    virtual QString toolTip(const Hit &hit);
    // Empty: the widget's own status tip.
    virtual QString statusTip(const Hit &hit);
    // 0 not handled, 1 handled, 2 handled and a drag starts.
    virtual int mousePress(QMouseEvent *event);
    // The distance from the press, in content coordinates when the object
    // uses them (an auto-scroll during the drag counts as movement).
    virtual void dragMove(int dx, int dy);
    virtual void dragEnd(int dx, int dy);
    virtual bool usesContentCoords();
    // false: Escape leaves the drag running.
    virtual bool canCancelDrag();
    virtual bool mouseDoubleClick(QMouseEvent *event);
    virtual bool contextMenu(QContextMenuEvent *event);
    // Paints the object's part of the given rectangle.
    virtual void paint(QPainter *painter, const QRect &rect);

private:
    friend class ObjManager;
    ObjManager *m_manager = nullptr;
    bool m_hovered = false;
    Hit m_hoverHit;
};

Q_DECLARE_METATYPE(ManagedObj::Hit)
