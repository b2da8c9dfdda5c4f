#include "kernel/recogDoc/RecogContentInfo.h"

#include <QDir>
#include <QFileInfo>

void RecogContentInfo::setAudioPaths(const QString &audioPath, const QString &projectPath)
{
    const QFileInfo audioInfo(QFileInfo(audioPath).absoluteFilePath());
    audio.fileName = audioInfo.fileName();
    audio.absDir = audioInfo.path();
    audio.relDir.clear();
    if (projectPath.isEmpty())
        return;
    const QString rel = QFileInfo(projectPath).absoluteDir().relativeFilePath(audioInfo.filePath());
    if (QDir::isRelativePath(rel)) {
        const int slash = rel.lastIndexOf(QLatin1Char('/'));
        if (slash > 0)
            audio.relDir = rel.left(slash);
    }
}

QString RecogContentInfo::audioFilePath(int candidate, const QString &projectPath) const
{
    const QDir projectDir = QFileInfo(projectPath).dir();
    switch (candidate) {
    case 0:
        return QDir::cleanPath(projectDir.filePath(audio.fileName));
    case 1:
        return QDir::cleanPath(projectDir.filePath(audio.relDir.isEmpty() ? audio.fileName
                                                                          : audio.relDir + "/" + audio.fileName));
    default:
        return QDir::cleanPath(QDir(audio.absDir).filePath(audio.fileName));
    }
}
