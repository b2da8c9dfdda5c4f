#include "wave/ToneAreaResult.h"

#include "ParallelFor.h"
#include "Rounding.h"
#include "SerArchive.h"
#include "ToolsErr.h"
#include "wave/AlterRecog.h"
#include "wave/CMusicKey.h"
#include "wave/PitchHelpers.h"
#include "wave/RecogInstr.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

const AreaTone kNoTone{AreaTone::STATE_NONE, 0};

constexpr qint32 kMaxMidiPitch = 127;

bool groupIndexOk(int group)
{
    return group == 0 || group == 1;
}

// Everything a stored result holds, read before any of it replaces the live
// tables, so a damaged record leaves the result untouched.
struct StoredTables
{
    qint32 minPitch = 0;
    qint32 maxPitch = 0;
    qint32 numPitches = 0;
    double stdPitchFrq = 0.0;
    qint32 numSamples = 0;
    double fullAmpl = 0.0;
    std::vector<float> ampl;
    std::vector<float> amplSmooth;
    std::vector<float> amplLong;
    std::vector<float> onsetEnv;
    float onsetEnvMax = 0.0f;
    std::vector<int> areaCounts;
    std::vector<std::vector<int>> areaBounds;
    std::vector<std::vector<std::vector<AreaTone>>> toneStates;
    std::vector<std::vector<std::vector<float>>> areaAmpls;

    // The header's pitch range: MIDI pitches, as many as a project can hold. Its
    // tables (and the derived ones, 13 keys deep) are sized by it.
    bool pitchRangeValid() const
    {
        return minPitch >= 0 && maxPitch <= kMaxMidiPitch && minPitch <= maxPitch
            && numPitches == maxPitch - minPitch + 1;
    }

    // The shape every reader and the rebuild of the derived tables index by.
    bool consistent() const
    {
        if (!(std::isfinite(stdPitchFrq) && stdPitchFrq > 0.0))
            return false;
        if (numSamples < 0 || !pitchRangeValid())
            return false;
        const size_t ns = size_t(numSamples);
        if (ampl.size() != ns || amplSmooth.size() != ns || amplLong.size() != ns || onsetEnv.size() != ns)
            return false;
        if (areaCounts.size() != size_t(TONE_AREA_LEVELS) || areaBounds.size() != size_t(TONE_AREA_LEVELS)
            || toneStates.size() != size_t(TONE_AREA_LEVELS) || areaAmpls.size() != size_t(TONE_AREA_LEVELS))
            return false;
        for (int level = 0; level < TONE_AREA_LEVELS; ++level) {
            const int nA = areaCounts[size_t(level)];
            const std::vector<int> &bounds = areaBounds[size_t(level)];
            if (nA < 0 || bounds.size() != size_t(nA) + 1 || bounds.front() < 0)
                return false;
            for (size_t a = 1; a < bounds.size(); ++a)
                if (bounds[a] < bounds[a - 1])
                    return false;
            // A level without areas keeps the single bound 0 of a fresh result.
            if (nA > 0 && bounds.back() != numSamples)
                return false;
            if (nA == 0 && bounds.back() != 0)
                return false;
            if (toneStates[size_t(level)].size() != size_t(numPitches)
                || areaAmpls[size_t(level)].size() != size_t(numPitches))
                return false;
            for (int p = 0; p < numPitches; ++p)
                if (toneStates[size_t(level)][size_t(p)].size() != size_t(nA)
                    || areaAmpls[size_t(level)][size_t(p)].size() != size_t(nA))
                    return false;
        }
        return true;
    }
};

// Count, pitches, entries: one byte per entry, (groups << 2) | state.
void serToneStates(SerArchive &ar, std::vector<std::vector<std::vector<AreaTone>>> &states)
{
    qint32 levels = qint32(states.size());
    if (!serCount(ar, levels, 4))
        return;
    if (!ar.isStoring())
        states.assign(size_t(levels), {});
    for (auto &level : states) {
        qint32 pitches = qint32(level.size());
        if (!serCount(ar, pitches, 4))
            return;
        if (!ar.isStoring())
            level.assign(size_t(pitches), {});
        for (auto &entries : level) {
            qint32 count = qint32(entries.size());
            if (!serCount(ar, count, 1))
                return;
            if (ar.isStoring()) {
                for (const AreaTone &e : entries)
                    serBYTEO(ar, char(((e.groups << 2) | e.state) & 0xff));
                continue;
            }
            entries.assign(size_t(count), AreaTone());
            for (AreaTone &e : entries) {
                char c = 0;
                serBYTE(ar, c);
                const unsigned b = static_cast<unsigned char>(c);
                e.state = qint32(b & 3u);
                e.groups = qint32(b >> 2);
            }
        }
    }
}

