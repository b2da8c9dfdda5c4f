/*
 * Builds the window around the document manager's file actions and keeps its title in step with
 * the document of the current view. When the current view changes, two connections move from the
 * old document to the new one, so that a rename or a change of the modified state reaches
 * updateTitle, which reads everything afresh. Closing runs through the same manager, which can
 * refuse it.
 */
#include "MainWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "ConstIdentity.h"
#include "GuiDocManager.h"
#include "gui/app/Gui.h"
#include "gui/views/AbstractView.h"
#include "kernel/AbstractDoc.h"

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    auto *centre = new QLabel(APP_NAME_VERSION, this);
    centre->setAlignment(Qt::AlignCenter);
    setCentralWidget(centre);
    setMinimumSize(640, 400);
    statusBar();

    QMenu *fileMenu = menuBar()->addMenu(tr("&Datei"));
    // Looked up once: if the GUI or its document manager is null at this moment, the menu holds
    // only the quit entry and the title never follows a view.
    if (GuiDocManager *docs = theGui ? theGui->guiDocManager() : nullptr) {
        for (int i : {GuiDocManager::ACT_FILE_OPEN, GuiDocManager::ACT_FILE_CLOSE, GuiDocManager::ACT_FILE_SAVE,
                      GuiDocManager::ACT_FILE_SAVE_AS, GuiDocManager::ACT_FILE_OPEN_FORSCHUNG})
            fileMenu->addAction(docs->action(i));
        fileMenu->addSeparator();
        fileMenu->addActions(docs->recentFileActions());
        fileMenu->addSeparator();
        connect(docs, &GuiDocManager::si_currViewChanged, this, &MainWindow::on_currViewChanged);
    }
    QAction *quit = fileMenu->addAction(tr("&Beenden"), this, &QWidget::close);
    quit->setShortcuts(QKeySequence::Quit);
    quit->setObjectName(QStringLiteral("actQuit"));
    updateTitle();
}

QString MainWindow::configMenuPath() const { return tr("Extras -- Einstellungen"); }

void MainWindow::closeEvent(QCloseEvent *event)
{
    GuiDocManager *docs = theGui ? theGui->guiDocManager() : nullptr;
    // A false answer keeps the window open; without a document manager it closes at once.
    if (docs && !docs->askSaveAllDocs())
        event->ignore();
    else
        event->accept();
}

void MainWindow::on_currViewChanged(AbstractView *view)
{
    // The old document may live on in another view, so its links must go first; disconnecting a
    // link that was never made or is already broken does no harm.
    disconnect(m_docNameConn);
    disconnect(m_docModifiedConn);
    if (AbstractDoc *doc = view ? view->doc() : nullptr) {
        m_docNameConn = connect(doc, &AbstractDoc::si_nameChanged, this, &MainWindow::updateTitle);
        m_docModifiedConn = connect(doc, &AbstractDoc::si_modifiedChanged, this, &MainWindow::updateTitle);
    }
    updateTitle();
}

void MainWindow::updateTitle()
{
    GuiDocManager *docs = theGui ? theGui->guiDocManager() : nullptr;
    AbstractView *view = docs ? docs->currView() : nullptr;
    AbstractDoc *doc = view ? view->doc() : nullptr;
    if (!doc) {
        setWindowTitle(APP_NAME_VERSION);
        return;
    }
    // A modified document named "Song" gives "Song* - " and then the program's name.
    setWindowTitle(doc->displayName() + (doc->isModified() ? QStringLiteral("*") : QString()) +
                   QStringLiteral(" - ") + APP_NAME_VERSION);
}
