#pragma once
// The voices of a document grouped by instrument group for note recognition,
// each group ordered by descending middle pitch, with pitch limits aligned so
// that along that order no voice reaches above the voice before it or below the
// voice after it.
#include <QVector>
#include <QtGlobal>

#include <vector>

struct VoiceRecogSettings;

struct NeuroRecogVoiceGroups
{
    // Builds the grouping of all voices, active or not. A group outside 0..6
    // counts as the default group; a voice whose range is empty after limiting
    // the pitches to 0..127 is left out of every group.
    void init(const QVector<VoiceRecogSettings> &voices);

    // The clusters of group g: runs of its ordered voices whose aligned ranges
    // overlap from voice to voice, highest voices first, each list lowest voice
    // first.
    std::vector<QVector<int>> clusters(int g) const;

    qint32 numGroups = 0;
    QVector<qint32> groupInstr;
    std::vector<std::vector<qint32>> groupAreaGroups;
    std::vector<std::vector<qint32>> groupVoices;
    QVector<qint32> voiceMinLimit;
    QVector<qint32> voiceMaxLimit;
};
