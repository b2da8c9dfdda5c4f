/*
 * Turns voice and note records into FluidSynth calls: a voice occupies one channel of the
 * synthesiser, and a note is known by a handle packed from channel, key and a generation count.
 * start creates the synthesiser, createVoice opens the output (audio driver or capture file) and
 * loadSounds brings in the sound font. m_mutex guards the channels, the sound font's id and the
 * handing over of synthesiser and capture. It is not recursive: methods ending in Locked expect it
 * held, while methods that lock for themselves must be called without it.
 */
#include "VltTuneEngine.h"

#include "VltTuneAbi.h"
#include "VltTuneCapture.h"

#include <chrono>
#include "VltTuneSoundFonts.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <fluidsynth.h>

namespace VltTune {

namespace {

constexpr int CC_VOLUME = 7;
constexpr int CC_PAN = 10;
constexpr int CC_RESET_ALL = 121;
constexpr int TEST_NOTE_PITCH = 60;
constexpr int TEST_NOTE_VELOCITY = 100;
// The top of the int16 range of voice handles; counting goes on from here at 1.
constexpr int MAX_HANDLE = 32767;
// Audio driver buffer: FluidSynth's PulseAudio driver asks the server for one
// period; its default of 64 frames (1.5 ms) underruns and the sound breaks up.
// 1024 frames (23 ms) keep it whole on a busy machine and bring a note out about
// 30 ms after it was started, below the 50 ms the program assumes for this output.
// Two periods for ALSA.
constexpr int DRIVER_PERIOD_FRAMES = 1024;
constexpr int DRIVER_PERIODS = 2;
// How long the synthesiser keeps running after the last voice ended: the
// reverb's tail.
constexpr double RING_OUT_SEC = 2.0;

QString tr(const char *text)
{
    return QCoreApplication::translate("VltTune::Engine", text);
}

// FluidSynth's complaints go to the debug output instead of stderr.
void fluidLog(int level, const char *message, void *)
{
    if (level <= FLUID_WARN)
        qWarning() << "vlttune: fluidsynth:" << message;
}

// FluidSynth turns a voice's pitch into a frequency in whole cents, cutting the
// fraction off; half a cent more makes that cut land on the nearest whole cent, so
// a fine tuning sounds within half a cent.
constexpr double FLUID_CENT_ROUNDING = 0.5;

double tunedKeyCents(int key, int tuning)
{
    // Tuning is in tenths of a cent. Key 60 with tuning 26 gives 6000 + 2.6 + 0.5 = 6003.1, cut to
    // 6003, the whole cent nearest to 6002.6.
    return key * 100.0 + tuning / 10.0 + FLUID_CENT_ROUNDING;
}

} // namespace

Engine &Engine::instance()
{
    static Engine engine;
    return engine;
}

Engine::~Engine()
{
    if (m_synth)
        shutdown();
}

void Engine::start()
{
    // Further starts only raise the count, which exit lowers again.
    if (m_starts++ > 0)
        return;
    fluid_set_log_function(FLUID_PANIC, fluidLog, nullptr);
    fluid_set_log_function(FLUID_ERR, fluidLog, nullptr);
    fluid_set_log_function(FLUID_WARN, fluidLog, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);

    m_config = Config::load();
    m_configLoaded = true;
    m_settings = new_fluid_settings();
    // The synthesiser takes its values from the settings when it is created, so they are filled in
    // first. The audio entries are used later, when openOutput creates a driver.
    fluid_settings_setnum(m_settings, "synth.sample-rate", SAMPLE_RATE);
    fluid_settings_setnum(m_settings, "synth.gain", m_config.gain);
    fluid_settings_setint(m_settings, "synth.chorus.active", 0);
    fluid_settings_setint(m_settings, "synth.reverb.active", m_config.reverb ? 1 : 0);
    fluid_settings_setint(m_settings, "synth.polyphony", 256);
    fluid_settings_setint(m_settings, "audio.period-size", DRIVER_PERIOD_FRAMES);
    fluid_settings_setint(m_settings, "audio.periods", DRIVER_PERIODS);
    fluid_synth_t *synth = new_fluid_synth(m_settings);
    if (!synth) {
        qWarning() << "vlttune: the synthesiser could not be created";
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_synth = synth;
    // Gives each channel its own tuning table before the first voice can use it.
    for (int ch = 0; ch < CHANNELS; ++ch)
        resetChannelLocked(ch);
}

void Engine::exit()
{
    if (m_starts == 0)
        return;
    if (--m_starts == 0)
        shutdown();
}

bool Engine::isRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_synth != nullptr;
}

void Engine::shutdown()
{
    // The driver's callback and the capture's thread render from the synthesiser, so both must
    // have ended before it is deleted. closeOutput locks m_mutex itself and so stands before the
    // lock.
    closeOutput();
    fluid_synth_t *synth = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        synth = m_synth;
        // Cleared under the lock, so that a note call from another thread finds null and does
        // nothing; the deletion itself follows outside.
        m_synth = nullptr;
        m_sfId = -1;
        m_sfPath.clear();
        m_testChannel = -1;
        for (Channel &c : m_channels)
            c = Channel();
    }
    if (synth)
        delete_fluid_synth(synth);
    // The settings go last, because the synthesiser was built on them.
    if (m_settings)
        delete_fluid_settings(m_settings);
    m_settings = nullptr;
    // The destructor can arrive here with starts still open.
    m_starts = 0;
}

