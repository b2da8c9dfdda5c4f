/*
 * Builds the main window around the managers handed over in Parts and keeps it in step with them.
 * The constructor creates the menus, the sound bar and the central area, connects the document and
 * GUI signals and restores the geometry last. Name, modified and current-document signals end in
 * updateTitle, which asks the document manager afresh instead of relying on the sender. Closing
 * goes through closeEvent, where a cancelled save prompt keeps the window open.
 */
#include "gui/MainWindow.h"

#include "gui/GuiDocAccess.h"
#include "gui/StartSideBar.h"
#include "gui/app/App.h"
#include "gui/panels/BannerWidget.h"
#include "gui/panels/MainWidgetLight.h"
#include "gui/panels/SoundBar.h"
#include "kernel/AbstractDoc.h"
#include "kernel/DocManager.h"
#include "gui/managers/StyleManager.h"

#include "ConstGui.h"
#include "ConstIdentity.h"
#include "ToolsGui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <initializer_list>

namespace {

MainWindow *s_instance = nullptr;

const QString KEY_GEOMETRY = QStringLiteral("geometry");

// Adds the actions in the order of the given indexes. An index for which the manager returns null
// is skipped, so the menu simply has one entry fewer.
void addManagerActions(QMenu *menu, const MainWindow::ActionsByIndex &actions, std::initializer_list<int> indexes)
{
    if (!actions)
        return;
    for (int index : indexes) {
        if (QAction *action = actions(index))
            menu->addAction(action);
    }
}

// A menu with nothing but separators is hidden.
void hideWhenEmpty(QMenu *menu)
{
    // A menu without any action stays "empty" too, since the loop then never runs. Separators have
    // to be ignored because the help menu gets its two even when no manager supplies an action.
    bool empty = true;
    for (QAction *action : menu->actions())
        empty = empty && action->isSeparator();
    menu->menuAction()->setVisible(!empty);
}

} // namespace

// The order matters: createMenus adds quitAction, and on_startScreenVisibleChanged uses sideBar
// and soundBar without a null check, so all three must exist before those calls.
MainWindow::MainWindow(const Parts &parts) : m_parts(parts)
{
    s_instance = this;
    setContextMenuPolicy(Qt::PreventContextMenu);

    quitAction = new QAction(tr("&Beenden"), this);
    quitAction->setObjectName(QStringLiteral("actQuit"));
    quitAction->setStatusTip(tr("Programm beenden"));
    appendShortcutsToToolTip(quitAction);
    connect(quitAction, &QAction::triggered, this, &QWidget::close);
    createMenus();

    soundBar = new SoundBar;
    soundBar->setWindowTitle(tr("Vorspiel"));
    soundBar->setObjectName(QStringLiteral("toolBarSound"));
    soundBar->setFloatable(false);
    soundBar->setMovable(false);
    addToolBar(Qt::BottomToolBarArea, soundBar);
    statusBar()->hide();

    createCentralWidget();

    // Not in any menu: the window carries it so that its shortcut works.
    if (m_parts.styleManager) {
        if (QAction *editStyle = m_parts.styleManager->action(0))
            addAction(editStyle);
    }

    if (m_parts.docManager) {
        connect(m_parts.docManager, &DocManager::si_docCreated, this, &MainWindow::on_docCreated);
        connect(m_parts.docManager, &DocManager::si_currDocChanged, this, &MainWindow::on_currDocChanged);
    }
    // The GUI object is known here only as a QObject, hence the connection by signature text. A
    // change to the signal or slot signature is not caught by the compiler; the connection would
    // fail at run time.
    if (m_parts.gui)
        connect(m_parts.gui, SIGNAL(si_startScreenVisibleChanged(bool)), this,
                SLOT(on_startScreenVisibleChanged(bool)));

    setAcceptDrops(true);
    sideBar->hide();
    // Taken while the side bar is hidden, so its width is not part of the hint. Until this
    // assignment initSize is invalid and sizeHint() asks QMainWindow; afterwards it returns this
    // fixed size, which readSettings uses when there is no geometry to restore.
    initSize = sizeHint();
    updateTitle();
    on_startScreenVisibleChanged(startScreenVisible());

    readSettings();
    if (theApp)
        connect(theApp, &App::si_writeSettings, this, &MainWindow::writeSettings);
}

