#pragma once
// The recording of a recognition document and how it was analysed: where the
// recording lies (by name, absolute directory and directory relative to the
// project file), its checksum and format, the new-project answers (singing,
// the analysed area, karaoke) and the analysis settings with the frame and bin
// counts of the first computed spectrum. A plain value.
#include <QString>

struct SerArchive;

struct RecogContentInfo
{
    struct AudioFile
    {
        // File name without directory.
        QString fileName;
        QString absDir;
        // Relative to the project file's directory; empty when none applies.
        QString relDir;
        // Lower-case hexadecimal MD5 of the file.
        QString md5;
        qint32 channels = 0;
        // Per channel.
        qint32 numSamples = 0;
        qint32 sampleRate = 0;
        bool singing = false;
    };

    struct Analysis
    {
        qint32 firstSample = 0;
        // Inclusive.
        qint32 lastSample = 0;
        // 1: the spectrum of the channels' difference, which removes the stereo
        // centre (singing); 0: normal.
        qint32 karaoke = 0;
        qint32 numChannels = 1;
        double windowSec = 0.1;
        double frameRate = 100.0;
        double maxFrq = 10000.0;
        qint32 frameCount = 0;
        qint32 binCount = 0;
    };

    // fileName, absDir and relDir from the recording's path, made absolute
    // first (a recording named relative to the working folder stays found when
    // that folder changes); relDir only with a project path, when the recording
    // lies relative to the project file's directory.
    void setAudioPaths(const QString &audioPath, const QString &projectPath);
    // Where the recording may lie, cleaned: 0 the project file's directory, 1
    // that directory with relDir (as 0 when relDir is empty), 2 (and any other)
    // absDir; each with fileName.
    QString audioFilePath(int candidate, const QString &projectPath) const;
    // Both directions: version 1, accepted, then the audio part and the
    // analysis part, each with its own version 1. A newer stored version
    // raises WrongVersionException.
    void serialize(SerArchive &ar);

    // The user may cancel the new-project request by clearing it; a document
    // whose flag is false cannot be saved as a project.
    bool accepted = false;
    AudioFile audio;
    Analysis analysis;
};
