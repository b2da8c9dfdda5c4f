#pragma once
// The recognised tones of a recognition document, one list per voice, with the
// document's key and quantisation settings. Each tone carries spectrum frames
// (where the recogniser found it) and rhythm times (where the notation needs
// them). Changed on the GUI thread under the document's tone lock.
//
// So far the table holds what the quantisation needs: the tones, their two index
// orders and the two quantisation passes.
#include "wave/CFraction.h"
#include "wave/CMusicKey.h"
#include "wave/CQuantSettings.h"

#include <QVector>

#include <vector>

class BeatTab;

struct RecogTone
{
    // Equal in everything but the aligned times.
    bool operator==(const RecogTone &o) const;
    bool operator!=(const RecogTone &o) const { return !(*this == o); }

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

class RecogToneTable
{
public:
    RecogToneTable();

    // voiceCount empty voices; key and settings back to their defaults, with the
    // quantisation settings of a new document: no triplets, no chord time.
    void reset(int voiceCount);

    int voiceCount() const { return int(m_tones.size()); }
    const std::vector<RecogTone> &tones(int voice) const { return m_tones[size_t(voice)]; }
    std::vector<RecogTone> &tones(int voice) { return m_tones[size_t(voice)]; }
    const std::vector<int> &byFrame(int voice) const { return m_byFrame[size_t(voice)]; }
    const std::vector<int> &byTime(int voice) const { return m_byTime[size_t(voice)]; }

    // Rebuilds the orders by start frame and/or by rhythm start; voice -1 means all.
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
    bool hasOffRasterTones() const;

    CMusicKey key;
    CQuantSettings quant;

private:
    void setRhythmTimesOfVoice(int v, const BeatTab &beatTab, const CQuantSettings &settings);
    void calcAlignedTimesOfVoice(int v, const BeatTab &beatTab);

    std::vector<std::vector<RecogTone>> m_tones;
    std::vector<std::vector<int>> m_byFrame;
    std::vector<std::vector<int>> m_byTime;
    std::vector<bool> m_offRaster;
};
