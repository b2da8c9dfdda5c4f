#include "Gui.h"

#include <QApplication>
#include <QMetaType>
#include <QStatusBar>
#include <QTimer>

#include "CBackgrWorkGroupDlg.h"
#include "CBackgrWorkProtDlg.h"
#include "ConfigManager.h"
#include "ConstIdentity.h"
#include "DisplayManager.h"
#include "GuiDocManager.h"
#include "HelpManager.h"
#include "IconManager.h"
#include "PrgManager.h"
#include "RemoteManager.h"
#include "StyleManager.h"
#include "ToolsGui.h"
#include "gui/app/App.h"
#include "gui/InputWarning.h"
#include "gui/MainWindow.h"
#include "gui/views/ScrollZoomWidget.h"
#include "kernel/Kernel.h"
#include "kernel/sound/SoundManager.h"
#include "kernel/recogDoc/VoiceValuesUserData.h"
#include "gui/views/RecogViewGuiData.h"

Gui *theGui = nullptr;

Gui::Gui()
{
    theGui = this;
    // The GUI states kept in documents and project files.
    RecogViewGuiData::registerMetaType();
    VoiceValuesUserData::registerMetaType();
    m_startScreenVisible = true;

    // The edit manager comes between the display manager and the configuration
    // manager once it joins.
    new IconManager(&m_iconManager);
    new StyleManager(&m_styleManager, m_iconManager);
    new GuiDocManager(&m_guiDocManager);
    new DisplayManager(&m_displayManager);
    new ConfigManager(&m_configManager);
    new PrgManager(&m_prgManager);
    new HelpManager(&m_helpManager);

    QApplication::setWindowIcon(m_iconManager->prgIcon());
    setSoundModuleIcons();

    MainWindow::Parts parts;
    parts.docManager = theKernel ? theKernel->docManager() : nullptr;
    parts.guiDocManager = m_guiDocManager;
    parts.configActions = [this](int index) { return m_configManager ? m_configManager->action(index) : nullptr; };
    parts.styleManager = m_styleManager;
    parts.gui = this;
    parts.helpActions = [this](int index) { return m_helpManager ? m_helpManager->action(index) : nullptr; };
    parts.prgActions = [this](int index) { return m_prgManager ? m_prgManager->action(index) : nullptr; };
    parts.isStartScreenVisible = [this] { return m_startScreenVisible; };
    m_mainWindow = new MainWindow(parts);
    // Style the new widgets.
    qApp->setStyleSheet(qApp->styleSheet());
    m_mainWindow->show();
    m_prgManager->attachUpdater();

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &Gui::si_timer);
    m_timer->start(TIMER_MS);

    if (theKernel) {
        // The sound manager sits below the GUI: its settings are saved with the program's.
        if (theApp && theKernel->soundManager())
            connect(theApp, &App::si_writeSettings, theKernel->soundManager(), &SoundManager::writeSettings);
        connect(theKernel, &Kernel::si_createBackgrWorkProt, this, &Gui::on_createBackgrWorkProt,
                Qt::DirectConnection);
        connect(theKernel, &Kernel::si_createBackgrWorkGroup, this, &Gui::on_createBackgrWorkGroup,
                Qt::DirectConnection);
    }
    QTimer::singleShot(AFTER_INIT1_MS, this, &Gui::on_afterInit1);
}

Gui::~Gui()
{
    delete m_mainWindow;
    delete m_remoteManager;
    delete m_helpManager;
    delete m_prgManager;
    delete m_configManager;
    // The edit manager goes here once it joins.
    delete m_displayManager;
    delete m_guiDocManager;
    delete m_styleManager;
    delete m_iconManager;
    theGui = nullptr;
}

IconManager *Gui::iconManager() const { return m_iconManager; }
StyleManager *Gui::styleManager() const { return m_styleManager; }
GuiDocManager *Gui::guiDocManager() const { return m_guiDocManager; }
DisplayManager *Gui::displayManager() const { return m_displayManager; }
ConfigManager *Gui::configManager() const { return m_configManager; }
PrgManager *Gui::prgManager() const { return m_prgManager; }
HelpManager *Gui::helpManager() const { return m_helpManager; }
MainWindow *Gui::mainWindow() const { return m_mainWindow; }
RemoteManager *Gui::remoteManager() const { return m_remoteManager; }

