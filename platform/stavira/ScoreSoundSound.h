#pragma once
// The sound of one voice as the staff layout's <sound> element gives it: the
// General MIDI instrument, volume and panorama, and the sound module's own
// sample and generic sound names.
#include <QString>

struct ScoreSoundSound
{
    // 0..127.
    int instr = 0;
    bool percussion = false;
    int volume = 80;
    int panorama = 0;
    QString device;
    QString sample;
    QString genericSound;
    int preferredChannel = 0;

    bool operator==(const ScoreSoundSound &o) const
    {
        return instr == o.instr && percussion == o.percussion && volume == o.volume && panorama == o.panorama
               && device == o.device && sample == o.sample && genericSound == o.genericSound
               && preferredChannel == o.preferredChannel;
    }
    bool operator!=(const ScoreSoundSound &o) const { return !(*this == o); }
};
