#include "wave/BeatTab.h"

#include "Rounding.h"
#include "SerArchive.h"
#include "ToolsErr.h"
#include "vltHelper/VltIntHelpers.h"
#include "wave/ToneAreaResult.h"

#include <algorithm>
#include <cmath>

namespace {

// Every recalculation tracks on blocks of this length: several times cheaper
// than the spectrum's ticks and still finer than a listener places a beat.
constexpr double kTrackTickLengthSec = 0.03;
constexpr double kMinTempoBpm = 50.0;
constexpr double kMaxTempoBpm = 300.0;

constexpr int kMaxStoredNumerator = 32;
constexpr int kMaxStoredDenominator = 32;

// Stored bytes of one mark (version, tick, kind) and of one beat (version, tick,
// bar, beat in bar): a stored count is checked against them before it sizes a vector.
constexpr qint64 kMarkBytes = 1 + 4 + 1;
constexpr qint64 kBeatBytes = 1 + 4 + 4 + 4;

template <typename T> int firstNotBelow(const QVector<T> &v, qint32 tick)
{
    const auto it = std::lower_bound(v.begin(), v.end(), tick, [](const T &e, qint32 t) { return e.tick < t; });
    if (it == v.end() || it->tick != tick)
        return -1;
    return int(it - v.begin());
}

} // namespace

BeatTab::BeatTab()
{
    init(1, 0.01);
}

void BeatTab::init(qint32 tickCount, double tickLength)
{
    m_tickCount = tickCount;
    m_tickLength = tickLength;
    m_musicTime = CMusicTime();
    m_marks.clear();
    m_beats.clear();
    m_firstBeatTick = 0;
    m_tempoMap = CTempoMap();
    m_upbeat = CFraction(0, 1);
    m_tempoCurve = CInterSplineExt();
    m_constraintsHonoured = false;
}

void BeatTab::setBeats(const QVector<BeatTabBeat> &beats)
{
    m_beats = beats;
    updateDerived();
}

namespace {

// The tempo map's breakpoints and the tempo curve's points of n >= 2 beats.
// False when a tick length far from any real grid makes a time or tempo leave
// the finite doubles, or lets two of the curve's times fall together: the map
// and the spline need finite, positive tempi and strictly rising times.
bool tempoPoints(const QVector<BeatTabBeat> &beats, int den, double h, std::vector<double> &rhythmT,
                 std::vector<double> &tempo, std::vector<double> &curveX, std::vector<double> &curveY)
{
    const int n = beats.size();
    rhythmT.assign(size_t(n - 1), 0.0);
    tempo.assign(size_t(n - 1), 0.0);
    curveX.assign(size_t(n - 1), 0.0);
    curveY.assign(size_t(n - 1), 0.0);
    bool usable = true;
    for (int i = 0; i + 1 < n; ++i) {
        const double dt = double(beats[i + 1].tick - beats[i].tick) * h;
        rhythmT[size_t(i)] = double(i) / double(den);
        tempo[size_t(i)] = dt * double(den);
        curveX[size_t(i)] = double(beats[i].tick + qint64(beats[i + 1].tick)) * 0.5 * h;
        curveY[size_t(i)] = 60.0 / dt;
        usable = usable && std::isfinite(tempo[size_t(i)]) && tempo[size_t(i)] > 0.0
            && std::isfinite(curveX[size_t(i)]) && std::isfinite(curveY[size_t(i)])
            && (i == 0 || curveX[size_t(i - 1)] < curveX[size_t(i)]);
    }
    return usable;
}

} // namespace

void BeatTab::updateDerived()
{
    const int n = m_beats.size();
    const int den = m_musicTime.denominator;
    if (n < 2) {
        m_firstBeatTick = 0;
        m_tempoMap = CTempoMap();
        m_upbeat = CFraction(0, 1);
        // No curve to draw; an old one would describe beats that are gone.
        m_tempoCurve = CInterSplineExt();
        return;
    }
    m_firstBeatTick = m_beats[0].tick;

    std::vector<double> rhythmT, tempo, curveX, curveY;
    tempoPoints(m_beats, den, m_tickLength, rhythmT, tempo, curveX, curveY);
    m_tempoMap.setFromRhythmT(rhythmT, tempo);
    m_upbeat = CFraction(m_beats[0].beatInBar, den);
    m_tempoCurve.init(curveX, curveY);
}

void BeatTab::recalc(const ToneAreaResult &toneAreas)
{
    recogBeats(toneAreas);
    updateDerived();
}

