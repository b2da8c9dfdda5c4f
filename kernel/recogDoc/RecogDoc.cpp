/*
 * Builds a recognition document, from a project file or by analysing a recording, and converts
 * between its time scales. For a recording, createFromAudioFile loads the pools, lets receivers of
 * a kernel signal adjust or refuse the request, runs analyseRecording, and then sets up beats,
 * voices and tones for the editor's finishing run. The recognisers hold pointers to the spectra
 * and the carpet, so initToneRecog has to follow each change of these, of the pitch range or of
 * the standard pitch. The conversions lead from seconds to frames, or through the beat table to
 * rhythm time and score positions.
 */
#include "kernel/recogDoc/RecogDoc.h"

#include "AppStatics.h"
#include "CBackgrWorkGroup.h"
#include "CBackgrWorkProt.h"
#include "ConstIdentity.h"
#include "Rounding.h"
#include "StaviraDoc.h"
#include "ToolsErr.h"
#include "ToolsText.h"
#include "kernel/Kernel.h"
#include "kernel/recogDoc/QuantVoicesInput.h"
#include "kernel/recogDoc/RecogDocCom.h"
#include "kernel/recogDoc/RecogEditor.h"
#include "kernel/recogDoc/RecogEdits.h"
#include "kernel/recogDoc/VoicePresetTable.h"
#include "wave/CAudioFileIO.h"
#include "wave/CToneCarpet.h"
#include "wave/CWavePool.h"
#include "wave/CWaveSpectrum.h"
#include "wave/KeyRecog.h"
#include "wave/ToneAreaAnalyzer.h"
#include "wave/ToneRecog.h"
#include "wave/WaveSpectrumCalc.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// The placeholder spectra of an empty document: an FFT of 2048 wave samples
// at 22050 Hz.
constexpr int PLACEHOLDER_FRAMES = 10;
// Half the FFT size plus one: 2048 / 2 + 1 = 1025.
constexpr int PLACEHOLDER_BINS = 1025;
constexpr int PLACEHOLDER_WAVE_RATE = 22050;
constexpr int PLACEHOLDER_FFT_SIZE = 2048;

// The caller owns the result. It gives an empty document a frame time and bins to work with before
// a recording is loaded.
CWaveSpectrum *newPlaceholderSpectrum()
{
    auto *s = new CWaveSpectrum;
    s->setSize(PLACEHOLDER_FRAMES, PLACEHOLDER_BINS);
    s->setFrqsFFT(PLACEHOLDER_WAVE_RATE, PLACEHOLDER_FFT_SIZE);
    s->setWaveRate(PLACEHOLDER_WAVE_RATE);
    s->setIsFFT(true);
    s->setWindow(1, 2.0);
    s->setPhaseTimeOffset(0.5 * s->windowTime());
    s->setSampleTimes(0, -1);
    return s;
}

// The steps of a new project's work group, in their order.
struct CreationStep
{
    const char *name;
    // Only marked for translation here; createFromAudioFile passes it through tr() when it adds
    // the step.
    const char *text;
};
const CreationStep CREATION_STEPS[] = {
    {"SPEC", QT_TRANSLATE_NOOP("RecogDoc", "Berechne Spektrum...")},
    {"CARPET", QT_TRANSLATE_NOOP("RecogDoc", "Berechne Tonteppich...")},
    {"TUNE", QT_TRANSLATE_NOOP("RecogDoc", "Erkenne Stimmung...")},
    {"KEY", QT_TRANSLATE_NOOP("RecogDoc", "Erkenne Tonart...")},
    {"ONSETS", QT_TRANSLATE_NOOP("RecogDoc", "Erkenne Töne...")},
};
// Indices into CREATION_STEPS and into the array of progress entries, so their order must match
// the table's.
enum { STEP_SPEC, STEP_CARPET, STEP_TUNE, STEP_KEY, STEP_ONSETS, STEP_COUNT };

