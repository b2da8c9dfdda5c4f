/*
 * A tabbed or free-floating window area that can be divided into several panes, each an MDI area
 * inside a chain of nested splitters. m_panes and m_activePane say which panes exist and which one
 * is in use; m_lastActivated and m_announced say which window was last reported, so that pane
 * signals, focus changes and direct calls together report a change once. Dividing adds a child to
 * a splitter of the active pane, and merging deletes one. A pane losing its windows is tested from
 * the event loop and removed if it is empty and not the last. An application-wide event filter
 * handles Ctrl+Tab and tab drags.
 */
#include "SplitMdiArea.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>
#include <QTabBar>

#include "DropMdiArea.h"
#include "VltToolsGui.h"

namespace VltHelper {

// The format alone marks a tab drag; the data does not name the window being dragged.
const QString TAB_DRAG_KEY = QStringLiteral("TAB_DRAG");

namespace {

const char *const SPLITTER_NAME = "SplitMdiAreaSplitter";
const char *const ACTIVE_AREA_PROPERTY = "activeArea";

// Null unless the direct parent is a splitter made by createSplitter(). The object name keeps a
// climb from going on into a splitter of the surrounding window when the area itself sits in one.
QSplitter *parentSplitter(QWidget *widget)
{
    QWidget *parent = widget ? widget->parentWidget() : nullptr;
    auto *splitter = qobject_cast<QSplitter *>(parent);
    return splitter && splitter->objectName() == QLatin1String(SPLITTER_NAME) ? splitter : nullptr;
}

// The child of the splitter (of its first two) that is or contains the widget.
QWidget *childContaining(QSplitter *splitter, QWidget *widget)
{
    for (int i = 0; i < qMin(2, splitter->count()); ++i) {
        QWidget *child = splitter->widget(i);
        if (child == widget || child->isAncestorOf(widget))
            return child;
    }
    return nullptr;
}

} // namespace

// Each pane has m_depth splitters above it, and split() and unsplit() keep it so. A splitter holds
// one or two children, so depth 1 allows two panes and depth 2 allows four. A depth below 1
// becomes 1, as a pane without a splitter could never be divided.
SplitMdiArea::SplitMdiArea(int depth, QWidget *parent)
    : QWidget(parent), m_depth(qMax(1, depth)), m_background(QColor(160, 160, 160))
{
    qRegisterMetaType<QMdiArea *>("QMdiArea*");
    qRegisterMetaType<QMdiSubWindow *>("QMdiSubWindow*");
    DropMdiArea *first = createPane();
    QWidget *chainTop = first;
    for (int i = 0; i < m_depth; ++i)
        chainTop = createSplitter(chainTop);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chainTop);
    // Added only after createPane(), which therefore skips its own filter installation for the
    // first pane; the filter is installed below instead.
    m_panes.append(first);
    m_activePane = 0;

    connect(qApp, &QApplication::focusChanged, this, &SplitMdiArea::on_focusChanged);
    qApp->installEventFilter(this);
    adaptTabBars();
}

SplitMdiArea::~SplitMdiArea()
{
    // The panes die with the area's children; nothing may reach a half-destroyed
    // area through the application's filter or focus signal.
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    for (DropMdiArea *pane : qAsConst(m_panes))
        disconnect(pane, nullptr, this, nullptr);
    // The pane objects still exist here and are deleted by the QWidget base. With the list empty,
    // lookups by pane find nothing in the meantime.
    m_panes.clear();
}

// The pane is not in m_panes yet: the caller places it in a splitter and appends it. Until then
// paneOf() does not know it.
DropMdiArea *SplitMdiArea::createPane()
{
    auto *pane = new DropMdiArea(this);
    configurePane(pane);
    connect(pane, &QMdiArea::subWindowActivated, this, &SplitMdiArea::on_subWindowActivated);
    // Every QMdiArea filters the application's keys for its own Ctrl+Tab; the
    // filter installed last runs first, so the area's goes to the front again.
    if (!m_panes.isEmpty())
        qApp->installEventFilter(this);
    return pane;
}

QSplitter *SplitMdiArea::createSplitter(QWidget *child)
{
    auto *splitter = new QSplitter;
    splitter->setObjectName(QLatin1String(SPLITTER_NAME));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(child);
    return splitter;
}

DropMdiArea *SplitMdiArea::activePane() const
{
    return m_activePane >= 0 && m_activePane < m_panes.size() ? m_panes[m_activePane] : nullptr;
}

