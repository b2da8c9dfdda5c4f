#pragma once
// The recognition parameters of a whole document, kept in its tone table and
// stored in the project file.
#include <QtGlobal>

struct SerArchive;

constexpr int RECOG_SHARPNESS_LEVELS = 5;

struct RecogParams
{
    // Scales the loudness thresholds of note recognition for every voice whose
    // own factor is negative.
    double volThreshF = 1.0;
    // Sharpness level 0..4 of the tone areas that note recognition works on.
    qint32 sharpness = 2;

    bool operator==(const RecogParams &o) const { return volThreshF == o.volThreshF && sharpness == o.sharpness; }
    bool operator!=(const RecogParams &o) const { return !(*this == o); }

    // One routine for both directions. Loading reads into a copy and takes it
    // only when the whole record was read and the level lies in 0..4; otherwise
    // the stream reports ReadPastEnd or ReadCorruptData and this record keeps its
    // values. A newer record raises WrongVersionException.
    void serialize(SerArchive &ar);
};