// Stands in err in place of a message when the request is refused or a step is cancelled; it is
// not translated.
const QString CANCEL = QStringLiteral("CANCEL");

} // namespace

// The spectra come first because duration and beat table take their frame time from them. The
// recognisers follow once spectra and carpet exist, and the editor objects come last, since they
// are handed this document.
RecogDoc::RecogDoc()
{
    m_contentInfo = RecogContentInfo();
    m_spectra[0] = newPlaceholderSpectrum();
    m_spectra[1] = newPlaceholderSpectrum();
    m_duration = m_spectra[0]->specSampleTime() * m_frameCount;

    m_toneCarpet = new CToneCarpet;
    m_toneCarpet->setNumChan(m_numChannels);
    m_toneCarpet->setNumSamples(m_frameCount);
    m_toneAreas.init(m_lowestPitch, m_highestPitch, m_stdPitchFrq, m_frameCount);
    m_beatTab.init(m_frameCount, m_spectra[0]->specSampleTime());

    m_voiceTable.clampPitchRanges(m_lowestPitch, m_highestPitch);
    m_toneTable.reset(m_voiceTable.numVoices());
    m_quantVoices.reset(m_voiceTable.numVoices());
    m_exportSettings = RecogExportSettings();

    m_toneRecog = new ToneRecog;
    m_neuroRecog = new NeuroRecog;
    initToneRecog();
    if (AppStatics::isForschung())
        m_researchPaths = std::make_unique<QVector<NeuroRecogPitchPaths>>();
    m_editor = new RecogEditor(this);
    m_edits = new RecogEdits(this);
}

// Users go before what they use: the editor objects, which were given this document, then the note
// recogniser, the tone recogniser it was bound to, and at last the carpet and the spectra.
RecogDoc::~RecogDoc()
{
    delete m_edits;
    delete m_editor;
    delete m_neuroRecog;
    delete m_toneRecog;
    m_researchPaths.reset();
    delete m_toneCarpet;
    delete m_spectra[0];
    delete m_spectra[1];
}

// Only the two project suffixes, in any case, lead to the project reader. Any other name is
// treated as a recording, and the audio reader decides whether it can be used.
bool RecogDoc::load(const QString &fileName, QString &err)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("vltmr") || suffix == QLatin1String("vlttr"))
        return readProject(fileName, err);
    return createFromAudioFile(fileName, err);
}

bool RecogDoc::save(const QString &fileName, QString &err)
{
    // Refused while a finishing run is under way, because the tones are still to be replaced by
    // its result.
    if (m_editor->isFinishing()) {
        err = tr("Erkennung läuft - Speichern nicht möglich");
        return false;
    }
    return writeProject(fileName, err);
}

void RecogDoc::markSaved()
{
    m_editor->setSaved();
}

// ---- creation from a recording

