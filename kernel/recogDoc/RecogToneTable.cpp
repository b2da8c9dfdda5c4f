/*
 * Keeps the tones of each voice together with their orders, maps and off-raster flags, and turns
 * spectrum frames into rhythm times in two quantising passes. The first pass walks a voice by
 * start frame and writes its start and end; the second walks it by rhythm start and writes the
 * aligned times and the flag. As the first pass changes what the time order is sorted by, a
 * reindex by time belongs between them. Loading fills a separate table and moves it in at the end.
 */
#include "kernel/recogDoc/RecogToneTable.h"

#include "Rounding.h"
#include "SerArchive.h"
#include "wave/BeatTab.h"
#include "wave/RhythmQuant.h"

#include <algorithm>
#include <numeric>

namespace {

// Bytes of one stored tone: version byte, pitch int16, velocity and flag bytes,
// two frames, four fractions.
constexpr qint64 STORED_TONE_BYTES = 1 + 2 + 1 + 1 + 4 + 4 + 4 * 8;

// A fraction as stored; loading takes it only with a positive denominator and
// reduces it, since equality of fractions is field by field.
bool serFraction(SerArchive &ar, CFraction &f)
{
    serializeIntPair(f, ar);
    if (ar.isStoring())
        return true;
    if (f.denominator() <= 0)
        return false;
    // A stored 2/8 becomes 1/4 here; unreduced, it would compare unequal to a 1/4 from the
    // quantiser and the tone would count as off the raster.
    f = CFraction(f.numerator(), f.denominator());
    return true;
}

// One tone in both directions; false when a loaded fraction is corrupt.
bool serTone(SerArchive &ar, RecogTone &t)
{
    quint8 version = 1;
    serVersion8(ar, version);
    serIntAsShort(ar, t.pitch);
    serIntAsByte(ar, t.velocity);
    serIntAsByte(ar, t.flag);
    serInt32(ar, t.startFrame);
    serInt32(ar, t.endFrame);
    bool ok = serFraction(ar, t.start);
    // The call stands left of && so that the remaining fractions are still read after a corrupt
    // one.
    ok = serFraction(ar, t.end) && ok;
    ok = serFraction(ar, t.quantStart) && ok;
    ok = serFraction(ar, t.quantEnd) && ok;
    return ok;
}

// order := 0..n-1 sorted by key(tone), equal keys in list order.
template <typename Key, typename Less>
void sortByKey(std::vector<int> &order, const std::vector<RecogTone> &list, Key key, Less less)
{
    using K = decltype(key(list.front()));
    std::vector<std::pair<K, int>> keyed(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        keyed[i] = std::make_pair(key(list[i]), int(i));
    // The index breaks ties, which makes the unstable std::sort give one fixed result: keys 5, 3,
    // 5 yield the order 1, 0, 2.
    std::sort(keyed.begin(), keyed.end(), [&less](const std::pair<K, int> &a, const std::pair<K, int> &b) {
        return less(a.first, b.first) || (!less(b.first, a.first) && a.second < b.second);
    });
    order.resize(list.size());
    for (size_t i = 0; i < keyed.size(); ++i)
        order[i] = keyed[i].second;
}

// A map rebuilt from the ranges of the tones in the given order, which sorts
// them by the map's key.
template <typename K, typename Range>
void rebuildMap(IntervalMap<K> &map, const std::vector<RecogTone> &list, const std::vector<int> &order, Range range)
{
    std::vector<K> from(order.size());
    std::vector<K> to(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const std::pair<K, K> r = range(list[size_t(order[i])]);
        from[i] = r.first;
        to[i] = r.second;
    }
    // The three vectors run in parallel: entry i holds the range of tone order[i], so the map
    // hands back list indices, not positions in the order.
    map.rebuildSorted(from, to, order);
}

} // namespace

bool RecogTone::operator==(const RecogTone &o) const
{
    return pitch == o.pitch && velocity == o.velocity && flag == o.flag && startFrame == o.startFrame &&
           endFrame == o.endFrame && start == o.start && end == o.end;
}

void RecogTone::setFramesFromTimes(const BeatTab &beatTab)
{
    const double tick = beatTab.tickLength();
    const int ticks = beatTab.tickCount();
    // Saturating: a time far beyond the recording must not overflow the frame.
    const int s = roundHalfUpSat(beatTab.rhythmTToTime(start.toDouble()) / tick);
    const int e = roundHalfUpSat(beatTab.rhythmTToTime(end.toDouble()) / tick);
    // The start is clamped first because the end depends on it. With 100 ticks, a tone at 120 to
    // 130 becomes 99 to 100, and one whose two times both round to 5 becomes 5 to 6, so it never
    // has zero length.
    startFrame = std::max(0, std::min(s, ticks - 1));
    endFrame = std::max(startFrame + 1, std::min(e, ticks));
}

RecogToneTable::RecogToneTable()
{
    reset(1);
}

void RecogToneTable::reset(int voiceCount)
{
    // A negative count gives a table without voices.
    m_tones.assign(size_t(std::max(voiceCount, 0)), {});
    params = RecogParams();
    key = CMusicKey();
    quant = CQuantSettings();
    quant.triplet = 0;
    quant.minChordTimeMs = 0;
    // With -1 this also fits the orders and maps to the new voice count.
    reindex(-1, true, true);
    m_offRaster.assign(m_tones.size(), false);
}

void RecogToneTable::voiceRange(int voice, int &first, int &last) const
{
    if (voice < 0) {
        first = 0;
        last = voiceCount() - 1;
    } else {
        first = voice;
        // For a voice past the end, last falls one below first and the callers' loops do not run:
        // voice 3 of 3 gives 3..2.
        last = voice < voiceCount() ? voice : voice - 1;
    }
}

void RecogToneTable::setTones(const RecogToneLists &lists)
{
    m_tones = lists;
    // The rhythm and aligned times are taken as they come in the lists; nothing is quantised here,
    // only the indexes and flags are derived anew.
    reindex(-1, true, true);
    m_offRaster.resize(m_tones.size());
    for (int v = 0; v < voiceCount(); ++v)
        m_offRaster[size_t(v)] = computeOffRaster(v);
}

void RecogToneTable::reindex(int voice, bool byFrame, bool byTime)
{
    // Only the call for all voices resizes the index vectors. After a change of the voice count it
    // has to come before any call for a single voice, which would otherwise index past their ends.
    // The flags are resized elsewhere.
    if (voice < 0) {
        m_byFrame.resize(m_tones.size());
        m_byTime.resize(m_tones.size());
        m_frameMap.resize(m_tones.size());
        m_timeMap.resize(m_tones.size());
    }
    int first = 0;
    int last = -1;
    voiceRange(voice, first, last);
    for (int v = first; v <= last; ++v) {
        const std::vector<RecogTone> &list = m_tones[size_t(v)];
        // Stable (equal keys keep their list order from run to run): the
        // pairs of key and index sort without indirection, ties by index.
        if (byFrame)
            sortByKey(m_byFrame[size_t(v)], list, [](const RecogTone &t) { return qint64(t.startFrame); },
                      std::less<qint64>());
        // The order compares the exact fractions, while the time map below holds the same starts
        // as doubles.
        if (byTime)
            sortByKey(m_byTime[size_t(v)], list, [](const RecogTone &t) { return t.start; },
                      std::less<CFraction>());
        // The maps after both orders, each built in its own order so that a
        // segment lists its tones by start.
        if (byFrame)
            rebuildMap(m_frameMap[size_t(v)], list, m_byFrame[size_t(v)],
                       [](const RecogTone &t) { return std::make_pair(int(t.startFrame), int(t.endFrame)); });
        if (byTime)
            rebuildMap(m_timeMap[size_t(v)], list, m_byTime[size_t(v)],
                       [](const RecogTone &t) { return std::make_pair(t.start.toDouble(), t.end.toDouble()); });
    }
}

CQuantSettings RecogToneTable::effectiveQuant(const CQuantSettings &voiceQuant) const
{
    return voiceQuant.isUndefined() ? quant : voiceQuant;
}

void RecogToneTable::setRhythmTimes(int voice, const BeatTab &beatTab, const QVector<CQuantSettings> &voiceQuant)
{
    int first = 0;
    int last = -1;
    voiceRange(voice, first, last);
    for (int v = first; v <= last; ++v) {
        const CQuantSettings settings = v < voiceQuant.size() ? effectiveQuant(voiceQuant[v]) : quant;
        setRhythmTimesOfVoice(v, beatTab, settings);
    }
}

void RecogToneTable::setRhythmTimesOfVoice(int v, const BeatTab &beatTab, const CQuantSettings &settings)
{
    std::vector<RecogTone> &list = m_tones[size_t(v)];
    // The tones go to the quantiser by ascending start frame, so a stale order after an edit of
    // the list would feed it wrong indices or unsorted starts.
    const std::vector<int> &order = m_byFrame[size_t(v)];
    const size_t n = order.size();
    const double tick = beatTab.tickLength();
    const qint64 offset = beatTab.firstBeatTick();
    std::vector<double> starts(n);
    std::vector<double> ends(n);
    for (size_t i = 0; i < n; ++i) {
        const RecogTone &t = list[size_t(order[i])];
        // Ticks are counted from the first beat, and earlier starts are held at 0. With the first
        // beat at tick 10, frames 12 to 20 give 2 to 10 ticks, and frames 4 to 8 give 0 to 1. The
        // tone's own frames stay unchanged.
        starts[i] = double(std::max<qint64>(t.startFrame - offset, 0)) * tick;
        // A tone that ends before the first beat still lasts one tick.
        ends[i] = double(std::max<qint64>(t.endFrame - offset, 1)) * tick;
    }
    std::vector<double> startsRT;
    std::vector<double> endsRT;
    convertToneTimesToRhythmT(starts, ends, beatTab.tempoMap(), startsRT, endsRT);
    std::vector<CFraction> qStarts;
    std::vector<CFraction> qEnds;
    // The quantiser gets the seconds as well as the rhythm times, since the chord time in the
    // settings is a real duration in milliseconds.
    quantizeToneRhythmTimes(starts, ends, startsRT, endsRT, beatTab.musicTime(), beatTab.upbeat(), settings, qStarts,
                            qEnds);
    for (size_t i = 0; i < n; ++i) {
        RecogTone &t = list[size_t(order[i])];
        // Position i in the results belongs to tone order[i]. Writing start and end leaves the
        // time order and time map of this voice outdated until reindex is called with byTime; the
        // frame order stays valid because no frame changes.
        t.start = qStarts[i];
        t.end = qEnds[i];
    }
}

void RecogToneTable::calcAlignedTimes(int voice, const BeatTab &beatTab)
{
    // Fits the flags to the voice count before each voice writes its own; a call for one voice
    // relies on its flag already existing.
    if (voice < 0)
        m_offRaster.resize(m_tones.size(), false);
    int first = 0;
    int last = -1;
    voiceRange(voice, first, last);
    for (int v = first; v <= last; ++v)
        calcAlignedTimesOfVoice(v, beatTab);
}

void RecogToneTable::calcAlignedTimesOfVoice(int v, const BeatTab &beatTab)
{
    CQuantSettings fine;
    fine.raster = 32;
    fine.rest0 = 32;
    fine.triplet = 1;
    fine.minChordTimeMs = 0;

    std::vector<RecogTone> &list = m_tones[size_t(v)];
    // The time order replaces the frame order here because the starts being quantised are now
    // rhythm times, and quantising may have changed their sequence.
    const std::vector<int> &order = m_byTime[size_t(v)];
    const size_t n = order.size();
    // The rhythm times serve as the real times too: with no chord time, tones of
    // one start stay a chord only when their rhythm starts are equal.
    std::vector<double> starts(n);
    std::vector<double> ends(n);
    for (size_t i = 0; i < n; ++i) {
        starts[i] = list[size_t(order[i])].start.toDouble();
        ends[i] = list[size_t(order[i])].end.toDouble();
    }
    std::vector<CFraction> qStarts;
    std::vector<CFraction> qEnds;
    quantizeToneRhythmTimes(starts, ends, starts, ends, beatTab.musicTime(), beatTab.upbeat(), fine, qStarts, qEnds);
    // The aligned times are no key of either order or map, so this pass needs no reindex
    // afterwards.
    for (size_t i = 0; i < n; ++i) {
        RecogTone &t = list[size_t(order[i])];
        t.quantStart = qStarts[i];
        t.quantEnd = qEnds[i];
    }
    // Has to follow the loop above, as it compares the aligned times just written with start and
    // end.
    m_offRaster[size_t(v)] = computeOffRaster(v);
}

bool RecogToneTable::computeOffRaster(int v) const
{
    const std::vector<RecogTone> &list = m_tones[size_t(v)];
    // An empty voice gives false.
    return std::any_of(list.begin(), list.end(), [](const RecogTone &t) { return t.isOffRaster(); });
}

bool RecogToneTable::hasOffRasterTones() const
{
    return std::find(m_offRaster.begin(), m_offRaster.end(), true) != m_offRaster.end();
}

QVector<RecogSelTone> RecogToneTable::tonesOffQuant() const
{
    QVector<RecogSelTone> out;
    for (int v = 0; v < voiceCount(); ++v) {
        // An unmarked voice is skipped without a look at its tones, so the flags must be up to
        // date before this is called.
        if (!m_offRaster[size_t(v)])
            continue;
        const std::vector<RecogTone> &list = m_tones[size_t(v)];
        // Walks the list itself, not one of the orders, so the pairs come out sorted by voice and
        // index as a tone selection keeps them.
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].isOffRaster())
                out.append(RecogSelTone(v, qint32(i)));
    }
    return out;
}

