#include "IconManager.h"

#include <QFile>

// Outside any namespace, as Q_INIT_RESOURCE requires; the resource sits in a
// static library and would otherwise not be linked in.
static void registerGuiIncludeIcons()
{
    Q_INIT_RESOURCE(inclIcons);
}

IconManager::IconManager(QObject *parent) : QObject(parent)
{
    registerGuiIncludeIcons();
    setIncludeIconProvider(this);
}

QIcon IconManager::icon(QString name)
{
    const QString base = QStringLiteral(":/gui/icons/") + name;
    for (const char *suffix : {".svg", ".png"}) {
        const QString path = base + QLatin1String(suffix);
        if (QFile::exists(path))
            return QIcon(path);
    }
    return QIcon();
}