void Engine::setLanguage(int code)
{
    m_language = code;
}

int Engine::language() const
{
    return m_language;
}

void Engine::setOption(int value, int mask)
{
    // Bits outside the mask stay: options 0101, value 0010 and mask 0011 give 0110.
    m_options = (m_options & ~mask) | (value & mask);
}

int Engine::options() const
{
    return m_options;
}

int Engine::soundFlags() const
{
    int flags = 0;
    // A loaded font counts as found too, which saves the search through the folders. Font loaded
    // and output open together give 4 + 1 + 2 = 7.
    if (soundFontLoaded())
        flags |= SOUND_FLAG_FONT_LOADED | SOUND_FLAG_FONT_FOUND;
    else if (!SoundFonts::find(config().soundFont).isEmpty())
        flags |= SOUND_FLAG_FONT_FOUND;
    if (m_driver || m_capture)
        flags |= SOUND_FLAG_OUTPUT_OPEN;
    return flags;
}

// ---- voices

int Engine::channelOfLocked(int handle) const
{
    // A free channel carries a negative voice, so a negative handle must not reach the comparison.
    if (handle < 0)
        return -1;
    for (int ch = 0; ch < CHANNELS; ++ch)
        if (m_channels[ch].voice == handle)
            return ch;
    return -1;
}

int Engine::freeChannelLocked(bool percussion, int preferred) const
{
    // The test note's channel has no voice but is taken all the same.
    auto isFree = [this](int ch) { return m_channels[ch].voice < 0 && ch != m_testChannel; };
    // The preferred channel counts from 1, and 0 asks for none: 3 means index 2. When it is free
    // it wins even over the percussion channel.
    if (preferred >= 1 && preferred <= CHANNELS && isFree(preferred - 1))
        return preferred - 1;
    if (percussion && isFree(PERCUSSION_CHANNEL))
        return PERCUSSION_CHANNEL;
    // Melodic voices leave MIDI channel 10 to percussion while another is free.
    for (int ch = 0; ch < CHANNELS; ++ch)
        if (ch != PERCUSSION_CHANNEL && isFree(ch))
            return ch;
    // Reached when the other channels are taken; -1 when this one is as well.
    return isFree(PERCUSSION_CHANNEL) ? PERCUSSION_CHANNEL : -1;
}

void Engine::resetChannelLocked(int ch)
{
    Channel &c = m_channels[ch];
    const std::array<quint8, 128> generations = c.keyGeneration;
    c = Channel();
    // Generations survive, so a handle of an earlier voice never ends a later note.
    c.keyGeneration = generations;
    // keyCents mirrors the tuning table given to the synthesiser; notesOn compares with it to see
    // whether a key needs retuning.
    for (int k = 0; k < 128; ++k)
        c.keyCents[k] = tunedKeyCents(k, 0);
    if (m_synth) {
        allNotesOffLocked(ch);
        // The tuning program has the channel's own number, so retuning a key for one voice leaves
        // the other voices alone. The table is defined first and then activated on the channel.
        fluid_synth_activate_key_tuning(m_synth, 0, ch, "vlttune", c.keyCents.data(), 0);
        fluid_synth_activate_tuning(m_synth, ch, 0, ch, 0);
    }
}

