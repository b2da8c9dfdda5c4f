/*
 * Fixes the names under which a server is reached and stores which versions of a program are
 * installed. The program's own settings hold the version list and the current version, and
 * separate settings for each version hold its executable path.
 */
#include "VltIPCRegistry.h"

#include <QDir>
#include <QSettings>
#include <QStringList>

#include "AppStatics.h"
#include "ConstIdentity.h"

namespace VltHelper {

namespace {
const QString KEY_SERVERS = QStringLiteral("IPCServers");
const QString KEY_CURRENT = QStringLiteral("CurrentVersion");
const QString KEY_EXE = QStringLiteral("ExePath");
} // namespace

QString ipcServerName(const QString &program, const QString &version)
{
    return ORG_NAME + QLatin1Char('.') + program + QLatin1Char('.') + version;
}

std::unique_ptr<QSettings> ipcSettings(const QString &program, const QString &version)
{
    // In the Windows registry the backslash makes the version a subkey of the program.
    const QString app = version.isEmpty() ? program : program + QLatin1Char('\\') + version;
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, ORG_NAME,
                                       AppStatics::settingsApplicationName(app));
}

QStringList ipcRegisteredVersions(QSettings &programSettings)
{
    const QVariant value = programSettings.value(KEY_SERVERS);
    // Joining and splitting again treats a stored list and a single comma-separated text alike:
    // "1.0,,1.1" gives 1.0 and 1.1. A version must therefore not contain a comma.
    return value.toStringList().join(QLatin1Char(',')).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

void ipcRegisterServer(const QString &program, const QString &version, const QString &exePath)
{
    {
        std::unique_ptr<QSettings> s = ipcSettings(program);
        QStringList versions = ipcRegisteredVersions(*s);
        // A version is listed once, in order of first registration, while the current version
        // always becomes the one registered last.
        if (!versions.contains(version)) {
            versions.append(version);
            s->setValue(KEY_SERVERS, versions.join(QLatin1Char(',')));
        }
        s->setValue(KEY_CURRENT, version);
    }
    std::unique_ptr<QSettings> s = ipcSettings(program, version);
    s->setValue(KEY_EXE, QDir::toNativeSeparators(exePath));
}

} // namespace VltHelper
