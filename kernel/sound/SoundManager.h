#pragma once
// The playback hub of the kernel side. It follows the current document, keeps
// the play cursor and the sound state, and drives two engines that sound
// together: the spectral resynthesis of the recording (scheduler into the
// mixer) and the recognised notes (note sequencer into the sound module). It
// aligns the two by their latencies, reports the play position back, mixes
// metronome clicks in at the beats and forwards the sound module's services.
//
// Threads: everything runs on the GUI thread except waveCallbackFunc (the
// scheduler's thread) and midiCallbackFunc, on_noteOn and on_noteOff (the
// sequencer's thread). The manager's recursive mutex guards only the mix
// settings, which the callbacks copy; they read the document under its own
// beatMutex and toneMutex.
#include "kernel/sound/SoundManagConfig.h"
#include "kernel/sound/SoundSettings.h"
#include "kernel/sound/CSoundSample.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <mutex>
#include <vector>

class AbstractDoc;
class CAsyncSoundSamplePlayer;
class CDurSoundSynthX;
class CSoundCapture;
class CSoundOutput;
class CSpecSample;
class CTempoMap;
class CWavePool;
class QWidget;
class RecogDoc;
class SoundDoc;
struct CDurSoundXMixPool;
struct ScoreSoundSound;

namespace VltHelper {
class ScoreSound;
}

class SoundManager : public QObject
{
    Q_OBJECT
public:
    // 0 stopped, 1 automatic play, 2 sample mode (the sound follows the cursor).
    enum SoundState { SoundStop = 0, SoundAuto = 1, SoundSample = 2 };
    Q_ENUM(SoundState)

    // Enters itself into guard (the kernel's pointer). Reads the configuration,
    // follows the kernel's document manager when there is one, builds the
    // scheduler (the mixer follows at the first playback), the metronome
    // clicks, the sound-module bridge (loaded from the program's folder and the
    // development folder, which also become the MP3 decoder's search folders)
    // and the note sequencer.
    explicit SoundManager(QPointer<SoundManager> *guard = nullptr, QObject *parent = nullptr);
    // Stops and deletes the engines, the module voices and the bridge.
    ~SoundManager() override;
    SoundManager(const SoundManager &) = delete;
    SoundManager &operator=(const SoundManager &) = delete;

    // The folders the next manager loads the sound module from (tools and tests
    // that bring a module of their own); empty: the program's folder and the
    // development folder. The MP3 decoder's folders are not affected.
    static void setModuleFolders(const QStringList &folders);
    // The second folder searched for the module: Debian's library folder,
    // where LAME lives.
    static QString developmentFolder();

    // The mixer plays into this capture (not owned) from the next start on,
    // instead of the system's device; null: the device again.
    void setWaveCapture(CSoundCapture *capture);

    SoundState soundState() const { return m_state; }
    double playCursor() const { return m_playCursor; }
    double totalDur() const { return m_totalDur; }
    QString lastError() const { return m_lastError; }
    SoundManagConfig config() const { return m_config; }
    SoundSettings soundSettings() const;
    // What the last start from state 0 decided: the delays of the two engines,
    // the total latency, the output device of voice 0; and the voices' handles
    // and the whole-semitone pitch shift of the notes.
    double waveLead() const { return m_waveLead; }
    double midiLead() const { return m_midiLead; }
    double latency() const { return m_latency; }
    QString voiceDevice() const { return m_device; }
    QVector<int> voiceHandles() const { return m_voiceHandles; }
    int pitchShift() const { return m_pitchShift; }
    // Document time at which the current automatic play started, and the
    // program clock of that start (its sound is heard latency() later).
    double autoStartTime() const { return m_autoStartTime; }
    double autoStartClock() const { return m_autoStartClock; }

    // Switches the state; false with lastError (state unchanged).
    bool setSoundState(SoundState state);
    void setPlayCursor(double dTime);
    void setSoundSettings(const SoundSettings &settings);
    // Stops playback and takes the record (saved by writeSettings).
    void setConfig(const SoundManagConfig &config);
    // The time the listener hears now, for beat tapping.
    double playPosRecordBeats() const;

    static double volToGain(double v) { return v * v; }
    static double gainToVol(double g);