MainWindow::~MainWindow()
{
    // Cleared only if it still points here, so that destroying one window does not unregister
    // another one created later.
    if (s_instance == this)
        s_instance = nullptr;
}

MainWindow *MainWindow::instance()
{
    return s_instance;
}

QSize MainWindow::sizeHint() const
{
    return initSize.isValid() ? initSize : QMainWindow::sizeHint();
}

QString MainWindow::configMenuPath() const
{
    return tr("Extras -- Einstellungen");
}

void MainWindow::createMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&Datei"));
    if (GuiDocAccess *docs = m_parts.guiDocManager) {
        // Open, close, save, save as.
        addManagerActions(file, [docs](int index) { return docs->action(index); }, {0, 1, 2, 3});
        file->addSeparator();
        file->addActions(docs->recentFileActions());
        file->addSeparator();
    }
    file->addAction(quitAction);

    QMenu *edit = menuBar()->addMenu(tr("&Bearbeiten"));
    addManagerActions(edit, m_parts.editActions, {0, 2});
    QMenu *extras = menuBar()->addMenu(tr("E&xtras"));
    addManagerActions(extras, m_parts.configActions, {0});
    QMenu *help = menuBar()->addMenu(tr("&Hilfe"));
    addManagerActions(help, m_parts.helpActions, {0, 1, 2});
    help->addSeparator();
    addManagerActions(help, m_parts.prgActions, {2});
    help->addSeparator();
    addManagerActions(help, m_parts.prgActions, {0, 1});
    // The file menu is not in this list because it always holds the quit action.
    for (QMenu *menu : {edit, extras, help})
        hideWhenEmpty(menu);
}

void MainWindow::createCentralWidget()
{
    auto *outer = new QWidget;
    outer->setObjectName(QStringLiteral("centralWidget"));
    auto *outerLayout = new QHBoxLayout(outer);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    outerLayout->setSpacing(0);

    auto *inner = new QWidget(outer);
    inner->setObjectName(QStringLiteral("innerWidget"));
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(20, 10, 20, 20);
    innerLayout->setSpacing(10);
    innerLayout->addWidget(new BannerWidget(inner));
    innerLayout->addWidget(new MainWidgetLight(m_parts.guiDocManager, inner));

    sideBar = new StartSideBar(outer);
    // The stretch factors share the width 3 to 1: of 1200 pixels about 900 go to the work area and
    // 300 to the side bar, as far as the widgets' size limits allow.
    outerLayout->addWidget(inner, 3);
    outerLayout->addWidget(sideBar, 1);
    setCentralWidget(outer);
}

bool MainWindow::startScreenVisible() const
{
    // Without a callback the start screen counts as shown.
    return !m_parts.isStartScreenVisible || m_parts.isStartScreenVisible();
}

void MainWindow::updateTitle()
{
    AbstractDoc *doc = m_parts.docManager ? m_parts.docManager->currDoc() : nullptr;
    if (doc) {
        // The title first: a modified mark needs its "[*]".
        // The mark sits on the name, so an unmodified title has one space before the dash.
        setWindowTitle(doc->displayName() + QStringLiteral("[*] - ") + APP_NAME_VERSION);
        setWindowModified(doc->isModified());
    } else {
        setWindowTitle(APP_NAME_VERSION);
        setWindowModified(false);
    }
}

void MainWindow::on_docCreated(AbstractDoc *pDoc)
{
    // Every created document is connected, not just the current one. A signal from a background
    // document only makes updateTitle read the current one again, so the title cannot switch to
    // the wrong document.
    connect(pDoc, &AbstractDoc::si_nameChanged, this, &MainWindow::on_docNameChanged);
    connect(pDoc, &AbstractDoc::si_modifiedChanged, this, &MainWindow::on_docModifiedChanged);
}