void Engine::setupChannelLocked(int ch)
{
    const Channel &c = m_channels[ch];
    fluid_synth_set_channel_type(m_synth, ch, c.percussion ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
    // Controllers left by an earlier voice are reset before this voice's volume and pan are sent.
    fluid_synth_cc(m_synth, ch, CC_RESET_ALL, 0);
    applyVolPanLocked(ch);
    // Without a sound font this does nothing; loadSounds or loadSoundFontFile selects the program
    // later.
    selectProgramLocked(ch);
}

bool Engine::selectProgramLocked(int ch)
{
    if (!m_synth || m_sfId < 0)
        return false;
    const Channel &c = m_channels[ch];
    // Sound fonts keep their drum kits in bank 128.
    if (c.percussion)
        return fluid_synth_program_select(m_synth, ch, m_sfId, 128, 0) == FLUID_OK;
    const qint32 program = c.record.sound.program;
    // The sound's program counts when it is in range, otherwise program7 does: program -1 with
    // program7 40 selects 40.
    const int prog = (program >= 0 && program < PROGRAM_PERCUSSION) ? (program & 127) : (c.record.program7 & 127);
    if (fluid_synth_program_select(m_synth, ch, m_sfId, 0, prog) == FLUID_OK)
        return true;
    // A font without that program still sounds, with its first piano.
    return fluid_synth_program_select(m_synth, ch, m_sfId, 0, 0) == FLUID_OK;
}

void Engine::applyVolPanLocked(int ch)
{
    const Channel &c = m_channels[ch];
    fluid_synth_cc(m_synth, ch, CC_VOLUME, c.volume);
    // The controller runs from 0 to 127 with 64 as its centre: pan -64 becomes 0, 0 becomes 64 and
    // 63 becomes 127.
    fluid_synth_cc(m_synth, ch, CC_PAN, c.pan + 64);
}

int Engine::createVoice(const VoiceRecord &rec)
{
    if (!isRunning())
        return -1;
    QString error;
    // Done before the lock is taken, since openOutput locks m_mutex itself.
    if (!openOutput(&error)) {
        qWarning() << "vlttune:" << error;
        return -1;
    }
    const bool percussion =
        rec.sound.program == PROGRAM_PERCUSSION || (rec.sound.program < 0 && rec.program7 == PROGRAM7_PERCUSSION);
    std::lock_guard<std::mutex> lock(m_mutex);
    const int ch = freeChannelLocked(percussion, rec.preferredChannel());
    if (ch < 0)
        return -1;
    int handle = m_nextHandle;
    // Skips handles still in use, which can happen once the count has wrapped from 32767 to 1. The
    // next search starts behind the handle given out, so a deleted voice's handle is not reused at
    // once.
    while (channelOfLocked(handle) >= 0)
        handle = handle >= MAX_HANDLE ? 1 : handle + 1;
    m_nextHandle = handle >= MAX_HANDLE ? 1 : handle + 1;

    // Replaces the whole channel entry, so it has to come before the fields are filled in.
    resetChannelLocked(ch);
    Channel &c = m_channels[ch];
    c.voice = handle;
    c.percussion = percussion;
    c.volume = std::clamp(int(rec.volume), 0, 127);
    c.pan = std::clamp(int(rec.pan), -64, 63);
    c.record = rec;
    // The stored record names no channel; voiceRecord fills it in when the record is read.
    c.record.moduleChannel = 0;
    setupChannelLocked(ch);
    return handle;
}

bool Engine::deleteVoice(int handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int ch = channelOfLocked(handle);
    if (ch < 0)
        return false;
    // Ends the voice's notes and leaves the channel without a voice, which makes it free.
    resetChannelLocked(ch);
    return true;
}

bool Engine::voiceRecord(int handle, VoiceRecord *rec) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int ch = channelOfLocked(handle);
    if (ch < 0 || !rec)
        return false;
    const Channel &c = m_channels[ch];
    *rec = c.record;
    // setVoiceVolPan changes only the channel's own values, so these replace the ones in the
    // stored record. The channel is reported counting from 1, as the preferred channel is.
    rec->volume = quint8(c.volume);
    rec->pan = qint8(c.pan);
    rec->moduleChannel = ch + 1;
    return true;
}

bool Engine::setVoiceVolPan(int handle, int volume, int pan)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int ch = channelOfLocked(handle);
    if (ch < 0)
        return false;
    m_channels[ch].volume = std::clamp(volume, 0, 127);
    m_channels[ch].pan = std::clamp(pan, -64, 63);
    applyVolPanLocked(ch);
    return true;
}