// Null for a null window and for a window of an MDI area outside m_panes, so callers need no
// separate test for foreign windows.
DropMdiArea *SplitMdiArea::paneOf(QMdiSubWindow *window) const
{
    auto *pane = window ? qobject_cast<DropMdiArea *>(window->mdiArea()) : nullptr;
    return m_panes.contains(pane) ? pane : nullptr;
}

DropMdiArea *SplitMdiArea::paneOfTabBar(QTabBar *bar) const
{
    for (DropMdiArea *pane : m_panes) {
        if (pane->isAncestorOf(bar))
            return pane;
    }
    return nullptr;
}

// ---------------------------------------------------------------- pane set-up

void SplitMdiArea::configurePane(QMdiArea *pane)
{
    pane->setViewMode(m_viewMode);
    pane->setTabsMovable(m_tabsMovable);
    pane->setTabsClosable(m_tabsClosable);
    pane->setBackground(m_background);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (QTabBar *bar = DropMdiArea::tabBarOf(pane)) {
        bar->setExpanding(false);
        // This runs again for the same bar after each mode or option change. Removing the filter
        // and the connections first keeps a click from being handled several times, and a bar
        // newly made by a switch to tabbed mode gets both as well.
        bar->removeEventFilter(this);
        bar->installEventFilter(this);
        disconnect(bar, nullptr, this, nullptr);
        connect(bar, &QTabBar::tabBarClicked, this, &SplitMdiArea::on_tabClicked);
    }
    updateTabCloseButtons(pane);
}

void SplitMdiArea::updateTabCloseButtons(QMdiArea *pane)
{
    QTabBar *bar = DropMdiArea::tabBarOf(pane);
    if (!bar)
        return;
    for (int i = 0; i < bar->count(); ++i) {
        // The style decides on which side the close button sits, so both are tried.
        for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide}) {
            if (QWidget *button = bar->tabButton(i, side))
                button->setVisible(m_tabsClosable);
        }
    }
}

void SplitMdiArea::setViewMode(QMdiArea::ViewMode mode)
{
    if (mode == m_viewMode)
        return;
    // Stored before the loop because configurePane() reads the members, not an argument. The same
    // holds for the two setters below.
    m_viewMode = mode;
    for (DropMdiArea *pane : qAsConst(m_panes))
        configurePane(pane);
    adaptTabBars();
}

void SplitMdiArea::setTabsMovable(bool movable)
{
    if (movable == m_tabsMovable)
        return;
    m_tabsMovable = movable;
    for (DropMdiArea *pane : qAsConst(m_panes))
        configurePane(pane);
    adaptTabBars();
}

void SplitMdiArea::setTabsClosable(bool closable)
{
    if (closable == m_tabsClosable)
        return;
    m_tabsClosable = closable;
    for (DropMdiArea *pane : qAsConst(m_panes))
        configurePane(pane);
    adaptTabBars();
}

// Must run after each change of the active pane, the windows or the tab bars: it marks the active
// pane's bar and renews the tool tips. It relies on the pane's window list being in tab order.
void SplitMdiArea::adaptTabBars()
{
    for (int i = 0; i < m_panes.size(); ++i) {
        QTabBar *bar = DropMdiArea::tabBarOf(m_panes[i]);
        if (!bar)
            continue;
        setPropertyAndRepolish(bar, ACTIVE_AREA_PROPERTY, i == m_activePane);
        const QList<QMdiSubWindow *> windows = m_panes[i]->subWindowList();
        // Tabs and windows may differ in number while a window is joining or leaving; only
        // positions present in both are used.
        const int n = qMin(bar->count(), windows.size());
        for (int k = 0; k < n; ++k)
            bar->setTabToolTip(k, QDir::toNativeSeparators(windows[k]->windowFilePath()));
    }
}

// ---------------------------------------------------------------- windows

QMdiSubWindow *SplitMdiArea::addSubWindow(QWidget *widget, Qt::WindowFlags flags, QMdiArea *pane, int index)
{
    // A null pane, or one that is not part of this area, falls back to the active pane.
    QMdiArea *target = pane && m_panes.contains(qobject_cast<DropMdiArea *>(pane)) ? pane : activePane();
    QMdiSubWindow *window = target->addSubWindow(widget, flags);
    if (QTabBar *bar = DropMdiArea::tabBarOf(target)) {
        // The tab bar reports the move to its area, which keeps its window list
        // in tab order.
        if (index >= 0 && index < bar->count() - 1)
            bar->moveTab(bar->count() - 1, index);
    }
    updateTabCloseButtons(target);
    // Title changes renew the tool tips. The unique connection keeps a window that is added again
    // from being connected twice.
    connect(window, &QWidget::windowTitleChanged, this, &SplitMdiArea::adaptTabBars, Qt::UniqueConnection);
    return window;
}