void BeatTab::prepareBeatRecog(const QVector<BeatTabMark> &marks, const ToneAreaResult &toneAreas,
                               BeatRecog3::Params &params, std::vector<double> &onsetMeasure,
                               std::vector<double> &distMeasure, std::vector<qint32> &constraint,
                               std::vector<qint32> &barConstraint) const
{
    const int n = std::max(m_tickCount, 0);
    const int num = m_musicTime.numerator;
    params = BeatRecog3::Params();
    params.sampleCount = m_tickCount;
    params.tickLength = m_tickLength;
    params.timeNumerator = num;
    params.minTempo = kMinTempoBpm;
    params.maxTempo = kMaxTempoBpm;

    // A result of another length than the grid (a damaged project) is read only
    // where it has samples.
    const int known = std::min(n, std::max(toneAreas.numSamples, 0));
    onsetMeasure.assign(size_t(n), 0.0);
    distMeasure.assign(size_t(n), 0.0);
    for (int i = 0; i < known; ++i) {
        onsetMeasure[size_t(i)] = double(toneAreas.onsetEnvAt(i));
        distMeasure[size_t(i)] = double(toneAreas.amplLongAt(i));
    }

    constraint.assign(size_t(n), BeatRecog3::ConstrFree);
    for (const BeatTabMark &m : marks) {
        if (m.tick >= 0 && m.tick < n)
            constraint[size_t(m.tick)] = m.kind == 0 ? 0 : num;
    }

    // Two bar lines closer than one bar at the lowest tempo have no bar line
    // between them: only plain beats may lie there.
    const int pairTicks = std::max(1, roundHalfAway(num * 60.0 / kMinTempoBpm / m_tickLength));
    int lastBar = -1;
    for (const BeatTabMark &m : marks) {
        if (m.kind != 0 || m.tick < 0 || m.tick >= n)
            continue;
        if (lastBar >= 0 && m.tick - lastBar < pairTicks) {
            for (int t = lastBar + 1; t < m.tick; ++t) {
                qint32 &c = constraint[size_t(t)];
                if (c == BeatRecog3::ConstrFree)
                    c = BeatRecog3::ConstrNoBarLine;
                else if (c == num)
                    c = num + 1;
            }
        }
        lastBar = m.tick;
    }

    barConstraint.assign(size_t(n), -1);
}

void BeatTab::recogBeats(const ToneAreaResult &toneAreas)
{
    BeatRecog3::Params params;
    std::vector<double> onset;
    std::vector<double> dist;
    std::vector<qint32> constraint;
    std::vector<qint32> barConstraint;
    prepareBeatRecog(m_marks, toneAreas, params, onset, dist, constraint, barConstraint);

    qint32 firstBarPos = 0;
    std::vector<qint32> ticks;
    BeatRecog3::trackBeatEff(kTrackTickLengthSec, params, onset, dist, constraint, barConstraint, firstBarPos, ticks,
                             &m_constraintsHonoured);

    const int num = m_musicTime.numerator;
    m_beats.clear();
    m_beats.reserve(int(ticks.size()));
    int pos = firstBarPos;
    int bar = 0;
    for (qint32 t : ticks) {
        if (pos == 0)
            ++bar;
        m_beats.append(BeatTabBeat(t, bar, pos));
        pos = VltHelper::modPositive(pos + 1, num);
    }
}

double BeatTab::rhythmTToTime(double rhythmT) const
{
    return m_firstBeatTick * m_tickLength + m_tempoMap.rhythmTToTime(std::max(rhythmT, 0.0));
}

double BeatTab::timeToRhythmT(double sec) const
{
    const double d = sec - m_firstBeatTick * m_tickLength;
    if (d < 0.0)
        return -1.0;
    return m_tempoMap.timeToRhythmT(d);
}

CFraction BeatTab::floorToBarRhythmT(const CFraction &rhythmT) const
{
    const CFraction y = std::max(rhythmT, CFraction(0, 1));
    return CFraction::floorToRaster(y + m_upbeat, m_musicTime.barLength()) - m_upbeat;
}

CFraction BeatTab::ceilToBarRhythmT(const CFraction &rhythmT) const
{
    const CFraction y = std::max(rhythmT, CFraction(0, 1));
    const CFraction bar = m_musicTime.barLength();
    if (CFraction::rasterRemainder(y + m_upbeat, bar) == CFraction(0, 1))
        return y;
    return floorToBarRhythmT(y) + bar;
}

bool BeatTab::isOnBeatRaster(const CFraction &rhythmT) const
{
    return (rhythmT / CFraction(1, m_musicTime.denominator)).denominator() == 1;
}

qint32 BeatTab::beatIndexAt(qint32 tick) const
{
    return firstNotBelow(m_beats, tick);
}

qint32 BeatTab::markIndexAt(qint32 tick) const
{
    return firstNotBelow(m_marks, tick);
}

qint32 BeatTab::minBarDistTicks() const
{
    return std::max(1, roundHalfAway(m_musicTime.numerator * 60.0 / kMaxTempoBpm / m_tickLength));
}