bool RecogDoc::loadAudioFile(const QString &fileName, CWavePool *&pool0, CWavePool *&pool1,
                             RecogContentInfo::AudioFile &audio, QString &err)
{
    pool0 = pool1 = nullptr;
    // The checksum reads the file on its own thread while the load converts it;
    // a failed or cancelled load stops it and waits for it.
    QString md5;
    // The thread writes md5 and reads this flag by reference, so both are declared before it and
    // must outlive it; the file name is copied.
    std::atomic<bool> stopChecksum{false};
    std::thread checksum([&md5, &stopChecksum, fileName] { md5 = fileMd5Hex(fileName, stopChecksum); });
    // Declared last and therefore destroyed first: on an early return it stops and joins the
    // thread while md5 and the flag still exist. Destroying a std::thread that is still joinable
    // would end the program.
    struct ChecksumJoin
    {
        std::thread &thread;
        std::atomic<bool> &stop;
        ~ChecksumJoin()
        {
            if (thread.joinable()) {
                stop = true;
                thread.join();
            }
        }
    } checksumJoin{checksum, stopChecksum};
    {
        const std::unique_ptr<CBackgrWorkProt> prot(
            theKernel ? theKernel->createBackgrWorkProt(tr("Lade Audio-Datei...")) : nullptr);
        if (!CAudioFileIO::createWavePoolFromAudioFile(fileName, true, pool0, pool1, err, prot.get())) {
            // Every failure leaves both pools null, so the caller has nothing to release.
            pool0 = pool1 = nullptr;
            return false;
        }
    }
    // Only after this may md5 be read. The thread is then no longer joinable, so the guard above
    // does nothing on the normal way out.
    checksum.join();
    // The checksum stands for the file as it is once loaded: one that can no
    // longer be opened (removed while it was read) fails here, as it would
    // have had the checksum been read after the load.
    if (md5.isEmpty() || !QFile(fileName).open(QIODevice::ReadOnly)) {
        err = tr("Fehler beim Ermitteln der Prüfsumme von Datei '%1'.").arg(fileName);
        delete pool0;
        delete pool1;
        pool0 = pool1 = nullptr;
        return false;
    }
    RecogContentInfo info;
    // There is no project file yet, so the relative directory stays empty.
    info.setAudioPaths(fileName, QString());
    audio = info.audio;
    audio.md5 = md5;
    audio.channels = pool1 ? 2 : 1;
    audio.numSamples = pool0->numSamples();
    audio.sampleRate = pool0->getSampleRate();
    return true;
}

// Has to be called before the recording is loaded. createFromAudioFile reads these values without
// clearing them, and without a call it uses the default voice preset.
void RecogDoc::setNewProjectSetup(const CMusicTime &timeSignature, const VoiceTable &voices)
{
    m_setupTimeSignature = timeSignature;
    m_setupVoices = voices;
}

bool RecogDoc::createFromAudioFile(const QString &fileName, QString &err)
{
    m_researchPathsValid = false;
    std::unique_ptr<CWavePool> pool0, pool1;
    RecogContentInfo info;
    {
        // Raw pointers for the reader's out parameters; they pass to the owners above only on
        // success, as a failure returns nulls.
        CWavePool *p0 = nullptr, *p1 = nullptr;
        if (!loadAudioFile(fileName, p0, p1, info.audio, err))
            return false;
        pool0.reset(p0);
        pool1.reset(p1);
    }
    // Without a receiver the request counts as accepted for the whole recording. Receivers must
    // answer before the emit returns, because info is read straight afterwards; besides the flag
    // they may change the analysis settings.
    info.accepted = true;
    info.analysis.firstSample = 0;
    info.analysis.lastSample = pool0->numSamples() - 1;
    if (theKernel)
        emit theKernel->recogDocCom()->si_createFromAudioFile(info);
    if (!info.accepted) {
        err = CANCEL;
        return false;
    }

    // Declared after the pools, so that a failure deletes the group first.
    std::unique_ptr<CBackgrWorkGroup> group(theKernel ? theKernel->createBackgrWorkGroup(QString()) : nullptr);
    // Without a kernel there is no group and every entry stays null; the steps then run without
    // progress display.
    CBackgrWorkProt *steps[STEP_COUNT] = {};
    if (group) {
        for (int i = 0; i < STEP_COUNT; ++i)
            steps[i] = group->addProt(QLatin1String(CREATION_STEPS[i].name), tr(CREATION_STEPS[i].text));
        group->start();
    }
    CMusicKey key;
    if (!analyseRecording(pool0, pool1, info, steps, key, err))
        return false;
    // Closes the progress display, since the steps below report to none of its entries.
    group.reset();
#ifdef __GLIBC__
    // The analysis' working sets are freed in small pieces between the
    // document's data; give their whole free pages back, so that the steps still
    // to come do not raise the peak memory above that of the analysis.
    malloc_trim(0);
#endif
    // Taken over only after the whole analysis has succeeded, and by now holding the frame and bin
    // counts that calcSpec entered.
    m_contentInfo = info;

    // Frame grid first, then the time signature, then the recognition, which needs both as well as
    // the finished tone areas.
    m_beatTab.init(m_frameCount, m_spectra[0]->specSampleTime());
    m_beatTab.setMusicTime(m_setupTimeSignature);
    m_beatTab.recalc(m_toneAreas);
    if (m_setupVoices)
        m_voiceTable = *m_setupVoices;
    else
        m_voiceTable.setPreset(VOICE_PRESET_DEFAULT);
    // Applies to voices from the setup too, which may reach beyond the range that was analysed.
    m_voiceTable.clampPitchRanges(LOWEST_PITCH, HIGHEST_PITCH);
    m_toneTable.reset(m_voiceTable.numVoices());
    // The key found waited in a local until the tone table had been reset for the new number of
    // voices.
    m_toneTable.key = key;
    m_quantVoices.reset(m_voiceTable.numVoices());

    m_exportSettings = RecogExportSettings();
    m_exportSettings.title = pathWithoutSuffix(fileDisplayName(fileName));
    const QSettings settings;
    // The folder of the last export, or the documents folder while none is stored.
    m_exportSettings.fileName =
        settings.value(SETTINGS_KEY_LAST_EXPORT_DIR, AppStatics::documentsDir()).toString() + "/" + m_exportSettings.title;

    m_playCursor = m_playStart = 0.0;
    // Comes last because the finishing run works on the beats, voices and key set above.
    m_editor->finishAndWait();
    return true;
}

