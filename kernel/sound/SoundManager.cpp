/*
 * Turns state changes, cursor moves and new settings into commands for two sound engines, a
 * spectral resynthesis and a note sequencer, started against one clock with complementary delays.
 * A start from the stopped state first prepares the voices, the delays and the wave output; only
 * then is automatic play or a single sample issued. While playing, the resynthesis asks fillWave
 * for its frames on its own thread, and its queued position reports move the cursor and end
 * playback at the last frame. The mix settings cross threads as copies taken under the mutex.
 */
#include "kernel/sound/SoundManager.h"

#include "AppStatics.h"
#include "ConstIdentity.h"
#include "ProgramClock.h"
#include "SerArchive.h"
#include "kernel/AbstractDoc.h"
#include "kernel/DocManager.h"
#include "kernel/Kernel.h"
#include "kernel/SoundDoc.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/sound/CAsyncSoundSamplePlayer.h"
#include "kernel/sound/CDurSoundSynthX.h"
#include "kernel/sound/CSoundOutput.h"
#include "kernel/sound/SoundFrameTime.h"
#include "vltHelper/ScoreSound.h"
#include "wave/CTempoMap.h"
#include "wave/CWavePool.h"
#include "wave/CWaveSpectrum.h"
#include "wave/QLame.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QSettings>

#include <algorithm>
#include <climits>
#include <cmath>

// Outside any namespace, as Q_INIT_RESOURCE requires; the resource sits in the
// kernel's static library and would otherwise not be linked in.
static void initMetronomeResource()
{
    Q_INIT_RESOURCE(metronome);
}

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Set-up argument of the module's set-up dialog.
constexpr int SOUND_SETUP_ARG = 7995393;

// The list exists before any manager does and is read only in the constructor, so setting it later
// leaves an existing manager as it is.
QStringList &moduleFoldersOverride()
{
    static QStringList folders;
    return folders;
}

// A click read from the resources; an empty pool when it cannot be read (the
// metronome is then silent rather than the program stopped).
CWavePool *readClick(const QString &path)
{
    auto *pool = new CWavePool;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return pool;
    QDataStream ds(&f);
    initArchiveStream(ds);
    SerArchive ar(&ds, false, true);
    pool->serialize(ar);
    // A read that breaks off may have filled part of the pool, so an empty one replaces it.
    if (!ar.ok())
        *pool = CWavePool();
    return pool;
}

} // namespace

SoundManager::SoundManager(QPointer<SoundManager> *guard, QObject *parent) : QObject(parent)
{
    // Set before anything else, so code reached during construction already finds the manager
    // through the guard.
    if (guard)
        *guard = this;
    // Qt can carry these types through queued connections only once they are registered.
    qRegisterMetaType<SoundManager::SoundState>("SoundManager::SoundState");
    qRegisterMetaType<SoundSettings>("SoundSettings");
    qRegisterMetaType<SoundManagConfig>("SoundManagConfig");
    readSettings();
    if (theKernel && theKernel->docManager()) {
        DocManager *dm = theKernel->docManager();
        connect(dm, &DocManager::si_docCreated, this, &SoundManager::on_docCreated);
        connect(dm, &DocManager::si_currDocChanged, this, &SoundManager::on_currDocChanged);
    }

    m_synth = new CDurSoundSynthX;
    // The reports arise on the scheduler's thread; queued, they run where the cursor and the
    // document may be changed.
    connect(m_synth, &CDurSoundSynthX::si_playPos, this, &SoundManager::on_playPosWave, Qt::QueuedConnection);

    initMetronomeResource();
    m_clickDownbeat = readClick(":/kernel/sound/sounds/metronome1.wpool");
    m_clickBeat = readClick(":/kernel/sound/sounds/metronomeX.wpool");

    const QStringList folders = {QCoreApplication::applicationDirPath(), developmentFolder()};
    m_scoreSound = new VltHelper::ScoreSound(AppStatics::language());
    const QStringList moduleFolders = moduleFoldersOverride().isEmpty() ? folders : moduleFoldersOverride();
    // A failed init is only logged. The bridge object stays, so the forwarding methods further
    // down need no null test.
    if (!m_scoreSound->init(moduleFolders, false))
        qDebug() << "SoundManager: no sound module:" << m_scoreSound->lastError();
    if (VltHelper::QLame::searchFolders() != folders)
        VltHelper::QLame::setSearchFolders(folders);
    connect(m_scoreSound, &VltHelper::ScoreSound::si_help, this, &SoundManager::on_help);

    m_sequencer = new CAsyncSoundSamplePlayer;
    m_sequencer->setModule(m_scoreSound);
    m_sequencer->setCallback(this, &SoundManager::midiCallbackFunc);
    connect(m_sequencer, &CAsyncSoundSamplePlayer::si_noteOn, this, &SoundManager::on_noteOn, Qt::DirectConnection);
    connect(m_sequencer, &CAsyncSoundSamplePlayer::si_noteOff, this, &SoundManager::on_noteOff,
            Qt::DirectConnection);

    m_tempoMap = new CTempoMap(1.0);
    // The sequencer's playAuto takes one event list per voice. All voices share this one, with a
    // single empty sample at 0, since the notes themselves come from midiCallbackFunc.
    m_emptyEventList = new CSoundSampleEventList;
    m_emptyEventList->insert(0.0, CSoundSample());
    m_pitchShift = 0;
}

