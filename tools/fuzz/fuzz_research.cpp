// Research data sets: the input as a note file (".tones") and as the label
// file of a MusicNet ID. Traps when a reader accepts what it promised to
// refuse (an instrument outside 0..127; from labels also a bad time or pitch).
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "FuzzSupport.h"
#include "kernel/recogDoc/MusicDataset.h"
#include "kernel/recogDoc/MusicNet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<MusicDatasetNote> notes;
    QString err;
    if (MusicDataset::loadNoteFile(fuzz::inputFile(data, size, ".tones"), notes, err))
        for (const MusicDatasetNote &n : notes)
            if (n.instrument < 0 || n.instrument > MusicDataset::MAX_INSTRUMENT)
                __builtin_trap();

    const QString csv = fuzz::inputFile(data, size, ".csv");
    const QString root = QFileInfo(csv).absolutePath() + "/musicnet";
    const QString labels = root + "/train_labels/input.csv";
    QDir().mkpath(root + "/train_labels");
    QFile::remove(labels);
    if (!QFile::rename(csv, labels))
        return 0;
    notes.clear();
    if (MusicNet(root).readNotes("input", notes, err))
        for (const MusicDatasetNote &n : notes)
            if (!(n.start >= 0.0 && n.start < n.end) || n.pitch < 0 || n.pitch > 127 || n.instrument < 0 ||
                n.instrument > MusicDataset::MAX_INSTRUMENT || n.velocity != 80)
                __builtin_trap();
    return 0;
}
