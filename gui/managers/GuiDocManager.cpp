/*
 * Turns the kernel's reports of created, closed and switched documents into views, titles and
 * action states, and turns menu actions back into calls on the kernel's document manager.
 * Activating a sub-window first records its view as the remembered one of its document, then makes
 * that document current in the kernel, and from these two facts updateCurrView derives the current
 * view. The maps m_docViews and m_docCurrViews are the shared state and must change together.
 * While m_ignoreActivation is set, window changes made by the code itself are not taken for a
 * choice of the user. Changes to documents, windows or recent files end in updateActions, which
 * works out the action states afresh.
 */
#include "GuiDocManager.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QSettings>

#include "ConstIdentity.h"
#include "IconManager.h"
#include "ToolsErr.h"
#include "ToolsGui.h"
#include "ToolsMsgBox.h"
#include "ToolsText.h"
#include "WaitCursor.h"
#include "WidgetHost.h"
#include "gui/app/App.h"
#include "gui/app/Gui.h"
#include "gui/GuiRecogDocCom.h"
#include "gui/MainWindow.h"
#include "gui/WindowDlg.h"
#include "gui/recogDoc/RecogExportDlg.h"
#include "gui/views/AbstractView.h"
#include "gui/views/RecogView.h"
#include "kernel/AbstractDoc.h"
#include "kernel/DocManager.h"
#include "kernel/Kernel.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogEditor.h"
#include "vltHelper/SplitMdiArea.h"

namespace {

const QString ELLIPSIS = QStringLiteral("...");
const QString SETTINGS_GROUP = QStringLiteral("gui/guiDocManager");
// Passed to both the open and the save dialog, so that they share one remembered entry.
const QString FILE_DLG_KEY = QStringLiteral("app/lastFileDlgDocDir");
// Splitter levels around every pane of the document area.
const int SPLIT_DEPTH = 5;

// Null while there is no kernel, so callers fetch it anew and check it instead of keeping the
// pointer.
DocManager *docManager() { return theKernel ? theKernel->docManager() : nullptr; }

// Counts the calls of openFile in progress, also when one returns early.
class OpeningGuard
{
public:
    // A count rather than a flag, because openFile can be entered again from an event loop inside
    // it. Two nested calls give 2, then 1, then 0, so isOpening stays true until the outer call
    // ends. The counter must outlive the guard, which holds only a reference.
    explicit OpeningGuard(int &count) : m_count(count) { ++m_count; }
    ~OpeningGuard() { --m_count; }
    // A copy would count down a second time for a single count up.
    OpeningGuard(const OpeningGuard &) = delete;
    OpeningGuard &operator=(const OpeningGuard &) = delete;

private:
    int &m_count;
};

} // namespace

GuiDocManager::GuiDocManager(QPointer<GuiDocManager> *guardedPtr)
{
    if (guardedPtr)
        *guardedPtr = this;
    // Makes the pointer type known by name to Qt's meta-object system, as queued signals with a
    // view argument need.
    qRegisterMetaType<AbstractView *>("AbstractView*");
    // The actions and the split area must both exist before updateActions at the end of the
    // constructor, which indexes the one and queries the other.
    createActions();

    m_splitArea = new VltHelper::SplitMdiArea(SPLIT_DEPTH, WidgetHost::create(this));
    m_splitArea->setViewMode(QMdiArea::TabbedView);
    m_splitArea->setTabsMovable(true);
    m_splitArea->setTabsClosable(true);
    m_splitArea->setTabDragEnabled(true);

    if (DocManager *dm = docManager()) {
        connect(dm, &DocManager::si_docCreated, this, &GuiDocManager::on_docCreated);
        connect(dm, &DocManager::si_docClosed, this, &GuiDocManager::on_docClosed);
        connect(dm, &DocManager::si_currDocChanged, this, &GuiDocManager::on_currDocChanged);
    }
    connect(m_splitArea, &VltHelper::SplitMdiArea::subWindowActivated, this, &GuiDocManager::on_subWindowActivated);
    connect(m_splitArea, &VltHelper::SplitMdiArea::si_structureChanged, this, &GuiDocManager::on_structureChanged);
    // The GUI side of the document messenger: the new-project dialog, the
    // query for a missing recording, the choice of an audio file.
    (new GuiRecogDocCom)->setParent(this);
    // Fills the recent files before updateActions below shows them.
    readSettings();
    // Settings are written on this signal, not in the destructor.
    if (theApp)
        connect(theApp, &App::si_writeSettings, this, &GuiDocManager::writeSettings);
    updateActions();
}

GuiDocManager::~GuiDocManager() = default;