    // ---- the sound module's services
    QString soundModuleVersion();
    // Null without module or editor.
    QWidget *createSystemTemplateEditor();
    // Both stop playback and delete the module voices first.
    bool showSoundFontDlg(QWidget *parent, bool flag, const QString &title, const QString &text);
    bool showSoundSetupDlg(QWidget *parent);
    bool selectVoiceSound(ScoreSoundSound &sound, QWidget *widget, bool flag1, bool flag2);
    void soundDescription(const ScoreSoundSound &sound, QString &text1, QString &text2);
    void setModuleIcons(const QVector<int> &ids, const QVector<QIcon> &icons);

    // The scheduler's sample provider: the document's spectrum samples scaled
    // by the recording's gain, and a metronome click at a beat. Scheduler thread.
    static void waveCallbackFunc(void *pUserData, int nInd, CSpecSample &sample0, CSpecSample &sample1,
                                 std::vector<CDurSoundXMixPool> &mixPools);
    // The sequencer's note provider: the notes of voice hVoice at dRhythmT
    // (seconds of the document through the manager's tempo map). Sequencer thread.
    static void midiCallbackFunc(void *pUserData, int hVoice, int nClass, double dRhythmT, CSoundSample &sample);

signals:
    void si_soundStateChanged(SoundManager::SoundState state);
    void si_playCursorChanged(double dTime);
    void si_totalDurChanged(double dTotalDur);
    void si_noteOn(int nVoice, int nPitch, int nVel, double dTime0, int nTone);
    void si_noteOff(int nVoice, int nPitch);
    void si_soundSettingsChanged(SoundSettings settings);
    void si_configChanged(SoundManagConfig config);
    void si_help(QString sTarget);

public slots:
    void on_docCreated(AbstractDoc *pDoc);
    void on_currDocChanged(AbstractDoc *pDoc);
    void on_docChanged(int nFlags);
    // The scheduler's position reports (queued onto the GUI thread).
    void on_playPosWave(int nSample);
    void on_help(QString sTarget);
    // The sequencer's note reports (sequencer thread, direct).
    void on_noteOn(int hVoice, int nNote, int nVel, int nUserData, double dUserData);
    void on_noteOff(int hVoice, int nNote);
    void readSettings();
    void writeSettings();
    bool startWaveOutput(QString &sErr);
    void deleteVoices();
    bool updateVoices(QString &sErr, QString &sDevice);
    void updateVoicesVolPan();
    void updatePitchShift();
    void startAutoPlay(double dTime0, double dTimeStart, double dTempoF);
    void playSample(double dTime, bool bForce);
    void playSample(double dTime) { playSample(dTime, false); }

private:
    // Scheduler, mixer and sequencer, in this order.
    void stopEngines();
    // Stops a playing state with its signal.
    void stopPlayback();
    void fillNotes(int hVoice, double dRhythmT, CSoundSample &sample);
    void fillWave(int nInd, CSpecSample &sample0, CSpecSample &sample1, std::vector<CDurSoundXMixPool> &mixPools);
    bool isStereoDoc() const;

    CSoundOutput *m_output = nullptr;
    CDurSoundSynthX *m_synth = nullptr;
    CWavePool *m_clickDownbeat = nullptr;
    CWavePool *m_clickBeat = nullptr;
    int m_lastWaveFrame = -1;
    VltHelper::ScoreSound *m_scoreSound = nullptr;
    CAsyncSoundSamplePlayer *m_sequencer = nullptr;
    QVector<int> m_voiceHandles;
    int m_pitchShift = 0;
    CTempoMap *m_tempoMap = nullptr;
    CSoundSampleEventList *m_emptyEventList = nullptr;
    double m_waveLead = 0.0;
    double m_midiLead = 0.0;
    double m_latency = 0.0;
    double m_autoStartTime = 0.0;
    double m_autoStartClock = 0.0;
    double m_autoTempoFactor = 1.0;
    RecogDoc *m_doc = nullptr;
    SoundDoc *m_soundDoc = nullptr;
    SoundState m_state = SoundStop;
    double m_playCursor = 0.0;
    double m_totalDur = 0.0;
    SoundSettings m_soundSettings;
    mutable std::recursive_mutex m_mutex;
    SoundManagConfig m_config;
    QString m_lastError;
    QString m_device;
    CSoundCapture *m_waveCapture = nullptr;
};

Q_DECLARE_METATYPE(SoundManager::SoundState)