SoundManager::~SoundManager()
{
    // The order follows who uses whom: the synthesis goes before the mixer it writes to and before
    // the click pools its mix entries point at, the sequencer before the tempo map, the event list
    // and the voices, and the module bridge last.
    delete m_synth;
    m_synth = nullptr;
    delete m_output;
    m_output = nullptr;
    delete m_clickDownbeat;
    delete m_clickBeat;
    delete m_sequencer;
    m_sequencer = nullptr;
    delete m_tempoMap;
    delete m_emptyEventList;
    deleteVoices();
    delete m_scoreSound;
}

void SoundManager::setModuleFolders(const QStringList &folders)
{
    moduleFoldersOverride() = folders;
}

QString SoundManager::developmentFolder()
{
    return VltHelper::QLame::developmentFolder();
}

void SoundManager::setWaveCapture(CSoundCapture *capture)
{
    m_waveCapture = capture;
    // Before the first playback there is no mixer; the stored pointer then reaches it through its
    // constructor in startWaveOutput.
    if (m_output)
        m_output->setCapture(capture);
}

SoundSettings SoundManager::soundSettings() const
{
    // The copy is made under the lock, so a callback works through a whole block with one
    // consistent set of values.
    Lock lock(m_mutex);
    return m_soundSettings;
}

double SoundManager::gainToVol(double g)
{
    // The inverse of volToGain: a gain of 0.25 is a volume of 0.5.
    return std::sqrt(g);
}

// ---- state

void SoundManager::stopEngines()
{
    m_synth->stop();
    if (m_output)
        m_output->stop();
    m_sequencer->stop();
}

void SoundManager::stopPlayback()
{
    // Leaving here when already stopped keeps the signal from being repeated, so callers need not
    // test the state first.
    if (m_state == SoundStop)
        return;
    stopEngines();
    m_state = SoundStop;
    emit si_soundStateChanged(m_state);
}

