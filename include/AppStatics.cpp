/*
 * Keeps the language, the research flag and an optional module folder in one mutex-guarded object;
 * the getters copy values out under the lock. The folder functions mostly append a fixed name to
 * moduleDir(), which prefers the folder that was set and otherwise works one out. The two ini
 * readers do not touch the shared state: a caller has to pass their results to the setters.
 */
#include "AppStatics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

#include "ConstIdentity.h"
#include "SettingsValue.h"
#include "ToolsText.h"

namespace {

struct State
{
    // Not recursive: code that holds it must not call another accessor of this class, or it waits
    // for itself.
    QMutex mutex;
    QString language = QStringLiteral("de");
    bool forschung = false;
    QString moduleDir;
};

// The object is built on the first call, so the accessors also work from static initialisers that
// run before main.
State &state()
{
    static State s;
    return s;
}

// Version numbers of this release.
constexpr int VERSION_MAJOR = 1;
constexpr int VERSION_MINOR = 0;
constexpr int VERSION_BUILD = 0;
constexpr int VERSION_FILE_MICRO = 0;
constexpr int VERSION_FILE_BUILD = 2;

// No separator is added, so sub has to begin with a slash: "/opt/x" and "/config" give
// "/opt/x/config".
QString underModule(const char *sub)
{
    return AppStatics::moduleDir() + QLatin1String(sub);
}

} // namespace

QString AppStatics::language()
{
    // The returned string is copied before the lock is released.
    QMutexLocker lock(&state().mutex);
    return state().language;
}

void AppStatics::setLanguage(const QString &code)
{
    QMutexLocker lock(&state().mutex);
    state().language = code;
}

// Only "un" changes here; "gb" stays "gb", although translLanguageOf turns it into "en".
QString AppStatics::helpLanguageOf(const QString &code)
{
    return code == QLatin1String("un") ? QStringLiteral("us") : code;
}

QString AppStatics::helpLanguage()
{
    return helpLanguageOf(language());
}

QString AppStatics::translLanguageOf(const QString &code)
{
    if (code == QLatin1String("gb") || code == QLatin1String("us") || code == QLatin1String("un"))
        return QStringLiteral("en");
    return code;
}

QString AppStatics::translLanguage()
{
    return translLanguageOf(language());
}

bool AppStatics::isForschung()
{
    QMutexLocker lock(&state().mutex);
    return state().forschung;
}

void AppStatics::setForschung(bool on)
{
    QMutexLocker lock(&state().mutex);
    state().forschung = on;
}

QString AppStatics::variant()
{
    return QStringLiteral("light");
}

QString AppStatics::versionText()
{
    // The build is padded with zeros to two digits: 0 gives "00", 7 gives "07".
    return QStringLiteral("%1.%2 - %3")
        .arg(VERSION_MAJOR)
        .arg(VERSION_MINOR)
        .arg(VERSION_BUILD, 2, 10, QLatin1Char('0'));
}

QString AppStatics::fileVersionText()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(VERSION_MAJOR)
        .arg(VERSION_MINOR)
        .arg(VERSION_FILE_MICRO)
        .arg(VERSION_FILE_BUILD);
}

QString AppStatics::moduleDir()
{
    {
        // The inner block releases the lock before the fallbacks run, so getModuleDir is not
        // called with the mutex held.
        QMutexLocker lock(&state().mutex);
        if (!state().moduleDir.isEmpty())
            return state().moduleDir;
    }
    // Without an application object the link to the running executable is resolved and its last
    // path part cut off: "/opt/x/prog" gives "/opt/x".
    if (QCoreApplication::instance())
        return getModuleDir(true);
    // Qt knows neither the command line nor the program's path yet.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

void AppStatics::setModuleDir(const QString &dir)
{
    QMutexLocker lock(&state().mutex);
    // An empty dir removes the setting, because moduleDir() then takes its fallbacks again.
    state().moduleDir = dir;
}

QString AppStatics::configDir()
{
    return underModule("/config");
}

QString AppStatics::translationsDir()
{
    return underModule("/translations");
}

QString AppStatics::examplesDir()
{
    return underModule("/examples");
}

QString AppStatics::pluginsDir()
{
    return underModule("/plugins");
}

QString AppStatics::helpDir()
{
    return underModule("/help");
}

QString AppStatics::pythonDir()
{
    return moduleDir();
}

QString AppStatics::python27Dir()
{
    return underModule("/Python27");
}

QString AppStatics::qtAssistantDir()
{
    return QLibraryInfo::location(QLibraryInfo::BinariesPath);
}

QString AppStatics::documentsDir()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        + QLatin1Char('/') + APP_NAME;
    // Also creates missing parent folders, and does nothing when the folder exists.
    QDir().mkpath(dir);
    return dir;
}

QString AppStatics::stdDocDir()
{
    return documentsDir();
}

QString AppStatics::readDistribLanguage(const QString &configDir)
{
    const QSettings ini(configDir + QLatin1String("/distrib.ini"), QSettings::IniFormat);
    const QVariant value = ini.value(QStringLiteral("language"));
    // QSettings reads an unquoted value with commas, such as de,en, as a string list; the type
    // test sends that to the default as well.
    if (value.userType() != QMetaType::QString || value.toString().isEmpty())
        return QStringLiteral("de");
    return value.toString();
}

bool AppStatics::readForschungFlag(const QString &configDir)
{
    const QSettings ini(configDir + QLatin1String("/forschung.ini"), QSettings::IniFormat);
    return settingsBool(ini.value(QStringLiteral("forschung")), false);
}

QString AppStatics::settingsApplicationName(const QString &name)
{
    QString mapped = name;
    mapped.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return mapped;
}
