#include "kernel/sound/SoundManagConfig.h"

#include <QSettings>

#include <algorithm>
#include <limits>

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

struct KeyRange
{
    const char *key;
    int SoundManagConfig::*field;
    SoundManagConfig::Range range;
};

// No dialog offers these values; the ranges keep every buffer and loop that
// they size bounded and still leave room around the defaults. The mixer's
// ring holds max(latency + 1, 10) seconds, the synthesis block is the wave
// rate divided by the rate, and the smoothing of mode 2 costs 2h + 1 bins per
// bin.
const KeyRange RANGES[] = {
    {"waveOutBufLatMs", &SoundManagConfig::waveOutBufLatMs, {50, 2000, true}},
    {"waveOutIFFTRate", &SoundManagConfig::waveOutIFFTRate, {10, 1000, true}},
    {"waveOutPhaseCorrMode", &SoundManagConfig::waveOutPhaseCorrMode, {0, 2, false}},
    {"waveOutPhaseCorrParam", &SoundManagConfig::waveOutPhaseCorrParam, {0, 32, true}},
    {"waveOutLatMs", &SoundManagConfig::waveOutLatMs, {0, 5000, true}},
    // Negative is automatic: every negative value reads as -1.
    {"midiOutLatMs", &SoundManagConfig::midiOutLatMs, {-1, 5000, true}},
    {"recordBeatsLatMs", &SoundManagConfig::recordBeatsLatMs, {0, 5000, true}},
};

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
    // Read wide: the store's own int conversion wraps a number beyond the int
    // range (2^31 would read as -2^31); clampToRanges brings it in afterwards.
    bool ok = false;
    const qlonglong read = s.value(key).toLongLong(&ok);
    if (ok)
        v = int(std::clamp<qlonglong>(read, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

bool SoundManagConfig::range(const QString &key, Range &out)
{
    for (const KeyRange &r : RANGES)
        if (key == QLatin1String(r.key)) {
            out = r.range;
            return true;
        }
    return false;
}

void SoundManagConfig::clampToRanges()
{
    const SoundManagConfig def;
    for (const KeyRange &r : RANGES) {
        int &v = this->*r.field;
        if (v >= r.range.min && v <= r.range.max)
            continue;
        v = !r.range.clamp ? def.*r.field : v < r.range.min ? r.range.min : r.range.max;
    }
}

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
    if (!store)
        clampToRanges();
}

bool SoundManagConfig::operator==(const SoundManagConfig &o) const
{
    return waveOutDev == o.waveOutDev && waveOutBufLatMs == o.waveOutBufLatMs
           && waveOutIFFTRate == o.waveOutIFFTRate && waveOutPhaseCorrMode == o.waveOutPhaseCorrMode
           && waveOutPhaseCorrParam == o.waveOutPhaseCorrParam && waveOutLatMs == o.waveOutLatMs
           && midiOutLatMs == o.midiOutLatMs && recordBeatsLatMs == o.recordBeatsLatMs;
}