bool SoundManager::setSoundState(SoundState state)
{
    const SoundState before = m_state;
    if (state == m_state)
        return true;
    // Automatic play from the last 0.1 s would end almost at once, so it begins at the front: with
    // 60 s in total, a cursor at 59.95 goes back to 0.
    if (state == SoundAuto && m_doc && m_playCursor >= m_totalDur - 0.1)
        setPlayCursor(0.0);
    if (state == SoundStop) {
        stopEngines();
        m_state = SoundStop;
    } else {
        if (!m_doc) {
            m_lastError = tr("Kein Projekt geöffnet.");
            return false;
        }
        // Voices, device and delays are settled only when leaving the stopped state; a switch
        // between automatic play and sample mode keeps them and the running output.
        if (m_state == SoundStop) {
            QString device;
            if (!updateVoices(m_lastError, device))
                return false;
            m_device = device;
            updatePitchShift();
            m_waveLead = m_midiLead = m_latency = m_autoStartTime = m_autoStartClock = 0.0;
            m_autoTempoFactor = 1.0;
            // The engine that answers sooner waits for the other, so both sound
            // together after the larger latency.
            const double w = m_config.waveOutLatMs / 1000.0;
            const double m = m_config.midiLatencyMs(device) / 1000.0;
            // With 200 ms for the wave and 50 ms for the notes, m_midiLead becomes 0.15 and
            // m_waveLead stays 0, so both are heard 0.2 s after the common clock.
            if (w <= m)
                m_waveLead = m - w;
            else
                m_midiLead = w - m;
            m_latency = std::max(w, m);
            if (!startWaveOutput(m_lastError))
                return false;
        }
        const SoundState previous = m_state;
        // Every step that can fail lies before this assignment, so a false return leaves the old
        // state standing and sends no state signal.
        m_state = state;
        if (state == SoundAuto) {
            // Coming from sample mode, the document keeps the play start it already has.
            if (previous == SoundStop)
                m_doc->setPlayStart(m_playCursor);
            startAutoPlay(m_playCursor, getTimeSec(), soundSettings().tempoF);
        } else {
            playSample(m_playCursor, false);
        }
    }
    if (m_state != before)
        emit si_soundStateChanged(m_state);
    return true;
}

void SoundManager::setPlayCursor(double dTime)
{
    if (!m_doc)
        return;
    const double c = std::clamp(dTime, 0.0, m_doc->duration());
    m_doc->setPlayCursor(c);
    m_playCursor = c;
    emit si_playCursorChanged(c);
    // The engines run on from their last start and do not look at m_playCursor, so a moved cursor
    // takes effect only by starting them again from the new place.
    if (m_state == SoundAuto)
        startAutoPlay(c, getTimeSec(), soundSettings().tempoF);
    else if (m_state == SoundSample)
        playSample(c, false);
}

void SoundManager::setSoundSettings(const SoundSettings &given)
{
    SoundSettings settings = given;
    settings.clampToRanges();
    double oldTempo;
    {
        // The lock covers just the exchange; the engine calls and the signal follow outside it, so
        // the callbacks are not held up by them.
        Lock lock(m_mutex);
        oldTempo = m_soundSettings.tempoF;
        m_soundSettings = settings;
    }
    if (m_state != SoundStop)
        updateVoicesVolPan();
    if (m_state == SoundAuto && settings.tempoF != oldTempo) {
        const double now = getTimeSec();
        // The place reached at the old tempo becomes the new start. Started at 10 s, after 4 s of
        // clock at factor 0.5 it is 12 s. The sum needs the old start values, which startAutoPlay
        // then overwrites.
        startAutoPlay((now - m_autoStartClock) * m_autoTempoFactor + m_autoStartTime, now, settings.tempoF);
    }
    emit si_soundSettingsChanged(settings);
}

void SoundManager::setConfig(const SoundManagConfig &config)
{
    // The device, the buffer and the engine delays are taken from the configuration only on a
    // start from the stopped state, so playback ends before they change.
    stopPlayback();
    m_config = config;
    emit si_configChanged(config);
}

double SoundManager::playPosRecordBeats() const
{
    if (m_state != SoundAuto)
        return m_playCursor;
    // Example: started at 10 s with factor 1, latency 0.2 s and 80 ms for tapping, 3 s of clock
    // later the result is 3 - 0.2 + 10 - 0.08 = 12.72 s. Right after a start it can lie before the
    // start time, hence the limits below.
    const double t = (getTimeSec() - m_autoStartClock - m_latency) * m_autoTempoFactor + m_autoStartTime
                     - m_config.recordBeatsLatMs / 1000.0;
    return std::max(0.0, std::min(m_totalDur, t));
}

// ---- settings store

void SoundManager::readSettings()
{
    QSettings s(ORG_NAME, AppStatics::settingsApplicationName(APP_SETTINGS_NAME));
    // The group and the sub-group must be the same as in writeSettings, or the stored values would
    // not be found again.
    s.beginGroup("kernel/soundManager");
    m_config.serialize(s, "config", false);
    s.endGroup();
}