qint32 BeatTab::pickDistTicks() const
{
    return std::max(1, roundHalfAway(0.2 / m_tickLength));
}

double BeatTab::duration() const
{
    return m_tickCount * m_tickLength;
}

bool BeatTab::storedTableValid(qint32 tickCount, double tickLength, const CMusicTime &time,
                               const QVector<BeatTabMark> &marks, const QVector<BeatTabBeat> &beats)
{
    if (tickCount < 0 || !std::isfinite(tickLength) || !(tickLength > 0.0))
        return false;
    // The program sets numerators 1..32 over 1, 2, 4, ..., 32; the tracker's tables
    // grow with the numerator, and the quantisation needs a power-of-two denominator.
    if (time.numerator < 1 || time.numerator > kMaxStoredNumerator)
        return false;
    if (time.denominator < 1 || time.denominator > kMaxStoredDenominator
        || (time.denominator & (time.denominator - 1)) != 0)
        return false;
    qint32 last = -1;
    for (const BeatTabMark &m : marks) {
        // Marks may share a tick only by a careless edit; order is what lookups need.
        if (m.tick < 0 || m.tick >= tickCount || m.tick < last)
            return false;
        last = m.tick;
    }
    last = -1;
    for (const BeatTabBeat &b : beats) {
        // Strictly ascending: the tempo between two beats must be positive.
        if (b.tick < 0 || b.tick >= tickCount || b.tick <= last)
            return false;
        last = b.tick;
    }
    if (beats.size() >= 2) {
        std::vector<double> rhythmT, tempo, curveX, curveY;
        if (!tempoPoints(beats, time.denominator, tickLength, rhythmT, tempo, curveX, curveY))
            return false;
    }
    return true;
}

void BeatTab::serialize(SerArchive &ar)
{
    qint32 version = 1;
    serVersion32(ar, version);
    if (ar.isStoring()) {
        serInt32(ar, m_tickCount);
        serDouble(ar, m_tickLength);
        m_musicTime.serialize(ar);
        qint32 count = m_marks.size();
        serInt32(ar, count);
        for (BeatTabMark &m : m_marks) {
            quint8 v = 1;
            serVersion8(ar, v);
            serInt32(ar, m.tick);
            serBYTEO(ar, char(m.kind & 0xff));
        }
        count = m_beats.size();
        serInt32(ar, count);
        for (BeatTabBeat &b : m_beats) {
            quint8 v = 1;
            serVersion8(ar, v);
            serInt32(ar, b.tick);
            serInt32(ar, b.bar);
            serInt32(ar, b.beatInBar);
        }
        serBool(ar, m_constraintsHonoured);
        return;
    }

    // Read into locals, so that a damaged record leaves the table as it was.
    if (version < 1) {
        ar.stream->setStatus(QDataStream::ReadCorruptData);
        return;
    }
    qint32 tickCount = 0;
    double tickLength = 0.0;
    CMusicTime time;
    serInt32(ar, tickCount);
    serDouble(ar, tickLength);
    time.serialize(ar);
    qint32 count = 0;
    if (!serCount(ar, count, kMarkBytes))
        return;
    QVector<BeatTabMark> marks(count);
    for (BeatTabMark &m : marks) {
        quint8 v = 1;
        serVersion8(ar, v);
        serInt32(ar, m.tick);
        char kind = 0;
        serBYTE(ar, kind);
        m.kind = qint32(quint8(kind));
    }
    if (!serCount(ar, count, kBeatBytes))
        return;
    QVector<BeatTabBeat> beats(count);
    for (BeatTabBeat &b : beats) {
        quint8 v = 1;
        serVersion8(ar, v);
        serInt32(ar, b.tick);
        serInt32(ar, b.bar);
        serInt32(ar, b.beatInBar);
    }
    bool honoured = false;
    serBool(ar, honoured);
    if (!ar.ok())
        return;
    if (!storedTableValid(tickCount, tickLength, time, marks, beats)) {
        ar.stream->setStatus(QDataStream::ReadCorruptData);
        return;
    }

    m_tickCount = tickCount;
    m_tickLength = tickLength;
    m_musicTime = time;
    m_marks = marks;
    m_beats = beats;
    m_constraintsHonoured = honoured;
    updateDerived();
}

double BeatTab::medianBpm() const
{
    const int den = m_musicTime.denominator;
    std::vector<double> bpm;
    for (int i = 0; i + 1 < m_beats.size(); ++i)
        bpm.push_back(60.0 * den / m_tempoMap.tempoAtRhythmT((i + 0.5) / den));
    if (bpm.empty())
        return 0.0;
    std::nth_element(bpm.begin(), bpm.begin() + long(bpm.size() / 2), bpm.end());
    return bpm[bpm.size() / 2];
}