bool Engine::loadSounds(int handle)
{
    if (voiceChannel(handle) < 0)
        return false;
    QString error;
    // Runs without the lock, because it locks for itself and loading may take long.
    if (!ensureSoundFont(&error)) {
        qWarning() << "vlttune:" << error;
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Looked up again: the voice may have been deleted while the font was loading.
    const int ch = channelOfLocked(handle);
    return ch >= 0 && selectProgramLocked(ch);
}

int Engine::voiceCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(std::count_if(m_channels.begin(), m_channels.end(), [](const Channel &c) { return c.voice >= 0; }));
}

int Engine::voiceChannel(int handle) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return channelOfLocked(handle);
}

// ---- notes

void Engine::notesOn(NoteOnRecord *recs, int count)
{
    if (!recs || count < 1)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < count; ++i) {
        NoteOnRecord &r = recs[i];
        // Set before the tests, so that a refused record answers -1 and not a value left in it by
        // the caller.
        r.noteHandle = -1;
        if (!m_synth || r.status != NOTE_ON_STATUS || r.pitch > 127 || r.velocity < 1)
            continue;
        const int ch = channelOfLocked(r.voice);
        if (ch < 0)
            continue;
        Channel &c = m_channels[ch];
        const int key = r.pitch;
        // The key's pitch in cents: a per-key tuning table, so every note of a chord
        // keeps its own fine tuning. NaN: unchanged.
        double retune = std::nan("");
        // Percussion keys stand for instruments, not pitches, and stay untuned.
        if (!c.percussion) {
            const double cents = tunedKeyCents(key, r.tuning);
            if (cents != c.keyCents[key]) {
                retune = cents;
                c.keyCents[key] = cents;
            }
        }
        noteOnLocked(ch, key, std::min<int>(r.velocity, 127), retune);
        // Four bits: after 15 the count goes back to 0.
        const quint8 generation = quint8((c.keyGeneration[key] + 1) & 15);
        c.keyGeneration[key] = generation;
        c.keySounding[key] = true;
        // Bits 0 to 6 hold the key, 7 to 10 the channel and 11 to 14 the generation. Generation 3,
        // channel 2, key 60 give 6144 + 256 + 60 = 6460. The largest value, 32767, still fits
        // qint16, so a valid handle is not negative.
        r.noteHandle = qint16((generation << 11) | (ch << 7) | key);
    }
}

void Engine::notesOff(const qint16 *handles, int count)
{
    if (!handles || count < 1)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_synth)
        return;
    for (int i = 0; i < count; ++i) {
        const int h = handles[i];
        if (h < 0)
            continue;
        // Undoes the packing of notesOn: 6460 gives channel 2, key 60 and generation 3.
        const int ch = (h >> 7) & 15;
        const int key = h & 127;
        Channel &c = m_channels[ch];
        // When a key was struck again before its first note ended, the first handle carries an
        // older generation and is passed over, so it does not cut off the second note. A repeated
        // handle fails on keySounding.
        if (c.voice < 0 || !c.keySounding[key] || c.keyGeneration[key] != ((h >> 11) & 15))
            continue;
        noteOffLocked(ch, key);
        c.keySounding[key] = false;
    }
}

// The capture plays notes where they fall in its file; a driver at once.
void Engine::noteOnLocked(int ch, int key, int velocity, double retuneCents)
{
    if (m_capture) {
        m_capture->noteOn(ch, key, velocity, retuneCents);
        return;
    }
    // False for NaN, the mark for an unchanged pitch. The key is tuned before the note starts, so
    // the note begins at its own pitch.
    if (retuneCents == retuneCents)
        fluid_synth_tune_notes(m_synth, 0, ch, 1, &key, &retuneCents, 1);
    fluid_synth_noteon(m_synth, ch, key, velocity);
}

void Engine::noteOffLocked(int ch, int key)
{
    if (m_capture)
        m_capture->noteOff(ch, key);
    else
        fluid_synth_noteoff(m_synth, ch, key);
}

void Engine::allNotesOffLocked(int ch)
{
    if (m_capture)
        m_capture->allNotesOff(ch);
    else
        fluid_synth_all_notes_off(m_synth, ch);
}

// ---- output

void Engine::setCaptureFile(const QString &path)
{
    closeOutput();
    m_capturePath = path;
}

