/*
 * Converts tone times to rhythm time and fits them to a grid by repeated passes. Each tone starts
 * on the coarse raster, with a triplet grid as an alternative where the settings and the bar allow
 * one. A pass places the tones marked dirty, then looks for false chords, wrong order and
 * incomplete triplets; each finding narrows or switches off a grid and marks tones for the next
 * pass. When a pass finds nothing, triplet tones receive their durations, and the remaining ends
 * are derived from the final starts.
 */
#include "wave/RhythmQuant.h"

#include "Rounding.h"
#include "ToolsErr.h"

#include <algorithm>
#include <cmath>

void convertToneTimesToRhythmT(const std::vector<double> &starts, const std::vector<double> &ends,
                               const CTempoMap &tempoMap, std::vector<double> &startsOut,
                               std::vector<double> &endsOut)
{
    if (starts.size() != ends.size())
        ERR("convertToneTimesToRhythmT - Invalid vector sizes");
    startsOut.resize(starts.size());
    endsOut.resize(ends.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        startsOut[i] = tempoMap.timeToRhythmT(starts[i]);
        endsOut[i] = tempoMap.timeToRhythmT(ends[i]);
    }
}

namespace {

const CFraction ZERO(0, 1);

// Nearest integer, halves away from zero, kept inside 32 bits: rhythm times far
// beyond any recording, or NaN, cannot make the conversion undefined.
qint32 roundToInt32(double x)
{
    // The clamp below would let NaN through, because each comparison with it is false.
    if (std::isnan(x))
        return 0;
    return roundHalfAway(std::min(std::max(x, -2147483647.0), 2147483647.0));
}

bool isInteger(const CFraction &f)
{
    return f.denominator() == 1;
}

// Where a value lies on a triplet position: its reduced denominator has a factor 3.
bool onTripletPosition(const CFraction &f)
{
    // 1/12 and 5/24 qualify; 3/12 reduces to 1/4 and does not.
    return f.denominator() % 3 == 0;
}

int largestPowerOfTwoAtMost(int x)
{
    int p = 1;
    // Comparing with x / 2 keeps p from overflowing. For 24 the loop stops at 16; for 0 the result
    // is 1.
    while (p <= x / 2)
        p *= 2;
    return p;
}

// Holds references to the caller's vectors, so these must outlive it; the starts are worked out
// directly in the caller's output vector.
class Quantizer
{
public:
    Quantizer(const std::vector<double> &starts, const std::vector<double> &startsRT,
              const std::vector<double> &endsRT, const CMusicTime &timeSignature, const CFraction &upbeat,
              const CQuantSettings &settings, std::vector<CFraction> &startsOut, std::vector<CFraction> &endsOut);

    int run();

private:
    struct Group
    {
        CFraction step;
        int first = 0;
        int last = 0;
    };

    void setUpGrids(const CMusicTime &timeSignature, const CFraction &upbeat, int raster);
    CFraction placeOnGrid(double rhythmT, const CFraction &grid) const;
    void place(int i);
    void separate(int i);
    int chooseRefineTone(int i) const;
    bool checkTripletGroup(int i, CFraction step, Group *group) const;
    void setEnds();

    const std::vector<double> &m_starts;
    const std::vector<double> &m_startsRT;
    const std::vector<double> &m_endsRT;
    const CQuantSettings &m_settings;
    std::vector<CFraction> &m_out;
    std::vector<CFraction> &m_endsOut;
    const int m_n;

    CFraction m_bar;
    CFraction m_upbeat;
    double m_upbeatD = 0.0;
    // The finest plain grid that refinement aims for, and the distance used to force two tones
    // apart.
    const CFraction m_u = CFraction(1, 32);
    // The widest triplet step that fits the bar; zero rules out triplet groups.
    CFraction m_w;
    // The plain raster, and the triplet grid two thirds as wide; the latter is zero when triplets
    // are off.
    CFraction m_r;
    CFraction m_t;