// Takes the pools by reference to the owners so that it can free them as soon as the spectrum
// exists, before the later steps need memory. Each step builds on the one before: spectrum,
// carpet, standard pitch, key, tone areas. The key is returned to the caller, the other results go
// into members.
bool RecogDoc::analyseRecording(std::unique_ptr<CWavePool> &pool0, std::unique_ptr<CWavePool> &pool1,
                                RecogContentInfo &info, CBackgrWorkProt *const steps[], CMusicKey &key, QString &err)
{
    if (!calcSpec(pool0.get(), pool1.get(), info.analysis, true, err, steps[STEP_SPEC]))
        return false;
    protSetProgress(steps[STEP_SPEC], 1.0);
    // The spectrum holds all that is needed of the recording from now on.
    pool0.reset();
    pool1.reset();

    // The members take over the new sizes before calcCarpet, which dimensions the carpet by them.
    // 440 Hz serves until the tuning is known.
    m_numChannels = info.analysis.numChannels;
    m_frameCount = info.analysis.frameCount;
    m_lowestPitch = LOWEST_PITCH;
    m_highestPitch = HIGHEST_PITCH;
    m_numKeys = NUM_KEYS;
    m_stdPitchFrq = 440.0;
    m_duration = m_spectra[0]->specSampleTime() * m_frameCount;

    if (!calcCarpet(steps[STEP_CARPET])) {
        err = CANCEL;
        return false;
    }
    protSetProgress(steps[STEP_CARPET], 1.0);
    initToneRecog();

    double deviation = 0.0;
    const int tuned = m_toneRecog->calcStdPitchFrq(-1, 0, m_frameCount - 1, m_stdPitchFrq, deviation, steps[STEP_TUNE]);
    // 2 means cancelled and ends the creation; 1 means that no pitch was found, and 440 Hz is put
    // back. The key search below uses 2 in the same way.
    if (tuned == 2) {
        err = CANCEL;
        return false;
    }
    if (tuned == 1)
        m_stdPitchFrq = 440.0;
    protSetProgress(steps[STEP_TUNE], 1.0);
    // Binds the recogniser at the pitch found, so that the key search and the tone areas no longer
    // work with the provisional 440 Hz.
    initToneRecog();

    std::vector<KeyRecogKey> candidates;
    std::vector<double> scores;
    const int keyFound = m_toneRecog->calcKey(-1, 0, m_frameCount - 1, 1, candidates, scores, steps[STEP_KEY]);
    if (keyFound == 2) {
        err = CANCEL;
        return false;
    }
    // A search without result is no failure: the default key is used and the creation goes on.
    key = keyFound == 0 && !candidates.empty() ? candidates.front().toMusicKey() : CMusicKey();
    protSetProgress(steps[STEP_KEY], 1.0);

    m_toneAreas.init(m_lowestPitch, m_highestPitch, m_stdPitchFrq, m_frameCount);
    ToneAreaAnalyzer analyzer;
    analyzer.setReleaseEarly(true);
    if (!analyzer.run(m_toneRecog, &m_toneAreas, steps[STEP_ONSETS])) {
        err = CANCEL;
        return false;
    }
    protSetProgress(steps[STEP_ONSETS], 1.0);
    return true;
}

