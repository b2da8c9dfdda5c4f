/*
 * Turns the mixer position into two gains, forces the numeric settings into their ranges, and
 * stores or loads them through one archive routine whose loading path ends in the clamping.
 */
#include "kernel/sound/SoundSettings.h"

#include "SerArchive.h"

#include <algorithm>
#include <cmath>

void SoundSettings::mixGains(double &origGain, double &recogGain) const
{
    const double x = mixer / 100.0;
    // Mixer 75 gives x = 0.75, so origGain is 0.5 and recogGain 1; mixer 25 gives origGain 1 and
    // recogGain about 0.71.
    origGain = x <= 0.5 ? 1.0 : 1.0 - (x - 0.5) * 2.0;
    recogGain = std::sqrt(x < 0.5 ? 2.0 * x : 1.0);
}

namespace {

void clampValue(double &v, double lo, double hi, double def)
{
    // NaN needs its own test: its comparisons are false, so std::clamp would hand it back
    // unchanged.
    v = std::isnan(v) ? def : std::clamp(v, lo, hi);
}

} // namespace

void SoundSettings::clampToRanges()
{
    const SoundSettings def;
    clampValue(origVol, 0.0, MAX_ORIG_VOL, def.origVol);
    clampValue(recogVol, 0.0, MAX_RECOG_VOL, def.recogVol);
    clampValue(metronomeVol, 0.0, MAX_METRONOME_VOL, def.metronomeVol);
    mixer = std::clamp(mixer, 0, 100);
    clampValue(tempoF, MIN_TEMPO_F, MAX_TEMPO_F, def.tempoF);
}

void SoundSettings::serialize(SerArchive &ar)
{
    qint32 version = 1;
    serVersion32(ar, version);
    serDouble(ar, origVol);
    serDouble(ar, recogVol);
    serDouble(ar, metronomeVol);
    // The local gives the archive a fixed-width integer to write or fill; when storing, the copy
    // back changes nothing.
    qint32 m = mixer;
    serInt32(ar, m);
    mixer = m;
    serBool(ar, quantised);
    serBool(ar, metronome);
    serBool(ar, recordBeats);
    serDouble(ar, tempoF);
    if (!ar.isStoring())
        clampToRanges();
}

bool SoundSettings::operator==(const SoundSettings &o) const
{
    return origVol == o.origVol && recogVol == o.recogVol && metronomeVol == o.metronomeVol && mixer == o.mixer
           && quantised == o.quantised && metronome == o.metronome && recordBeats == o.recordBeats
           && tempoF == o.tempoF;
}
