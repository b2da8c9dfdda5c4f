#pragma once
// The analysis of one recording as a new project runs it, without dialogs and
// progress displays: recording, spectrum, tone carpet, standard pitch, key, tone
// areas, beats, the notes of every voice, their rhythm times and the quantised
// voices. Each step is a call of its own, in this order, so that the analysis
// tool can time them and tests can stop after the step they look at.
#include "kernel/recogDoc/RecogToneTable.h"
#include "kernel/recogDoc/VoiceTable.h"
#include "wave/BeatTab.h"
#include "wave/CMusicKey.h"
#include "wave/CMusicTime.h"
#include "wave/CToneCarpet.h"
#include "wave/CWavePool.h"
#include "wave/CWaveSpectrum.h"
#include "wave/KeyRecog.h"
#include "wave/NeuroRecog.h"
#include "wave/QuantVoices.h"
#include "wave/RecogParams.h"
#include "wave/ToneAreaResult.h"
#include "wave/ToneRecog.h"
#include "wave/VoiceRecogSettings.h"

#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class AnalysisRoad
{
public:
    // The pitch range of a project.
    static constexpr int LOWEST_PITCH = 21;
    static constexpr int HIGHEST_PITCH = 108;

    AnalysisRoad();
    AnalysisRoad(const AnalysisRoad &) = delete;
    AnalysisRoad &operator=(const AnalysisRoad &) = delete;

    // Reads the recording into one pool per channel. False with the reader's text.
    bool loadRecording(const QString &path, QString *error);
    // The spectrum with the document's defaults; the pools are dropped afterwards.
    bool calcSpectrum(QString *error);
    void calcCarpet();
    // The standard pitch from the carpet (440 Hz when none is found); the tone
    // recogniser is bound again at the pitch found.
    void calcStdPitch();
    // The best candidates (at most candidateCount); the key is the first, or C
    // major when there is none.
    void calcKey(int candidateCount = 1);
    void calcToneAreas();
    // Beats and bar lines recognised in the time signature (the program's 4/4 for
    // a new project).
    void calcBeats(const CMusicTime &timeSignature = CMusicTime(4, 4));
    // The voices of an instrumentation preset (0..13), pitch ranges clamped to the
    // project's; empty tone lists and quantised voices.
    void setPreset(int index);
    // The same with the voices of a voice table.
    void setVoiceTable(const VoiceTable &table);
    // Note recognition of every active voice, then the tones' rhythm times and
    // aligned times in the tone table.
    void recogNotes();
    void quantise();

    // All steps with the defaults of a new project (4/4, preset 3).
    bool run(const QString &path, QString *error);

    // Seconds of a spectrum frame (its window's start).
    double frameSec(int frame) const { return frame * spectrum->specSampleTime(); }

    std::unique_ptr<CWavePool> pool1, pool2;
    // Of the recording, kept when the pools are dropped.
    int channels = 0;
    int sampleRate = 0;
    qint64 sampleCount = 0;
    std::unique_ptr<CWaveSpectrum> spectrum;
    CToneCarpet carpet;
    ToneRecog toneRecog;
    double stdPitchFrq = 440.0;
    std::vector<KeyRecogKey> keyCandidates;
    std::vector<double> keyScores;
    CMusicKey key;
    ToneAreaResult toneAreas;
    BeatTab beatTab;
    VoiceTable voiceTable;
    // The recognition values of every voice of the voice table.
    QVector<VoiceRecogSettings> voiceRecog;
    RecogParams params;
    NeuroRecog neuroRecog;
    // One list per voice, as the note recognition delivered it.
    QVector<QVector<NeuroRecogTone>> notes;
    RecogToneTable toneTable;
    QuantVoices quantVoices;
};