    // Per tone: the current plain grid (zero means directly after the previous tone), the triplet
    // grid (zero means none), the grid for its end, and the triplet duration (zero for an ordinary
    // tone).
    std::vector<CFraction> m_j;
    std::vector<CFraction> m_k;
    std::vector<CFraction> m_n0;
    std::vector<CFraction> m_d;
    std::vector<char> m_dirty;
};

Quantizer::Quantizer(const std::vector<double> &starts, const std::vector<double> &startsRT,
                     const std::vector<double> &endsRT, const CMusicTime &timeSignature, const CFraction &upbeat,
                     const CQuantSettings &settings, std::vector<CFraction> &startsOut,
                     std::vector<CFraction> &endsOut)
    : m_starts(starts), m_startsRT(startsRT), m_endsRT(endsRT), m_settings(settings), m_out(startsOut),
      m_endsOut(endsOut), m_n(int(starts.size()))
{
    // Must come first, because the per-tone grids below are filled from its results.
    setUpGrids(timeSignature, upbeat, settings.raster);
    m_j.assign(m_n, m_r);
    m_k.assign(m_n, m_t);
    m_n0.assign(m_n, m_r);
    m_d.assign(m_n, ZERO);
    m_dirty.assign(m_n, 1);
    m_out.assign(m_n, ZERO);
    m_endsOut.assign(m_n, ZERO);
}

void Quantizer::setUpGrids(const CMusicTime &timeSignature, const CFraction &upbeat, int raster)
{
    // The bar as the score writes it: the denominator's next power of two.
    int denominator = 1;
    while (denominator < timeSignature.denominator && denominator < (1 << 30))
        denominator *= 2;
    m_bar = CFraction(timeSignature.numerator, denominator);
    // A whole number of beats, inside the bar.
    m_upbeat = CFraction::floorToRaster(upbeat, CFraction(1, denominator));
    // Rounding the denominator up can shorten the bar: 3/6 becomes 3/8, an upbeat of 2/5 is cut to
    // 3/8 and would fill the whole bar, so it becomes 0.
    if (m_upbeat >= m_bar)
        m_upbeat = CFraction::rasterRemainder(m_upbeat, m_bar);
    m_upbeatD = m_upbeat.toDouble();

    // A raster with a factor 3 would place tones on triplet positions without a
    // triplet grid, and the passes would never settle. Such a raster (and the
    // undefined 255) counts as the next lower of the offered rasters 1..32.
    const bool powerOfTwo = raster >= 1 && (raster & (raster - 1)) == 0;
    const int rasterEff = raster < 1 ? 1 : largestPowerOfTwoAtMost(powerOfTwo ? raster : std::min(raster, 32));

    // The loops below end after at most 31 doublings or halvings for any bar of
    // a power-of-two denominator; the counters only guard against overflow.
    m_w = ZERO;
    CFraction w(1, 48);
    if (isInteger(m_bar / w)) {
        // A 4/4 bar doubles 1/48 up to 1/3; a 3/4 bar stops at 1/12, since 1/6 does not divide it.
        for (int guard = 0; guard < 40 && isInteger(m_bar / (w * CFraction(2, 1))); ++guard)
            w = w * CFraction(2, 1);
        m_w = w;
    }
    m_r = CFraction(1, rasterEff);
    // Halves the raster until it divides the bar, so that every bar line is a grid point: raster 1
    // in 3/4 ends at 1/4.
    for (int guard = 0; guard < 40 && !isInteger(m_bar / m_r); ++guard)
        m_r = m_r / CFraction(2, 1);
    if (!isInteger(m_bar / m_r))
        m_r = CFraction(1, denominator);
    m_t = ZERO;
    const CFraction t = CFraction(2, 3) * m_r;
    if (m_settings.triplet == 1 && isInteger(m_bar / t))
        m_t = t;
}

CFraction Quantizer::placeOnGrid(double rhythmT, const CFraction &grid) const
{
    // Adding the upbeat counts the grid from the bar line instead of from time 0. With upbeat 1/4
    // and grid 1/2, time 0.3 gives 0.55 / 0.5, rounded to 1, and so 1/2 - 1/4 = 1/4.
    CFraction v = CFraction(roundToInt32((rhythmT + m_upbeatD) / grid.toDouble()), 1) * grid - m_upbeat;
    return v < ZERO ? ZERO : v;
}

void Quantizer::place(int i)
{
    CFraction start;
    if (m_j[i] != ZERO)
        start = placeOnGrid(m_startsRT[i], m_j[i]);
    else
        start = (i > 0 ? m_out[i - 1] : ZERO) + m_u;
    if (start < ZERO)
        start = ZERO;
    if (m_k[i] != ZERO) {
        const CFraction candidate = placeOnGrid(m_startsRT[i], m_k[i]);
        const double rt = m_startsRT[i];
        // The triplet place must be strictly nearer, so a tie stays plain. Time 0.34 lies 0.035
        // from 3/8 but 0.007 from 1/3, and the triplet wins.
        if (std::fabs(start.toDouble() - rt) > std::fabs(candidate.toDouble() - rt))
            start = candidate;
    }
    m_out[i] = start;
    m_dirty[i] = 0;
}

// Picks the tone with the coarser grid; with equal grids the one placed further from its real
// time, and the later one on a tie.
int Quantizer::chooseRefineTone(int i) const
{
    if (m_j[i] > m_j[i + 1])
        return i;
    if (m_j[i + 1] > m_j[i])
        return i + 1;
    const double errI = std::fabs(m_out[i].toDouble() - m_startsRT[i]);
    const double errNext = std::fabs(m_out[i + 1].toDouble() - m_startsRT[i + 1]);
    return errI > errNext ? i : i + 1;
}

// Moves nothing itself: it only changes grids and marks tones, and the next pass places them.
// Plain grids are only halved or zeroed and triplet grids only zeroed; raising one again could
// keep the passes from ending.
void Quantizer::separate(int i)
{
    const int p = chooseRefineTone(i);
    if (m_j[p] > m_u) {
        m_j[p] = m_j[p] / CFraction(2, 1);
        m_dirty[p] = 1;
        return;
    }
    // The grid is already the finest: tone i back to its plain grid, the next one
    // u after it.
    m_j[i + 1] = ZERO;
    m_k[i] = ZERO;
    m_k[i + 1] = ZERO;
    m_dirty[i] = 1;
    m_dirty[i + 1] = 1;
}

// Tells whether tone i belongs to a complete triplet: all tones within three steps lie on the step
// grid and each third is occupied. The group is written only on success.
bool Quantizer::checkTripletGroup(int i, CFraction step, Group *group) const
{
    if (step == ZERO || step > m_w)
        return false;
    const CFraction three(3, 1);
    for (;;) {
        const CFraction r = (m_upbeat + m_out[i]) / step;
        if (!isInteger(r))
            return false;
        // The start of the three steps that hold tone i, counted from the bar line; a triplet that
        // would begin before time 0 is refused.
        const CFraction g0 = CFraction(r.numerator() / 3, 1) * three * step - m_upbeat;
        if (g0 < ZERO)
            return false;
        const CFraction g1 = g0 + three * step;
        int first = i;
        while (first > 0 && m_out[first - 1] >= g0)
            --first;
        int last = i;
        while (last < m_n - 1 && m_out[last + 1] < g1)
            ++last;
        bool seen[3] = {false, false, false};
        bool clean = true;
        for (int k = first; k <= last && clean; ++k) {
            const CFraction h = (m_upbeat + m_out[k]) / step;
            if (!isInteger(h))
                clean = false;
            else
                seen[((h.numerator() % 3) + 3) % 3] = true;
        }
        if (clean && seen[0] && seen[1] && seen[2]) {
            group->step = step;
            group->first = first;
            group->last = last;
            return true;
        }
        // A wider triplet may still fit. Tones at 0, 1/6 and 1/3 leave the middle third empty at
        // step 1/12, but fill all three at step 1/6.
        step = step * CFraction(2, 1);
        if (step > m_w)
            return false;
    }
}

int Quantizer::run()
{
    // The passes end for every input once the grids above are set up; this bound
    // lies far above the proven one and only keeps a broken invariant from hanging.
    const int maxPasses = 64 + 16 * m_n;
    int passes = 0;
    Group group;
    while (passes < maxPasses) {
        ++passes;
        bool changed = false;
        for (int i = 0; i < m_n; ++i)
            if (m_dirty[i])
                place(i);
        const double chordSec = m_settings.minChordTimeMs * 0.001;
        for (int i = 0; i + 1 < m_n; ++i) {
            // Tones at one place may stay together as a chord only if their real starts are at
            // most the chord time apart.
            if (m_out[i] == m_out[i + 1] && m_starts[i + 1] - m_starts[i] > chordSec) {
                separate(i);
                changed = true;
            }
        }
        for (int i = 0; i + 1 < m_n; ++i) {
            if (m_out[i] > m_out[i + 1]) {
                separate(i);
                changed = true;
            }
        }
        for (int i = 0; i < m_n; ++i) {
            // A triplet position without a complete group loses its triplet grid and falls back to
            // the plain one.
            if (onTripletPosition(m_upbeat + m_out[i]) && !checkTripletGroup(i, m_k[i], &group)) {
                m_k[i] = ZERO;
                m_dirty[i] = 1;
                changed = true;
            }
        }
        if (!changed)
            break;
    }

    for (int i = 0; i < m_n; ++i) {
        if (onTripletPosition(m_upbeat + m_out[i]) && checkTripletGroup(i, m_k[i], &group))
            for (int k = group.first; k <= group.last; ++k)
                m_d[k] = group.step;
    }
    setEnds();
    return passes;
}

void Quantizer::setEnds()
{
    for (int i = 0; i < m_n; ++i) {
        if (m_d[i] != ZERO)
            m_endsOut[i] = m_out[i] + m_d[i];
        else
            m_endsOut[i] = placeOnGrid(m_endsRT[i], m_n0[i]);
    }
    // Zero means that no rest is kept, so ends are stretched to the next start or bar line.
    const CFraction smallestRest = m_settings.rest0 != 0 ? CFraction(1, m_settings.rest0) : ZERO;
    int i = 0;
    while (i < m_n) {
        if (m_d[i] != ZERO) {
            ++i;
            continue;
        }
        const CFraction s = m_out[i];
        int j = i;
        while (j + 1 < m_n && m_out[j + 1] == s)
            ++j;
        CFraction end(-1, 1);
        // All tones of a chord share the latest of their ends.
        for (int k = i; k <= j; ++k)
            end = std::max(end, m_endsOut[k]);
        // A tone whose end rounds onto its start still lasts one raster step.
        if (end <= s)
            end = s + m_n0[i];
        const bool hasNext = j + 1 < m_n;
        // A voice does not overlap itself: the next start cuts the chord off.
        if (hasNext && m_out[j + 1] < end)
            end = m_out[j + 1];
        // The next bar line at or after the end.
        CFraction barLine = CFraction::floorToRaster(m_upbeat + end, m_bar);
        if (barLine != m_upbeat + end)
            barLine += m_bar;
        CFraction limit = barLine - m_upbeat;
        if (hasNext && m_out[j + 1] < limit)
            limit = m_out[j + 1];
        // Closes gaps shorter than the smallest rest. With rest0 = 8, an end at 3/8 and the next
        // start at 7/16 leave 1/16, so the end moves to 7/16; a gap of exactly 1/8 stays.
        if (smallestRest == ZERO || limit - end < smallestRest)
            end = limit;
        for (int k = i; k <= j; ++k)
            m_endsOut[k] = end;
        i = j + 1;
    }
}

} // namespace

void quantizeToneRhythmTimes(const std::vector<double> &starts, const std::vector<double> &ends,
                             const std::vector<double> &startsRT, const std::vector<double> &endsRT,
                             const CMusicTime &timeSignature, const CFraction &upbeat,
                             const CQuantSettings &settings, std::vector<CFraction> &startsOut,
                             std::vector<CFraction> &endsOut, int *passesOut)
{
    if (ends.size() != starts.size() || startsRT.size() != starts.size() || endsRT.size() != starts.size())
        ERR("quantizeToneRhythmTimes - Invalid vector sizes");
    const CFraction bar = timeSignature.barLength();
    // Checked against the bar as given; the grid setup later fits the upbeat to the corrected bar.
    if (upbeat < ZERO || upbeat >= bar)
        ERR("quantizeToneRhythmTimes - Invalid time upbeat");
    Quantizer quantizer(starts, startsRT, endsRT, timeSignature, upbeat, settings, startsOut, endsOut);
    const int passes = quantizer.run();
    if (passesOut)
        *passesOut = passes;
}