bool RecogDoc::calcSpec(const CWavePool *pool0, const CWavePool *pool1, RecogContentInfo::Analysis &analysis,
                        bool first, QString &err, CBackgrWorkProt *prot)
{
    // One pool gives mode 1, whatever karaoke says, since a difference needs two channels. With
    // two pools, karaoke 1 gives mode 3 and anything else mode 0.
    const int stereoMode = !pool1 ? 1 : analysis.karaoke == 1 ? 3 : 0;
    const int fftSize = Wave_calcFFTSize(analysis.windowSec, pool0->getSampleRate());
    CWaveSpectrum *spectrum =
        Wave_createFFTSpectrumFromPool(pool0, pool1, stereoMode, analysis.firstSample, analysis.lastSample, fftSize,
                                       analysis.frameRate, 1, 2.0, true, true, analysis.maxFrq, &err, prot);
    if (!spectrum)
        return false;
    // The first calculation fixes the frame and bin counts. A later one has to reproduce them,
    // because carpet, tone areas and beat table are sized by the frame count.
    if (first) {
        analysis.frameCount = spectrum->numSamples();
        analysis.binCount = spectrum->numFrqs();
    } else if (spectrum->numSamples() != analysis.frameCount) {
        ERR("RecogDoc::calcSpec - Inconsistent sample count");
    } else if (spectrum->numFrqs() != analysis.binCount) {
        ERR("RecogDoc::calcSpec - Inconsistent frq count");
    }
    // The old spectrum goes only when the new one exists, so a failed calculation keeps it. The
    // recognisers still point to the old one until initToneRecog runs, which calcCarpet does
    // before it computes anything.
    delete m_spectra[0];
    m_spectra[0] = spectrum;
    return true;
}

// Dimensions the carpet, then binds the recogniser to it, then fills it over the inclusive range
// of all frames. False is treated as a cancel by analyseRecording.
bool RecogDoc::calcCarpet(CBackgrWorkProt *prot)
{
    m_toneCarpet->setNumChan(m_numChannels);
    m_toneCarpet->setNumSamples(m_frameCount);
    initToneRecog();
    return m_toneRecog->calcCarpet(0, m_frameCount - 1, prot);
}

// The second spectrum is passed only for two channels; otherwise it may be a mere placeholder. The
// note recogniser is bound only when the tone recogniser accepted its data.
void RecogDoc::initToneRecog()
{
    if (m_toneRecog->init(m_spectra[0], m_numChannels == 2 ? m_spectra[1] : nullptr, m_toneCarpet, m_lowestPitch,
                          m_highestPitch, m_stdPitchFrq))
        m_neuroRecog->init(m_toneRecog);
}

// Only binds the recognisers again; tone areas and notes found at the earlier pitch are not
// recomputed here.
void RecogDoc::setStdPitchFrq(double hz)
{
    m_stdPitchFrq = hz;
    initToneRecog();
}

// Reads the tones' aligned times, so these must be up to date before the call.
void RecogDoc::rebuildQuantVoices()
{
    m_quantVoices.rebuild(m_beatTab, quantVoicesInput(m_voiceTable, m_toneTable), m_toneTable.key);
}

// ---- play position

double RecogDoc::clampToDuration(double t) const
{
    // With a duration of 10 s, 12 gives 10 and -1 gives 0. NaN fails both comparisons and gives 0
    // too.
    return t > m_duration ? m_duration : t > 0.0 ? t : 0.0;
}