// Windows come pane by pane, in the order the panes were made, not by their place on screen.
// activateRelative() steps through this order.
QList<QMdiSubWindow *> SplitMdiArea::subWindowList(QMdiArea::WindowOrder order) const
{
    QList<QMdiSubWindow *> out;
    for (DropMdiArea *pane : m_panes)
        out += pane->subWindowList(order);
    return out;
}

QMdiSubWindow *SplitMdiArea::activeSubWindow() const { return activeOfPane(activePane()); }

QMdiSubWindow *SplitMdiArea::activeOfPane(QMdiArea *pane) const
{
    if (!pane)
        return nullptr;
    if (QMdiSubWindow *w = pane->activeSubWindow())
        return w;
    // Sub-windows of an area never shown are not activated by their pane (the
    // document manager keeps its area hidden): the window announced last stands
    // for its pane's active one then.
    if (!pane->isVisible() && m_lastActivated && m_lastActivated->mdiArea() == pane)
        return m_lastActivated;
    return nullptr;
}

// Does nothing for a foreign window, a null target or a move within one pane. A source left empty
// is not deleted during the call: its removal is queued by the event filter, so callers may go on
// using the pointer.
void SplitMdiArea::moveSubWindow(QMdiSubWindow *window, QMdiArea *target)
{
    QMdiArea *source = paneOf(window);
    if (!source || !target || source == target)
        return;
    // A tabbed pane loses track of its tab bar when a window leaves or joins it
    // in tabbed mode; the move happens in window mode and the panes get their
    // tab bars back afterwards.
    const bool tabbed = m_viewMode == QMdiArea::TabbedView;
    if (tabbed) {
        source->setViewMode(QMdiArea::SubWindowView);
        target->setViewMode(QMdiArea::SubWindowView);
    }
    source->removeSubWindow(window);
    target->addSubWindow(window);
    // Taking a window out of its parent hides it, so it has to be shown again in the new pane.
    window->show();
    if (tabbed) {
        configurePane(source);
        configurePane(target);
        adaptTabBars();
    }
    emit si_structureChanged();
}

void SplitMdiArea::cascadeSubWindows()
{
    if (DropMdiArea *pane = activePane())
        pane->cascadeSubWindows();
}

void SplitMdiArea::tileSubWindows()
{
    if (DropMdiArea *pane = activePane())
        pane->tileSubWindows();
}

