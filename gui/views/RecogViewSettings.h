#pragma once
// The display settings of a recognition view: which layers it draws and which
// contents stay visible or editable across the display modes. A plain value,
// copied into the view's change signal. The work raster joins with the
// editing views that snap to it.
#include <QMetaType>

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
               voicesAlways == o.voicesAlways && barlinesAlways == o.barlinesAlways;
    }
    bool operator!=(const RecogViewSettings &o) const { return !(*this == o); }
};

Q_DECLARE_METATYPE(RecogViewSettings)
