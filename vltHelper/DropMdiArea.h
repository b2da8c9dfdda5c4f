#pragma once
// One pane of the split document area: a QMdiArea that takes a document tab
// dragged out of a tab bar of the same area. Over another pane the drag offers
// the whole pane (move the window there); over its own pane, when the pane has
// room to split, the right or the lower half (split there and move the window
// into the new half). A translucent indicator shows the target.
//
// The drop decision and the indicator's place are plain functions of numbers,
// so that they can be checked without a drag. GUI thread only.
#include <QList>
#include <QMdiArea>
#include <QPointer>
#include <QRect>

class QTabBar;

namespace VltHelper {

class SplitMdiArea;

class DropMdiArea : public QMdiArea
{
    Q_OBJECT
public:
    enum DropPosition
    {
        DROP_NONE = -1,
        DROP_MOVE = 0,   // the whole pane: move the window into it
        DROP_RIGHT = 1,  // the right half: split side by side
        DROP_BOTTOM = 2, // the lower half: split one above the other
    };

    explicit DropMdiArea(SplitMdiArea *owner);

    SplitMdiArea *owner() const { return m_owner; }
    int dropPosition() const { return m_dropPosition; }
    // The indicator while a drag offers a target, else null.
    QWidget *indicator() const { return m_indicator; }

    // The pane's tab bar (tabbed view only), else null.
    static QTabBar *tabBarOf(const QMdiArea *pane);

    // Where a tab drag at point (pane coordinates) would drop. fromThisPane: the
    // drag started in this pane; numSubWindows: its windows; parentChildren: the
    // widgets in its parent splitter; tabBarRect: the tab bar's rectangle, null
    // without one.
    static int dropPositionFor(bool fromThisPane, int numSubWindows, int parentChildren, const QRect &tabBarRect,
                               const QPoint &point, const QSize &paneSize);
    // The indicator's rectangle for a drop position >= 0 (integer halves).
    static QRect indicatorRect(int dropPosition, const QSize &paneSize);
    // The indicator's translucent colour.
    static QColor indicatorColour();

    // Notes a drop target as a drop does, for a drop made without a drag.
    void setPendingDrop(int position) { m_pendingDrop = position; }

public slots:
    // Carries out the drop noted at the moment of the drop: 0 moves the area's
    // active sub-window here, 1 and 2 split this pane first.
    void performDrop();

protected:
    bool event(QEvent *event) override;

private:
    friend class SplitMdiArea;

    void updateDropIndicator();
    // During a tab drag only the panes themselves take drag events.
    void suspendChildDrops();
    void restoreChildDrops();

    SplitMdiArea *m_owner;
    QList<QPointer<QWidget>> m_savedChildren;
    QList<bool> m_savedAcceptDrops;
    int m_dropPosition = DROP_NONE;
    QWidget *m_indicator = nullptr;
    int m_pendingDrop = DROP_NONE;
};

} // namespace VltHelper