void Engine::setCaptureOrigin(double secondsFromNow)
{
    // Bounded: an origin far off would leave a file without a moment in it.
    const double sec = std::clamp(secondsFromNow, -60.0, 60.0);
    const auto origin = std::chrono::steady_clock::now()
                        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(sec));
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_capture)
        m_capture->setOrigin(origin);
}

bool Engine::openOutput(QString *error)
{
    if (m_driver || m_capture)
        return true;
    if (!isRunning()) {
        if (error)
            *error = tr("Das Klangmodul ist nicht gestartet.");
        return false;
    }
    if (!m_capturePath.isEmpty()) {
        auto capture = std::make_unique<Capture>(m_synth, SAMPLE_RATE);
        QString why;
        // Opened before it is handed over under the lock, so notes from other threads meet either
        // no capture or one that is running.
        if (!capture->open(m_capturePath, &why)) {
            if (error)
                *error = tr("Die Aufnahmedatei %1 lässt sich nicht schreiben: %2").arg(m_capturePath, why);
            return false;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_capture = std::move(capture);
        return true;
    }
    const Config c = config();
    // Set just before the driver is created, so a driver chosen since start takes effect here.
    fluid_settings_setstr(m_settings, "audio.driver", c.audioDriver.toUtf8().constData());
    // Set before the driver exists, because from then on its callback counts in this field.
    m_quietFrames = 0;
    m_driver = new_fluid_audio_driver2(m_settings, &Engine::renderDriver, this);
    if (!m_driver) {
        if (error)
            *error = tr("Die Audioausgabe (%1) lässt sich nicht öffnen.").arg(Config::driverTitle(c.audioDriver));
        return false;
    }
    return true;
}

int Engine::renderDriver(void *engine, int len, int nfx, float *fx[], int nout, float *out[])
{
    auto *e = static_cast<Engine *>(engine);
    // Runs in the driver's thread and does not take m_mutex. Quiet frames are counted until the
    // reverb has had its two seconds: at 44100 Hz with buffers of 1024 frames, 87 quiet calls are
    // still rendered before the synthesiser rests. An active voice starts the count again.
    if (fluid_synth_get_active_voice_count(e->m_synth) > 0)
        e->m_quietFrames = 0;
    else if (e->m_quietFrames < qint64(RING_OUT_SEC * SAMPLE_RATE))
        e->m_quietFrames += len;
    else
        return FLUID_OK; // silence: the buffers are zeroed already
    // The synthesiser adds its output to the buffers it is given, so left and right of reverb and
    // chorus can share the dry pair.
    if (nfx == 0 && nout >= 2) {
        // Drivers without effect buffers: the effects go into the dry pair.
        float *fxb[4] = {out[0], out[1], out[0], out[1]};
        return fluid_synth_process(e->m_synth, len, 4, fxb, nout, out);
    }
    return fluid_synth_process(e->m_synth, len, nfx, fx, nout, out);
}

void Engine::closeOutput()
{
    stopTestNote();
    if (m_driver) {
        // Once the driver is deleted its callback no longer runs, which shutdown relies on.
        delete_fluid_audio_driver(m_driver);
        m_driver = nullptr;
    }
    std::unique_ptr<Capture> capture;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // With m_capture empty, notes played from now on go straight to the synthesiser.
        capture = std::move(m_capture);
    }
    // Finished outside the lock: joining the render thread may take a moment.
    capture.reset();
}

QString Engine::outputDeviceName() const
{
    if (!m_capturePath.isEmpty())
        return QString("FluidSynth: ") + tr("Aufnahme");
    return QString("FluidSynth: ") + Config::driverTitle(config().audioDriver);
}

// ---- sound font

QString Engine::soundFontFile() const
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The loaded file counts even when the settings name another by now;
        // dropSoundFontIfNotConfigured compares the two.
        if (m_sfId >= 0)
            return m_sfPath;
    }
    return SoundFonts::find(config().soundFont);
}

bool Engine::soundFontLoaded() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sfId >= 0;
}

bool Engine::ensureSoundFont(QString *error)
{
    if (soundFontLoaded())
        return true;
    const QString path = SoundFonts::find(config().soundFont);
    if (path.isEmpty()) {
        if (error)
            *error = tr("Keine Klangbibliothek (SoundFont) gefunden.");
        return false;
    }
    return loadSoundFontFile(path, error);
}

