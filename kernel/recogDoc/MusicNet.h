#pragma once
// The public MusicNet data set as the research loader reads it: recordings
// (ID + ".wav") and label files (ID + ".csv") in the sub-folders
// "train_data", "train_labels", "test_data" and "test_labels" of its root.
//
// Any thread (plain file reading); the root override belongs to start-up and
// to tests.
#include "kernel/recogDoc/MusicDataset.h"

#include <QString>
#include <QStringList>

#include <vector>

class MusicNet
{
public:
    // The root of the data set below the user's home folder.
    static const char *const ROOT_BELOW_HOME;
    // The sample rate of the label files' times.
    static constexpr qint32 LABEL_SAMPLE_RATE = 44100;

    explicit MusicNet(const QString &root = researchRoot()) : m_root(root) {}

    // The root the research loader uses: the override when one is set, else
    // the home folder + "/" + ROOT_BELOW_HOME.
    static QString researchRoot();
    // An empty folder takes the override back.
    static void setResearchRoot(const QString &dir);

    // The sub-folders, in the order they are searched.
    static QStringList subFolders();

    QString root() const { return m_root; }
    qint32 sampleRate() const { return m_sampleRate; }

    // The first sub-folder (in order) holding the ID's label file (labels) or
    // recording; false with "MusicNet::dirForID - No dir for ID '%1' found".
    bool dirForID(const QString &id, bool labels, QString &dir, QString &err) const;

    // The notes of the ID's label file: the header names the columns
    // "start_time", "end_time", "note" and "instrument" (any order, others
    // ignored); every further line is one note, times as sample numbers,
    // instruments 1-based. Line ends (LF or CRLF) are removed before a line
    // is split; blank lines are skipped. False with the message of the first
    // fault; notes untouched then.
    bool readNotes(const QString &id, std::vector<MusicDatasetNote> &notes, QString &err) const;

private:
    QString m_root;
    qint32 m_sampleRate = LABEL_SAMPLE_RATE;
};
