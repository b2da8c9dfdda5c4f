#pragma once
// Lanes of overlapping tones of one pitch. The tone views draw every tone as a
// box one semitone high; where tones of the same pitch overlap in time (within
// a voice or across voices) the row is divided into lanes so that every box
// stays visible. Each tone gets {count, lane}: the number of lanes of its
// overlap cluster and its own lane (0 <= lane < count); a tone that overlaps
// nothing of its pitch has {1, 0}.
//
// Two tables are kept: one over the frame intervals [startFrame, endFrame) and
// one over the quantised intervals [quantStart, quantEnd). Both are built from
// the document's per-voice interval maps of its tone table, never while
// painting. A lookup outside the tables (a caller between a tone change and
// the rebuild) gives {1, 0}.
//
// GUI thread only.
#include "kernel/recogDoc/IntervalMap.h"

#include <QVector>

#include <vector>

class RecogDoc;
class RecogView;

class LaneTable
{
public:
    struct Pair
    {
        int count = 1;
        int lane = 0;
        bool operator==(const Pair &o) const { return count == o.count && lane == o.lane; }
        bool operator!=(const Pair &o) const { return !(*this == o); }
    };
    using Table = QVector<QVector<Pair>>;

    LaneTable(RecogDoc *doc, RecogView *view);

    // buildFrames, then buildQuant.
    void rebuild();
    void buildFrames();
    void buildQuant();

    Pair frameLane(int voice, int tone) const { return lookup(m_frameLanes, voice, tone); }
    Pair quantLane(int voice, int tone) const { return lookup(m_quantLanes, voice, tone); }
    const Table &frameLanes() const { return m_frameLanes; }
    const Table &quantLanes() const { return m_quantLanes; }

    // One voice's input to the sweep: the boundaries of its interval map with
    // the tone indices listed at each, and the pitch of each of its tones.
    template <typename K> struct VoiceInput
    {
        const IntervalMap<K> *map = nullptr;
        std::vector<int> pitches;
    };
    // The sweep over the voices' maps: every tone gets its pair. Rows are
    // pitch - lowestPitch, numRows of them; a tone whose pitch lies outside
    // the rows, or an index outside its voice's tone list, keeps {1, 0}.
    template <typename K>
    static Table sweep(const std::vector<VoiceInput<K>> &voices, int lowestPitch, int numRows);

private:
    static Pair lookup(const Table &table, int voice, int tone);

    RecogDoc *m_doc;
    RecogView *m_view;
    Table m_frameLanes;
    Table m_quantLanes;
};