// Builds the fixed actions from a table and the two pools of list actions as hidden, empty slots.
// The pools never grow or shrink here; later updates only refill, show or hide their members.
void GuiDocManager::createActions()
{
    struct Row
    {
        // The texts are only marked for translation in the table; tr translates them when the
        // action is made.
        const char *text;
        const char *icon;
        QKeySequence::StandardKey key;
        const char *statusTip;
        void (GuiDocManager::*slot)();
    };
    // The row order must match ActionIndex, because row i becomes m_actions[i] and is reached by
    // that index. A row too many does not compile, but a missing one would leave a zeroed row with
    // neither text nor slot.
    static const Row ROWS[NUM_ACTIONS] = {
        {QT_TR_NOOP("Projekt &öffnen..."), "fileOpen", QKeySequence::Open,
         QT_TR_NOOP("Ein vorhandenes Projekt öffnen, oder ein neues aus Audio-Datei erstellen"),
         &GuiDocManager::on_fileOpen},
        {QT_TR_NOOP("Projekt s&chließen"), nullptr, QKeySequence::UnknownKey,
         QT_TR_NOOP("Das aktive Projekt schließen"), &GuiDocManager::on_fileClose},
        {QT_TR_NOOP("Projekt &speichern"), "fileSave", QKeySequence::Save,
         QT_TR_NOOP("Das aktive Projekt (unter vorhandenem Namen) speichern"), &GuiDocManager::on_fileSave},
        {QT_TR_NOOP("Projekt speichern &unter..."), nullptr, QKeySequence::SaveAs,
         QT_TR_NOOP("Das aktive Projekt unter neuem Namen speichern"), &GuiDocManager::on_fileSaveAs},
        {QT_TR_NOOP("Forschungs-Dok öffnen..."), nullptr, QKeySequence::UnknownKey,
         QT_TR_NOOP("Ein Forschungs-Dok öffnen"), &GuiDocManager::on_fileOpenForschung},
        {QT_TR_NOOP("&Noten..."), nullptr, QKeySequence::UnknownKey, QT_TR_NOOP("Das Notenbild exportieren"),
         &GuiDocManager::on_exportScore},
        {QT_TR_NOOP("&Neues Fenster"), nullptr, QKeySequence::UnknownKey,
         QT_TR_NOOP("Ein weiteres Fenster für das aktive Projekt öffnen"), &GuiDocManager::on_windowNew},
        {QT_TR_NOOP("N&ebeneinander teilen"), "windowSplitH", QKeySequence::UnknownKey,
         QT_TR_NOOP("Die Arbeitsfläche oder aktive Teilfläche in zwei Hälften nebeneinander aufteilen"),
         &GuiDocManager::on_windowSplitH},
        {QT_TR_NOOP("&Untereinander teilen"), "windowSplitV", QKeySequence::UnknownKey,
         QT_TR_NOOP("Die Arbeitsfläche oder aktive Teilfläche in zwei Hälften untereinander aufteilen"),
         &GuiDocManager::on_windowSplitV},
        {QT_TR_NOOP("&Teilung aufheben"), nullptr, QKeySequence::UnknownKey,
         QT_TR_NOOP("Die Teilung aufheben. Die aktive Teilfläche bleibt dabei bestehen."),
         &GuiDocManager::on_windowUnsplit},
        {QT_TR_NOOP("&Fenster..."), nullptr, QKeySequence::UnknownKey, QT_TR_NOOP("Dialog zum Verwalten aller Fenster"),
         &GuiDocManager::on_windowDlg},
    };
    // Without a GUI object the actions are still created, just without icons.
    IconManager *icons = theGui ? theGui->iconManager() : nullptr;
    for (const Row &row : ROWS) {
        auto *act = new QAction(tr(row.text), this);
        if (row.icon && icons)
            act->setIcon(icons->icon(QString::fromLatin1(row.icon)));
        // The standard key stands for the platform's whole set of bindings, hence setShortcuts and
        // not setShortcut.
        if (row.key != QKeySequence::UnknownKey)
            act->setShortcuts(row.key);
        act->setStatusTip(tr(row.statusTip));
        // Must follow setShortcuts, since it reads the shortcuts from the action.
        appendShortcutsToToolTip(act);
        connect(act, &QAction::triggered, this, row.slot);
        m_actions.append(act);
    }
    for (int i = 0; i < NUM_RECENT_FILES; ++i) {
        auto *act = new QAction(this);
        act->setVisible(false);
        // One slot serves the whole pool; it finds the triggered action through sender() and the
        // file in the action's data.
        connect(act, &QAction::triggered, this, &GuiDocManager::on_recentFile);
        m_recentFileActions.append(act);
    }
    for (int i = 0; i < NUM_WINDOW_ACTIONS; ++i) {
        auto *act = new QAction(this);
        act->setCheckable(true);
        act->setVisible(false);
        act->setStatusTip(tr("Dieses Fenster aktivieren"));
        connect(act, &QAction::triggered, this, &GuiDocManager::on_window);
        m_windowActions.append(act);
    }
}

// An index out of range gives null.
QAction *GuiDocManager::action(int index) const { return m_actions.value(index); }

// Null without a GUI, in which case the dialogs have no parent.
QWidget *GuiDocManager::dialogParent() const { return theGui ? theGui->mainWindow() : nullptr; }