void SoundManager::writeSettings()
{
    QSettings s(ORG_NAME, AppStatics::settingsApplicationName(APP_SETTINGS_NAME));
    s.beginGroup("kernel/soundManager");
    m_config.serialize(s, "config", true);
    s.endGroup();
}

// ---- engines

bool SoundManager::isStereoDoc() const
{
    // The second spectrum plays only when it really covers the frames of the
    // first; the document keeps a placeholder there otherwise.
    return m_doc && m_doc->numChannels() == 2 && m_doc->spectrum(1)
           && m_doc->spectrum(1)->numSamples() == m_doc->spectrum(0)->numSamples();
}

bool SoundManager::startWaveOutput(QString &sErr)
{
    if (!m_doc) {
        sErr = tr("Kein Projekt geöffnet.");
        return false;
    }
    // fillWave looks for beats between the previous frame and the new one; -1 says there is no
    // previous frame, so the first block brings no click.
    m_lastWaveFrame = -1;
    const bool stereo = isStereoDoc();
    const double lat = m_config.waveOutBufLatMs * 0.001;
    const CWaveSpectrum *spec0 = m_doc->spectrum(0);
    // The mixer comes with the first playback: asking the system for its audio
    // devices at start-up would wake the sound server for a run that may never
    // play (and the headless tools would report its absence).
    if (!m_output)
        m_output = new CSoundOutput(m_waveCapture);
    m_output->setFormat(m_config.waveOutDev, stereo, spec0->waveRate(), std::max(lat + 1.0, 10.0), lat);
    if (!m_output->start()) {
        sErr = m_output->lastError();
        return false;
    }
    const int key = m_output->addChannel();
    // One inverse FFT must cover a block: a rate too low for the spectrum's
    // window would fail inside the synthesis thread and render nothing.
    double rate = m_config.waveOutIFFTRate;
    // A window spans 2 * numFrqs - 2 samples. With 2049 frequencies that is 4096, and at 44100 Hz
    // a rate of 10 would need blocks of 4410 samples; the minimum is ceil(10.77) = 11, with blocks
    // of about 4009. The test for more than one frequency keeps the divisor above zero.
    if (spec0->isFFT() && spec0->numFrqs() > 1 && rate > 0.0)
        rate = std::max(rate, std::ceil(double(spec0->waveRate()) / (2.0 * spec0->numFrqs() - 2.0)));
    if (!m_synth->init(m_output, key, spec0, rate, m_config.waveOutPhaseCorrMode, m_config.waveOutPhaseCorrParam, 0,
                       m_doc->frameCount() - 1, stereo, true, stereo, nullptr, nullptr,
                       &SoundManager::waveCallbackFunc, this, rate > 0 ? 1.0 / rate : 0.0)) {
        sErr = m_synth->lastError();
        // The output is already running at this point and would play on without a source.
        m_output->stop();
        return false;
    }
    // Silence first: once the device plays it, the place heard at a moment is
    // known, and automatic play lays its start on the output exactly.
    m_synth->playSample(INT_MIN, getTimeSec(), false);
    m_output->waitUntilPlaying(0.3);
    return true;
}

void SoundManager::startAutoPlay(double dTime0, double dTimeStart, double dTempoF)
{
    // This start time is provisional. The clock that playAuto returns replaces it, and the
    // position sums in setSoundSettings and playPosRecordBeats then count from the real start.
    m_autoStartClock = dTimeStart;
    m_autoStartTime = dTime0;
    m_autoTempoFactor = dTempoF;
    if (!m_doc)
        return;
    // The resynthesis starts on a block boundary of the output: the notes start
    // with the clock it settled on, so both sound together to the sample.
    const SoundFrameTime frameTime = SoundFrameTime::ofDoc(*m_doc);
    const double startClock = m_synth->playAuto(frameTime.resynthFrameAt(dTime0), dTempoF, 0, -1, dTimeStart,
                                                m_waveLead, m_latency);
    m_autoStartClock = startClock;
    // A document without voices (a template without staves, a research set
    // without notes) plays the recording alone: the sequencer needs voices.
    if (m_voiceHandles.isEmpty())
        return;
    // The lists run parallel to the voice handles, one entry for each.
    const QVector<const CSoundSampleEventList *> lists(m_voiceHandles.size(), m_emptyEventList);
    m_sequencer->playAuto(dTime0, dTempoF, 0.0, -1.0, m_tempoMap, m_voiceHandles, lists, startClock, m_midiLead,
                          m_latency, 0, 0.0);
}