using PitchClassProfile = std::array<double, 12>;

// Neighbours added one by one before the rest of a widening vote is found in
// one go. Real recordings stay well below it; a crafted result whose tones all
// stay uncertain would otherwise cost time quadratic in its areas.
constexpr int kExactWideningSteps = 64;

// The order in which a vote that covers the areas lo..hi around a tone's first
// area (which starts at sample s) widens: the nearer of the next left and right
// neighbour first, measured from s to the end of the left one and to the start
// of the right one, a tie to the right; once one side is used up, the other.
// Both distances only grow along their side, so the order is a merge of the two
// sides, and its first t neighbours are the first i on the left and t - i on
// the right.
struct WideningOrder
{
    const std::vector<int> &bounds;
    int s;
    int lo;
    int hi;
    int nA;

    int leftCount() const { return lo; }
    int rightCount() const { return nA - 1 - hi; }
    // Distance of the x-th left neighbour (area lo - 1 - x), and of the y-th
    // right one (area hi + 1 + y).
    qint64 leftKey(int x) const { return qint64(s) - bounds[size_t(lo - x)]; }
    qint64 rightKey(int y) const { return qint64(bounds[size_t(hi + 1 + y)]) - s; }

    // How many of the first t neighbours lie on the left: the largest i whose
    // (i-1)-th left neighbour comes before the (t-i)-th right one.
    int leftOf(int t) const
    {
        int a = std::max(0, t - rightCount());
        int b = std::min(t, leftCount());
        while (a < b) {
            const int i = a + (b - a + 1) / 2;
            if (leftKey(i - 1) < rightKey(t - i))
                a = i;
            else
                b = i - 1;
        }
        return a;
    }
};

// The rest of a widening vote at once: the fewest further neighbours after which
// the certainty exceeds the threshold (or all of them), found over the running
// sums of the profiles by doubling the count, then halving the last step (the
// sums read stay near the tone). Amplitudes are not negative, so the certainty
// only grows as areas join and the search stops where the step by step widening
// would; the sums differ from it only by rounding. Returns the vote's answer and
// sets its certainty.
int widenAtOnce(const WideningOrder &order, const std::vector<PitchClassProfile> &prefix,
                const AlterRecog::Votes &votes, double threshold, const PitchClassProfile &v, double &certainty)
{
    PitchClassProfile scratch;
    auto voteAfter = [&](int t, double &cert) {
        const int i = order.leftOf(t);
        const PitchClassProfile &l1 = prefix[size_t(order.lo)];
        const PitchClassProfile &l0 = prefix[size_t(order.lo - i)];
        const PitchClassProfile &r1 = prefix[size_t(order.hi + 1 + t - i)];
        const PitchClassProfile &r0 = prefix[size_t(order.hi + 1)];
        for (size_t c = 0; c < 12; ++c)
            scratch[c] = v[c] + (l1[c] - l0[c]) + (r1[c] - r0[c]);
        return AlterRecog::vote(votes, scratch.data(), &cert);
    };
    const int total = order.leftCount() + order.rightCount();
    // Not certain after `below` neighbours; certain (or all voted) after `upTo`.
    int below = 0;
    int upTo = 1;
    for (;;) {
        upTo = std::min(upTo, total);
        double c = 0.0;
        voteAfter(upTo, c);
        if (c > threshold || upTo == total)
            break;
        below = upTo;
        upTo = upTo <= total / 2 ? 2 * upTo : total;
    }
    while (upTo - below > 1) {
        const int m = below + (upTo - below) / 2;
        double c = 0.0;
        voteAfter(m, c);
        if (c > threshold)
            upTo = m;
        else
            below = m;
    }
    return voteAfter(upTo, certainty);
}

} // namespace

ToneAreaResult::ToneAreaResult()
{
    init(21, 108, 440.0, 0);
}