// ---------------------------------------------------------------- views

AbstractView *GuiDocManager::currView() const { return m_currView; }

QWidget *GuiDocManager::currViewWidget() const { return m_currView; }

// value() gives null for an unknown document and, unlike operator[], adds no entry to the map.
AbstractView *GuiDocManager::currViewOfDoc(AbstractDoc *doc) const { return m_docCurrViews.value(doc); }

QVector<AbstractView *> GuiDocManager::viewsOfDoc(AbstractDoc *doc) const { return m_docViews.value(doc); }

QMdiSubWindow *GuiDocManager::subWindowOf(AbstractView *view)
{
    // QMdiSubWindow::setWidget makes the view a child of the sub-window, so the parent leads back
    // to it. A view that is not inside a sub-window gives null.
    return view ? qobject_cast<QMdiSubWindow *>(view->parentWidget()) : nullptr;
}

// Does not touch m_currView itself. It activates the view's window, and on_subWindowActivated then
// updates the remembered view, the current document and the current view.
void GuiDocManager::setCurrView(AbstractView *view)
{
    if (!view || view == m_currView)
        return;
    if (QMdiSubWindow *wnd = subWindowOf(view))
        m_splitArea->setActiveSubWindow(wnd);
}

QMdiSubWindow *GuiDocManager::createView(AbstractDoc *doc, QMdiArea *pane)
{
    // Read before the maps change: for a first view the entry is set to the new view below, and
    // that view would then be asked for its own state.
    AbstractView *remembered = m_docCurrViews.value(doc);
    AbstractView *view = AbstractView::createView(doc);
    if (!view)
        return nullptr;
    QVector<AbstractView *> &views = m_docViews[doc];
    views.append(view);
    // Only a first view is remembered at once. A further view must be activated before it replaces
    // the remembered one, which is why a split leaves the current view current.
    if (views.size() == 1)
        m_docCurrViews[doc] = view;

    // The sub-window becomes the parent of the view, so deleting the sub-window deletes the view
    // too.
    auto *wnd = new QMdiSubWindow;
    wnd->setWidget(view);
    // A null icon would fall back to the program's icon.
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    wnd->setWindowIcon(QIcon(blank));
    wnd->setAttribute(Qt::WA_DeleteOnClose);
    // Lets eventFilter catch the close event before the window handles it and deletes itself.
    wnd->installEventFilter(this);
    // Runs after the view was added to the list, because a second view also changes the title of
    // the first, from "Lied" to "Lied:1".
    updateTitles(doc);
    // Receivers get the view before its window is in the area and before setGuiData has run.
    emit si_viewCreated(view);

    // Adding and showing a window can activate it. The flag keeps on_subWindowActivated from
    // making the new view current, and the current view's window is activated again before the
    // flag is cleared.
    m_ignoreActivation = true;
    m_splitArea->addSubWindow(wnd, Qt::WindowFlags(), pane, -1);
    wnd->show();
    if (QMdiSubWindow *curr = subWindowOf(m_currView))
        m_splitArea->setActiveSubWindow(curr);
    m_ignoreActivation = false;

    // A further view starts with the state of the remembered one. The first view takes the state
    // stored in the document, where saveDoc puts it.
    view->setGuiData(remembered ? remembered->guiData() : doc->userData());
    updateActions();
    return wnd;
}

// Expects the kernel's current document and that document's remembered view to be up to date
// already. The signal goes out only when the resulting view differs.
void GuiDocManager::updateCurrView()
{
    DocManager *dm = docManager();
    AbstractDoc *doc = dm ? dm->currDoc() : nullptr;
    AbstractView *view = doc ? m_docCurrViews.value(doc) : nullptr;
    if (view == m_currView)
        return;
    m_currView = view;
    emit si_currViewChanged(view);
}

// Renews the titles of all views of the document together, since the numbers depend on how many
// there are. One view shows "Lied [*]", two show "Lied:1 [*]" and "Lied:2 [*]".
void GuiDocManager::updateTitles(AbstractDoc *doc)
{
    const QVector<AbstractView *> views = m_docViews.value(doc);
    const QString name = elideMiddle(doc->displayName(), TITLE_ELIDE, ELLIPSIS);
    const QString path = doc->isNamed() ? doc->fileName() : QString();
    for (int i = 0; i < views.size(); ++i) {
        QMdiSubWindow *wnd = subWindowOf(views[i]);
        if (!wnd)
            continue;
        // Qt replaces "[*]" with the mark for unsaved changes while setWindowModified is true and
        // hides it otherwise. The long name is shortened beforehand, so the number and the
        // placeholder are not cut off.
        const QString title =
            name + (views.size() >= 2 ? QStringLiteral(":%1").arg(i + 1) : QString()) + QStringLiteral(" [*]");
        wnd->setWindowTitle(title);
        if (wnd->windowFilePath() != path) {
            // A new file path shows only after the title is set again.
            wnd->setWindowFilePath(path);
            wnd->setWindowTitle(QString());
            wnd->setWindowTitle(title);
        }
        wnd->setWindowModified(doc->isModified());
    }
}

