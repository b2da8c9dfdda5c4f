#pragma once
// The recognition document: the project of one recording with every analysis
// result of it (spectrum, tone carpet, tone areas, beat table, voice table,
// the per-voice tone table, the quantised voices, the export settings), the
// recognisers that compute them, the play cursor and play start, and the
// editor that runs the finishing. A document is constructed empty and filled
// by exactly one load: from a recording (createFromAudioFile) or from a
// project file.
//
// Times come in four units: spectrum frames, seconds of the recording, rhythm
// time in whole notes (CFraction) and score positions of 1536 units per whole
// note (TPos). The nearest integer in the conversions is floor(x + 0.5), also
// for negative x.
//
// The document lives on the GUI thread. Two recursive locks guard what other
// threads read while it is edited: beatMutex the beat table and the times
// derived from it, toneMutex the per-voice tone lists. Whoever needs both
// takes beatMutex first and releases in the reverse order; the quantised
// voices are rebuilt after both are released.
#include "kernel/AbstractDoc.h"
#include "kernel/recogDoc/RecogContentInfo.h"
#include "kernel/recogDoc/RecogExportSettings.h"
#include "kernel/recogDoc/RecogSelDoc.h"
#include "kernel/recogDoc/RecogToneTable.h"
#include "kernel/recogDoc/VoiceTable.h"
#include "wave/BeatTab.h"
#include "wave/CFraction.h"
#include "wave/CMusicTime.h"
#include "wave/NeuroRecog.h"
#include "wave/QuantVoices.h"
#include "wave/ToneAreaResult.h"

#include "TPos.h"

#include <QVector>

#include <memory>
#include <mutex>
#include <optional>

class CBackgrWorkProt;
class CToneCarpet;
class CWavePool;
class CWaveSpectrum;
class RecogEditor;
class RecogEdits;
struct SerArchive;
class StaviraDoc;
class ToneRecog;

class RecogDoc : public AbstractDoc, public RecogSelDoc
{
    Q_OBJECT
public:
    // The pitch range every project analyses.
    static constexpr int LOWEST_PITCH = 21;
    static constexpr int HIGHEST_PITCH = 108;
    static constexpr int NUM_KEYS = 88;
    // Score positions per whole note.
    static constexpr int TPOS_UNITS_PER_WHOLE = 1536;

    // An empty document: 2 channels, 10 frames of placeholder spectra, the
    // pitch range at 440 Hz, one voice, play cursor and start 0.
    RecogDoc();
    // Stops an active finishing run first.
    ~RecogDoc() override;
    RecogDoc(const RecogDoc &) = delete;
    RecogDoc &operator=(const RecogDoc &) = delete;

    int kind() const override { return 0; }
    // By the lower-case suffix: "vltmr" and "vlttr" read a project, any other
    // suffix creates a project from the recording. False with the message, or
    // "CANCEL" when the user cancelled.
    bool load(const QString &fileName, QString &err) override;
    // Fails while a finishing run is active; otherwise writes the project.
    bool save(const QString &fileName, QString &err) override;
    // The editor takes its current step as the saved one.
    void markSaved() override;

    // ---- the project file
    // The magic number a project file begins with.
    static constexpr qint32 PROJECT_MAGIC = 816577877;
    // Writes the project (the recording's paths recomputed for its location)
    // into a temporary file beside it and replaces the file only after a
    // complete write; false with the message, and the old file untouched.
    bool writeProject(const QString &fileName, QString &err);
    // Fills this fresh document from a project file: the stored state
    // (checked), its recording found again (findAudioFile) and the spectrum
    // recomputed from it. False with the message, or "CANCEL".
    bool readProject(const QString &fileName, QString &err);
    // Everything after the magic, in both directions. Loading checks what it
    // read before it sizes anything by it; damage leaves the stream's status
    // other than Ok.
    void serialize(SerArchive &ar);
    // Locates the project's recording (beside the project, at its relative
    // place, at its absolute place, else by asking through the messenger),
    // loads it and checks it is the stored one. True with the pools and the
    // audio part describing them; false when the user gave up.
    bool findAudioFile(const QString &projectFileName, CWavePool *&pool0, CWavePool *&pool1);