void SoundManager::playSample(double dTime, bool bForce)
{
    if (!m_doc)
        return;
    // One reading of the clock serves both engines; two readings would shift them against each
    // other.
    const double now = getTimeSec();
    m_synth->playSample(SoundFrameTime::ofDoc(*m_doc).resynthFrameAt(dTime), now + m_waveLead, bForce);
    const double rhythmT = m_tempoMap->timeToRhythmT(dTime);
    // The samples passed are empty because the callback supplies the notes at rhythmT. The last
    // argument is what remains of the total latency after the lead: 0.2 - 0.15 = 0.05 s in the
    // example of 200 and 50 ms.
    for (int handle : qAsConst(m_voiceHandles))
        m_sequencer->playSample(handle, CSoundSample(), now + m_midiLead, 0, rhythmT, m_latency - m_midiLead);
}

void SoundManager::waveCallbackFunc(void *pUserData, int nInd, CSpecSample &sample0, CSpecSample &sample1,
                                    std::vector<CDurSoundXMixPool> &mixPools)
{
    // The pointer is the manager itself, as given to the synthesis in startWaveOutput.
    static_cast<SoundManager *>(pUserData)->fillWave(nInd, sample0, sample1, mixPools);
}

void SoundManager::fillWave(int nInd, CSpecSample &sample0, CSpecSample &sample1,
                            std::vector<CDurSoundXMixPool> &mixPools)
{
    const SoundSettings settings = soundSettings();
    const RecogDoc *doc = m_doc;
    if (!doc)
        return;
    double origGain = 1.0, recogGain = 1.0;
    settings.mixGains(origGain, recogGain);
    const double g = settings.origVol * origGain;
    const CWaveSpectrum *spec0 = doc->spectrum(0);
    // An index outside the spectrum, such as the INT_MIN used for silence, leaves both samples as
    // they came in.
    if (nInd >= 0 && nInd < spec0->numSamples()) {
        sample0 = spec0->sample(nInd);
        sample0.scaleAmpl(g);
        if (isStereoDoc()) {
            sample1 = doc->spectrum(1)->sample(nInd);
            sample1.scaleAmpl(g);
        }
    }
    // Clicks arise only while the frames move forward; a repeated frame or a jump back gives none.
    if (settings.metronome && m_lastWaveFrame >= 0 && m_lastWaveFrame < nInd) {
        // beats refers into the document's table, so the lock is held until the click has been
        // chosen and placed.
        Lock beatLock(doc->beatMutex());
        const QVector<BeatTabBeat> &beats = doc->beatTab().beats();
        const int last = m_lastWaveFrame;
        // Finds the first beat after the previous frame, which relies on ascending ticks. The span
        // excludes its start and includes its end: going from 100 to 104, a beat at 104 clicks
        // now, while one at 100 belonged to the block before. A block gets one click at most.
        const auto it = std::upper_bound(beats.begin(), beats.end(), last,
                                         [](int f, const BeatTabBeat &b) { return f < b.tick; });
        if (it != beats.end() && it->tick <= nInd) {
            const CWavePool *click = it->beatInBar == 0 ? m_clickDownbeat : m_clickBeat;
            // The block carrying frame nInd starts where that frame's window
            // starts; the click sounds where the beat is heard.
            const SoundFrameTime frameTime = SoundFrameTime::ofDoc(*doc);
            // With frames 10 ms apart and a window of 100 ms, a beat at 100 in the block of frame
            // 104 gives 1.05 - 1.04 = 0.01 s into the block.
            const double offsetSec = frameTime.frameToSec(it->tick) - frameTime.resynthFrameToSec(nInd);
            mixPools.push_back(CDurSoundXMixPool{click, settings.metronomeVol, offsetSec});
        }
    }
    // Kept current with the metronome off as well, so switching it on does not sound a beat
    // already passed.
    m_lastWaveFrame = nInd;
}

