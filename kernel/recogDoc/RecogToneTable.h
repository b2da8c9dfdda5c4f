#pragma once
// The recognised tones of a recognition document, one list per voice, with the
// document's recognition parameters, key and quantisation settings. Each tone
// carries spectrum frames (where the recogniser found it) and rhythm times
// (where the notation needs them). Per voice the table keeps two index orders
// and two interval maps (frame and rhythm time -> sounding tones), so views and
// the note playback find the tones of a moment without scanning the lists, and
// a flag telling whether some tone lies off the fine alignment raster.
//
// Changed on the GUI thread only, under the document's tone lock wherever
// another thread (the note playback) may read; no lock of its own.
#include "kernel/recogDoc/IntervalMap.h"
#include "kernel/recogDoc/RecogSelTone.h"
#include "wave/CFraction.h"
#include "wave/CMusicKey.h"
#include "wave/CQuantSettings.h"
#include "wave/RecogParams.h"

#include <QVector>

#include <vector>

class BeatTab;
struct SerArchive;

struct RecogTone
{
    // Equal in everything but the aligned times.
    bool operator==(const RecogTone &o) const;
    bool operator!=(const RecogTone &o) const { return !(*this == o); }

    // The frames of the rhythm times through the beat table: the nearest tick
    // (floor(x + 0.5)) of each time, the start kept in [0, ticks - 1] and the end
    // in [start + 1, ticks].
    void setFramesFromTimes(const BeatTab &beatTab);
    // start != quantStart or end != quantEnd.
    bool isOffRaster() const { return start != quantStart || end != quantEnd; }

    qint32 pitch = 60;
    qint32 velocity = 100;
    qint32 flag = 1;
    qint32 startFrame = 0;
    qint32 endFrame = 1; // exclusive
    CFraction start = CFraction(0, 1);
    CFraction end = CFraction(1, 4);
    // start and end on the fine alignment raster.
    CFraction quantStart = CFraction(0, 1);
    CFraction quantEnd = CFraction(1, 4);
};

using RecogToneLists = std::vector<std::vector<RecogTone>>;

class RecogToneTable
{
public:
    RecogToneTable();

    // voiceCount empty voices; parameters, key and settings back to their
    // defaults, with the quantisation settings of a new document: no triplets,
    // no chord time.
    void reset(int voiceCount);

    int voiceCount() const { return int(m_tones.size()); }
    const RecogToneLists &tones() const { return m_tones; }
    const std::vector<RecogTone> &tones(int voice) const { return m_tones[size_t(voice)]; }
    // Changing a list leaves its orders, maps and flag to the caller's reindex
    // and calcAlignedTimes.
    std::vector<RecogTone> &tones(int voice) { return m_tones[size_t(voice)]; }
    const std::vector<int> &byFrame(int voice) const { return m_byFrame[size_t(voice)]; }
    const std::vector<int> &byTime(int voice) const { return m_byTime[size_t(voice)]; }
    const IntervalMap<int> &frameMap(int voice) const { return m_frameMap[size_t(voice)]; }
    const IntervalMap<double> &timeMap(int voice) const { return m_timeMap[size_t(voice)]; }

    // Installs new tone lists, also of another voice count (the operations'
    // undo and redo), and re-indexes every voice in both orders. Every voice's
    // off-raster flag is taken from its new tones, so the flags stay one per
    // voice and belong to the voice they stand for.
    void setTones(const RecogToneLists &lists);

    // Rebuilds the orders by start frame and/or by rhythm start, each with its
    // interval map; voice -1 means all voices (and fits the index vectors to
    // the voice count). A voice outside the table is left alone.
    void reindex(int voice, bool byFrame, bool byTime);

    // The settings a voice quantises with: its own, or the global ones when its
    // raster is undefined.
    CQuantSettings effectiveQuant(const CQuantSettings &voiceQuant) const;

    // First pass, voice -1 for all: frames into seconds from the first beat, into
    // rhythm time through the beat table's tempo map, quantised with the voice's
    // effective settings (voiceQuant[v]; a voice without an entry uses the global
    // settings); the results become start and end. Needs the byFrame order.
    void setRhythmTimes(int voice, const BeatTab &beatTab, const QVector<CQuantSettings> &voiceQuant);

    // Second pass, voice -1 for all: start and end quantised once more on the fine
    // raster {32, 32, triplets, no chord time}; the results become quantStart and
    // quantEnd, and the voice is marked off-raster when they differ. Needs byTime.
    void calcAlignedTimes(int voice, const BeatTab &beatTab);

    bool isOffRaster(int voice) const { return m_offRaster[size_t(voice)]; }
    const std::vector<bool> &offRaster() const { return m_offRaster; }
    bool hasOffRasterTones() const;
    // The tones that "Tonkästchen angleichen" moves: of every voice marked off
    // the raster, in voice order and list order, each tone off the raster.
    QVector<RecogSelTone> tonesOffQuant() const;

    // Archive form inside the project file: version 1, parameters, key,
    // settings, the tones per voice, the off-raster flags as stored. Loading
    // reads into a new table and takes it only when the whole table was read
    // and passed its checks (counts against the bytes left, positive
    // denominators, a key the program can show); otherwise this table keeps
    // its content and the stream reports ReadPastEnd or ReadCorruptData. A
    // newer stored version of the table or of a tone raises
    // WrongVersionException, also leaving this table as it was.
    void serialize(SerArchive &ar);

    // The check a project reader runs after loading, against the recording's
    // beat table: every frame within [0, ticks], every rhythm time within the
    // recording's rhythm span widened by a bar and a whole note on both sides
    // (the quantiser may round the last tone's end to the bar). A table that
    // fails it would make the quantiser write without bound.
    bool fitsRecording(const BeatTab &beatTab) const;

    RecogParams params;
    CMusicKey key;
    CQuantSettings quant;

private:
    // The voices first..last named by a voice argument (-1: all); empty when the
    // voice lies outside the table.
    void voiceRange(int voice, int &first, int &last) const;
    void setRhythmTimesOfVoice(int v, const BeatTab &beatTab, const CQuantSettings &settings);
    void calcAlignedTimesOfVoice(int v, const BeatTab &beatTab);
    bool computeOffRaster(int v) const;
    bool loadTones(SerArchive &ar);

    RecogToneLists m_tones;
    std::vector<std::vector<int>> m_byFrame;
    std::vector<std::vector<int>> m_byTime;
    std::vector<IntervalMap<int>> m_frameMap;
    std::vector<IntervalMap<double>> m_timeMap;
    std::vector<bool> m_offRaster;
};
