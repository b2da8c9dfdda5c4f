#pragma once
// The module's own settings (sound font, audio driver, gain, reverb), kept in the
// settings store under "veltrano-software/VltTune", apart from the program's.
// GUI thread.
#include <QString>
#include <QStringList>

namespace VltTune {

struct Config
{
    // The sound font the user chose; empty: search the usual folders.
    QString soundFont;
    // FluidSynth's audio driver: "pulseaudio" or "alsa".
    QString audioDriver = "pulseaudio";
    // The synthesiser's output gain (FluidSynth's synth.gain), 0.05 .. 2.
    double gain = 0.5;
    // FluidSynth's reverb. Off by default: dry notes end where they end, which is
    // what a listener checking a transcription wants to hear.
    bool reverb = false;

    static Config load();
    void save() const;

    // The drivers the set-up dialog offers, in order, and their names shown.
    static QStringList drivers();
    static QString driverTitle(const QString &driver);

    bool operator==(const Config &o) const;
    bool operator!=(const Config &o) const { return !(*this == o); }
};

} // namespace VltTune
