/*
 * Looks up a sound font on disk and keeps no state: each call reads the environment and the
 * folders afresh. find() tries the user's file first and falls back to findStandard(), which goes
 * through searchFolders(); isUsable() is the test both apply.
 */
#include "VltTuneSoundFonts.h"

#include <QDir>
#include <QFileInfo>

namespace VltTune {

QStringList SoundFonts::searchFolders()
{
    QStringList roots;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + "/.local/share";
    roots << home;
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = "/usr/local/share:/usr/share";
    for (const QString &d : dirs.split(':', Qt::SkipEmptyParts))
        roots << d;

    QStringList folders;
    for (const QString &root : roots)
        for (const char *sub : {"/sounds/sf2", "/sounds/sf3", "/soundfonts", "/sounds"})
            folders << QDir::cleanPath(root + sub);
    // Keeps the first of equal entries, so the order of precedence stays. cleanPath() has already
    // made "/usr/share/" and "/usr/share" yield the same text.
    folders.removeDuplicates();
    return folders;
}

QString SoundFonts::findStandard()
{
    const QStringList folders = searchFolders();
    // The font's kind counts more than its folder: FluidR3_GM.sf2 in the last folder beats
    // TimGM6mb.sf2 in the first.
    for (const char *pattern : {"FluidR3_GM.sf2", "MuseScore_General*.sf3", "TimGM6mb.sf2"}) {
        for (const QString &folder : folders) {
            const QFileInfoList hits =
                QDir(folder).entryInfoList({pattern}, QDir::Files | QDir::Readable, QDir::Name);
            for (const QFileInfo &fi : hits)
                if (isUsable(fi.absoluteFilePath()))
                    return fi.absoluteFilePath();
        }
    }
    return QString();
}

QString SoundFonts::find(const QString &chosen)
{
    if (!chosen.isEmpty() && isUsable(chosen))
        return QFileInfo(chosen).absoluteFilePath();
    return findStandard();
}

bool SoundFonts::isUsable(const QString &path)
{
    const QFileInfo fi(path);
    return fi.isFile() && fi.isReadable() && fi.size() > 0;
}

} // namespace VltTune
