#pragma once
// The module's synthesiser: one FluidSynth instance with one sound font, sixteen
// MIDI channels handed to voices, the note handles, and one output (an audio driver
// or the capture file).
//
// Threads: voices, sound font, output and dialogs belong to the GUI thread (any one
// thread at a time); notesOn and notesOff come from the program's note sequencer
// while the GUI thread creates voices and sets volume and pan. Both sides take the
// engine's own mutex for a few synthesiser calls only; nothing under it waits for
// the GUI, loads files or opens devices.
#include "VltTuneConfig.h"
#include "VltTuneRecords.h"

#include <QHash>
#include <QIcon>
#include <QString>

#include <array>
#include <fluidsynth/types.h>
#include <memory>
#include <mutex>

namespace VltTune {

class Capture;

class Engine
{
public:
    static constexpr int CHANNELS = 16;
    static constexpr int PERCUSSION_CHANNEL = 9; // MIDI channel 10
    static constexpr int SAMPLE_RATE = 44100;

    // The process's one engine (the module's state lives as long as the library).
    static Engine &instance();
    ~Engine();

    // Entry points 105 and 106, counted: the first start creates the synthesiser,
    // the last exit closes the output and deletes it.
    void start();
    void exit();
    bool isRunning() const;

    void setLanguage(int code);
    int language() const;
    void setOption(int value, int mask);
    int options() const;
    // SOUND_FLAG_... bits.
    int soundFlags() const;

    // Voices. createVoice opens the output when none is open; -1 when it cannot
    // open, when the record is not a voice record or no channel is free.
    int createVoice(const VoiceRecord &rec);
    bool deleteVoice(int handle);
    bool voiceRecord(int handle, VoiceRecord *rec) const;
    // Volume (0..127) and pan (-64..63), clamped.
    bool setVoiceVolPan(int handle, int volume, int pan);
    // Loads the sound font when none is loaded and selects the voice's program.
    bool loadSounds(int handle);
    int voiceCount() const;
    // The MIDI channel (0..15) of a voice, -1 for an unknown handle.
    int voiceChannel(int handle) const;

    // Notes, from any thread. Each record gets a note handle, or -1 for an unknown
    // voice, a pitch above 127, a velocity below 1 or another status than note-on.
    void notesOn(NoteOnRecord *recs, int count);
    // Unknown, stale and negative handles are ignored.
    void notesOff(const qint16 *handles, int count);

    // The output: a capture file (non-empty path) or the configured audio driver.
    // Closes the current output; the next voice or test note opens the new one.
    void setCaptureFile(const QString &path);
    // Frame 0 of the open capture file becomes the moment secondsFromNow from
    // now (what was rendered before is dropped); nothing without a capture.
    void setCaptureOrigin(double secondsFromNow);
    bool openOutput(QString *error);
    void closeOutput();
    // The name the voices report as their output device.
    QString outputDeviceName() const;

    // The sound font: the one loaded, else the one the search finds now.
    QString soundFontFile() const;
    bool soundFontLoaded() const;
    // Loads the font the configuration and the search give, unless it is loaded.
    bool ensureSoundFont(QString *error);
    // Loads this file in place of the current font (the voices keep their programs).
    bool loadSoundFontFile(const QString &path, QString *error);
    // Drops a loaded font that differs from what the configuration gives now; the
    // next ensureSoundFont loads the configured one.
    void dropSoundFontIfNotConfigured();

    // The configuration in use; setConfig saves it, applies the gain and reopens a
    // driver output whose driver changed.
    Config config() const;
    void setConfig(const Config &c);

    // Plays middle C for a moment on a free channel (sound-font dialog).
    bool startTestNote(QString *error);
    void stopTestNote();

    void setIcon(int id, const QIcon &icon);
    QIcon icon(int id) const;

private:
    Engine() = default;

    struct Channel
    {
        int voice = -1; // handle, -1 free
        bool percussion = false;
        int volume = 100;
        int pan = 0;
        VoiceRecord record;
        // Current key tunings in cents, so a note of unchanged tuning costs no call.
        std::array<double, 128> keyCents{};
        // Note state per key: generation of the last strike and whether it sounds.
        std::array<quint8, 128> keyGeneration{};
        std::array<bool, 128> keySounding{};
    };

    int channelOfLocked(int handle) const;
    int freeChannelLocked(bool percussion, int preferred) const;
    void resetChannelLocked(int ch);
    void setupChannelLocked(int ch);
    bool selectProgramLocked(int ch);
    void applyVolPanLocked(int ch);
    void noteOnLocked(int ch, int key, int velocity, double retuneCents);
    void noteOffLocked(int ch, int key);
    void allNotesOffLocked(int ch);
    void shutdown();
    // The audio driver's render call: runs the synthesiser only while a voice
    // sounds or its reverb may still ring; the driver's buffers come zeroed.
    // Audio thread: no lock, no allocation.
    static int renderDriver(void *engine, int len, int nfx, float *fx[], int nout, float *out[]);

    mutable std::mutex m_mutex;
    int m_starts = 0;
    fluid_settings_t *m_settings = nullptr;
    fluid_synth_t *m_synth = nullptr;
    fluid_audio_driver_t *m_driver = nullptr;
    // Audio thread only: frames rendered since the last voice sounded.
    qint64 m_quietFrames = 0;
    // Set and reset by the GUI thread under the mutex; the note calls read it.
    std::unique_ptr<Capture> m_capture;
    QString m_capturePath;
    int m_sfId = -1;
    QString m_sfPath;
    Config m_config;
    bool m_configLoaded = false;
    std::array<Channel, CHANNELS> m_channels;
    int m_nextHandle = 1;
    int m_language = 1;
    int m_options = 0;
    int m_testChannel = -1;
    QHash<int, QIcon> m_icons;
};

} // namespace VltTune