    // ---- creation from a recording
    // Reads the recording into one pool (mono) or two (stereo) and fills the
    // audio part with its paths, checksum and format. On failure the reader's
    // message ("CANCEL" when the user cancelled) or the checksum message, and
    // no pool.
    bool loadAudioFile(const QString &fileName, CWavePool *&pool0, CWavePool *&pool1,
                       RecogContentInfo::AudioFile &audio, QString &err);
    // The whole road of a new project: recording, the new-project request,
    // spectrum, carpet, standard pitch, key, tone areas, beats, voices, export
    // settings and the first finishing run, which it waits for.
    bool createFromAudioFile(const QString &fileName, QString &err);
    // What a new project starts with, instead of the program's 4/4 and preset
    // "Klavier (akkordisch, mittel)": for tools and tests that need another
    // time signature or voice set-up without recognising the notes twice.
    // Takes effect at the next createFromAudioFile.
    void setNewProjectSetup(const CMusicTime &timeSignature, const VoiceTable &voices);

    // ---- research data sets (research mode)
    // A research name beginning with this (case-sensitive) names a MusicNet ID.
    static const char *const MUSICNET_PREFIX;
    // The ID and data folder of a research name: for a MusicNet name the ID
    // after the prefix and the MusicNet sub-folder holding its recording, else
    // the whole name and the module folder's "_project/Forschung/data". False
    // with the message when no MusicNet folder holds the recording.
    static bool forschungDataDir(const QString &name, QString &id, QString &dir, QString &err);
    // Fills this fresh document from a research data set instead of a
    // recording: the stored spectrum and carpet (ID + ".spec", ".carpet"), the
    // standard pitch of ID + ".ini", and reference notes (ID + ".tones", else
    // the MusicNet labels of a MusicNet name) as voices and tones, then the
    // tone areas. No beats and no finishing run. Every file is read and
    // checked before the document changes; false with the message of the
    // first fault. The content info is not accepted: the document cannot be
    // saved as a project.
    bool loadForschungDoc(const QString &name, QString &err);

    // ---- computation steps shared by creation and loading
    // Spectrum 0 from the pools with the analysis settings: the left pool alone
    // without a second pool, else the channels' difference with karaoke, else
    // their mean. With first the analysis part takes the new frame and bin
    // counts; otherwise they must equal the stored ones. False with the
    // spectrum computation's message ("CANCEL" when cancelled).
    bool calcSpec(const CWavePool *pool0, const CWavePool *pool1, RecogContentInfo::Analysis &analysis, bool first,
                  QString &err, CBackgrWorkProt *prot);
    // The carpet of numChannels channels over all frames; false when cancelled.
    bool calcCarpet(CBackgrWorkProt *prot);
    // Binds the tone recogniser to the spectra, the carpet, the pitch range and
    // the standard pitch; the note recogniser follows when that changed.
    void initToneRecog();
    // The quantised voices from the beat table, the voice table and the tone
    // table. GUI thread, with neither lock held.
    void rebuildQuantVoices();

    // ---- members
    std::recursive_mutex &beatMutex() const { return m_beatMutex; }
    std::recursive_mutex &toneMutex() const { return m_toneMutex; }

    const RecogContentInfo &contentInfo() const { return m_contentInfo; }
    RecogContentInfo &contentInfo() { return m_contentInfo; }
    int numChannels() const { return m_numChannels; }
    int frameCount() const override { return m_frameCount; }
    // Seconds: frameCount times the frame time of spectrum 0.
    double duration() const { return m_duration; }
    int lowestPitch() const override { return m_lowestPitch; }
    int highestPitch() const override { return m_highestPitch; }
    int numKeys() const { return m_numKeys; }
    double stdPitchFrq() const { return m_stdPitchFrq; }
    // A new standard pitch; the tone and note recognisers are bound to it
    // again. No finishing run may be active.
    void setStdPitchFrq(double hz);
    // Spectrum 0 is the analysed one; spectrum 1 is used only with 2 channels.
    const CWaveSpectrum *spectrum(int index) const { return m_spectra[index]; }
    const CToneCarpet &toneCarpet() const { return *m_toneCarpet; }
    const ToneAreaResult &toneAreas() const { return m_toneAreas; }
    const BeatTab &beatTab() const { return m_beatTab; }
    BeatTab &beatTab() { return m_beatTab; }
    const VoiceTable &voiceTable() const { return m_voiceTable; }
    VoiceTable &voiceTable() { return m_voiceTable; }
    const RecogToneTable &toneTable() const { return m_toneTable; }
    RecogToneTable &toneTable() { return m_toneTable; }
    const QuantVoices &quantVoices() const { return m_quantVoices; }
    const RecogExportSettings &exportSettings() const { return m_exportSettings; }
    RecogExportSettings &exportSettings() { return m_exportSettings; }
    ToneRecog &toneRecog() const { return *m_toneRecog; }
    const NeuroRecog &neuroRecog() const { return *m_neuroRecog; }
    // The note recogniser's pitch paths of the last finishing run; null
    // outside research mode.
    QVector<NeuroRecogPitchPaths> *researchPaths() const { return m_researchPaths.get(); }
    bool isResearchPathsValid() const { return m_researchPathsValid; }
    void setResearchPathsValid(bool valid) { m_researchPathsValid = valid; }
    RecogEditor *editor() const { return m_editor; }
    // The edit facade the views and panels call.
    RecogEdits *edits() const { return m_edits; }

