#pragma once
// What the rhythm time scale above the tones shows: one bar between two rhythm
// times, bounded vertically by the rows of two pitches, with the bar's snap
// points as grid and a few marked times. A plain value handed from the view to
// the scale; never stored.
#include <QMetaType>
#include <QVector>

#include "wave/CFraction.h"

struct RhythmTScaleState
{
    // 1 while the scale is shown, 0 hidden.
    int shown = 0;
    CFraction barStart = CFraction(0, 1);
    // The start plus the bar's length.
    CFraction barEnd = CFraction(1, 1);
    // The scale reaches from half a row below pitchLow to half a row above pitchHigh.
    int pitchLow = 60;
    int pitchHigh = 60;
    QVector<CFraction> gridTimes;
    // For example the start and end of a hovered or dragged tone.
    QVector<CFraction> markTimes;

    bool operator==(const RhythmTScaleState &o) const
    {
        return shown == o.shown && barStart == o.barStart && barEnd == o.barEnd && pitchLow == o.pitchLow &&
               pitchHigh == o.pitchHigh && gridTimes == o.gridTimes && markTimes == o.markTimes;
    }
    bool operator!=(const RhythmTScaleState &o) const { return !(*this == o); }
};

Q_DECLARE_METATYPE(RhythmTScaleState)
