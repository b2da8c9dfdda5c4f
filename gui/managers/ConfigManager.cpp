#include "ConfigManager.h"

#include <QAction>
#include <QKeySequence>

#include "IconManager.h"
#include "ToolsGui.h"
#include "gui/ConfigDlg.h"
#include "gui/MainWindow.h"
#include "gui/app/App.h"
#include "gui/app/Gui.h"
#include "kernel/Kernel.h"
#include "kernel/sound/SoundManager.h"

ConfigManager::ConfigManager(QPointer<ConfigManager> *guardedPtr, QObject *parent) : QObject(parent)
{
    if (guardedPtr)
        *guardedPtr = this;
    createActions();
}

ConfigManager::~ConfigManager() = default;

QString ConfigManager::expertPageName() { return QStringLiteral("ConfigExpertPage"); }
QString ConfigManager::playbackPageName() { return QStringLiteral("ConfigPlaybackPage"); }

QAction *ConfigManager::action(int index) const
{
    return index >= 0 && index < m_actions.size() ? m_actions.at(index) : nullptr;
}

void ConfigManager::createActions()
{
    auto *act = new QAction(tr("&Einstellungen..."), this);
    if (IconManager *icons = theGui ? theGui->iconManager() : nullptr)
        act->setIcon(icons->icon(QStringLiteral("config")));
    // Translated one by one, so that a language can give other keys.
    act->setShortcuts({QKeySequence(tr("Alt+Return"), QKeySequence::PortableText),
                       QKeySequence(tr("Alt+Enter"), QKeySequence::PortableText),
                       QKeySequence(tr("Ctrl+Alt+Return"), QKeySequence::PortableText),
                       QKeySequence(tr("Ctrl+Alt+Enter"), QKeySequence::PortableText)});
    act->setStatusTip(tr("Globale Vorgaben ändern"));
    appendShortcutsToToolTip(act);
    act->setMenuRole(QAction::PreferencesRole);
    connect(act, &QAction::triggered, this, &ConfigManager::on_config);
    m_actions.append(act);
}

void ConfigManager::on_config()
{
    openConfig(QString());
}

bool ConfigManager::openConfig(QString page)
{
    SoundManager *sound = theKernel ? theKernel->soundManager() : nullptr;
    AppConfig appConfig = theApp ? theApp->config() : AppConfig();
    SoundManagConfig soundConfig = sound ? sound->config() : SoundManagConfig();
    bool accepted = false;
    {
        // The dialog stores its page when it goes: before the records are
        // handed over, so that the store is written in one order.
        ConfigDlg dlg(&appConfig, &soundConfig, theGui ? theGui->mainWindow() : MainWindow::instance());
        dlg.activatePage(page);
        accepted = dlg.exec() == QDialog::Accepted;
    }
    if (!accepted)
        return false;
    if (theApp)
        theApp->setConfig(appConfig);
    // The sound manager may have gone while the dialog ran its event loop.
    sound = theKernel ? theKernel->soundManager() : nullptr;
    if (sound)
        sound->setConfig(soundConfig);
    return true;
}