    // ---- play position, seconds
    double playCursor() const { return m_playCursor; }
    double playStart() const { return m_playStart; }
    // Clamped to [0, duration]; emits the new and the old value on a change.
    void setPlayCursor(double t);
    void setPlayStart(double t);

    // ---- conversions
    double frameToTime(double frame) const;
    // Fractional.
    double timeToFrame(double t) const;
    // The nearest frame, within [0, frameCount - 1].
    int timeToFrameIndex(double t) const;
    // A rhythm time (below 0 taken as 0) as a position of the score document;
    // a and b are handed to TPos::SetFromSysTime (a staff and a voice, or -1
    // and -1).
    TPos musicTimeToTPos(const CFraction &m, const StaviraDoc *doc, int a, int b) const;
    // Seconds through the beat table's rhythm time (not below 0, on the 1/1536
    // raster).
    TPos timeToTPos(double t, const StaviraDoc *doc, int a, int b) const;
    // Within [0, the score end]; 0 for a position before the score.
    CFraction tposToMusicTime(const StaviraDoc *doc, const TPos &p) const;
    // Within [0, duration].
    double tposToTime(const StaviraDoc *doc, const TPos &p) const;

    // ---- what a selection reads
    int numVoices() const override { return m_voiceTable.numVoices(); }
    const std::vector<RecogTone> &voiceTones(int voice) const override { return m_toneTable.tones(voice); }
    bool isVoiceRecogActive(int voice) const override;
    int numBeatMarks() const override { return m_beatTab.marks().size(); }
    // The end of the quantised music extended by whole bars to the end of the
    // recording.
    CFraction scoreEnd() const override { return m_quantVoices.totalLength(); }

signals:
    void si_playCursorChanged(double dTimeNew, double dTimeOld);
    void si_playStartChanged(double dTimeNew, double dTimeOld);

private:
    // Within [0, duration]; values not above 0 become 0.
    double clampToDuration(double t) const;
    // The checks of a read project's own fields against its records; false
    // when they do not fit together.
    bool storedStateValid() const;
    // Field 38: the view's state, or none when its type is not known here.
    void serializeUserData(SerArchive &ar);

    // Steps SPEC to ONSETS of the creation, each reporting to its protocol
    // (may be null); false with the message.
    bool analyseRecording(std::unique_ptr<CWavePool> &pool0, std::unique_ptr<CWavePool> &pool1,
                          RecogContentInfo &info, CBackgrWorkProt *const steps[], CMusicKey &key, QString &err);

    mutable std::recursive_mutex m_beatMutex;
    mutable std::recursive_mutex m_toneMutex;
    RecogContentInfo m_contentInfo;
    qint32 m_numChannels = 2;
    qint32 m_frameCount = 10;
    double m_duration = 0.0;
    qint32 m_lowestPitch = LOWEST_PITCH;
    qint32 m_highestPitch = HIGHEST_PITCH;
    qint32 m_numKeys = NUM_KEYS;
    double m_stdPitchFrq = 440.0;
    CWaveSpectrum *m_spectra[2] = {nullptr, nullptr};
    CToneCarpet *m_toneCarpet = nullptr;
    ToneAreaResult m_toneAreas;
    BeatTab m_beatTab;
    VoiceTable m_voiceTable;
    RecogToneTable m_toneTable;
    QuantVoices m_quantVoices;
    RecogExportSettings m_exportSettings;
    double m_playCursor = 0.0;
    double m_playStart = 0.0;
    ToneRecog *m_toneRecog = nullptr;
    NeuroRecog *m_neuroRecog = nullptr;
    std::unique_ptr<QVector<NeuroRecogPitchPaths>> m_researchPaths;
    bool m_researchPathsValid = false;
    RecogEditor *m_editor = nullptr;
    RecogEdits *m_edits = nullptr;

    // The set-up of the next new project.
    CMusicTime m_setupTimeSignature = CMusicTime(4, 4);
    std::optional<VoiceTable> m_setupVoices;
};