void RecogDoc::setPlayCursor(double t)
{
    t = clampToDuration(t);
    if (t == m_playCursor)
        return;
    // After the swap t holds the old position, so the signal carries new, then old, and receivers
    // already find the new value in the document. The test above ends the round when a receiver
    // sets the same position again.
    std::swap(t, m_playCursor);
    emit si_playCursorChanged(m_playCursor, t);
}

void RecogDoc::setPlayStart(double t)
{
    t = clampToDuration(t);
    if (t == m_playStart)
        return;
    // Swapped as in setPlayCursor: the signal carries the new value first, then the old one.
    std::swap(t, m_playStart);
    emit si_playStartChanged(m_playStart, t);
}

// ---- conversions

double RecogDoc::frameToTime(double frame) const
{
    // Linear over the whole recording: with 1000 frames in 10 s, frame 250 lies at 2.5 s.
    // Fractions of a frame are kept and nothing is clamped.
    return frame / m_frameCount * m_duration;
}

double RecogDoc::timeToFrame(double t) const
{
    return t / m_duration * m_frameCount;
}

int RecogDoc::timeToFrameIndex(double t) const
{
    // The end of the recording would give one frame too many: with 1000 frames in 10 s, t = 10
    // yields 1000 and is clamped to 999.
    return std::clamp(roundHalfUpSat(timeToFrame(t)), 0, m_frameCount - 1);
}

// Score positions count in whole units, so the time is scaled and rounded; a negative time becomes
// 0 first. The document then splits the absolute time into a system and the time within it, from
// which the position is built.
TPos RecogDoc::musicTimeToTPos(const CFraction &m, const StaviraDoc *doc, int a, int b) const
{
    const double whole = m < CFraction(0, 1) ? 0.0 : m.toDouble();
    const int units = roundHalfUpSat(whole * TPOS_UNITS_PER_WHOLE);
    int system = 0;
    int sysTime = 0;
    doc->absTimeToSysTime(units, system, sysTime, false);
    TPos pos(0, 0, 0, 0, 0, 0, 0);
    pos.SetFromSysTime(doc, system, sysTime, a, b);
    return pos;
}

TPos RecogDoc::timeToTPos(double t, const StaviraDoc *doc, int a, int b) const
{
    // Times before the first beat can give a negative rhythm time; they are put at the start of
    // the score.
    const double rhythmT = std::max(0.0, m_beatTab.timeToRhythmT(t));
    return musicTimeToTPos(CFraction::fromDouble1536(rhythmT), doc, a, b);
}

// The way back from musicTimeToTPos: the time within the system plus the system's start, as a
// fraction of a whole note. The result is kept between 0 and the end of the score.
CFraction RecogDoc::tposToMusicTime(const StaviraDoc *doc, const TPos &p) const
{
    // Works on a copy, because MakeValid changes the position. A system that is still negative
    // afterwards marks a position without a place in the score and counts as 0.
    TPos valid = p;
    valid.MakeValid(doc);
    if (valid.system() < 0)
        return CFraction(0, 1);
    const CFraction m(valid.GetSysTime() + doc->systemAbsTime0(valid.system()), TPOS_UNITS_PER_WHOLE);
    const CFraction end = scoreEnd();
    if (m < CFraction(0, 1))
        return CFraction(0, 1);
    return end < m ? end : m;
}

double RecogDoc::tposToTime(const StaviraDoc *doc, const TPos &p) const
{
    // The beat table may map the end of the score past the end of the recording, hence the clamp.
    return clampToDuration(m_beatTab.rhythmTToTime(tposToMusicTime(doc, p).toDouble()));
}

bool RecogDoc::isVoiceRecogActive(int voice) const
{
    // Read from the voice table at each call, so a switched voice shows at once.
    return m_voiceTable.voiceValuesAt(voice).recog.active;
}
