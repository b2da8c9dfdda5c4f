#pragma once
// Note recognition: turns the tone areas of one sharpness level into the tones
// of every voice of a document. The voices are grouped by instrument group, each
// group is cut into clusters of voices whose pitch ranges overlap, and every
// cluster is divided, tracked and completed with chords on its own
// (NeuroRecogCluster.h).
//
// Runs on the finishing run's worker thread; it reads the tone-area result only
// through its locking readers and works on the caller's copies of the settings.
#include <QVector>
#include <QtGlobal>

class CBackgrWorkProt;
class CTempoMap;
class ToneAreaResult;
class ToneRecog;
struct RecogParams;
struct VoiceRecogSettings;

// One recognised tone of a voice.
struct NeuroRecogTone
{
    qint32 pitch = 60;
    // +1 sharp, -1 flat under the document key; 1 where none was chosen.
    qint32 alter = 1;
    qint32 startFrame = 0;
    // The spectrum sample after the tone's last one.
    qint32 endFrame = 1;

    bool operator==(const NeuroRecogTone &o) const
    {
        return pitch == o.pitch && alter == o.alter && startFrame == o.startFrame && endFrame == o.endFrame;
    }
    bool operator!=(const NeuroRecogTone &o) const { return !(*this == o); }
};

// What one voice cluster looked like inside the recognition, for the research
// view of the tone carpet.
struct NeuroRecogPitchPaths
{
    qint32 loPitch = 0;
    qint32 hiPitch = 0;
    // Voice indices, lowest voice first.
    QVector<qint32> voices;
    qint32 numSegments = 0;
    // numSegments + 1 area indices.
    QVector<qint32> segmentAreas;
    // [band row from loPitch][segment]: owning voice index or -1, after the
    // amplitude division and after whole tone runs were reassigned.
    QVector<QVector<qint32>> ownerBefore;
    QVector<QVector<qint32>> ownerAfter;
    // [cluster position][segment]: MIDI pitch of the voice's path; empty for an
    // untracked voice.
    QVector<QVector<qint32>> paths;

    // ownerAfter for kind 1, ownerBefore otherwise.
    const QVector<QVector<qint32>> &pathsFor(int kind) const { return kind == 1 ? ownerAfter : ownerBefore; }
};

// What note recognition reads of the tone recogniser it is bound to.
struct NeuroRecogEnv
{
    // Lowest MIDI pitch of the recogniser: row 0 of every band.
    qint32 minPitch0 = 21;
    double stdPitchFrq = 440.0;
    // Seconds per spectrum sample.
    double specSampleTime = 0.01;

    double timeOfTick(int index) const { return index * specSampleTime; }
};

// Recognises all voices: results gets one tone list per voice, in voice order.
// False when the protocol answered cancel; the results then hold what was done
// so far and are to be discarded. Ends the program for an empty voice list.
//
// Settings that only damaged files can bring are tamed so that no table is read
// out of range: a sharpness outside 0..4 is moved to the nearest level, an
// instrument group outside 0..6 counts as the default neutral group, pitch
// limits are kept to MIDI 0..127, and a voice whose lowest pitch lies above its
// highest has no pitches and gets no tones.
bool runNeuroRecog(const NeuroRecogEnv &env, const ToneAreaResult &areas, const RecogParams &params,
                   const QVector<VoiceRecogSettings> &voices, int firstBeatTick, const CTempoMap &tempoMap,
                   int keyFifths, QVector<QVector<NeuroRecogTone>> &results, CBackgrWorkProt *prot,
                   QVector<NeuroRecogPitchPaths> *pitchPaths);

// The sharpness level that recognition uses for a stored one.
int neuroRecogLevel(const RecogParams &params);

// The note recogniser of a recognition document, bound to its tone recogniser,
// from which it takes the lowest pitch, the standard pitch and the sample time.
class NeuroRecog
{
public:
    // Binds (again) to a recogniser; null ends the program.
    void init(ToneRecog *toneRecog);
    bool isInit() const { return m_toneRecog != nullptr; }

    // runNeuroRecog with the bound recogniser; ends the program when unbound.
    bool doRecog(const ToneAreaResult &areas, const RecogParams &params, const QVector<VoiceRecogSettings> &voices,
                 int firstBeatTick, const CTempoMap &tempoMap, int keyFifths,
                 QVector<QVector<NeuroRecogTone>> &results, CBackgrWorkProt *prot,
                 QVector<NeuroRecogPitchPaths> *pitchPaths) const;

private:
    ToneRecog *m_toneRecog = nullptr;
};
