/*
 * Turns a folder tree into a flat list of relative paths and answers icon requests by searching
 * that list. A new folder empties the list and the icon cache together, then a recursive walk
 * fills the list again. A request tries the cache first, then gathers the matching files into one
 * icon and keeps it.
 */
#include "IconProvider.h"

#include "MyIconEngine.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace VltHelper {

IconProvider::IconProvider(QObject *parent) : QObject(parent)
{
    rescan();
}

void IconProvider::setFolder(QString folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    rescan();
}

void IconProvider::rescan()
{
    m_files.clear();
    // Kept icons were made from files of the former list, so they go with it.
    m_cache.clear();
    if (m_folder.isEmpty())
        return;
    QSet<QString> visited;
    scanFolder(QString(), visited);
}

// relPath is empty for the root and otherwise ends in a slash, so that names can be appended
// directly: "sub/" and "x.png" give "sub/x.png".
void IconProvider::scanFolder(const QString &relPath, QSet<QString> &visited)
{
    QDir dir(m_folder);
    if (!relPath.isEmpty() && !dir.cd(relPath))
        return;
    // A link back up the tree would otherwise make the scan endless: every folder is
    // entered once, by its real path.
    QString real = dir.canonicalPath();
    // canonicalPath is empty for a folder that does not exist.
    if (real.isEmpty())
        real = dir.absolutePath();
    if (visited.contains(real))
        return;
    visited.insert(real);

    const QStringList names = dir.entryList({QStringLiteral("*.svg"), QStringLiteral("*.png")}, QDir::Files,
                                            QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names)
        m_files << relPath + name;
    const QStringList subDirs = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &sub : subDirs)
        scanFolder(relPath + sub + QLatin1Char('/'), visited);
}

QIcon IconProvider::icon(QString name)
{
    if (name.isEmpty() || m_files.isEmpty())
        return QIcon();
    // The key is the name as given: "Save" and "save" get separate entries though they match the
    // same files.
    const auto cached = m_cache.constFind(name);
    if (cached != m_cache.constEnd())
        return cached.value();

    QStringList matches;
    const QString svgName = name + QLatin1String(".svg");
    const QString pngName = name + QLatin1String(".png");
    const QString variantStart = name + QLatin1Char('_');
    auto firstEqual = [this](const QString &wanted) {
        for (const QString &file : qAsConst(m_files))
            if (file.compare(wanted, Qt::CaseInsensitive) == 0)
                return file;
        return QString();
    };
    for (const QString &wanted : {svgName, pngName}) {
        const QString file = firstEqual(wanted);
        if (!file.isEmpty())
            matches << file;
    }
    // Variants are PNG only: "save" takes "save_16.png" but not "save_16.svg".
    for (const QString &file : qAsConst(m_files))
        if (file.startsWith(variantStart, Qt::CaseInsensitive) && file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
            matches << file;

    if (matches.isEmpty()) {
        qDebug().noquote() << QStringLiteral("IconProvider::icon - Warning: no files found for icon name '%1'").arg(name);
        return QIcon();
    }
    // The QIcon owns the engine and hands it each added file.
    QIcon result(new MyIconEngine);
    for (const QString &file : qAsConst(matches))
        result.addFile(m_folder + QLatin1Char('/') + file, QSize(), QIcon::Normal, QIcon::Off);
    m_cache.insert(name, result);
    return result;
}

} // namespace VltHelper
