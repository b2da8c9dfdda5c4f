/*
 * Keeps a selection of beat marks or tones as index lists, with an anchor of voice and time from
 * which ranges are extended. The tone edits build a new pair list, hand it to setTones, which also
 * settles the kind, and then place the anchor at a corner of the selected block. The extent
 * queries look the pairs up in the document passed in, so their results follow its present tone
 * lists. Searching needs the pairs sorted and free of duplicates: loading restores this order,
 * whereas the setters take a list as given. After the document has changed, makeValid removes
 * entries that lost their target.
 */
#include "kernel/recogDoc/RecogSel.h"

#include "SerArchive.h"
#include "kernel/recogDoc/RecogSelDoc.h"

#include <algorithm>

namespace {

// Bytes of one stored tone pair: version byte, voice, tone index.
constexpr qint64 STORED_PAIR_BYTES = 1 + 4 + 4;

// Widened before subtracting, since the distance between two ints can exceed the int range; larger
// minus smaller keeps it from going negative.
qint64 distance(int a, int b)
{
    return a > b ? qint64(a) - b : qint64(b) - a;
}

// This overload lets nearer and farther serve voices and times alike.
CFraction distance(const CFraction &a, const CFraction &b)
{
    return (a - b).abs();
}

// Of two candidates the one nearer to (or farther from) ref; first on a tie.
template <typename T> T nearer(const T &first, const T &second, const T &ref)
{
    return distance(second, ref) < distance(first, ref) ? second : first;
}

template <typename T> T farther(const T &first, const T &second, const T &ref)
{
    return distance(first, ref) < distance(second, ref) ? second : first;
}

// Returns -1 when the pair is absent. The binary search may miss a pair that is present if the
// list is unsorted.
int indexIn(const QVector<RecogSelTone> &list, const RecogSelTone &pair)
{
    const auto it = std::lower_bound(list.begin(), list.end(), pair);
    return it != list.end() && *it == pair ? int(it - list.begin()) : -1;
}

template <typename T> void sortUnique(QVector<T> &list)
{
    // unique removes only equal neighbours, so sorting comes first: 5, 2, 5 becomes 2, 5, 5 and
    // then 2, 5.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

} // namespace

void RecogSel::setBeatMarks(const QVector<int> &list)
{
    if (list.isEmpty()) {
        // An empty list becomes NOTHING, so after this call BEAT_MARKS implies at least one mark.
        // The former list stays in the member, where kind keeps it from counting.
        kind = NOTHING;
        return;
    }
    kind = BEAT_MARKS;
    beatMarks = list;
}

// The list is stored unchanged, so the caller must pass it sorted and without duplicates for
// indexOfTone to work.
void RecogSel::setTones(const QVector<RecogSelTone> &list)
{
    if (list.isEmpty()) {
        kind = NOTHING;
        return;
    }
    kind = TONES;
    tones = list;
}

// The pair-taking edits below pass over a pair that names no tone: they read
// the tone's times, and a stale pair must not read beyond a tone list.

void RecogSel::selectTone(const RecogSelDoc &doc, int voice, int toneIndex)
{
    const RecogSelTone pair(voice, toneIndex);
    if (!pair.isValid(doc))
        return;
    tones = {pair};
    kind = TONES;
    // The anchor takes the tone's quantised start, the same time scale in which ranges are tested.
    anchorVoice = voice;
    anchorTime = pair.tone(doc).quantStart;
}

void RecogSel::toggleTone(const RecogSelDoc &doc, int voice, int toneIndex)
{
    const RecogSelTone pair(voice, toneIndex);
    if (!pair.isValid(doc))
        return;
    // The former state is kept whole because its edges are compared with the new ones below.
    const RecogSel before = *this;
    QVector<RecogSelTone> list = isTones() ? tones : QVector<RecogSelTone>();
    const int at = indexIn(list, pair);
    if (at >= 0)
        list.remove(at);
    else
        insertSorted(list, pair, true);
    setTones(list);
    if (before.isTones() && isTones()) {
        // The anchor moves to the edge the click moved.
        const int newMin = minVoice(doc);
        const int newMax = maxVoice(doc);
        // One click can move only one voice edge while tones stay selected. With voices 1 to 2
        // selected, adding a tone in voice 4 moves the upper edge, and the anchor goes to voice 4.
        if (newMin == before.minVoice(doc) && newMax != before.maxVoice(doc))
            anchorVoice = newMax;
        if (newMin != before.minVoice(doc))
            anchorVoice = newMin;
        // In time both edges can move at once, and the start then wins: adding a tone from 0 to 1
        // to a block from 1/4 to 1/2 puts the anchor at 0.
        const CFraction newStart = minQuantStartTime(doc);
        const CFraction newEnd = maxQuantEndTime(doc);
        if (newStart != before.minQuantStartTime(doc))
            anchorTime = newStart;
        else if (newEnd != before.maxQuantEndTime(doc))
            anchorTime = newEnd;
    }
    // Needed also when nothing was selected before: the anchor is then still at an older place and
    // must come to the new tone.
    snapAnchor(doc);
}

// Stretches or shrinks the block to the clicked tone. One corner stays fixed, the anchor moves to
// the clicked tone, and everything between them is selected.
void RecogSel::selectRangeTo(const RecogSelDoc &doc, int voice, int toneIndex)
{
    const RecogSelTone pair(voice, toneIndex);
    if (!pair.isValid(doc))
        return;
    const CFraction qs = pair.tone(doc).quantStart;
    const CFraction qe = pair.tone(doc).quantEnd;
    CFraction lo = anchorTime;
    CFraction hi = anchorTime;
    if (isTones()) {
        lo = minQuantStartTime(doc);
        hi = maxQuantEndTime(doc);
    }
    // Decides which time edge moves. A tone beginning before the block moves the start, one ending
    // after it the end. Inside, the tone's edge nearer to the anchor counts: in a block from 0 to
    // 4 with the anchor at 4, clicking a tone from 2 to 3 moves the end and leaves 0 to 3.
    bool early = false;
    if (qs < lo)
        early = true;
    else if (qe > hi)
        early = false;
    else
        early = distance(qs, anchorTime) <= distance(qe, anchorTime);

    int fixedVoice = anchorVoice;
    CFraction fixedTime = anchorTime;
    if (isTones()) {
        fixedTime = early ? hi : lo;
        // The voice edge opposite the anchor stays: with voices 1 to 3 and the anchor at 3, a
        // click in voice 5 selects voices 1 to 5.
        fixedVoice = farther(maxVoice(doc), minVoice(doc), int(anchorVoice));
    }
    // Set before selectRange, whose closing snapAnchor starts from these values.
    anchorVoice = voice;
    anchorTime = early ? qs : qe;
    selectRange(doc, fixedVoice, voice, fixedTime, anchorTime);
}

void RecogSel::extendRangeTo(const RecogSelDoc &doc, int voice, const CFraction &time)
{
    int fixedVoice = anchorVoice;
    CFraction fixedTime = anchorTime;
    if (isTones()) {
        fixedVoice = farther(maxVoice(doc), minVoice(doc), int(anchorVoice));
        fixedTime = farther(maxQuantEndTime(doc), minQuantStartTime(doc), anchorTime);
    }
    selectRange(doc, fixedVoice, voice, fixedTime, time);
    // Set after selectRange to override its snapping: the anchor keeps the exact voice and time
    // passed in, even where no tone lies, and the next call measures from there.
    anchorVoice = voice;
    anchorTime = time;
}

void RecogSel::selectRange(const RecogSelDoc &doc, int voiceA, int voiceB, const CFraction &timeA,
                           const CFraction &timeB)
{
    // Voices are cut to the existing ones: 5 and -2 with four voices give 0 to 3. Without voices
    // last is -1, the loop does not run and nothing is selected.
    const int first = std::max(std::min(voiceA, voiceB), 0);
    const int last = std::min(std::max(voiceA, voiceB), doc.numVoices() - 1);
    const CFraction early = timeA > timeB ? timeB : timeA;
    const CFraction late = timeA > timeB ? timeA : timeB;
    // Only tones lying wholly inside count, edges included: the range 1 to 2 takes a tone from 1
    // to 3/2, but not one from 1 to 9/4. Pairs are appended by voice, then by index, each once.
    QVector<RecogSelTone> list;
    for (int v = first; v <= last; ++v) {
        const std::vector<RecogTone> &voiceTones = doc.voiceTones(v);
        for (size_t i = 0; i < voiceTones.size(); ++i)
            if (voiceTones[i].quantStart >= early && voiceTones[i].quantEnd <= late)
                list.append(RecogSelTone(v, qint32(i)));
    }
    setTones(list);
    snapAnchor(doc);
}

void RecogSel::snapAnchor(const RecogSelDoc &doc)
{
    if (!isTones())
        return;
    // Voice and time snap independently: in a block of voices 1 to 4, an anchor at 3 goes to 4. On
    // a tie the lower voice or the start is taken.
    anchorVoice = nearer(minVoice(doc), maxVoice(doc), int(anchorVoice));
    anchorTime = nearer(minQuantStartTime(doc), maxQuantEndTime(doc), anchorTime);
}

bool RecogSel::containsTone(const RecogSelDoc &doc, int voice, int toneIndex) const
{
    Q_UNUSED(doc);
    // A tone list can outlive its selection, as the setters leave it in place, so kind is asked
    // first.
    return isTones() && indexOfTone(voice, toneIndex) >= 0;
}

int RecogSel::indexOfTone(int voice, int toneIndex) const
{
    return indexIn(tones, RecogSelTone(voice, toneIndex));
}

// Inserts even when the pair is already there, before its equals with lower, else behind them;
// toggleTone therefore searches first.
int RecogSel::insertSorted(QVector<RecogSelTone> &list, const RecogSelTone &pair, bool lower)
{
    const auto it = lower ? std::lower_bound(list.begin(), list.end(), pair)
                          : std::upper_bound(list.begin(), list.end(), pair);
    // Taken before the insertion, which may invalidate the iterator.
    const int at = int(it - list.begin());
    list.insert(at, pair);
    return at;
}

void RecogSel::makeValid(const RecogSelDoc &doc)
{
    // Any entry may have lost its target, not only the last ones: a lower
    // voice's tone list can shrink while a higher voice keeps its selected tone.
    if (isBeatMarks()) {
        const int marks = doc.numBeatMarks();
        beatMarks.erase(std::remove_if(beatMarks.begin(), beatMarks.end(),
                                       [marks](qint32 m) { return m < 0 || m >= marks; }),
                        beatMarks.end());
        if (beatMarks.isEmpty())
            kind = NOTHING;
    } else if (isTones()) {
        tones.erase(std::remove_if(tones.begin(), tones.end(),
                                   [&doc](const RecogSelTone &p) { return !p.isValid(doc); }),
                    tones.end());
        if (tones.isEmpty())
            kind = NOTHING;
    }
    // The anchor is corrected even when nothing is selected, because the next range may start from
    // it.
    const int voices = doc.numVoices();
    anchorVoice = voices <= 0 ? 0 : std::max(0, std::min(int(anchorVoice), voices - 1));
    const CFraction scoreEnd = doc.scoreEnd();
    if (anchorTime > scoreEnd)
        anchorTime = scoreEnd;
    if (anchorTime < CFraction(0, 1))
        anchorTime = CFraction(0, 1);
}

void RecogSel::dropTonesOfRecogVoices(const RecogSelDoc &doc)
{
    if (!isTones())
        return;
    const int voices = doc.numVoices();
    // Runs backwards, so that a removal does not shift entries still to be visited.
    for (int i = tones.size() - 1; i >= 0; --i) {
        const int v = tones[i].voice;
        // The range test comes first, so the document is asked only about voices it has.
        if (v < 0 || v >= voices || doc.isVoiceRecogActive(v))
            tones.remove(i);
    }
    if (tones.isEmpty())
        kind = NOTHING;
}

// Largest or smallest value that get draws from the selected tones, passing over stale pairs. A
// start takes part as a bound: from 21, pitches 60 and 64 lead to 64. With a null start the first
// valid tone sets the value. Without a tone selection, none is returned.
template <typename T, typename Get>
T RecogSel::extent(const RecogSelDoc &doc, const T *start, const T &none, bool larger, Get get) const
{
    if (!isTones())
        return none;
    bool have = start != nullptr;
    T value = start ? *start : none;
    for (const RecogSelTone &p : tones) {
        if (!p.isValid(doc))
            continue;
        const T x = get(p, p.tone(doc));
        if (!have || (larger ? value < x : x < value))
            value = x;
        have = true;
    }
    return value;
}

namespace {

const int NO_INT = -1;
const CFraction NO_TIME(-1, 1);
const CFraction ZERO_TIME(0, 1);

} // namespace

int RecogSel::maxPitch(const RecogSelDoc &doc) const
{
    const int start = doc.lowestPitch();
    return extent(doc, &start, NO_INT, true, [](const RecogSelTone &, const RecogTone &t) { return int(t.pitch); });
}

int RecogSel::minPitch(const RecogSelDoc &doc) const
{
    // Begins at the top of the range, so a selection of stale pairs alone yields the highest pitch
    // rather than NO_INT.
    const int start = doc.highestPitch();
    return extent(doc, &start, NO_INT, false, [](const RecogSelTone &, const RecogTone &t) { return int(t.pitch); });
}

int RecogSel::maxStartFrame(const RecogSelDoc &doc) const
{
    const int start = 0;
    return extent(doc, &start, NO_INT, true, [](const RecogSelTone &, const RecogTone &t) { return int(t.startFrame); });
}

int RecogSel::maxEndFrame(const RecogSelDoc &doc) const
{
    const int start = 0;
    return extent(doc, &start, NO_INT, true, [](const RecogSelTone &, const RecogTone &t) { return int(t.endFrame); });
}

int RecogSel::minStartFrame(const RecogSelDoc &doc) const
{
    const int start = doc.frameCount();
    return extent(doc, &start, NO_INT, false,
                  [](const RecogSelTone &, const RecogTone &t) { return int(t.startFrame); });
}

int RecogSel::minEndFrame(const RecogSelDoc &doc) const
{
    const int start = doc.frameCount();
    return extent(doc, &start, NO_INT, false, [](const RecogSelTone &, const RecogTone &t) { return int(t.endFrame); });
}

CFraction RecogSel::maxStartTime(const RecogSelDoc &doc) const
{
    return extent(doc, &ZERO_TIME, NO_TIME, true, [](const RecogSelTone &, const RecogTone &t) { return t.start; });
}

CFraction RecogSel::maxEndTime(const RecogSelDoc &doc) const
{
    return extent(doc, &ZERO_TIME, NO_TIME, true, [](const RecogSelTone &, const RecogTone &t) { return t.end; });
}

CFraction RecogSel::maxQuantEndTime(const RecogSelDoc &doc) const
{
    return extent(doc, &ZERO_TIME, NO_TIME, true, [](const RecogSelTone &, const RecogTone &t) { return t.quantEnd; });
}

CFraction RecogSel::minStartTime(const RecogSelDoc &doc) const
{
    // No bound takes part here, so the result comes from the tones alone, and is NO_TIME when no
    // pair is valid. The type is spelled out because it cannot be deduced from nullptr.
    return extent<CFraction>(doc, nullptr, NO_TIME, false,
                             [](const RecogSelTone &, const RecogTone &t) { return t.start; });
}

CFraction RecogSel::minEndTime(const RecogSelDoc &doc) const
{
    return extent<CFraction>(doc, nullptr, NO_TIME, false,
                             [](const RecogSelTone &, const RecogTone &t) { return t.end; });
}

CFraction RecogSel::minQuantStartTime(const RecogSelDoc &doc) const
{
    // The score's end caps the result, unlike in minStartTime.
    const CFraction start = doc.scoreEnd();
    return extent(doc, &start, NO_TIME, false, [](const RecogSelTone &, const RecogTone &t) { return t.quantStart; });
}

int RecogSel::maxVoice(const RecogSelDoc &doc) const
{
    const int start = 0;
    return extent(doc, &start, NO_INT, true, [](const RecogSelTone &p, const RecogTone &) { return int(p.voice); });
}

int RecogSel::minVoice(const RecogSelDoc &doc) const
{
    // One past the last voice, so any valid pair lies below it.
    const int start = doc.numVoices();
    return extent(doc, &start, NO_INT, false, [](const RecogSelTone &p, const RecogTone &) { return int(p.voice); });
}

bool RecogSel::operator==(const RecogSel &o) const
{
    // The anchor counts even when nothing is selected. Of the lists only the one named by kind is
    // compared, so leftovers in the other do not matter.
    if (kind != o.kind || anchorVoice != o.anchorVoice || anchorTime != o.anchorTime || extra != o.extra)
        return false;
    if (kind == BEAT_MARKS)
        return beatMarks == o.beatMarks;
    if (kind == TONES)
        return tones == o.tones;
    return true;
}

void RecogSel::serialize(SerArchive &ar)
{
    if (!ar.isStoring()) {
        *this = RecogSel();
        // Read into a separate object and taken over only when load succeeds; a failure leaves an
        // empty selection. extra is not stored and has its default after loading.
        RecogSel loaded;
        if (loaded.load(ar))
            *this = loaded;
        return;
    }
    // load reads the same sequence of version, kind, list and anchor, so a change here needs its
    // counterpart there. With NOTHING, not even a count is written.
    qint32 version = 1;
    serVersion32(ar, version);
    serInt32(ar, kind);
    if (kind == BEAT_MARKS) {
        qint32 n = beatMarks.size();
        serInt32(ar, n);
        for (qint32 &m : beatMarks)
            serInt32(ar, m);
    } else if (kind == TONES) {
        qint32 n = tones.size();
        serInt32(ar, n);
        for (RecogSelTone &p : tones) {
            quint8 pairVersion = 1;
            serVersion8(ar, pairVersion);
            serInt32(ar, p.voice);
            serInt32(ar, p.toneIndex);
        }
    }
    serInt32(ar, anchorVoice);
    serializeIntPair(anchorTime, ar);
}

bool RecogSel::load(SerArchive &ar)
{
    qint32 version = 1;
    serVersion32(ar, version);
    serInt32(ar, kind);
    if (!ar.ok())
        return false;
    // The kind decides which list follows, so an unknown one makes the rest unreadable and the
    // stream is marked corrupt.
    if (kind < NOTHING || kind > TONES) {
        ar.stream->setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    qint32 n = 0;
    if (kind == BEAT_MARKS) {
        if (!serCount(ar, n, 4))
            return false;
        beatMarks.resize(n);
        for (qint32 &m : beatMarks)
            serInt32(ar, m);
        // The stored order is not relied on. Whether the entries still name something cannot be
        // told here without a document; makeValid does that.
        sortUnique(beatMarks);
    } else if (kind == TONES) {
        if (!serCount(ar, n, STORED_PAIR_BYTES))
            return false;
        tones.resize(n);
        for (RecogSelTone &p : tones) {
            quint8 pairVersion = 1;
            serVersion8(ar, pairVersion);
            serInt32(ar, p.voice);
            serInt32(ar, p.toneIndex);
        }
        sortUnique(tones);
    }
    serInt32(ar, anchorVoice);
    serializeIntPair(anchorTime, ar);
    if (!ar.ok())
        return false;
    // Tested before the fraction is built anew from its parts, so that the constructor gets only a
    // positive denominator.
    if (anchorTime.denominator() <= 0) {
        ar.stream->setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    anchorTime = CFraction(anchorTime.numerator(), anchorTime.denominator());
    // A stored kind with an empty list means nothing selected, as the setters have it.
    if ((kind == BEAT_MARKS && beatMarks.isEmpty()) || (kind == TONES && tones.isEmpty()))
        kind = NOTHING;
    return true;
}