void SoundManager::on_playPosWave(int nSample)
{
    // A queued report can still arrive after a stop or a change of document, and must not move the
    // cursor then.
    if (m_state != SoundAuto || !m_doc)
        return;
    // The resynthesis lays each frame where its window starts: that is the
    // moment of the recording heard now.
    const double t = SoundFrameTime::ofDoc(*m_doc).resynthFrameToSec(nSample);
    // The cursor is set directly and not through setPlayCursor, which would restart automatic play
    // at every report.
    m_doc->setPlayCursor(t);
    m_playCursor = t;
    emit si_playCursorChanged(t);
    if (nSample == m_doc->frameCount() - 1)
        stopPlayback();
}

// ---- documents

void SoundManager::on_docCreated(AbstractDoc *pDoc)
{
    // A document announced twice still triggers on_docChanged once per change.
    if (pDoc)
        connect(pDoc, &AbstractDoc::si_changed, this, &SoundManager::on_docChanged, Qt::UniqueConnection);
}

void SoundManager::on_currDocChanged(AbstractDoc *pDoc)
{
    // Playback ends while m_doc still points to the old document, because the synthesis reads that
    // document in its callback.
    stopPlayback();
    // The kind decides which cast is valid; with any other kind, or without a document, both
    // pointers are null and playing is refused.
    m_doc = pDoc && pDoc->kind() == 0 ? static_cast<RecogDoc *>(pDoc) : nullptr;
    m_soundDoc = pDoc && pDoc->kind() == 1 ? static_cast<SoundDoc *>(pDoc) : nullptr;
    const double dur = m_doc ? m_doc->duration() : 0.0;
    if (dur != m_totalDur) {
        m_totalDur = dur;
        emit si_totalDurChanged(dur);
    }
    const double cursor = m_doc ? m_doc->playCursor() : 0.0;
    if (cursor != m_playCursor) {
        m_playCursor = cursor;
        emit si_playCursorChanged(cursor);
    }
}

void SoundManager::on_docChanged(int)
{
    if (m_state == SoundStop)
        return;
    updateVoicesVolPan();
    // Automatic play keeps asking for new frames, but a standing sample does not. The cursor has
    // not moved, so the same frame is requested again with bForce set.
    if (m_state == SoundSample)
        playSample(m_playCursor, true);
}

void SoundManager::on_help(QString sTarget)
{
    emit si_help(sTarget);
}

// ---- module services

QString SoundManager::soundModuleVersion()
{
    return m_scoreSound->version();
}

QWidget *SoundManager::createSystemTemplateEditor()
{
    return m_scoreSound->templateEditor(0);
}

bool SoundManager::showSoundFontDlg(QWidget *parent, bool flag, const QString &title, const QString &text)
{
    // The sequencer has to be stopped before its voices are deleted. The next start from the
    // stopped state goes through updateVoices again.
    stopPlayback();
    deleteVoices();
    return m_scoreSound->showSoundFontDlg(parent, flag, title, text);
}

bool SoundManager::showSoundSetupDlg(QWidget *parent)
{
    stopPlayback();
    deleteVoices();
    return m_scoreSound->showSoundSetupDlg(parent, SOUND_SETUP_ARG);
}

bool SoundManager::selectVoiceSound(ScoreSoundSound &sound, QWidget *widget, bool flag1, bool flag2)
{
    return m_scoreSound->selectVoiceSound(sound, widget, flag1, flag2);
}

void SoundManager::soundDescription(const ScoreSoundSound &sound, QString &text1, QString &text2)
{
    m_scoreSound->soundDescription(sound, text1, text2);
}

void SoundManager::setModuleIcons(const QVector<int> &ids, const QVector<QIcon> &icons)
{
    m_scoreSound->setIcons(ids, icons);
}