bool Engine::loadSoundFontFile(const QString &path, QString *error)
{
    if (!isRunning()) {
        if (error)
            *error = tr("Das Klangmodul ist nicht gestartet.");
        return false;
    }
    // Loading takes a while: without the engine's lock, so notes of other threads
    // are not held up by it (FluidSynth guards its own state).
    const int id = fluid_synth_sfload(m_synth, QFile::encodeName(path).constData(), 1);
    if (id == FLUID_FAILED) {
        if (error)
            *error = tr("Die Klangbibliothek %1 lässt sich nicht laden.").arg(path);
        return false;
    }
    int oldId = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The new font takes over before the old one is unloaded, so no program is selected from a
        // font that is going away.
        oldId = m_sfId;
        m_sfId = id;
        m_sfPath = path;
    }
    if (oldId >= 0)
        fluid_synth_sfunload(m_synth, oldId, 1);
    std::lock_guard<std::mutex> lock(m_mutex);
    // The voices' programs belonged to the old font and are selected again from the new one.
    for (int ch = 0; ch < CHANNELS; ++ch)
        if (m_channels[ch].voice >= 0)
            selectProgramLocked(ch);
    return true;
}

void Engine::dropSoundFontIfNotConfigured()
{
    if (!soundFontLoaded())
        return;
    const QString configured = SoundFonts::find(config().soundFont);
    if (configured == soundFontFile())
        return;
    QString error;
    // Loading the configured font also unloads the one it replaces. Only when none is found or
    // loading fails does the code below leave the module without a font, and ensureSoundFont
    // searches again next time.
    if (!configured.isEmpty() && loadSoundFontFile(configured, &error))
        return;
    int id = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = m_sfId;
        m_sfId = -1;
        m_sfPath.clear();
    }
    if (id >= 0)
        fluid_synth_sfunload(m_synth, id, 1);
}

// ---- configuration

Config Engine::config() const
{
    // Until start or setConfig has run, the stored settings are read at each call.
    return m_configLoaded ? m_config : Config::load();
}

void Engine::setConfig(const Config &c)
{
    const Config old = config();
    m_config = c;
    m_configLoaded = true;
    c.save();
    // The saved settings are picked up by the next start.
    if (!isRunning())
        return;
    fluid_synth_set_gain(m_synth, float(c.gain));
    fluid_synth_reverb_on(m_synth, -1, c.reverb ? 1 : 0);
    // Gain and reverb change on the running synthesiser, but another driver needs the output
    // reopened. The voices keep their channels, since the synthesiser stays. With no driver open,
    // the choice waits for the next openOutput.
    if (m_driver && old.audioDriver != c.audioDriver) {
        closeOutput();
        QString error;
        if (!openOutput(&error))
            qWarning() << "vlttune:" << error;
    }
}

// ---- test note

bool Engine::startTestNote(QString *error)
{
    stopTestNote();
    // Both lock m_mutex themselves and so come before the lock below.
    if (!ensureSoundFont(error) || !openOutput(error))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    const int ch = freeChannelLocked(false, 0);
    if (ch < 0) {
        if (error)
            *error = tr("Alle Kanäle sind belegt.");
        return false;
    }
    fluid_synth_set_channel_type(m_synth, ch, CHANNEL_TYPE_MELODIC);
    fluid_synth_cc(m_synth, ch, CC_RESET_ALL, 0);
    fluid_synth_cc(m_synth, ch, CC_VOLUME, 100);
    fluid_synth_cc(m_synth, ch, CC_PAN, 64);
    fluid_synth_program_select(m_synth, ch, m_sfId, 0, 0);
    fluid_synth_noteon(m_synth, ch, TEST_NOTE_PITCH, TEST_NOTE_VELOCITY);
    // Keeps freeChannelLocked from giving this channel to a voice while the note sounds.
    m_testChannel = ch;
    return true;
}

void Engine::stopTestNote()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_testChannel >= 0 && m_synth)
        fluid_synth_noteoff(m_synth, m_testChannel, TEST_NOTE_PITCH);
    // Gives the channel back to the voices, also when no note was sounding.
    m_testChannel = -1;
}

// ---- icons

void Engine::setIcon(int id, const QIcon &icon)
{
    m_icons.insert(id, icon);
}

QIcon Engine::icon(int id) const
{
    // An unknown id gives a null icon.
    return m_icons.value(id);
}

} // namespace VltTune
