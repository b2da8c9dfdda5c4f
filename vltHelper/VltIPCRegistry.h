#pragma once
// Where the command channel's programs meet: the server name of a program and
// version, and the registry of servers in the per-user settings store
// (organisation "veltrano-software"):
//   program                      "IPCServers"      versions that registered, joined with ","
//                                "CurrentVersion"  the version that registered last
//   program + "\" + version      "ExePath"         the executable, native separators
// The backslash of the second application name becomes a sub-folder, as for
// every settings store of the program: "veltrano-software/<program>.conf" and
// "veltrano-software/<program>/<version>.conf".
//
// Any thread (each call opens the store anew).
#include <QList>
#include <QString>

#include <memory>

class QSettings;

namespace VltHelper {

// One registered server whose executable exists.
struct VltIPCServerEntry
{
    QString version;
    QString exePath;
};

// "veltrano-software." + program + "." + version. On Linux a socket of this
// name in the temporary folder (TMPDIR).
QString ipcServerName(const QString &program, const QString &version);

// The settings of the program (version empty) or of one version of it.
std::unique_ptr<QSettings> ipcSettings(const QString &program, const QString &version = QString());

// The versions listed under "IPCServers", empty parts dropped. The value is
// read as a text or as a list: an unquoted comma list in the store's file
// reads back as a list.
QStringList ipcRegisteredVersions(QSettings &programSettings);

// Records a server of program and version with the executable: the version
// joins "IPCServers" once, becomes "CurrentVersion", and its "ExePath" is set.
void ipcRegisterServer(const QString &program, const QString &version, const QString &exePath);

} // namespace VltHelper
