/*
 * Loads and saves the module's settings; on load an unknown driver name or a gain that is no
 * number leaves the default in place.
 */
#include "VltTuneConfig.h"

#include <QSettings>

#include <algorithm>

namespace VltTune {

namespace {

constexpr double GAIN_MIN = 0.05;
constexpr double GAIN_MAX = 2.0;

} // namespace

Config Config::load()
{
    QSettings s("veltrano-software", "VltTune");
    Config c;
    c.soundFont = s.value("soundFont", c.soundFont).toString();
    const QString driver = s.value("audioDriver", c.audioDriver).toString();
    if (drivers().contains(driver))
        c.audioDriver = driver;
    bool ok = false;
    // The self-comparison refuses NaN, which clamp would let through. A stored 5 becomes 2, a
    // stored 0 becomes 0.05, and text that is no number leaves 0.5.
    const double gain = s.value("gain", c.gain).toDouble(&ok);
    if (ok && gain == gain)
        c.gain = std::clamp(gain, GAIN_MIN, GAIN_MAX);
    c.reverb = s.value("reverb", c.reverb).toBool();
    return c;
}

void Config::save() const
{
    QSettings s("veltrano-software", "VltTune");
    s.setValue("soundFont", soundFont);
    s.setValue("audioDriver", audioDriver);
    s.setValue("gain", std::clamp(gain, GAIN_MIN, GAIN_MAX));
    s.setValue("reverb", reverb);
}

QStringList Config::drivers()
{
    // load accepts just these names, so a new driver has to be added here and in driverTitle.
    return {"pulseaudio", "alsa"};
}

QString Config::driverTitle(const QString &driver)
{
    return driver == "alsa" ? QString("ALSA") : QString("PulseAudio");
}

bool Config::operator==(const Config &o) const
{
    return soundFont == o.soundFont && audioDriver == o.audioDriver && gain == o.gain && reverb == o.reverb;
}

} // namespace VltTune
