/*
 * Runs the analysis of one recording as a chain of blocking steps, each leaving its result in
 * public members that later steps read. loadRecording fills the pools, calcSpectrum turns them
 * into the spectrum and drops them, and the later steps take frame count and frame time from that
 * spectrum without checking it for null, so these two must have succeeded first. The recognisers
 * work through pointers to the spectrum and the carpet held here. Only the first two steps report
 * failure, while pitch and key detection fall back to defaults.
 */
#include "kernel/recogDoc/AnalysisRoad.h"

#include "kernel/recogDoc/QuantVoicesInput.h"
#include "kernel/recogDoc/VoicePresetTable.h"
#include "wave/CAudioFileIO.h"
#include "wave/ToneAreaAnalyzer.h"
#include "wave/WaveSpectrumCalc.h"

AnalysisRoad::AnalysisRoad() = default;

bool AnalysisRoad::loadRecording(const QString &path, QString *error)
{
    CWavePool *raw1 = nullptr, *raw2 = nullptr;
    QString msg;
    const bool ok = CAudioFileIO::createWavePoolFromAudioFile(path, true, raw1, raw2, msg, nullptr);
    pool1.reset(raw1);
    pool2.reset(raw2);
    if (!ok) {
        if (error)
            *error = msg;
        return false;
    }
    // A null second pool is the mark of a mono recording. The format is copied now because
    // calcSpectrum drops the pools.
    channels = pool2 ? 2 : 1;
    sampleRate = pool1->sampleRate;
    sampleCount = pool1->numSamples();
    return true;
}

bool AnalysisRoad::calcSpectrum(QString *error)
{
    spectrum.reset(Wave_createDocumentSpectrum(pool1.get(), pool2.get(), error, nullptr));
    // The pools are no longer needed once the spectrum exists.
    pool1.reset();
    // The pools go even when the calculation failed, so another attempt has to start with
    // loadRecording.
    pool2.reset();
    return spectrum != nullptr;
}

void AnalysisRoad::calcCarpet()
{
    // The carpet gets the spectrum's frame count before it is bound. 440 Hz is only a provisional
    // reference here, until calcStdPitch binds the recogniser again.
    carpet.setNumSamples(spectrum->numSamples());
    toneRecog.init(spectrum.get(), nullptr, &carpet, LOWEST_PITCH, HIGHEST_PITCH, 440.0);
    neuroRecog.init(&toneRecog);
    toneRecog.calcCarpet(0, carpet.numSamples() - 1, nullptr);
}

void AnalysisRoad::calcStdPitch()
{
    double dev = 0.0;
    // The frame range is inclusive, hence the - 1. A non-zero result puts 440 back, whatever the
    // call left in stdPitchFrq.
    if (toneRecog.calcStdPitchFrq(-1, 0, carpet.numSamples() - 1, stdPitchFrq, dev, nullptr) != 0)
        stdPitchFrq = 440.0;
    toneRecog.init(spectrum.get(), nullptr, &carpet, LOWEST_PITCH, HIGHEST_PITCH, stdPitchFrq);
}

void AnalysisRoad::calcKey(int candidateCount)
{
    if (toneRecog.calcKey(-1, 0, carpet.numSamples() - 1, candidateCount, keyCandidates, keyScores, nullptr) != 0) {
        keyCandidates.clear();
        keyScores.clear();
    }
    key = keyCandidates.empty() ? CMusicKey() : keyCandidates.front().toMusicKey();
}

void AnalysisRoad::calcToneAreas()
{
    toneAreas.init(LOWEST_PITCH, HIGHEST_PITCH, stdPitchFrq, spectrum->numSamples());
    ToneAreaAnalyzer analyzer;
    analyzer.run(&toneRecog, &toneAreas, nullptr);
}

void AnalysisRoad::calcBeats(const CMusicTime &timeSignature)
{
    beatTab.init(spectrum->numSamples(), spectrum->specSampleTime());
    beatTab.setMusicTime(timeSignature);
    beatTab.recalc(toneAreas);
}

void AnalysisRoad::setPreset(int index)
{
    VoiceTable table;
    table.setPreset(index);
    setVoiceTable(table);
}

void AnalysisRoad::setVoiceTable(const VoiceTable &table)
{
    voiceTable = table;
    // The clamp comes before recogValues(), so that the recognition values are taken from the
    // limited ranges.
    voiceTable.clampPitchRanges(LOWEST_PITCH, HIGHEST_PITCH);
    voiceRecog = voiceTable.recogValues();
    toneTable.reset(voiceTable.numVoices());
    // Entered after the reset, and read again by quantise(). This step therefore has to follow
    // calcKey.
    toneTable.key = key;
    quantVoices.reset(voiceTable.numVoices());
    notes.clear();
}

void AnalysisRoad::recogNotes()
{
    neuroRecog.doRecog(toneAreas, params, voiceRecog, beatTab.firstBeatTick(), beatTab.tempoMap(), key.fifths, notes,
                       nullptr, nullptr);
    // As a finishing run installs its result: every active voice gets its new
    // tones, in frames first, then in rhythm time.
    for (int v = 0; v < toneTable.voiceCount() && v < notes.size(); ++v) {
        // An inactive voice keeps its list, which setVoiceTable has left empty.
        if (!voiceRecog[v].active)
            continue;
        std::vector<RecogTone> &tones = toneTable.tones(v);
        tones.clear();
        for (const NeuroRecogTone &n : notes[v]) {
            RecogTone t;
            t.pitch = n.pitch;
            // quantVoicesInput later reads the low 16 bits of the flag as a signed number, so an
            // alteration of -1 comes back as -1.
            t.flag = n.alter;
            t.startFrame = n.startFrame;
            t.endFrame = n.endFrame;
            tones.push_back(t);
        }
        toneTable.reindex(v, true, false);
        // Needs the frames entered above. The rhythm times set here are what the second reindex
        // orders by, so it cannot be merged with the first.
        toneTable.setRhythmTimes(v, beatTab, voiceTable.quantValues());
        toneTable.reindex(v, false, true);
        toneTable.calcAlignedTimes(v, beatTab);
    }
}

void AnalysisRoad::quantise()
{
    quantVoices.rebuild(beatTab, quantVoicesInput(voiceTable, toneTable), toneTable.key);
}

bool AnalysisRoad::run(const QString &path, QString *error)
{
    // The short circuit keeps calcSpectrum from running without pools.
    if (!loadRecording(path, error) || !calcSpectrum(error))
        return false;
    calcCarpet();
    calcStdPitch();
    calcKey();
    calcToneAreas();
    calcBeats();
    setPreset(VOICE_PRESET_DEFAULT);
    recogNotes();
    quantise();
    return true;
}