void RecogToneTable::serialize(SerArchive &ar)
{
    if (ar.isStoring()) {
        qint32 version = 1;
        serVersion32(ar, version);
        params.serialize(ar);
        key.serialize(ar);
        quant.serialize(ar);
        qint32 voices = qint32(m_tones.size());
        serInt32(ar, voices);
        for (std::vector<RecogTone> &list : m_tones) {
            qint32 n = qint32(list.size());
            serInt32(ar, n);
            // The result of serTone is ignored because it can only be false when loading.
            for (RecogTone &t : list)
                serTone(ar, t);
        }
        qint32 flags = qint32(m_offRaster.size());
        serInt32(ar, flags);
        for (size_t v = 0; v < m_offRaster.size(); ++v) {
            // An element of std::vector<bool> is a proxy and not a bool, hence the local copy to
            // serialise from.
            bool b = m_offRaster[v];
            serBool(ar, b);
        }
        return;
    }
    RecogToneTable loaded;
    qint32 version = 1;
    serVersion32(ar, version);
    loaded.params.serialize(ar);
    loaded.key.serialize(ar);
    loaded.quant.serialize(ar);
    if (!ar.ok() || !loaded.loadTones(ar))
        return;
    // A key the program cannot name is a damaged file.
    if (!CMusicKey::isValidFifths(loaded.key.fifths)) {
        ar.stream->setStatus(QDataStream::ReadCorruptData);
        return;
    }
    // The orders and maps are not stored. They are built before the move, so this table receives
    // lists and indexes together; the flags were already set by loadTones.
    loaded.reindex(-1, true, true);
    *this = std::move(loaded);
}