// Stops at the first window that refuses to close; those closed before it stay closed. Guarded
// pointers are needed because closing one window may delete others in the list.
bool SplitMdiArea::closeAllSubWindows()
{
    QList<QPointer<QMdiSubWindow>> windows;
    for (QMdiSubWindow *w : subWindowList())
        windows << w;
    for (const QPointer<QMdiSubWindow> &w : qAsConst(windows)) {
        if (w && !w->close())
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- split and unsplit

bool SplitMdiArea::canSplit() const
{
    // Only the innermost splitter counts: once it holds two children, the pane has used up its
    // depth.
    QSplitter *parent = parentSplitter(activePane());
    return parent && parent->count() == 1;
}

// The nearest splitter with two children, which is the division that merging would undo. Below it
// each splitter on the way to the widget has a single child.
QSplitter *SplitMdiArea::firstSplitAncestor(QWidget *widget) const
{
    QSplitter *s = parentSplitter(widget);
    for (int level = 0; s && level < m_depth; ++level) {
        if (s->count() > 1)
            return s;
        s = parentSplitter(s);
    }
    return nullptr;
}

bool SplitMdiArea::canUnsplit() const { return firstSplitAncestor(activePane()) != nullptr; }

// Returns the new, empty pane, or null when the active pane cannot be divided. The active pane
// stays the same. Example with depth 3 and one pane: s climbs from level 2 to level 0, and the new
// pane gets 3 - 0 - 1 = 2 splitters of its own. Dividing the first pane again stops at level 1,
// and the new pane gets one.
QMdiArea *SplitMdiArea::split(Qt::Orientation orientation)
{
    QSplitter *s = parentSplitter(activePane());
    if (!s || s->count() != 1)
        return nullptr;
    // The highest splitter of the active pane's single-child chain takes the
    // new region.
    int level = m_depth - 1;
    while (level > 0) {
        QSplitter *up = parentSplitter(s);
        if (!up || up->count() != 1)
            break;
        s = up;
        --level;
    }
    DropMdiArea *pane = createPane();
    QWidget *chainTop = pane;
    for (int i = 0; i < m_depth - level - 1; ++i)
        chainTop = createSplitter(chainTop);
    m_panes.append(pane);
    s->setOrientation(orientation);
    s->addWidget(chainTop);
    // Only the ratio matters, as QSplitter fits the sizes to its space: 800 and 800 in a width of
    // 800 give about 400 each. The minimum of 1 keeps the ratio valid when the area has no size
    // yet.
    const int half = qMax(1, orientation == Qt::Horizontal ? s->width() : s->height());
    s->setSizes({half, half});
    adaptTabBars();
    emit si_structureChanged();
    return pane;
}

// Merges the active pane with everything on the other side of its nearest division, which may be
// several panes. Their windows move to the active pane before that side is deleted.
void SplitMdiArea::unsplit()
{
    if (!canUnsplit())
        return;
    DropMdiArea *active = activePane();
    // Remembered because the windows moving in can change which one is active.
    QMdiSubWindow *before = activeOfPane(active);
    QSplitter *s = firstSplitAncestor(active);
    QWidget *mine = childContaining(s, active);
    QWidget *other = s->widget(0) == mine ? s->widget(1) : s->widget(0);

    QVector<DropMdiArea *> leaving;
    for (DropMdiArea *pane : qAsConst(m_panes)) {
        if (pane == other || other->isAncestorOf(pane))
            leaving << pane;
    }
    // The leaving panes must still be in m_panes here, since moveSubWindow() finds the source
    // through paneOf() and would otherwise leave the windows to be deleted with their pane.
    for (DropMdiArea *pane : qAsConst(leaving)) {
        for (QMdiSubWindow *w : pane->subWindowList())
            moveSubWindow(w, active);
    }
    for (DropMdiArea *pane : qAsConst(leaving)) {
        // Disconnected before the deletion so that a dying pane cannot report an activation.
        disconnect(pane, nullptr, this, nullptr);
        m_panes.removeAll(pane);
    }
    delete other;

    // Removing panes shifts the indexes: with A, B, C and C active, dropping A moves C from 2 to
    // 1.
    m_activePane = m_panes.indexOf(active);
    if (before)
        setActiveSubWindow(before);
    adaptTabBars();
    emit si_structureChanged();
}

void SplitMdiArea::queueAutoUnsplit(QMdiArea *pane)
{
    // The pane may be gone by the time the call runs.
    QPointer<QMdiArea> guarded(pane);
    QMetaObject::invokeMethod(
        this,
        [this, guarded] {
            if (guarded)
                testAutoUnsplit(guarded);
        },
        Qt::QueuedConnection);
}

// All conditions are checked when the queued call runs, as the pane may have been filled or taken
// out of the list since. The last remaining pane is never removed.
void SplitMdiArea::testAutoUnsplit(QMdiArea *pArea)
{
    auto *pane = qobject_cast<DropMdiArea *>(pArea);
    if (!pane || !m_panes.contains(pane) || m_panes.size() < 2 || !pane->subWindowList().isEmpty())
        return;
    QSplitter *s = firstSplitAncestor(pane);
    if (!s)
        return;
    // Everything between the pane and s is a single-child chain, so this region holds no other
    // pane and can be deleted whole.
    QWidget *region = childContaining(s, pane);
    if (!region)
        return;
    DropMdiArea *active = activePane();
    disconnect(pane, nullptr, this, nullptr);
    m_panes.removeAll(pane);
    delete region;

    // When the removed pane was the active one, the first pane takes over and its active window,
    // if it has one, is announced. Otherwise only the index is renewed, since it may have shifted.
    if (active == pane || !m_panes.contains(active)) {
        m_activePane = 0;
        if (QMdiSubWindow *w = activeOfPane(m_panes[0]))
            setActiveSubWindow(w);
    } else {
        m_activePane = m_panes.indexOf(active);
    }
    adaptTabBars();
    emit si_structureChanged();
}

// ---------------------------------------------------------------- activation

void SplitMdiArea::setActiveSubWindow(QMdiSubWindow *pWindow)
{
    if (!pWindow) {
        for (DropMdiArea *pane : qAsConst(m_panes))
            pane->setActiveSubWindow(nullptr);
        // Panes that had nothing active (a hidden area) report nothing.
        if (m_announced) {
            m_lastActivated = nullptr;
            m_announced = false;
            emit subWindowActivated(nullptr);
        }
        return;
    }
    DropMdiArea *pane = paneOf(pWindow);
    if (!pane)
        return;
    // Set before the pane is told, because on_subWindowActivated() ignores windows outside the
    // active pane.
    m_activePane = m_panes.indexOf(pane);
    pane->setActiveSubWindow(pWindow);
    pWindow->setFocus(Qt::OtherFocusReason);
    adaptTabBars();
    // A pane whose active window this already was reports nothing, and a hidden
    // area gets no focus change: announce the change here then.
    if (pWindow != m_lastActivated) {
        // The state is stored before the signal, so a receiver that activates the same window
        // again causes no second announcement.
        m_lastActivated = pWindow;
        m_announced = true;
        emit subWindowActivated(pWindow);
    }
}

void SplitMdiArea::on_subWindowActivated(QMdiSubWindow *pWindow)
{
    if (pWindow) {
        // A pane other than the active one may activate a window of its own without becoming the
        // active pane; that is not announced.
        if (paneOf(pWindow) == activePane() && pWindow != m_lastActivated) {
            m_lastActivated = pWindow;
            m_announced = true;
            emit subWindowActivated(pWindow);
        }
        return;
    }
    if (m_announced) {
        m_lastActivated = nullptr;
        m_announced = false;
        emit subWindowActivated(nullptr);
    }
    // A pane reports null also when its last window has gone, so it is tested for removal later,
    // outside its own signal.
    if (auto *pane = qobject_cast<QMdiArea *>(sender()))
        queueAutoUnsplit(pane);
}

void SplitMdiArea::on_focusChanged(QWidget *, QWidget *pNew)
{
    // Climbs from the focused widget to the nearest window of one of the panes, passing over
    // windows of nested foreign areas. Focus going nowhere or outside the panes leaves the active
    // pane and window as they are.
    for (QWidget *w = pNew; w; w = w->parentWidget()) {
        auto *window = qobject_cast<QMdiSubWindow *>(w);
        DropMdiArea *pane = paneOf(window);
        if (!pane)
            continue;
        m_activePane = m_panes.indexOf(pane);
        adaptTabBars();
        if (window != m_lastActivated) {
            m_lastActivated = window;
            m_announced = true;
            emit subWindowActivated(window);
        }
        return;
    }
}

void SplitMdiArea::activateRelative(int step)
{
    const QList<QMdiSubWindow *> windows = subWindowList();
    const int n = windows.size();
    if (n == 0)
        return;
    const int c = windows.indexOf(activeSubWindow());
    // Adding n keeps the value from going negative: with three windows, one step back from 0 gives
    // (0 - 1 + 3) % 3 = 2. With no active window both directions start at the first.
    const int index = c < 0 ? 0 : (c + step + n) % n;
    setActiveSubWindow(windows[index]);
}

void SplitMdiArea::activateNextSubWindow() { activateRelative(1); }

void SplitMdiArea::activatePreviousSubWindow() { activateRelative(-1); }

void SplitMdiArea::on_tabClicked(int nInd) { m_pressedTab = nInd; }

// ---------------------------------------------------------------- events and tab drag

bool SplitMdiArea::tabDragAllowed(int numPanes, int tabCount, bool canSplitActive)
{
    // One pane with one tab is refused, as splitting that tab off would only leave an empty pane
    // behind. One pane with two tabs is enough if it can be divided; with two panes a single tab
    // may move across.
    return numPanes >= 2 || (tabCount >= 2 && canSplitActive);
}

QMimeData *SplitMdiArea::createTabDragData()
{
    auto *data = new QMimeData;
    data->setData(TAB_DRAG_KEY, QByteArray());
    return data;
}

bool SplitMdiArea::isTabDrag(const QMimeData *data, const QObject *source)
{
    // A null source, which Qt reports for drags from another application, is refused even if the
    // format matches.
    return data && source && data->hasFormat(TAB_DRAG_KEY);
}

bool SplitMdiArea::eventFilter(QObject *pObj, QEvent *pEvent)
{
    switch (pEvent->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(pEvent);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (!tab || !(key->modifiers() & Qt::ControlModifier) || QApplication::activeModalWidget() ||
            QApplication::activePopupWidget())
            break;
        // Qt usually delivers Shift+Tab as Key_Backtab, but Tab with the Shift modifier is
        // accepted too.
        if (key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier))
            activatePreviousSubWindow();
        else
            activateNextSubWindow();
        // The key is consumed even when there is no window to step to, so the panes' own Ctrl+Tab
        // handling does not run on top.
        return true;
    }
    case QEvent::ChildRemoved: {
        // A pane's windows live in its viewport: one leaving (closed, deleted,
        // moved) may have emptied the pane.
        auto *pane = pObj->parent() ? qobject_cast<DropMdiArea *>(pObj->parent()) : nullptr;
        // Queued because this filter sees the event before the pane does, so the pane may still
        // list the window that is leaving.
        if (pane && pane->owner() == this && pane->viewport() == pObj && m_panes.contains(pane))
            queueAutoUnsplit(pane);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto *bar = qobject_cast<QTabBar *>(pObj);
        if (!bar || m_viewMode != QMdiArea::TabbedView)
            break;
        DropMdiArea *pane = paneOfTabBar(bar);
        if (!pane)
            break;
        auto *mouse = static_cast<QMouseEvent *>(pEvent);
        if (pEvent->type() == QEvent::MouseButtonPress) {
            if (mouse->button() == Qt::LeftButton) {
                // Makes the clicked bar's pane the active one. The bar has not handled the press
                // yet, so this is still the window from before the click; the pane's signal for
                // the clicked tab is accepted afterwards because its pane is now active.
                if (QMdiSubWindow *w = activeOfPane(pane))
                    setActiveSubWindow(w);
                // Order matters: the index is cleared here, then the bar handles the press and its
                // tabBarClicked signal stores the tab that was hit.
                m_pressedTab = -1;
            }
        } else if (pEvent->type() == QEvent::MouseButtonRelease) {
            if (mouse->button() == Qt::LeftButton)
                m_pressedTab = -1;
        } else if ((mouse->buttons() & Qt::LeftButton) && m_tabDragEnabled && m_pressedTab >= 0 &&
                   !bar->rect().contains(mouse->pos())) {
            // The pointer has left the bar with a tab held. The window is activated first so that
            // canSplit() below judges the pane the drag starts from.
            if (QMdiSubWindow *w = activeOfPane(pane))
                setActiveSubWindow(w);
            if (tabDragAllowed(numAreas(), bar->count(), canSplit()))
                startTabDrag(pane, bar, mouse);
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(pObj, pEvent);
}

void SplitMdiArea::startTabDrag(DropMdiArea *pane, QTabBar *bar, QMouseEvent *move)
{
    // The release sent below also passes through eventFilter(), which clears m_pressedTab, so the
    // index is kept here and put back afterwards.
    const int pressed = m_pressedTab;
    // The tab bar ends its own tab handling (a tab being moved) first.
    QMouseEvent release(QEvent::MouseButtonRelease, move->localPos(), move->windowPos(), move->screenPos(),
                        Qt::LeftButton, move->buttons(), move->modifiers());
    QPointer<QTabBar> guardedBar(bar);
    QCoreApplication::sendEvent(bar, &release);
    m_pressedTab = pressed;
    if (!guardedBar)
        return;

    auto *drag = new QDrag(pane);
    drag->setMimeData(createTabDragData());
    const QIcon icon = bar->tabIcon(pressed);
    if (!icon.isNull())
        drag->setPixmap(icon.pixmap(32, 32));
    // exec() runs an event loop in which windows may move and emptied panes be deleted. The panes
    // whose drops were suspended are therefore held by guarded pointers, and those still alive are
    // restored.
    QVector<QPointer<DropMdiArea>> panes;
    for (DropMdiArea *p : qAsConst(m_panes)) {
        p->suspendChildDrops();
        panes << p;
    }
    QPointer<QDrag> guardedDrag(drag);
    drag->exec(Qt::MoveAction);
    for (const QPointer<DropMdiArea> &p : qAsConst(panes)) {
        if (p)
            p->restoreChildDrops();
    }
    // The drag is a child of the pane and may have been deleted with it, or by Qt, by now.
    if (guardedDrag)
        guardedDrag->deleteLater();
    // The same move event goes on to the filter set on the bar itself; the cleared index keeps it
    // from starting a second drag.
    m_pressedTab = -1;
}

} // namespace VltHelper