void ToneAreaResult::init(int minP, int maxP, double stdPitch, int samples)
{
    if (maxP < minP || samples < 0)
        ERR("ToneAreaResult::init - Invalid range");
    minPitch = minP;
    maxPitch = maxP;
    numPitches = maxP - minP + 1;
    m_stdPitchFrq = stdPitch;
    numSamples = samples;
    fullAmpl = 0.0;
    ampl.assign(size_t(samples), 0.0f);
    amplSmooth.assign(size_t(samples), 0.0f);
    onsetEnv.assign(size_t(samples), 0.0f);
    amplLong.assign(size_t(samples), 0.0001f);
    m_onsetEnvMax = 0.0f;
    areaCounts.assign(TONE_AREA_LEVELS, 0);
    m_areaBounds.assign(TONE_AREA_LEVELS, std::vector<int>{0});
    toneStates.assign(TONE_AREA_LEVELS, std::vector<std::vector<AreaTone>>(size_t(numPitches)));
    areaAmpls.assign(TONE_AREA_LEVELS, std::vector<std::vector<float>>(size_t(numPitches)));
    groupSums.assign(TONE_AREA_LEVELS,
                     std::vector<std::vector<std::vector<float>>>(2, std::vector<std::vector<float>>(size_t(numPitches) + 1)));
    alterTab.assign(TONE_AREA_LEVELS, std::vector<std::vector<std::vector<signed char>>>(
                                          TONE_AREA_KEYS, std::vector<std::vector<signed char>>(size_t(numPitches))));
    shiftFrq = -1.0;
}

void ToneAreaResult::serialize(SerArchive &ar)
{
    qint32 version = 1;
    serVersion32(ar, version);
    if (ar.isStoring()) {
        serInt32(ar, minPitch);
        serInt32(ar, maxPitch);
        serInt32(ar, numPitches);
        serDouble(ar, m_stdPitchFrq);
        serInt32(ar, numSamples);
        serDouble(ar, fullAmpl);
        serVectorFloat(ar, ampl);
        serVectorFloat(ar, amplSmooth);
        serVectorFloat(ar, amplLong);
        serVectorFloat(ar, onsetEnv);
        serFloat(ar, m_onsetEnvMax);
        serVectorInt(ar, areaCounts);
        serVectorVectorInt(ar, m_areaBounds);
        serToneStates(ar, toneStates);
        serVector3Float(ar, areaAmpls);
        return;
    }

    StoredTables t;
    serInt32(ar, t.minPitch);
    serInt32(ar, t.maxPitch);
    serInt32(ar, t.numPitches);
    serDouble(ar, t.stdPitchFrq);
    serInt32(ar, t.numSamples);
    serDouble(ar, t.fullAmpl);
    // A pitch range beyond any project is refused before its tables are read.
    if (ar.ok() && !t.pitchRangeValid()) {
        ar.stream->setStatus(QDataStream::ReadCorruptData);
        return;
    }
    serVectorFloat(ar, t.ampl);
    serVectorFloat(ar, t.amplSmooth);
    serVectorFloat(ar, t.amplLong);
    serVectorFloat(ar, t.onsetEnv);
    serFloat(ar, t.onsetEnvMax);
    serVectorInt(ar, t.areaCounts);
    serVectorVectorInt(ar, t.areaBounds);
    serToneStates(ar, t.toneStates);
    serVector3Float(ar, t.areaAmpls);
    if (!ar.ok())
        return;
    if (!t.consistent()) {
        ar.stream->setStatus(QDataStream::ReadCorruptData);
        return;
    }

    shiftFrq = -1.0;
    minPitch = t.minPitch;
    maxPitch = t.maxPitch;
    numPitches = t.numPitches;
    m_stdPitchFrq = t.stdPitchFrq;
    numSamples = t.numSamples;
    fullAmpl = t.fullAmpl;
    ampl = std::move(t.ampl);
    amplSmooth = std::move(t.amplSmooth);
    amplLong = std::move(t.amplLong);
    onsetEnv = std::move(t.onsetEnv);
    m_onsetEnvMax = t.onsetEnvMax;
    areaCounts = std::move(t.areaCounts);
    m_areaBounds = std::move(t.areaBounds);
    toneStates = std::move(t.toneStates);
    areaAmpls = std::move(t.areaAmpls);
    groupSums.assign(TONE_AREA_LEVELS, {});
    for (int level = 0; level < TONE_AREA_LEVELS; ++level)
        rebuildGroupSums(level);
    alterTab.assign(TONE_AREA_LEVELS, {});
    for (int level = 0; level < TONE_AREA_LEVELS; ++level)
        rebuildAlterTab(level);
}

void ToneAreaResult::rebuildGroupSums(int level)
{
    const size_t nA = size_t(areaCounts[size_t(level)]);
    auto &sums = groupSums[size_t(level)];
    sums.assign(2, std::vector<std::vector<float>>(size_t(numPitches) + 1, std::vector<float>(nA, 0.0f)));
    for (size_t a = 0; a < nA; ++a) {
        for (int q = 0; q < numPitches; ++q) {
            const AreaTone &e = toneStates[size_t(level)][size_t(q)][a];
            float d = 0.0f;
            const int bits = ((e.groups & 1) ? 1 : 0) + ((e.groups & 2) ? 1 : 0);
            if (e.state != AreaTone::STATE_END && bits > 0)
                d = areaAmpls[size_t(level)][size_t(q)][a] / float(bits);
            sums[0][size_t(q) + 1][a] = sums[0][size_t(q)][a] + ((e.groups & 1) ? d : 0.0f);
            sums[1][size_t(q) + 1][a] = sums[1][size_t(q)][a] + ((e.groups & 2) ? d : 0.0f);
        }
    }
}

