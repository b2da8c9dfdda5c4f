#pragma once
// The display settings of a recognition view: which layers it draws, the work
// raster that quantised tone borders and the tone cursor snap to, and which
// contents stay visible or editable across the display modes. A plain value,
// copied into the view's change signal and stored with the view state.
#include <QMetaType>

#include "kernel/recogDoc/RhythmRaster.h"

struct SerArchive;

struct RecogViewSettings
{
    bool showBackgr = true;
    bool backgrColored = false;
    bool showOnsets = false;
    bool showBeat = true;
    bool showBarNumbers = true;
    bool showBarLines = true;
    bool showBeatLines = true;
    bool showTones = true;
    bool showBlobs = true;
    bool showMusicAccents = true;
    bool showTempoCurve = false;
    // 1/8 without triplets.
    RhythmRaster workRaster;
    // The voice panel stays visible in every display mode.
    bool voicesAlways = false;
    // Bar lines and beat marks stay editable in every display mode.
    bool barlinesAlways = false;

    bool operator==(const RecogViewSettings &o) const
    {
        return showBackgr == o.showBackgr && backgrColored == o.backgrColored && showOnsets == o.showOnsets &&
               showBeat == o.showBeat && showBarNumbers == o.showBarNumbers && showBarLines == o.showBarLines &&
               showBeatLines == o.showBeatLines && showTones == o.showTones && showBlobs == o.showBlobs &&
               showMusicAccents == o.showMusicAccents && showTempoCurve == o.showTempoCurve &&
               workRaster == o.workRaster && voicesAlways == o.voicesAlways && barlinesAlways == o.barlinesAlways;
    }
    bool operator!=(const RecogViewSettings &o) const { return !(*this == o); }

    // int32 version 1; the eleven flags from showBackgr to showTempoCurve, one
    // byte each; the work raster's own record; voicesAlways and barlinesAlways,
    // one byte each. A newer stored version raises WrongVersionException; a
    // damaged raster leaves the stream's status set (the caller drops the read).
    void serialize(SerArchive &ar);
};

Q_DECLARE_METATYPE(RecogViewSettings)
