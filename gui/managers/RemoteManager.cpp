#include "RemoteManager.h"

#include "ConstIdentity.h"
#include "ToolsMsgBox.h"
#include "gui/MainWindow.h"
#include "gui/app/Gui.h"
#include "vltHelper/VltIPCServer.h"

RemoteManager::RemoteManager(QPointer<RemoteManager> *guardedPtr)
{
    if (guardedPtr)
        *guardedPtr = this;
    m_server = new VltHelper::VltIPCServer(APP_NAME, QString::number(1));
    connect(m_server, &VltHelper::VltIPCServer::si_execCommand, this, &RemoteManager::on_execCommand,
            Qt::DirectConnection);
    // Another instance of the program serving the name keeps it: there is one
    // socket per name here, and its clients must not lose it.
    if (!m_server->start() && !m_server->nameServedElsewhere())
        msgBoxWarning(nullptr, APP_NAME_VERSION, m_server->lastError(), QString(), QMessageBox::Ok);
}

RemoteManager::~RemoteManager() { delete m_server; }

void RemoteManager::on_execCommand(VltHelper::VltIPCCommand &cmd)
{
    cmd.result = 1;
    switch (cmd.command) {
    case 0:
        cmd.result = 0;
        cmd.results.append(int(INTERFACE_VERSION));
        break;
    case 2: {
        MainWindow *window = theGui ? theGui->mainWindow() : nullptr;
        cmd.result = 0;
        cmd.results.append(QVariant(qulonglong(window ? window->effectiveWinId() : 0)));
        break;
    }
    default:
        break;
    }
}
