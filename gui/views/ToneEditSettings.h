#pragma once
// How the tone editing of a recognition view works: whether the quantised and
// the unquantised tone borders are edited together. A plain value, stored with
// the view state.
#include <QMetaType>

struct SerArchive;

struct ToneEditSettings
{
    bool sync = true;

    bool operator==(const ToneEditSettings &o) const { return sync == o.sync; }
    bool operator!=(const ToneEditSettings &o) const { return !(*this == o); }

    // int32 version 1, the flag as one byte. A newer stored version raises
    // WrongVersionException.
    void serialize(SerArchive &ar);
};

Q_DECLARE_METATYPE(ToneEditSettings)
