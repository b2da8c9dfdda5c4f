// The note side of the sound manager: one sound-module voice per document
// voice, their volume and pan, the notes sounding at a moment, and the
// sequencer's note reports turned into the manager's signals.
#include "kernel/sound/SoundManager.h"

#include "Rounding.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/sound/SoundFrameTime.h"
#include "vltHelper/ScoreSound.h"
#include "wave/CTempoMap.h"

#include <algorithm>
#include <cmath>

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;
}

bool SoundManager::updateVoices(QString &sErr, QString &sDevice)
{
    sDevice.clear();
    deleteVoices();
    if (!m_doc) {
        sErr = tr("Kein Projekt geöffnet.");
        return false;
    }
    const VoiceTable &voices = m_doc->voiceTable();
    for (int i = 0; i < voices.numVoices(); ++i) {
        QString device;
        const int handle = m_scoreSound->createVoice(voices.voiceSound(i), &device);
        if (handle < 0) {
            sErr = m_scoreSound->lastError();
            deleteVoices();
            return false;
        }
        if (i == 0)
            sDevice = device;
        m_voiceHandles.append(handle);
    }
    updateVoicesVolPan();
    return true;
}

void SoundManager::deleteVoices()
{
    for (int handle : qAsConst(m_voiceHandles))
        m_scoreSound->deleteVoice(handle);
    m_voiceHandles.clear();
}

void SoundManager::updateVoicesVolPan()
{
    if (!m_doc || m_voiceHandles.size() != m_doc->voiceTable().numVoices())
        return;
    const SoundSettings settings = soundSettings();
    double origGain = 1.0, recogGain = 1.0;
    settings.mixGains(origGain, recogGain);
    for (int i = 0; i < m_voiceHandles.size(); ++i) {
        const ScoreSoundSound sound = m_doc->voiceTable().voiceSound(i);
        const int volume = std::clamp(roundHalfAwaySat(settings.recogVol * recogGain * sound.volume), 0, 127);
        // at(): no detach of the list the sequencer thread reads.
        m_scoreSound->setVoiceVolPan(m_voiceHandles.at(i), volume, sound.panorama);
    }
}

void SoundManager::updatePitchShift()
{
    if (!m_doc)
        return;
    const double recognised = m_doc->toneAreas().stdPitchFrq();
    const double shift = 12.0 * std::log2(m_doc->stdPitchFrq() / recognised);
    m_pitchShift = std::isfinite(shift) ? roundHalfAwaySat(shift) : 0;
}

void SoundManager::midiCallbackFunc(void *pUserData, int hVoice, int, double dRhythmT, CSoundSample &sample)
{
    static_cast<SoundManager *>(pUserData)->fillNotes(hVoice, dRhythmT, sample);
}

void SoundManager::fillNotes(int hVoice, double dRhythmT, CSoundSample &sample)
{
    const SoundSettings settings = soundSettings();
    if (settings.mixer == 0)
        return;
    const int voice = m_voiceHandles.indexOf(hVoice);
    const RecogDoc *doc = m_doc;
    if (voice < 0 || !doc)
        return;
    const double t = m_tempoMap->rhythmTToTime(dRhythmT);
    const double e = 12.0 * std::log2(doc->stdPitchFrq() / 440.0);
    const int shift = m_pitchShift;
    const int tuning = roundHalfAwaySat((e - shift) * 1000.0);

    Lock beatLock(doc->beatMutex());
    Lock toneLock(doc->toneMutex());
    const RecogToneTable &table = doc->toneTable();
    // Counts of a damaged project may disagree: a voice beyond the tone table
    // has no tones.
    if (voice >= table.voiceCount())
        return;
    const BeatTab &beats = doc->beatTab();
    // t is a moment as heard; tones and beats are kept by frame (window start),
    // so the lookup goes through the frame heard at t.
    const SoundFrameTime frameTime = SoundFrameTime::ofDoc(*doc);
    const std::vector<int> &list =
        settings.quantised ? table.timeMap(voice).listAt(beats.timeToRhythmT(doc->frameToTime(frameTime.secToFrame(t))))
                           : table.frameMap(voice).listAt(frameTime.secToFrameIndex(t));
    const std::vector<RecogTone> &tones = table.tones(voice);
    for (int k : list) {
        if (k < 0 || k >= int(tones.size()))
            continue;
        const RecogTone &tone = tones[size_t(k)];
        const int p = tone.pitch + shift;
        if (p < 0 || p > 127 || sample.indexOfPitch(p) >= 0)
            continue;
        CSoundSampleNote note;
        note.pitch = quint8(p);
        note.velocity = qint8(std::clamp(tone.velocity, 0, 127));
        note.tuning = qint16(std::clamp(tuning, -32768, 32767));
        note.id = p + 200 * roundHalfAwaySat(1536.0 * tone.start.toDouble());
        note.toneIndex = k;
        // Reported as heard, like the play cursor.
        note.time = frameTime.frameToSec(settings.quantised ? doc->timeToFrame(beats.rhythmTToTime(tone.start.toDouble()))
                                                            : double(tone.startFrame));
        sample.insertByPitch(note);
    }
}

void SoundManager::on_noteOn(int hVoice, int nNote, int nVel, int nUserData, double dUserData)
{
    const int i = m_voiceHandles.indexOf(hVoice);
    if (i >= 0)
        emit si_noteOn(i, nNote - m_pitchShift, nVel, dUserData, nUserData);
}

void SoundManager::on_noteOff(int hVoice, int nNote)
{
    const int i = m_voiceHandles.indexOf(hVoice);
    if (i >= 0)
        emit si_noteOff(i, nNote - m_pitchShift);
}
