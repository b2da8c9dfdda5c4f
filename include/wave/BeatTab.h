#pragma once
// The beats and bar lines of one recording on the spectrum's grid (one tick per
// spectrum sample), the user's beat marks, and the mapping between real time and
// rhythm time (whole notes from the first beat) that follows from the beats.
#include "wave/BeatRecog3.h"
#include "wave/CFraction.h"
#include "wave/CInterSplineExt.h"
#include "wave/CMusicTime.h"
#include "wave/CTempoMap.h"

#include <QVector>

#include <vector>

struct SerArchive;
class ToneAreaResult;

// A user's mark: kind 0 is a bar line, any other kind (the program sets 1) a beat
// of any position.
struct BeatTabMark
{
    qint32 tick = 0;
    qint32 kind = 1;

    bool operator==(const BeatTabMark &o) const { return tick == o.tick && kind == o.kind; }
    bool operator!=(const BeatTabMark &o) const { return !(*this == o); }
};

struct BeatTabBeat
{
    BeatTabBeat() = default;
    BeatTabBeat(qint32 tick, qint32 bar, qint32 beatInBar) : tick(tick), bar(bar), beatInBar(beatInBar) {}

    bool operator==(const BeatTabBeat &o) const
    {
        return tick == o.tick && bar == o.bar && beatInBar == o.beatInBar;
    }

    qint32 tick = 0;
    qint32 bar = 0;       // bar lines met so far: 0 in an upbeat, 1 in the first full bar
    qint32 beatInBar = 0; // 0 on the bar line
};

// A value owned by the recognition document, whose locks cover it.
class BeatTab
{
public:
    BeatTab();

    // Sets the grid; back to 4/4 without marks or beats.
    void init(qint32 tickCount, double tickLength);

    // recogBeats, then updateDerived.
    void recalc(const ToneAreaResult &toneAreas);

    // The tracker's inputs for this table's grid and time signature, with the
    // given marks (ascending ticks; marks off the grid are left out).
    void prepareBeatRecog(const QVector<BeatTabMark> &marks, const ToneAreaResult &toneAreas,
                          BeatRecog3::Params &params, std::vector<double> &onsetMeasure,
                          std::vector<double> &distMeasure, std::vector<qint32> &constraint,
                          std::vector<qint32> &barConstraint) const;

    // Tracks the beats with this table's marks and numbers them into bars.
    void recogBeats(const ToneAreaResult &toneAreas);

    // First beat tick, tempo map, upbeat and tempo curve from the beats.
    void updateDerived();

    // Seconds of a rhythm time (negative counts as 0), and back; -1 before the first beat.
    double rhythmTToTime(double rhythmT) const;
    double timeToRhythmT(double sec) const;

    // The bar line at or before / at or after a rhythm time (negative counts as 0).
    CFraction floorToBarRhythmT(const CFraction &rhythmT) const;
    CFraction ceilToBarRhythmT(const CFraction &rhythmT) const;
    bool isOnBeatRaster(const CFraction &rhythmT) const;

    // Index of the beat or mark exactly at the tick, -1 when there is none.
    qint32 beatIndexAt(qint32 tick) const;
    qint32 markIndexAt(qint32 tick) const;

    // The tempo in beats (time-signature denominators) per minute, the median
    // of the tempo map taken in the middle of every beat; 0 without two beats.
    double medianBpm() const;

    // Ticks of one bar at 300 beats per minute, and of 0.2 s; both at least 1.
    qint32 minBarDistTicks() const;
    qint32 pickDistTicks() const;
    double duration() const;

    // A stored table that fails its checks (counts beyond the data, ticks off the
    // grid or out of order, no positive tick length or one that gives the beats
    // no finite tempo curve, a time signature the program cannot set) leaves this
    // table unchanged and the stream's status ReadCorruptData; a newer stored
    // version raises WrongVersionException.
    void serialize(SerArchive &ar);

    qint32 tickCount() const { return m_tickCount; }
    double tickLength() const { return m_tickLength; }
    const CMusicTime &musicTime() const { return m_musicTime; }
    void setMusicTime(const CMusicTime &t) { m_musicTime = t; }
    const QVector<BeatTabMark> &marks() const { return m_marks; }
    void setMarks(const QVector<BeatTabMark> &marks) { m_marks = marks; }
    const QVector<BeatTabBeat> &beats() const { return m_beats; }
    // New beats (ascending ticks); the derived fields follow.
    void setBeats(const QVector<BeatTabBeat> &beats);
    qint32 firstBeatTick() const { return m_firstBeatTick; }
    const CTempoMap &tempoMap() const { return m_tempoMap; }
    const CFraction &upbeat() const { return m_upbeat; }
    // Not const: the spline remembers its last segment. One thread at a time.
    CInterSplineExt &tempoCurve() { return m_tempoCurve; }
    bool constraintsHonoured() const { return m_constraintsHonoured; }
    void setConstraintsHonoured(bool b) { m_constraintsHonoured = b; }

private:
    static bool storedTableValid(qint32 tickCount, double tickLength, const CMusicTime &time,
                                 const QVector<BeatTabMark> &marks, const QVector<BeatTabBeat> &beats);

    qint32 m_tickCount = 1;
    double m_tickLength = 0.01;
    CMusicTime m_musicTime;
    QVector<BeatTabMark> m_marks;
    QVector<BeatTabBeat> m_beats;
    qint32 m_firstBeatTick = 0;
    CTempoMap m_tempoMap;
    CFraction m_upbeat;
    CInterSplineExt m_tempoCurve;
    bool m_constraintsHonoured = false;
};