bool RecogToneTable::loadTones(SerArchive &ar)
{
    qint32 voices = 0;
    // Each voice stores at least its four-byte tone count, which bounds the number of voices by
    // the bytes left before memory is allocated for them.
    if (!serCount(ar, voices, 4))
        return false;
    m_tones.assign(size_t(voices), {});
    for (std::vector<RecogTone> &list : m_tones) {
        qint32 n = 0;
        // A tone takes 45 bytes, so a count of 2 needs 90 bytes still to come.
        if (!serCount(ar, n, STORED_TONE_BYTES))
            return false;
        list.resize(size_t(n));
        for (RecogTone &t : list) {
            if (!serTone(ar, t)) {
                // QDataStream keeps its first error, so a ReadPastEnd set while reading the tone
                // is not replaced here.
                ar.stream->setStatus(QDataStream::ReadCorruptData);
                return false;
            }
        }
    }
    qint32 flags = 0;
    if (!serCount(ar, flags, 1))
        return false;
    std::vector<bool> stored(static_cast<size_t>(flags));
    for (size_t v = 0; v < stored.size(); ++v) {
        bool b = false;
        serBool(ar, b);
        stored[v] = b;
    }
    // The flag loop does not check its reads; data that ends within it is caught here, before the
    // flags are used.
    if (!ar.ok())
        return false;
    // One flag per voice: a file with another count keeps the flags it has for
    // the voices it has, and the voices without one get theirs from their tones.
    m_offRaster.resize(m_tones.size());
    // With 3 voices and 2 stored flags, voices 0 and 1 take theirs from the file and voice 2 is
    // computed; of 5 stored flags the last two are ignored.
    for (int v = 0; v < voiceCount(); ++v)
        m_offRaster[size_t(v)] = size_t(v) < stored.size() ? bool(stored[size_t(v)]) : computeOffRaster(v);
    return true;
}

bool RecogToneTable::fitsRecording(const BeatTab &beatTab) const
{
    const int ticks = beatTab.tickCount();
    const double span = std::max(beatTab.timeToRhythmT(ticks * beatTab.tickLength()), 0.0);
    // In whole notes: a 4/4 bar gives 2.0, so times from -2 to span + 2 pass, while 3/4 gives
    // 1.75.
    const double slack = beatTab.musicTime().barLength().toDouble() + 1.0;
    auto timeFits = [&](const CFraction &f) {
        const double x = f.toDouble();
        return x >= -slack && x <= span + slack;
    };
    // The bound includes ticks because an exclusive end frame may equal it; start frames are held
    // to the same range.
    auto frameFits = [ticks](qint32 f) { return f >= 0 && f <= ticks; };
    for (const std::vector<RecogTone> &list : m_tones)
        for (const RecogTone &t : list)
            if (!frameFits(t.startFrame) || !frameFits(t.endFrame) || !timeFits(t.start) || !timeFits(t.end) ||
                !timeFits(t.quantStart) || !timeFits(t.quantEnd))
                return false;
    // A table without tones passes.
    return true;
}
