/*
 * Converts between rhythm time and seconds through three parallel vectors that hold each segment's
 * start on both scales and its tempo. Building the map adds up the segment lengths once, so a
 * lookup only finds the segment and interpolates inside it. The last segment has no end: its tempo
 * holds for all later positions.
 */
#include "wave/CTempoMap.h"

#include "ToolsErr.h"

#include <algorithm>

CTempoMap::CTempoMap() : CTempoMap(2.0)
{
}

CTempoMap::CTempoMap(double tempo)
{
    // Written as !(> 0) so that a NaN tempo is refused as well.
    if (!(tempo > 0.0))
        ERR("CTempoMap::CTempoMap - Invalid tempo value");
    m_rhythmT = {0.0};
    m_time = {0.0};
    m_tempo = {tempo};
}

void CTempoMap::setFromRhythmT(const std::vector<double> &rhythmT, const std::vector<double> &tempo)
{
    if (rhythmT.size() != tempo.size() || rhythmT.empty())
        ERR("CTempoMap::setFromRhythmT - Invalid vector sizes");
    if (rhythmT[0] != 0.0)
        ERR("CTempoMap::setFromRhythmT - dRhythmT[0] must be 0.0");
    for (double t : tempo)
        if (!(t > 0.0))
            ERR("CTempoMap::setFromRhythmT - Invalid tempo value");

    m_rhythmT.clear();
    m_time.clear();
    m_tempo.clear();
    // -1.0 lies below the first breakpoint 0.0 and equals no positive tempo, so the first entry
    // passes both tests.
    double lastR = -1.0;
    double lastT = -1.0;
    for (size_t i = 0; i < rhythmT.size(); ++i) {
        // !(>) also skips a NaN breakpoint, which would break the ordering.
        if (!(rhythmT[i] > lastR) || tempo[i] == lastT)
            continue;
        double time = 0.0;
        if (!m_rhythmT.empty()) {
            const size_t k = m_rhythmT.size() - 1;
            // With breakpoints 0.0 and 1.5 and a first tempo of 2.0, the second segment starts at
            // 0 + 1.5 * 2.0 = 3.0 s.
            time = m_time[k] + (rhythmT[i] - m_rhythmT[k]) * m_tempo[k];
        }
        m_rhythmT.push_back(rhythmT[i]);
        m_time.push_back(time);
        m_tempo.push_back(tempo[i]);
        lastR = rhythmT[i];
        lastT = tempo[i];
    }
}

size_t CTempoMap::segmentOf(const std::vector<double> &v, double x)
{
    // The first breakpoint is 0.0 and x >= 0, so the upper bound is never the first.
    const auto it = std::upper_bound(v.begin(), v.end(), x);
    return it == v.begin() ? 0 : size_t(it - v.begin()) - 1;
}

double CTempoMap::rhythmTToTime(double r) const
{
    r = std::max(r, 0.0);
    const size_t k = segmentOf(m_rhythmT, r);
    return m_time[k] + (r - m_rhythmT[k]) * m_tempo[k];
}

double CTempoMap::timeToRhythmT(double t) const
{
    t = std::max(t, 0.0);
    // Positive tempi make m_time ascend like m_rhythmT, so the same search works here.
    const size_t k = segmentOf(m_time, t);
    return m_rhythmT[k] + (t - m_time[k]) / m_tempo[k];
}

double CTempoMap::tempoAtRhythmT(double r) const
{
    r = std::max(r, 0.0);
    return m_tempo[segmentOf(m_rhythmT, r)];
}

bool CTempoMap::operator==(const CTempoMap &o) const
{
    return m_rhythmT == o.m_rhythmT && m_time == o.m_time && m_tempo == o.m_tempo;
}

double tempoToBpm(double x)
{
    // Four quarter notes per whole note times 60 seconds give 240.
    return 240.0 / x;
}