void ToneAreaResult::rebuildAlterTab(int level)
{
    rebuildAlterTab(level, kExactWideningSteps);
}

void ToneAreaResult::rebuildAlterTab(int level, int exactSteps)
{
    const int nA = areaCounts[size_t(level)];
    auto &tab = alterTab[size_t(level)];
    tab.assign(TONE_AREA_KEYS,
               std::vector<std::vector<signed char>>(size_t(numPitches), std::vector<signed char>(size_t(nA), 1)));
    if (nA == 0)
        return;
    const auto &states = toneStates[size_t(level)];
    const auto &ampls = areaAmpls[size_t(level)];
    const std::vector<int> &bounds = m_areaBounds[size_t(level)];

    // Pitch-class profile of every area, and their running sums for the votes
    // that widen beyond the exact steps.
    std::vector<PitchClassProfile> profile(static_cast<size_t>(nA));
    for (auto &pc : profile)
        pc.fill(0.0);
    for (int a = 0; a < nA; ++a)
        for (int p = 0; p < numPitches; ++p)
            profile[size_t(a)][size_t(mod12(minPitch + p))] += ampls[size_t(p)][size_t(a)];
    std::vector<PitchClassProfile> prefix(static_cast<size_t>(nA) + 1);
    prefix[0].fill(0.0);
    for (int a = 0; a < nA; ++a)
        for (int c = 0; c < 12; ++c)
            prefix[size_t(a) + 1][size_t(c)] = prefix[size_t(a)][size_t(c)] + profile[size_t(a)][size_t(c)];

    // Each tone writes only its own pitch's rows: the pitches are worked out
    // side by side.
    parallelFor(0, numPitches - 1, [&](int p) {
        PitchClassProfile v;
        for (int a = 0; a < nA; ++a) {
            if (states[size_t(p)][size_t(a)].state != AreaTone::STATE_ONSET)
                continue;
            int e = a;
            while (e != nA - 1 && states[size_t(p)][size_t(e) + 1].state == AreaTone::STATE_NONE)
                ++e;
            double mx = 0.0;
            for (int k = a; k <= e; ++k)
                mx = std::max(mx, double(ampls[size_t(p)][size_t(k)]));
            if (mx == 0.0)
                continue;
            for (int f = -6; f <= 6; ++f) {
                const AlterRecog::Votes votes = AlterRecog::votesFor(f, minPitch + p);
                v.fill(0.0);
                for (int k = a; k <= e; ++k) {
                    const double w = ampls[size_t(p)][size_t(k)] / mx;
                    for (size_t c = 0; c < 12; ++c)
                        v[c] += profile[size_t(k)][c] * w;
                }
                double certainty = 0.0;
                int r = AlterRecog::vote(votes, v.data(), &certainty);
                if (r == 0)
                    continue;
                // Too uncertain: let the neighbouring areas vote too, nearest
                // first, until the votes are clear or everything has voted.
                const int s = bounds[size_t(a)];
                int lo = a;
                int hi = a;
                int steps = 0;
                while (certainty <= 0.5 * mx) {
                    if (lo == 0 && hi == nA - 1)
                        break;
                    if (steps == exactSteps) {
                        const WideningOrder order{bounds, s, lo, hi, nA};
                        r = widenAtOnce(order, prefix, votes, 0.5 * mx, v, certainty);
                        break;
                    }
                    int n;
                    if (lo == 0)
                        n = hi + 1;
                    else if (hi == nA - 1)
                        n = lo - 1;
                    else
                        n = (s - bounds[size_t(lo)] < bounds[size_t(hi) + 1] - s) ? lo - 1 : hi + 1;
                    lo = std::min(lo, n);
                    hi = std::max(hi, n);
                    for (size_t c = 0; c < 12; ++c)
                        v[c] += profile[size_t(n)][c];
                    r = AlterRecog::vote(votes, v.data(), &certainty);
                    ++steps;
                    if (r == 0)
                        break;
                }
                if (r == 0)
                    continue;
                for (int k = a; k <= e; ++k)
                    tab[size_t(f + 6)][size_t(p)][size_t(k)] = static_cast<signed char>(r);
            }
        }
    });
}

