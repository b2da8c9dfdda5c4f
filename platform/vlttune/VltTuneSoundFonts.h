#pragma once
// Where the module finds its sound font: the user's choice when it is a readable
// file, else the first General MIDI font of the usual kinds in the usual folders
// (the XDG data folders' "sounds/sf2", "sounds/sf3", "soundfonts" and "sounds").
// Any thread (reads the environment and the file system only).
#include <QString>
#include <QStringList>

namespace VltTune {

class SoundFonts
{
public:
    // $XDG_DATA_HOME (or ~/.local/share), then $XDG_DATA_DIRS (or
    // /usr/local/share:/usr/share), each with the four sub-folders.
    static QStringList searchFolders();

    // The first of FluidR3_GM.sf2, MuseScore_General*.sf3, TimGM6mb.sf2 (in this
    // order of preference) found in the search folders; empty when none is.
    static QString findStandard();

    // chosen when it is usable, else findStandard().
    static QString find(const QString &chosen);

    // A readable, non-empty file (not yet known to load).
    static bool isUsable(const QString &path);
};

} // namespace VltTune
