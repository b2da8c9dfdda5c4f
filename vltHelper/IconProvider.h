#pragma once
// Icons by base name from an icon folder: name.svg, name.png and every size
// variant name_<anything>.png become one icon (backed by MyIconEngine) that picks
// the right file per requested size. The folder tree is scanned once per folder
// change and icons are kept once made. GUI thread only.
#include <QIcon>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

namespace VltHelper {

class IconProvider : public QObject
{
    Q_OBJECT
public:
    explicit IconProvider(QObject *parent = nullptr);

    // Rescans when the folder differs from the current one.
    void setFolder(QString folder);
    QString folder() const { return m_folder; }
    // Every SVG and PNG file below the folder, relative to it ("sub/x.png").
    QStringList files() const { return m_files; }

    // A null icon for an empty name, no folder, or a name without files (then with a
    // warning on the debug output, at every request: such names are not remembered).
    // Names are matched ignoring case; a file in a sub-folder matches only a name
    // that includes its relative path.
    QIcon icon(QString name);

private:
    void rescan();
    void scanFolder(const QString &relPath, QSet<QString> &visited);

    QString m_folder;
    QStringList m_files;
    QMap<QString, QIcon> m_cache;
};

} // namespace VltHelper
