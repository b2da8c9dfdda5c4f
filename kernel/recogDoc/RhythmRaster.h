#pragma once
// The work raster of a recognition view: 1/denominator of a whole note,
// optionally as triplets, and the grid step it gives in a time signature.
// Part of the view settings. Value type.
#include "wave/CFraction.h"

#include <QtGlobal>

class CMusicTime;
struct SerArchive;

class RhythmRaster
{
public:
    // 1/denominator (x 2/3 with triplets), halved until a bar holds a whole
    // number of steps. The halving stops at a step of 1/2^20 of a whole note,
    // so a time signature whose bar no step divides cannot hang the caller.
    CFraction calcRhythmGridStep(const CMusicTime &musicTime, bool triplet) const;

    bool operator==(const RhythmRaster &o) const { return denominator == o.denominator && triplet == o.triplet; }
    bool operator!=(const RhythmRaster &o) const { return !(*this == o); }

    // int32 version 1, int32 denominator, bool triplet. Loading takes the
    // values only when both were read and the denominator is at least 1;
    // otherwise this raster keeps its values and the stream reports
    // ReadPastEnd or ReadCorruptData. A newer version raises
    // WrongVersionException.
    void serialize(SerArchive &ar);

    qint32 denominator = 8;
    bool triplet = false;
};