int ToneAreaResult::tablePitch(int pitch, double frq) const
{
    if (frq != shiftFrq) {
        shiftFrq = frq;
        const double semis = frqRatioToSemitones(frq / m_stdPitchFrq);
        // A frequency of 0, a negative or NaN one has no semitone distance; such
        // a reader reads unshifted rather than through an undefined conversion.
        shiftSemis = std::isfinite(semis) && std::fabs(semis) < 1e6 ? roundQt(semis) : 0;
    }
    return pitch + shiftSemis;
}

const AreaTone &ToneAreaResult::getPitchEntry(int level, int pitch, int area, double frq) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const int q = tablePitch(pitch, frq);
    if (q < 0 || q >= numPitches)
        return kNoTone;
    return toneStates[size_t(level)][size_t(q)][size_t(area)];
}

float ToneAreaResult::areaAmpl(int level, int pitch, int area, double frq) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const int q = tablePitch(pitch, frq);
    if (q < 0 || q >= numPitches)
        return 0.0f;
    return areaAmpls[size_t(level)][size_t(q)][size_t(area)];
}

float ToneAreaResult::groupAmplBelowLocked(int level, int group, int q, int area) const
{
    if (!groupIndexOk(group))
        return 0.0f;
    q = std::max(0, std::min(q, numPitches));
    return groupSums[size_t(level)][size_t(group)][size_t(q)][size_t(area)];
}

float ToneAreaResult::groupAmplBelow(int level, int group, int pitch, int area, double frq) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return groupAmplBelowLocked(level, group, tablePitch(pitch, frq), area);
}

float ToneAreaResult::groupAmpl(int level, int group, int pitch, int area, double frq) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const int q = tablePitch(pitch, frq);
    if (q < 0 || q >= numPitches)
        return 0.0f;
    return groupAmplBelow(level, group, pitch + 1, area, frq) - groupAmplBelow(level, group, pitch, area, frq);
}

float ToneAreaResult::sumGroupAmpl(int level, const std::vector<int> &groups, int pitch, int firstArea, int lastArea,
                                   double frq) const
{
    float sum = 0.0f;
    for (int g : groups)
        for (int a = firstArea; a <= lastArea; ++a)
            sum += groupAmpl(level, g, pitch, a, frq);
    return sum;
}

float ToneAreaResult::sumGroupAmplBelow(int level, const std::vector<int> &groups, int pitch, int firstArea,
                                        int lastArea, double frq) const
{
    float sum = 0.0f;
    for (int g : groups)
        for (int a = firstArea; a <= lastArea; ++a)
            sum += groupAmplBelow(level, g, pitch, a, frq);
    return sum;
}

signed char ToneAreaResult::alterAt(int level, int fifths, int pitch, int area, double frq) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const int q = tablePitch(pitch, frq);
    if (q < 0 || q >= numPitches)
        return 1;
    CMusicKey key(fifths, false);
    key.transpose(shiftSemis, 0);
    return alterTab[size_t(level)][size_t(key.fifths + 6)][size_t(q)][size_t(area)];
}

bool ToneAreaResult::hasToneEvent(int level, const std::vector<int> &groups, int pitchLo, int pitchHi, int area,
                                  double frq) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const int mask = instrMaskOfList(groups);
    const int lo = std::max(tablePitch(pitchLo, frq), 0);
    const int hi = std::min(tablePitch(pitchHi, frq), numPitches - 1);
    for (int q = lo; q <= hi; ++q) {
        const auto &row = toneStates[size_t(level)][size_t(q)];
        const AreaTone &e = row[size_t(area)];
        if ((e.state == AreaTone::STATE_ONSET || e.state == AreaTone::STATE_END) && (e.groups & mask) != 0)
            return true;
        if (e.state == AreaTone::STATE_ONSET && area > 0) {
            const AreaTone &before = row[size_t(area) - 1];
            if (before.state != AreaTone::STATE_END && (before.groups & mask) != 0)
                return true;
        }
    }
    return false;
}

void ToneAreaResult::toneEventAreas(int level, const std::vector<int> &groups, int pitchLo, int pitchHi, double frq,
                                    std::vector<int> &out) const
{
    out.clear();
    const int nA = areaCounts[size_t(level)];
    for (int a = 0; a < nA; ++a)
        if (hasToneEvent(level, groups, pitchLo, pitchHi, a, frq))
            out.push_back(a);
    out.push_back(nA);
}

void ToneAreaResult::resetShift()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    shiftFrq = -1.0;
}
