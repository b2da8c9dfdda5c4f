#include "kernel/sound/SoundManagConfig.h"

#include <QSettings>

int SoundManagConfig::midiLatencyMs(const QString &deviceName) const
{
    if (midiOutLatMs >= 0)
        return midiOutLatMs;
    if (deviceName == QLatin1String("MIDI: Microsoft GS Wavetable Synth")
        || deviceName == QLatin1String("MIDI: Microsoft MIDI Mapper"))
        return 190;
    return 50;
}

namespace {

void serText(QSettings &s, bool store, const char *key, QString &v, const QString &def)
{
    if (store) {
        if (v != def || s.contains(key))
            s.setValue(key, v);
    } else if (s.contains(key)) {
        v = s.value(key, v).toString();
    }
}

// A stored text that is not a whole number keeps the default: the store would
// convert it to 0, which for a buffer or a synthesis rate means no sound.
void serInt(QSettings &s, bool store, const char *key, int &v, int def)
{
    if (store) {
        if (v != def || s.contains(key))
            s.setValue(key, v);
        return;
    }
    if (!s.contains(key))
        return;
    bool ok = false;
    const int read = s.value(key).toInt(&ok);
    if (ok)
        v = read;
}

} // namespace

void SoundManagConfig::serialize(QSettings &settings, const QString &group, bool store)
{
    const SoundManagConfig def;
    if (!store)
        *this = def;
    settings.beginGroup(group);
    serText(settings, store, "waveOutDev", waveOutDev, def.waveOutDev);
    serInt(settings, store, "waveOutBufLatMs", waveOutBufLatMs, def.waveOutBufLatMs);
    serInt(settings, store, "waveOutIFFTRate", waveOutIFFTRate, def.waveOutIFFTRate);
    serInt(settings, store, "waveOutPhaseCorrMode", waveOutPhaseCorrMode, def.waveOutPhaseCorrMode);
    serInt(settings, store, "waveOutPhaseCorrParam", waveOutPhaseCorrParam, def.waveOutPhaseCorrParam);
    serInt(settings, store, "waveOutLatMs", waveOutLatMs, def.waveOutLatMs);
    serInt(settings, store, "midiOutLatMs", midiOutLatMs, def.midiOutLatMs);
    serInt(settings, store, "recordBeatsLatMs", recordBeatsLatMs, def.recordBeatsLatMs);
    settings.endGroup();
}

bool SoundManagConfig::operator==(const SoundManagConfig &o) const
{
    return waveOutDev == o.waveOutDev && waveOutBufLatMs == o.waveOutBufLatMs
           && waveOutIFFTRate == o.waveOutIFFTRate && waveOutPhaseCorrMode == o.waveOutPhaseCorrMode
           && waveOutPhaseCorrParam == o.waveOutPhaseCorrParam && waveOutLatMs == o.waveOutLatMs
           && midiOutLatMs == o.midiOutLatMs && recordBeatsLatMs == o.recordBeatsLatMs;
}
