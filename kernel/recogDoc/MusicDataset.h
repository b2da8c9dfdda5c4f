#pragma once
// Reference notes of a research data set: the note record shared by the
// program's own note files (".tones") and the MusicNet labels, and the reader
// of the note files.
//
// Any thread (plain file reading, no shared state).
#include <QString>

#include <vector>

struct MusicDatasetNote
{
    double start = 0.0; // seconds
    double end = 0.1;   // seconds
    qint32 pitch = 0;   // MIDI pitch, 0..127
    qint32 velocity = 80;
    qint32 instrument = 0; // 0-based
};

class MusicDataset
{
public:
    // The highest instrument number a note may carry: each distinct number
    // becomes a staff of the research document.
    static constexpr int MAX_INSTRUMENT = 127;

    // Reads a note file: little-endian, int32 file version (ignored), int32
    // note count, then per note int32 record version (ignored), double start,
    // double end, int32 pitch, int32 velocity, int32 instrument. The count is
    // checked against the bytes present before anything is sized by it. False
    // with "MusicDataset::loadNoteFile - Error reading file '%1': %2" (the
    // device's error, or what is wrong with the contents); notes untouched then.
    static bool loadNoteFile(const QString &path, std::vector<MusicDatasetNote> &notes, QString &err);
};