// Closes one view of several directly; for the last view the whole document is closed, after the
// save prompt.
bool GuiDocManager::closeView(AbstractView *view)
{
    AbstractDoc *doc = view ? view->doc() : nullptr;
    if (!doc)
        return false;
    QVector<AbstractView *> &views = m_docViews[doc];
    // The window is not deleted here in this case. That happens in on_docClosed once the kernel
    // reports the document as closed, so a cancelled prompt leaves the view in place.
    if (views.size() < 2)
        return closeDocAsked(doc);
    // Moves on to another view of the same document while activations still count, so that the
    // current view changes in the usual way. Of views A and B, closing A activates B and closing B
    // activates A.
    if (view == m_currView)
        setCurrView(views[0] != view ? views[0] : views[1]);
    views.removeAll(view);
    // The remembered view must never be a deleted one.
    if (m_docCurrViews.value(doc) == view)
        m_docCurrViews[doc] = views.first();
    // The area can activate another window when one is deleted. The flag hides this, and the
    // current view's window is activated again afterwards.
    m_ignoreActivation = true;
    delete subWindowOf(view);
    if (QMdiSubWindow *curr = subWindowOf(m_currView))
        m_splitArea->setActiveSubWindow(curr);
    m_ignoreActivation = false;
    // The remaining views are renumbered; a single one left loses its number.
    updateTitles(doc);
    updateActions();
    return true;
}

