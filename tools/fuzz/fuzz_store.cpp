// The settings store: the input as the program's INI file, read into the
// sound output configuration and the program configuration as at start-up,
// and as an archive into the playback mix. Every value read must lie in its
// range, so that no stored value sizes a buffer or a loop of the playback.
#include <QFile>
#include <QSettings>

#include <cmath>

#include "gui/app/AppConfig.h"
#include "FuzzSupport.h"
#include "SerArchive.h"
#include "kernel/sound/SoundManagConfig.h"
#include "kernel/sound/SoundSettings.h"

namespace {

void checkRange(const char *key, int value)
{
    SoundManagConfig::Range r{};
    if (!SoundManagConfig::range(key, r) || value < r.min || value > r.max)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::inputFile(data, size, ".ini");
    {
        QSettings store(path, QSettings::IniFormat);
        store.beginGroup("kernel/soundManager");
        SoundManagConfig c;
        c.serialize(store, "config", false);
        store.endGroup();
        checkRange("waveOutBufLatMs", c.waveOutBufLatMs);
        checkRange("waveOutIFFTRate", c.waveOutIFFTRate);
        checkRange("waveOutPhaseCorrMode", c.waveOutPhaseCorrMode);
        checkRange("waveOutPhaseCorrParam", c.waveOutPhaseCorrParam);
        checkRange("waveOutLatMs", c.waveOutLatMs);
        checkRange("midiOutLatMs", c.midiOutLatMs);
        checkRange("recordBeatsLatMs", c.recordBeatsLatMs);
        store.beginGroup("app");
        AppConfig app;
        app.serialize(store, "config", false);
        store.endGroup();
        if (app.proxyAtStart != app.useSystemProxy)
            __builtin_trap();
    }
    SoundSettings mix;
    fuzz::loadArchive(data, size, [&](SerArchive &ar) { mix.serialize(ar); });
    auto inside = [](double v, double lo, double hi) { return !std::isnan(v) && v >= lo && v <= hi; };
    if (!inside(mix.origVol, 0.0, SoundSettings::MAX_ORIG_VOL) || !inside(mix.recogVol, 0.0, SoundSettings::MAX_RECOG_VOL)
        || !inside(mix.metronomeVol, 0.0, SoundSettings::MAX_METRONOME_VOL)
        || !inside(mix.tempoF, SoundSettings::MIN_TEMPO_F, SoundSettings::MAX_TEMPO_F) || mix.mixer < 0
        || mix.mixer > 100)
        __builtin_trap();
    return 0;
}
