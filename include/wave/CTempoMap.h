#pragma once
// Piecewise-constant tempo between rhythm time (whole notes) and real time
// (seconds), both counted from the origin of the beat grid. Tempo is in seconds
// per whole note (2.0 = 120 quarter notes per minute). A value: its owner guards it.
#include <cstddef>
#include <vector>

class CTempoMap
{
public:
    // One segment at 2.0 s per whole note.
    CTempoMap();
    // One segment at the tempo, which must be > 0.
    explicit CTempoMap(double tempo);

    // Replaces the map by breakpoints rhythmT (the first 0.0, then strictly
    // increasing) and their tempi (> 0). A breakpoint not after the last accepted
    // one, or one that keeps the tempo, is skipped.
    void setFromRhythmT(const std::vector<double> &rhythmT, const std::vector<double> &tempo);

    // Lookups in O(log n) without allocation; negative arguments count as 0.
    double rhythmTToTime(double r) const;
    double timeToRhythmT(double t) const;
    double tempoAtRhythmT(double r) const;

    int segmentCount() const { return int(m_rhythmT.size()); }
    const std::vector<double> &segmentRhythmT() const { return m_rhythmT; }
    const std::vector<double> &segmentTime() const { return m_time; }
    const std::vector<double> &segmentTempo() const { return m_tempo; }

    bool operator==(const CTempoMap &o) const;
    bool operator!=(const CTempoMap &o) const { return !(*this == o); }

private:
    // The segment that contains x in the ascending vector v (its start <= x).
    static size_t segmentOf(const std::vector<double> &v, double x);

    std::vector<double> m_rhythmT;
    std::vector<double> m_time;
    std::vector<double> m_tempo;
};

// Seconds per whole note to quarter notes per minute, and back: 240 / x.
double tempoToBpm(double x);
