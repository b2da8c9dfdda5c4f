#pragma once
// The program's document area: MDI panes side by side or one above the other,
// each a DropMdiArea with tabbed sub-windows. Toward its user it behaves like one
// QMdiArea: one active sub-window across all panes, one subWindowActivated
// signal, Ctrl+Tab through every sub-window of every pane, one window list.
//
// Structure: every pane sits exactly depth splitters ("SplitMdiAreaSplitter",
// not collapsible) below the area; a splitter holds one or two widgets, and one
// with two has the orientation of the split that made it. A region can thus be
// split depth times within itself (depth 5: at most 32 panes). A pane that
// loses its last sub-window goes on the next turn of the event loop.
//
// The user drags a document tab out of its tab bar into another pane, or onto
// the right or lower half of its own pane, which splits that pane there.
//
// GUI thread only.
#include <QBrush>
#include <QList>
#include <QMdiArea>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class QMdiSubWindow;
class QMimeData;
class QMouseEvent;
class QSplitter;
class QTabBar;

namespace VltHelper {

class DropMdiArea;

// The mime format of a tab drag inside the program (its value stays empty).
extern const QString TAB_DRAG_KEY;

class SplitMdiArea : public QWidget
{
    Q_OBJECT
public:
    // A depth below 1 counts as 1: every pane needs a splitter above it.
    explicit SplitMdiArea(int depth, QWidget *parent = nullptr);
    ~SplitMdiArea() override;

    int depth() const { return m_depth; }

    // Adds to the pane, or to the active pane when pane is null. index >= 0 asks
    // for that tab position (the new tab counted); -1 leaves the tab last.
    QMdiSubWindow *addSubWindow(QWidget *widget, Qt::WindowFlags flags = Qt::WindowFlags(), QMdiArea *pane = nullptr,
                                int index = -1);
    // Each pane's sub-windows in the order given, pane after pane in the order
    // the panes were made.
    QList<QMdiSubWindow *> subWindowList(QMdiArea::WindowOrder order = QMdiArea::CreationOrder) const;
    // The active pane's active sub-window.
    QMdiSubWindow *activeSubWindow() const;

    // The new pane (right of the active one for Horizontal, below for Vertical),
    // or null when the active pane cannot split. The active pane stays active.
    QMdiArea *split(Qt::Orientation orientation);
    // Joins the active pane's region with its sibling region: every sub-window
    // of the sibling's panes moves into the active pane.
    void unsplit();
    bool canSplit() const;
    bool canUnsplit() const;
    int numAreas() const { return m_panes.size(); }

    // The panes in the order they were made; the active one.
    QVector<DropMdiArea *> panes() const { return m_panes; }
    int activePaneIndex() const { return m_activePane; }
    DropMdiArea *activePane() const;

    void setViewMode(QMdiArea::ViewMode mode);
    QMdiArea::ViewMode viewMode() const { return m_viewMode; }
    void setTabsMovable(bool movable);
    bool tabsMovable() const { return m_tabsMovable; }
    void setTabsClosable(bool closable);
    bool tabsClosable() const { return m_tabsClosable; }
    void setTabDragEnabled(bool enabled) { m_tabDragEnabled = enabled; }
    bool tabDragEnabled() const { return m_tabDragEnabled; }

    // Whether a tab drag may start: it needs another pane to go to, or a second
    // tab and room to split.
    static bool tabDragAllowed(int numPanes, int tabCount, bool canSplitActive);
    // The data of a tab drag; whether a drag is one of ours (started inside the
    // program, so it has a source).
    static QMimeData *createTabDragData();
    static bool isTabDrag(const QMimeData *data, const QObject *source);

    bool eventFilter(QObject *pObj, QEvent *pEvent) override;

signals:
    // The active sub-window of the whole area changed; null when none.
    void subWindowActivated(QMdiSubWindow *pWindow);
    // Panes were added or removed or a sub-window moved between panes.
    void si_structureChanged();

public slots:
    void setActiveSubWindow(QMdiSubWindow *pWindow);
    void activateNextSubWindow();
    void activatePreviousSubWindow();
    void cascadeSubWindows();
    void tileSubWindows();
    // Closes every sub-window in list order; false at the first that refuses.
    bool closeAllSubWindows();
    void on_subWindowActivated(QMdiSubWindow *pWindow);
    void on_focusChanged(QWidget *pOld, QWidget *pNew);
    void on_tabClicked(int nInd);
    // Removes the pane when it is empty and not the only one.
    void testAutoUnsplit(QMdiArea *pArea);
    void adaptTabBars();

private:
    friend class DropMdiArea;

    DropMdiArea *createPane();
    void configurePane(QMdiArea *pane);
    void updateTabCloseButtons(QMdiArea *pane);
    void moveSubWindow(QMdiSubWindow *window, QMdiArea *target);
    QSplitter *createSplitter(QWidget *child);
    // The first splitter above the widget holding two widgets, searched through
    // at most depth levels; null when none.
    QSplitter *firstSplitAncestor(QWidget *widget) const;
    DropMdiArea *paneOf(QMdiSubWindow *window) const;
    QMdiSubWindow *activeOfPane(QMdiArea *pane) const;
    DropMdiArea *paneOfTabBar(QTabBar *bar) const;
    void queueAutoUnsplit(QMdiArea *pane);
    void activateRelative(int step);
    void startTabDrag(DropMdiArea *pane, QTabBar *bar, QMouseEvent *move);

    int m_depth;
    QVector<DropMdiArea *> m_panes;
    int m_activePane = 0;
    QMdiArea::ViewMode m_viewMode = QMdiArea::SubWindowView;
    bool m_tabsMovable = false;
    bool m_tabsClosable = false;
    QBrush m_background;
    bool m_tabDragEnabled = false;
    int m_pressedTab = -1;
    // Guarded, so that a deleted window never equals a new one at its address;
    // m_announced tells whether the last announcement named a window.
    QPointer<QMdiSubWindow> m_lastActivated;
    bool m_announced = false;
};

} // namespace VltHelper
