#include "AppStatics.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include "ConstIdentity.h"
#include "ToolsText.h"

namespace {

struct State
{
    QMutex mutex;
    QString language = QStringLiteral("de");
    bool forschung = false;
    QString moduleDir;
};

State &state()
{
    static State s;
    return s;
}

} // namespace

QString AppStatics::language()
{
    QMutexLocker lock(&state().mutex);
    return state().language;
}

void AppStatics::setLanguage(const QString &code)
{
    QMutexLocker lock(&state().mutex);
    state().language = code;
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

QString AppStatics::moduleDir()
{
    {
        QMutexLocker lock(&state().mutex);
        if (!state().moduleDir.isEmpty())
            return state().moduleDir;
    }
    return getModuleDir(true);
}

void AppStatics::setModuleDir(const QString &dir)
{
    QMutexLocker lock(&state().mutex);
    state().moduleDir = dir;
}

QString AppStatics::documentsDir()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        + QLatin1Char('/') + APP_NAME;
    QDir().mkpath(dir);
    return dir;
}

QString AppStatics::settingsApplicationName(const QString &name)
{
    QString mapped = name;
    mapped.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return mapped;
}
