#include "kernel/sound/SoundSettings.h"

#include "SerArchive.h"

#include <cmath>

void SoundSettings::mixGains(double &origGain, double &recogGain) const
{
    const double x = mixer / 100.0;
    origGain = x <= 0.5 ? 1.0 : 1.0 - (x - 0.5) * 2.0;
    recogGain = std::sqrt(x < 0.5 ? 2.0 * x : 1.0);
}

void SoundSettings::serialize(SerArchive &ar)
{
    qint32 version = 1;
    serVersion32(ar, version);
    serDouble(ar, origVol);
    serDouble(ar, recogVol);
    serDouble(ar, metronomeVol);
    qint32 m = mixer;
    serInt32(ar, m);
    mixer = m;
    serBool(ar, quantised);
    serBool(ar, metronome);
    serBool(ar, recordBeats);
    serDouble(ar, tempoF);
}

bool SoundSettings::operator==(const SoundSettings &o) const
{
    return origVol == o.origVol && recogVol == o.recogVol && metronomeVol == o.metronomeVol && mixer == o.mixer
           && quantised == o.quantised && metronome == o.metronome && recordBeats == o.recordBeats
           && tempoF == o.tempoF;
}