void Gui::setStartScreenVisible(bool visible)
{
    if (visible == m_startScreenVisible)
        return;
    m_startScreenVisible = visible;
    emit si_startScreenVisibleChanged(visible);
    // Showing the start screen stops playback through the sound manager once
    // the kernel has one.
}

QList<int> Gui::soundModuleIconIds() { return {0, 1, 2, 3, 4, 5, 7, 9}; }

QStringList Gui::soundModuleIconNames()
{
    return {QStringLiteral("warnField"),     QStringLiteral("helpField"), QStringLiteral("transposeDown"),
            QStringLiteral("transposeUp"),   QStringLiteral("transpose"), QStringLiteral("soundTest"),
            QStringLiteral("arrowRight"),    QStringLiteral("delete")};
}

// The sound manager passes the icons to the sound module; until the kernel has
// one, the module keeps its own.
void Gui::setSoundModuleIcons() {}

QString Gui::soundFontOfferTitle() { return tr("Willkommen bei %1").arg(APP_NAME_VERSION); }

QString Gui::soundFontOfferText() const
{
    const QString menu = m_mainWindow ? m_mainWindow->configMenuPath() : QString();
    return tr("<p>Dies können Sie auch später tun.</p><p>Menü: %1 -- Sound -- Vorspiel -- Soundfont "
              "herunterladen.</p>")
        .arg(menu);
}

void Gui::setWarning(QWidget *widget, const QString &text)
{
    setInputWarning(widget, text);
}

void Gui::markWarning(QWidget *widget, bool warning)
{
    markInputWarning(widget, warning);
}

void Gui::showInfo(QString s)
{
    if (!m_mainWindow || !m_mainWindow->isVisible())
        return;
    if (s.isEmpty())
        m_mainWindow->statusBar()->clearMessage();
    else
        m_mainWindow->statusBar()->showMessage(s);
}

void Gui::repolishSenderWidget()
{
    if (auto *widget = qobject_cast<QWidget *>(sender()))
        repolish(widget);
}

void Gui::on_afterInit1()
{
    m_chainStep = CHAIN_REMOTE;
    if (!m_remoteManager)
        new RemoteManager(&m_remoteManager);
    QTimer::singleShot(AFTER_INIT2_MS, this, &Gui::on_afterInit2);
}

void Gui::on_afterInit2()
{
    m_chainStep = CHAIN_FILE;
    if (theApp) {
        if (!theApp->fileToOpen().isEmpty())
            on_fileOpen(theApp->fileToOpen());
        connect(theApp, &App::si_fileOpen, this, &Gui::on_fileOpen);
    }
    QTimer::singleShot(AFTER_INIT3_MS, this, &Gui::on_afterInit3);
}

void Gui::on_afterInit3()
{
    m_chainStep = CHAIN_WELCOME;
    // The sound manager offers its sound-font dialog with soundFontOfferTitle
    // and soundFontOfferText once it joins.
    if (m_prgManager)
        m_prgManager->scheduleUpdateCheck();
}

void Gui::on_fileOpen(QString sFileName)
{
    if (m_mainWindow) {
        m_mainWindow->setWindowState((m_mainWindow->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        m_mainWindow->activateWindow();
        m_mainWindow->raise();
    }
    // A file arriving while the GUI is busy is dropped: a modal dialog is open,
    // or a file is being opened (creating a project runs an event loop that
    // lets a later start's message through).
    if (sFileName.isEmpty() || QApplication::activeModalWidget())
        return;
    if (m_guiDocManager && !m_guiDocManager->isOpening())
        m_guiDocManager->openFile(sFileName);
}

void Gui::on_createBackgrWorkProt(QString sText, CBackgrWorkProt *&pWorkProt)
{
    pWorkProt = new CBackgrWorkProtDlg(m_mainWindow, sText);
}

void Gui::on_createBackgrWorkGroup(QString sText, CBackgrWorkGroup *&pWorkGroup)
{
    pWorkGroup = new CBackgrWorkGroupDlg(m_mainWindow, sText);
}

void Gui::configScrZoom(ScrollZoomWidget *bar)
{
    if (!bar)
        return;
    bar->setMaxZoomF(9.99, ScrollZoomWidget::KeepStart);
    bar->setWheelScrollStep(0.05);
    bar->setWheelZoomBase(1.05);
}
