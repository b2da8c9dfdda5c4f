/*
 * Splits a recording's path into name, absolute and project-relative directory, joins these parts
 * again into candidate places, and stores or reads the whole record. setAudioPaths and
 * audioFilePath mirror each other: what the first takes apart, the second puts together against
 * the current project file.
 */
#include "kernel/recogDoc/RecogContentInfo.h"

#include "SerArchive.h"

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
    // For a project in /a/p, the recording /a/p/audio/s.wav gives audio/s.wav and so the directory
    // "audio". Beside the project file there is no slash and relDir stays empty, as it does when
    // Qt returns an absolute path, for instance for another Windows drive.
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

// One sequence of calls serves both directions, so their order is the stored layout; moving or
// inserting one changes the format.
void RecogContentInfo::serialize(SerArchive &ar)
{
    qint32 version = 1;
    serVersion32(ar, version);
    serBool(ar, accepted);

    qint32 audioVersion = 1;
    serVersion32(ar, audioVersion);
    // An open directory part is stored empty, never as a null string: both
    // read back alike.
    for (QString *text : {&audio.fileName, &audio.absDir, &audio.relDir, &audio.md5}) {
        if (ar.isStoring() && text->isNull())
            *text = QLatin1String("");
        serString(ar, *text);
    }
    serInt32(ar, audio.channels);
    serInt32(ar, audio.numSamples);
    serInt32(ar, audio.sampleRate);
    serBool(ar, audio.singing);

    qint32 analysisVersion = 1;
    serVersion32(ar, analysisVersion);
    serInt32(ar, analysis.firstSample);
    serInt32(ar, analysis.lastSample);
    serInt32(ar, analysis.karaoke);
    serInt32(ar, analysis.numChannels);
    serDouble(ar, analysis.windowSec);
    serDouble(ar, analysis.frameRate);
    serDouble(ar, analysis.maxFrq);
    serInt32(ar, analysis.frameCount);
    serInt32(ar, analysis.binCount);
}