void MainWindow::on_currDocChanged(AbstractDoc *)
{
    updateTitle();
}

void MainWindow::on_docNameChanged()
{
    updateTitle();
}

void MainWindow::on_docModifiedChanged(bool)
{
    updateTitle();
}

void MainWindow::on_startScreenVisibleChanged(bool bVis)
{
    // The two bars exclude each other: the side bar belongs to the start screen, the sound bar to
    // the time after it.
    sideBar->setVisible(bVis);
    soundBar->setVisible(!bVis);
}

void MainWindow::on_windMinimize()
{
    showMinimized();
}

void MainWindow::on_windMaximize()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void MainWindow::on_windFullScreen()
{
    // The exclusive-or flips just the full-screen bit. A maximised window keeps its maximised bit
    // and so returns to that state when full screen is left.
    setWindowState(windowState() ^ Qt::WindowFullScreen);
}

void MainWindow::readSettings()
{
    QSettings settings;
    settings.beginGroup(SETTINGS_GRP_MAINWINDOW);
    // Bytes that do not restore (damaged, from another Qt) count as none.
    if (!settings.contains(KEY_GEOMETRY) || !restoreGeometry(settings.value(KEY_GEOMETRY).toByteArray()))
        resize(sizeHint());
}

void MainWindow::writeSettings()
{
    QSettings settings;
    settings.beginGroup(SETTINGS_GRP_MAINWINDOW);
    settings.setValue(KEY_GEOMETRY, saveGeometry());
}

// One press does one thing besides moving the focus to the current view: while something plays it
// stops playback and leaves the selection alone, and only a press in the stopped state clears the
// selection. Without a soundState callback nothing counts as playing.
void MainWindow::handleEscape()
{
    // (The views have no draggable objects yet, so no drag is cancelled first.)
    if (m_parts.guiDocManager) {
        if (QWidget *view = m_parts.guiDocManager->currViewWidget())
            view->setFocus(Qt::OtherFocusReason);
    }
    const bool playing = m_parts.soundState && m_parts.soundState() != 0;
    if (!playing) {
        if (m_parts.clearSelection)
            m_parts.clearSelection();
    } else if (m_parts.setSoundState) {
        m_parts.setSoundState(0);
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_parts.setSoundState)
        m_parts.setSoundState(0);
    // Every part writes its settings, this window its geometry; a cancel below
    // keeps the window open with them written.
    if (theApp)
        theApp->writeSettings();
    else
        writeSettings();
    // This comes before the save prompt, so the style editor stays closed even if the user then
    // cancels.
    if (m_parts.styleManager)
        m_parts.styleManager->closeEditDlg();
    if (m_parts.guiDocManager && !m_parts.guiDocManager->askSaveAllDocs()) {
        event->ignore();
        return;
    }
    event->accept();
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape ends here and is not passed on; other keys keep the base class's handling.
    if (event->key() == Qt::Key_Escape)
        handleEscape();
    else
        QMainWindow::keyPressEvent(event);
}

namespace {

// The local file of the first dragged URL, or an empty text.
QString firstLocalFile(const QMimeData *data)
{
    const QList<QUrl> urls = data->urls();
    // Further URLs of the same drag are ignored. If the first is a web address, the result is
    // empty even when a local file follows it.
    return !urls.isEmpty() && urls.first().isLocalFile() ? urls.first().toLocalFile() : QString();
}

} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // While a modal dialog is open the drag is refused, so no document can be opened behind it.
    if (m_parts.guiDocManager && !QApplication::activeModalWidget() && !firstLocalFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QString path = firstLocalFile(event->mimeData());
    if (path.isEmpty() || !m_parts.guiDocManager) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Opening may ask questions and analyse for a while: only after the drop
    // has finished.
    GuiDocAccess *docs = m_parts.guiDocManager;
    // The path is captured by value because the event and its data are gone by the time the timer
    // fires. With the window as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [docs, path] { docs->openFile(path); });
}