// Swallows the close event of a sub-window and asks for closeView instead. The event is ignored
// and filtered out, so the window stays open and WA_DeleteOnClose does not act until closeView has
// decided.
bool GuiDocManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close) {
        auto *wnd = qobject_cast<QMdiSubWindow *>(watched);
        if (auto *view = wnd ? qobject_cast<AbstractView *>(wnd->widget()) : nullptr) {
            // The save prompt runs after the window system's close handling.
            event->ignore();
            // The view can be deleted before the queued call runs; the guarded pointer is then
            // null and nothing happens.
            QPointer<AbstractView> guarded(view);
            QMetaObject::invokeMethod(
                this,
                [this, guarded] {
                    if (guarded)
                        on_viewClose(guarded);
                },
                Qt::QueuedConnection);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void GuiDocManager::on_viewClose(AbstractView *pView) { closeView(pView); }

// Connects before the view is created. The new view is not made current here; that follows in
// on_currDocChanged when the kernel reports the document as current.
void GuiDocManager::on_docCreated(AbstractDoc *pDoc)
{
    connect(pDoc, &AbstractDoc::si_nameChanged, this, &GuiDocManager::on_docNameChanged);
    connect(pDoc, &AbstractDoc::si_modifiedChanged, this, &GuiDocManager::on_docModifiedChanged);
    if (auto *recog = qobject_cast<RecogDoc *>(pDoc))
        connect(recog->editor(), &RecogEditor::si_finishingChanged, this, &GuiDocManager::on_docFinishingChanged);
    createView(pDoc);
}

void GuiDocManager::on_docClosed(AbstractDoc *pDoc)
{
    // The entries leave both maps before the windows are deleted, so code that runs during the
    // deletion no longer finds the document or its dying views.
    const QVector<AbstractView *> views = m_docViews.take(pDoc);
    m_docCurrViews.remove(pDoc);
    m_ignoreActivation = true;
    for (AbstractView *view : views)
        delete subWindowOf(view);
    if (QMdiSubWindow *curr = subWindowOf(m_currView))
        m_splitArea->setActiveSubWindow(curr);
    m_ignoreActivation = false;
    updateActions();
}

// Brings the document's remembered view to the front. updateCurrView is called directly as well,
// because a window that is already active need not report an activation.
void GuiDocManager::on_currDocChanged(AbstractDoc *pDoc)
{
    QMdiSubWindow *wnd = pDoc ? subWindowOf(m_docCurrViews.value(pDoc)) : nullptr;
    m_splitArea->setActiveSubWindow(wnd);
    updateCurrView();
    updateActions();
}

void GuiDocManager::on_subWindowActivated(QMdiSubWindow *pWnd)
{
    if (m_ignoreActivation)
        return;
    auto *view = pWnd ? qobject_cast<AbstractView *>(pWnd->widget()) : nullptr;
    // A view whose document has already left the map is not made current again.
    if (view && view->doc() && m_docViews.contains(view->doc())) {
        // Must come before setCurrDoc: the kernel's signal can lead straight into
        // on_currDocChanged, which reads this entry and would otherwise activate the earlier view
        // again.
        m_docCurrViews[view->doc()] = view;
        if (DocManager *dm = docManager())
            dm->setCurrDoc(view->doc());
        // Switching between two views of one document changes no document, so the current view has
        // to be renewed here too.
        updateCurrView();
    }
    updateActions();
}

// The document is taken from sender(), so this works only while one of the document's signals is
// being handled.
void GuiDocManager::on_docNameChanged()
{
    if (auto *doc = qobject_cast<AbstractDoc *>(sender()))
        updateTitles(doc);
    updateActions();
}

// A plain call inside the slot keeps sender() valid, so the document is still found.
void GuiDocManager::on_docModifiedChanged(bool) { on_docNameChanged(); }

void GuiDocManager::on_docFinishingChanged(bool) { updateActions(); }

// In contrast to a split, the new view is activated. This happens after createView has cleared the
// ignore flag, so the activation makes it the current view.
void GuiDocManager::on_windowNew()
{
    DocManager *dm = docManager();
    if (!dm || !dm->currDoc())
        return;
    if (QMdiSubWindow *wnd = createView(dm->currDoc()))
        m_splitArea->setActiveSubWindow(wnd);
}

// A new view of the current document goes into the new pane (into the active
// pane when the area cannot split); the current view stays current.
void GuiDocManager::splitWithNewView(Qt::Orientation orientation)
{
    DocManager *dm = docManager();
    if (!dm || !dm->currDoc())
        return;
    QMdiArea *pane = m_splitArea->split(orientation);
    createView(dm->currDoc(), pane);
}

void GuiDocManager::on_windowSplitH() { splitWithNewView(Qt::Horizontal); }

void GuiDocManager::on_windowSplitV() { splitWithNewView(Qt::Vertical); }

void GuiDocManager::on_windowUnsplit() { m_splitArea->unsplit(); }

int GuiDocManager::numSplitAreas() const { return m_splitArea->numAreas(); }

void GuiDocManager::on_windowDlg()
{
    WindowDlg dlg(this, dialogParent());
    dlg.exec();
}

void GuiDocManager::on_window()
{
    auto *act = qobject_cast<QAction *>(sender());
    auto *wnd = act ? act->data().value<QMdiSubWindow *>() : nullptr;
    // The action holds a plain pointer, so it is looked up among the open windows before it is
    // used.
    if (wnd && m_splitArea->subWindowList().contains(wnd))
        m_splitArea->setActiveSubWindow(wnd);
}

void GuiDocManager::on_structureChanged()
{
    updateActions();
    emit si_numSplitAreasChanged(numSplitAreas());
}

// ---------------------------------------------------------------- actions

bool GuiDocManager::isFinishing(AbstractDoc *doc) const
{
    // Null and documents of other kinds count as not finishing.
    auto *recog = qobject_cast<RecogDoc *>(doc);
    return recog && recog->editor()->isFinishing();
}

// Needs m_actions and m_splitArea complete. It depends only on the present state, so an extra call
// does no harm.
void GuiDocManager::updateActions()
{
    DocManager *dm = docManager();
    AbstractDoc *doc = dm ? dm->currDoc() : nullptr;
    // A document that is being finished can be closed but not saved or exported.
    const bool saveable = doc && !isFinishing(doc);
    m_actions[ACT_FILE_CLOSE]->setEnabled(doc);
    m_actions[ACT_FILE_SAVE]->setEnabled(saveable);
    m_actions[ACT_FILE_SAVE_AS]->setEnabled(saveable);
    m_actions[ACT_FILE_OPEN_FORSCHUNG]->setVisible(App::isForschung());
    m_actions[ACT_EXPORT_SCORE]->setEnabled(qobject_cast<RecogDoc *>(doc) && !isFinishing(doc));
    m_actions[ACT_WINDOW_NEW]->setEnabled(doc);
    // Without a document there would be no view to put into the new pane.
    const bool splittable = doc && m_splitArea->canSplit();
    m_actions[ACT_WINDOW_SPLIT_H]->setEnabled(splittable);
    m_actions[ACT_WINDOW_SPLIT_V]->setEnabled(splittable);
    m_actions[ACT_WINDOW_UNSPLIT]->setEnabled(m_splitArea->canUnsplit());
    m_actions[ACT_WINDOW_DLG]->setEnabled(!m_splitArea->subWindowList().isEmpty());
    updateRecentFileActions();
    updateWindowActions();
}

void GuiDocManager::updateRecentFileActions()
{
    DocManager *dm = docManager();
    // Slots beyond the list are hidden and keep their old content until they are used again.
    for (int i = 0; i < m_recentFileActions.size(); ++i) {
        QAction *act = m_recentFileActions[i];
        act->setVisible(i < m_recentFiles.size());
        if (i >= m_recentFiles.size())
            continue;
        const QString &path = m_recentFiles[i];
        const QString name = dm ? dm->docDisplayName(path, true) : QFileInfo(path).fileName();
        // Shortened before the number is added, so the number can neither be cut off nor use up
        // part of the 60 characters. Entry 1 gets "&1 ", entry 10 gets no number.
        QString text = elideMiddle(name, RECENT_ELIDE, ELLIPSIS);
        if (i < NUM_NUMBERED_RECENT)
            text.prepend(QStringLiteral("&%1 ").arg(i + 1));
        act->setText(text);
        act->setStatusTip(tr("Öffnen: %1").arg(QDir::toNativeSeparators(path)));
        // The text may be shortened, so on_recentFile takes the full path from here.
        act->setData(path);
    }
}

void GuiDocManager::updateWindowActions()
{
    const QList<QMdiSubWindow *> windows = m_splitArea->subWindowList();
    const int n = windows.size();
    m_actions[ACT_WINDOW_DLG]->setText(n > NUM_WINDOW_ACTIONS ? tr("Weitere &Fenster...") : tr("&Fenster..."));
    QMdiSubWindow *curr = subWindowOf(m_currView);
    // Covers both leftover slots and surplus windows. With 2 windows, slots 2 to 8 are hidden.
    // With 12 windows and the current one at index 10, windows 0 to 8 fill the slots first, then
    // window 10 takes slot 8 from window 8, and windows 9 and 11 are skipped.
    for (int i = 0; i < qMax(int(NUM_WINDOW_ACTIONS), n); ++i) {
        // The current view's window is always listed: beyond the slots it
        // takes the last one.
        const int a = i < n && windows[i] == curr ? qMin(i, NUM_WINDOW_ACTIONS - 1) : i;
        if (a >= NUM_WINDOW_ACTIONS)
            continue;
        QAction *act = m_windowActions[a];
        if (i >= n) {
            act->setVisible(false);
            continue;
        }
        act->setVisible(true);
        // Numbered by slot, not by window, so a current window moved into the last slot is shown
        // as 9.
        act->setText(QStringLiteral("&%1 ").arg(a + 1) + effectiveWindowTitle(windows[i]));
        act->setData(QVariant::fromValue(windows[i]));
        // setChecked does not emit triggered, so this does not run on_window.
        act->setChecked(windows[i] == curr);
    }
}

// ---------------------------------------------------------------- files

QString GuiDocManager::openFilter()
{
    QStringList suffixes, filters;
    // Suffixes "aa" and "bb" from the two kinds become the leading filter "Alle ladbaren Dateien
    // (*.aa *.bb)", followed by the filters of each kind.
    for (int kind : {0, 1}) {
        const DocFileTypes types = AbstractDoc::fileTypes(kind, false);
        suffixes += types.openSuffixes;
        filters += types.openFilters;
    }
    QStringList patterns;
    for (const QString &suffix : suffixes)
        patterns << QStringLiteral("*.") + suffix;
    filters.prepend(tr("Alle ladbaren Dateien") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                    QStringLiteral(")"));
    return filters.join(QStringLiteral(";;"));
}

// A file that is already open is only made current, without any prompt. Otherwise the current
// document is closed first, and a refusal there ends the opening with nothing changed.
AbstractDoc *GuiDocManager::openFile(const QString &fileName)
{
    DocManager *dm = docManager();
    if (!dm)
        return nullptr;
    OpeningGuard guard(m_opening);
    if (AbstractDoc *doc = dm->findOpenDoc(fileName, nullptr, true)) {
        dm->setCurrDoc(doc);
        addRecentFile(fileName);
        return doc;
    }
    if (AbstractDoc *curr = dm->currDoc()) {
        // The current document is closed before the new one is opened, so a failed opening does
        // not bring it back.
        if (!closeDocAsked(curr))
            return nullptr;
    }
    AbstractDoc *doc = nullptr;
    {
        // The block ends the wait cursor before an error message can appear.
        WaitCursor wait;
        doc = dm->openDoc(fileName);
    }
    if (doc) {
        addRecentFile(fileName);
        return doc;
    }
    const QString err = dm->lastError();
    // This text marks a cancelled opening: no message is shown and the recent-file entry stays.
    // Any other error is shown, and the file leaves the list.
    if (err != QLatin1String("CANCEL")) {
        msgBoxCritical(dialogParent(), tr("Datei öffnen"), err, QString());
        removeRecentFile(fileName);
    }
    return nullptr;
}

void GuiDocManager::on_fileOpen()
{
    // An empty name means that the dialog was cancelled.
    const QString fileName = getOpenFileNameRemembered(dialogParent(), QString(), QString(), openFilter(),
                                                       FILE_DLG_KEY, App::documentsDir());
    if (!fileName.isEmpty())
        openFile(fileName);
}

void GuiDocManager::on_recentFile()
{
    if (auto *act = qobject_cast<QAction *>(sender()))
        openFile(act->data().toString());
}

// True means the caller may go on: nothing was changed, the user discarded the changes, or they
// were saved.
bool GuiDocManager::askSaveDoc(AbstractDoc *doc)
{
    if (!doc || !doc->isModified())
        return true;
    const int answer = msgBoxHelper(dialogParent(), QMessageBox::Question, APP_NAME_VERSION,
                                    tr("Das Projekt '%1' wurde verändert.").arg(doc->displayName()),
                                    tr("Möchten Sie die Änderungen speichern?"),
                                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Discard)
        return true;
    // A failed save, or one cancelled in the file dialog, also gives false, so the caller keeps
    // the document open.
    return saveDoc(doc, false);
}

// Stops at the first refusal. Documents saved before it stay saved, and none is closed here.
bool GuiDocManager::askSaveAllDocs()
{
    DocManager *dm = docManager();
    if (!dm)
        return true;
    for (AbstractDoc *doc : dm->docs())
        if (!askSaveDoc(doc))
            return false;
    return true;
}

// Also false for a null document. After true, pointers to the document's views must not be used
// again, since on_docClosed deletes them.
bool GuiDocManager::closeDocAsked(AbstractDoc *doc)
{
    DocManager *dm = docManager();
    if (!dm || !doc || !askSaveDoc(doc))
        return false;
    WaitCursor wait;
    dm->closeDoc(doc);
    return true;
}

void GuiDocManager::on_fileClose()
{
    if (DocManager *dm = docManager())
        closeDocAsked(dm->currDoc());
}

void GuiDocManager::on_fileSave()
{
    if (DocManager *dm = docManager(); dm && dm->currDoc())
        saveDoc(dm->currDoc(), false);
}

void GuiDocManager::on_fileSaveAs()
{
    if (DocManager *dm = docManager(); dm && dm->currDoc())
        saveDoc(dm->currDoc(), true);
}

// Settles a file name first, with or without the dialog, then stores the view state, saves, and
// updates the recent files. Nothing is written when the dialog is cancelled.
bool GuiDocManager::saveDoc(AbstractDoc *doc, bool saveAs)
{
    DocManager *dm = docManager();
    if (!dm || !doc)
        return false;
    const DocFileTypes types = AbstractDoc::fileTypes(doc->kind(), false);
    if (types.saveSuffixes.isEmpty()) {
        msgBoxCritical(dialogParent(), tr("Speichern"), tr("Nicht unterstützt."), QString());
        return false;
    }
    QString fileName;
    // The dialog is skipped only for a named document whose suffix can be saved, and only when
    // saveAs is false.
    bool dialog = true;
    if (doc->isNamed()) {
        fileName = doc->fileName();
        const int example = dm->indexOfExample(fileName);
        // An example gets a path in the documents folder made from its title instead of its own
        // path. The suffix check below then works on this new name.
        if (example >= 0)
            fileName = App::documentsDir() + QLatin1Char('/') + dm->exampleFiles()[example].title;
        // If the suffix cannot be saved, the dialog stays on and proposes the first save suffix:
        // "lied.xx" becomes "lied.yy" when that suffix is "yy".
        if (types.containsSaveSuffix(QFileInfo(fileName).suffix()))
            dialog = saveAs;
        else
            fileName = pathWithoutSuffix(fileName) + QLatin1Char('.') + types.saveSuffixes.first();
    } else {
        // The name of an unnamed document serves as the base of the proposal, and the dialog is
        // always shown.
        fileName = doc->fileName() + QLatin1Char('.') + types.saveSuffixes.first();
    }
    if (dialog) {
        fileName = getSaveFileNameRemembered(dialogParent(), QString(), fileName,
                                             types.saveFilters.join(QStringLiteral(";;")), FILE_DLG_KEY,
                                             App::documentsDir());
        if (fileName.isEmpty())
            return false;
    }
    // Stored before saving, so that the document holds the remembered view's present state when
    // the kernel saves it. createView hands it to a first view.
    if (AbstractView *view = m_docCurrViews.value(doc))
        doc->setUserData(view->guiData());
    bool saved = false;
    {
        WaitCursor wait;
        saved = dm->saveDoc(doc, fileName);
    }
    if (!saved) {
        msgBoxCritical(dialogParent(), tr("Speichern"), dm->lastError(), QString());
        return false;
    }
    auto *recog = qobject_cast<RecogDoc *>(doc);
    const bool withRecording = recog && recog->contentInfo().accepted;
    // Once the project is saved, its file takes the place of the recording in the recent files.
    if (withRecording)
        removeRecentFile(recog->contentInfo().audioFilePath(2, fileName));
    addRecentFile(fileName);
    // The note appears after a save through the dialog, not after each plain save.
    if (dialog && withRecording)
        msgBoxInformation(dialogParent(), tr("Wichtiger Hinweis zum Projekt"),
                          tr("<p>Zur gespeicherten Projektdatei <b>%1</b> gehört auch die Audio-Datei <b>%2</b>.</p>"
                             "<p>Sie können das Projekt später nur öffnen, wenn auch die Audio-Datei vorhanden ist. "
                             "Heben Sie also die Audio-Datei mit der Projektdatei auf!</p>")
                              .arg(doc->displayName(), recog->contentInfo().audio.fileName),
                          QString());
    return true;
}

// The score export waits for its dialog; its action stays disabled until then.
void GuiDocManager::on_exportScore()
{
    DocManager *dm = docManager();
    auto *doc = qobject_cast<RecogDoc *>(dm ? dm->currDoc() : nullptr);
    // Repeats the condition of the action's enabled state, because the slot is public and can be
    // called without the action.
    if (!doc || isFinishing(doc))
        return;
    // The step keeps the selection of the document's remembered view, which
    // takes it back afterwards.
    QPointer<RecogView> view = qobject_cast<RecogView *>(currViewOfDoc(doc));
    RecogSel sel = view ? view->selection() : RecogSel();
    RecogExportDlg::exportDoc(doc, dialogParent(), sel);
    // The guarded pointer is null if the view was deleted while the export ran.
    if (view)
        view->setSelection(sel);
}

// A research data set by name, beside the open project. The typed name is
// remembered also when the set cannot be opened, so that a mistyped name can
// be corrected in the next dialog.
void GuiDocManager::on_fileOpenForschung()
{
    bool ok = false;
    const QString name = QInputDialog::getText(dialogParent(), tr("Forschungs-Dok öffnen"), tr("Name:"),
                                               QLineEdit::Normal, m_lastForschungDocName, &ok);
    if (!ok || name.isEmpty())
        return;
    m_lastForschungDocName = name;
    DocManager *dm = docManager();
    if (!dm)
        return;
    AbstractDoc *doc = nullptr;
    {
        WaitCursor wait;
        // Unlike openFile, this closes no document first and adds nothing to the recent files.
        doc = dm->openResearchDoc(name);
    }
    if (!doc)
        msgBoxCritical(dialogParent(), tr("Forschungs-Dok öffnen"), dm->lastError(), QString());
}

// ---------------------------------------------------------------- recent files

void GuiDocManager::recentFilesEdited(const QStringList &before)
{
    // Runs before the signal, so that receivers find the actions already matching the list.
    updateActions();
    if (m_recentFiles != before)
        emit si_recentFilesChanged(m_recentFiles);
}

// Moves a known file to the front instead of listing it twice: adding C to A, B, C gives C, A, B.
// An example file does not stay in front, since the call below moves it back to the end.
void GuiDocManager::addRecentFile(const QString &fileName)
{
    const QStringList before = m_recentFiles;
    m_recentFiles.removeAll(fileName);
    m_recentFiles.prepend(fileName);
    m_recentFiles = m_recentFiles.mid(0, NUM_RECENT_FILES);
    provideExFilesInRecentFiles();
    recentFilesEdited(before);
}

// An example file cannot be removed for good; the call below appends it again.
void GuiDocManager::removeRecentFile(const QString &fileName)
{
    const QStringList before = m_recentFiles;
    m_recentFiles.removeAll(fileName);
    provideExFilesInRecentFiles();
    recentFilesEdited(before);
}

// Keeps the example files at the end of the list, each path once per example, and leaves the other
// entries in their order.
void GuiDocManager::provideExFilesInRecentFiles()
{
    DocManager *dm = docManager();
    const QVector<DocManager::ExampleFile> examples = dm ? dm->exampleFiles() : QVector<DocManager::ExampleFile>();
    // At least one slot should be left for the user's own files.
    if (examples.size() > NUM_RECENT_FILES - 1)
        ERR(QStringLiteral("GuiDocManager::provideExFilesInRecentFiles - Not enough recent-file-entries"));
    // Taken out before the list is cut, so that examples do not use up places meant for other
    // files.
    for (const DocManager::ExampleFile &example : examples)
        m_recentFiles.removeAll(example.path);
    // With 3 examples, 17 other entries are kept at most, and the examples fill the list up to 20.
    m_recentFiles = m_recentFiles.mid(0, NUM_RECENT_FILES - examples.size());
    for (const DocManager::ExampleFile &example : examples)
        m_recentFiles.append(example.path);
}

// Changes the list without a signal and without refreshing the actions; the constructor calls
// updateActions afterwards.
void GuiDocManager::readSettings()
{
    QSettings settings;
    settings.beginGroup(SETTINGS_GROUP);
    m_lastForschungDocName = settings.value(QStringLiteral("lastForschungDocName")).toString();
    QStringList files = settings.value(QStringLiteral("recentFiles")).toStringList();
    // An edited or damaged store may repeat entries or hold empty ones.
    files.removeAll(QString());
    // The first of several equal entries stays, so a file keeps its most recent place.
    files.removeDuplicates();
    m_recentFiles = files.mid(0, NUM_RECENT_FILES);
    provideExFilesInRecentFiles();
}

void GuiDocManager::writeSettings()
{
    QSettings settings;
    settings.beginGroup(SETTINGS_GROUP);
    settings.setValue(QStringLiteral("lastForschungDocName"), m_lastForschungDocName);
    // The example files are stored along with the rest. Reading puts them at the end again without
    // doubling them.
    settings.setValue(QStringLiteral("recentFiles"), m_recentFiles);
}
