/*
 * Keeps a score as one list of note objects per voice, sorted by absolute start time, and treats
 * systems as mere time ranges laid over those lists. A position is resolved by mapping staff and
 * voice to a flat voice index and then cutting that voice's list at the system's start and end.
 * System starts and the content's end are cached: changes to notes or systems call
 * invalidateTimes(), and readers call updateTimes() before using the cache. Editing methods check
 * their input first and report failures through the library.
 */
#include "StaviraDoc.h"

#include "Stavira.h"
#include "StaviraEngraver.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Stavira", text);
}

// A static list, so that voiceObjs() can return a reference for a voice that does not exist.
const std::vector<StaviraNoteObj> &noObjects()
{
    static const std::vector<StaviraNoteObj> none;
    return none;
}

bool startsBefore(const StaviraNoteObj &o, int t)
{
    return o.start < t;
}

bool byStart(const StaviraNoteObj &a, const StaviraNoteObj &b)
{
    return a.start < b.start;
}

} // namespace

// The layout is created before the body runs, because resetToTemplate() reads the template
// parameters from it.
StaviraDoc::StaviraDoc(const QString &name, Stavira *library)
    : StaviraAbstractDoc(name, library), m_layout(new StaviraLayout(this))
{
    resetToTemplate();
}

StaviraDoc::~StaviraDoc() = default;

void StaviraDoc::reportLayoutError(const QString &reason) const
{
    reportError(tr("Die Partitur '%1' kann das Layout nicht übernehmen: %2").arg(name(), reason));
}

// Discards the whole content, including tempo records, bar lines and draw objects, and builds the
// voices and systems anew from the layout's parameters.
void StaviraDoc::resetToTemplate()
{
    const ScoreLayoutTemplateParams &p = m_layout->templateParams();
    // Running sums of the voice counts, with one entry more than there are staves: counts 1 and 2
    // give 0, 1, 3, so staff 1 owns the flat voices 1 and 2, and the last entry is the number of
    // all voices.
    m_voiceBase.assign(1, 0);
    for (int v : p.voicesPerStaff)
        m_voiceBase.push_back(m_voiceBase.back() + v);
    m_voices.assign(size_t(m_voiceBase.back()), {});
    // At least one system is made even for a count of zero; other methods rely on the list not
    // being empty.
    m_systems.assign(size_t(std::max(1, p.systemCount)), System());
    m_pickupTicks = 0;
    m_chordsMeta = ScorePropsChordsTupletsMeta();
    m_scoreProps = ScorePropsScore();
    m_division = ScoreDivisionParams();
    m_tempo.clear();
    m_barlines.clear();
    m_drawObjs.clear();
    if (p.firstSystemSigns) {
        for (int staff = 0; staff + 1 < int(m_voiceBase.size()); ++staff)
            for (int v = m_voiceBase[size_t(staff)]; v < m_voiceBase[size_t(staff) + 1]; ++v) {
                // All three signs start at time 0, so only the order of insertion puts the clef
                // before the key and the key before the time signature.
                std::vector<StaviraNoteObj> &objs = m_voices[size_t(v)];
                objs.push_back(StaviraNoteObj::makeSign(StaviraNoteObj::CLEF, 0, m_layout->staffClef(staff).code()));
                objs.push_back(StaviraNoteObj::makeSign(StaviraNoteObj::KEY, 0, m_layout->staffKey(staff)));
                objs.push_back(StaviraNoteObj::makeSign(StaviraNoteObj::TIME, 0, 0, p.meter));
            }
    }
    invalidateTimes();
}

// Gives the index into m_voices, or -1 for a staff or voice that does not exist. With the bases 0,
// 1, 3, staff 1 voice 1 gives 2, while staff 1 voice 2 gives -1.
int StaviraDoc::flatVoice(int staff, int voice) const
{
    // Compared without adding to the caller's numbers, which may be anything.
    if (staff < 0 || staff >= int(m_voiceBase.size()) - 1 || voice < 0)
        return -1;
    const int first = m_voiceBase[size_t(staff)];
    return voice < m_voiceBase[size_t(staff) + 1] - first ? first + voice : -1;
}

const std::vector<StaviraNoteObj> &StaviraDoc::voiceObjs(int staff, int voice) const
{
    const int v = flatVoice(staff, voice);
    return v < 0 ? noObjects() : m_voices[size_t(v)];
}

// Rebuilds the cached times if a change made them stale. m_sysStart gets one entry more than there
// are systems, the last being the end of the score.
void StaviraDoc::updateTimes() const
{
    if (m_timesValid)
        return;
    m_contentEnd = 0;
    for (const std::vector<StaviraNoteObj> &objs : m_voices)
        for (const StaviraNoteObj &o : objs)
            m_contentEnd = std::max(m_contentEnd, o.end());
    const int n = int(m_systems.size());
    m_sysStart.assign(size_t(n) + 1, 0);
    for (int s = 0; s < n; ++s) {
        const int start = m_sysStart[size_t(s)];
        int d = m_systems[size_t(s)].explicitDuration;
        // Without an explicit duration the last system reaches to the end of the content and an
        // earlier one has no length. Two systems, the first with 6144 ticks and the second open,
        // and content up to 10000 give the starts 0 and 6144 and the end 10000.
        if (d <= 0)
            d = s + 1 == n ? std::max(0, m_contentEnd - start) : 0;
        // Added in 64 bits, as long explicit durations could overflow an int before the limit
        // applies.
        m_sysStart[size_t(s) + 1] = int(std::min<qint64>(qint64(start) + d, MAX_TIME));
    }
    m_timesValid = true;
}

int StaviraDoc::contentEnd() const
{
    updateTimes();
    return m_contentEnd;
}

// Zero or less takes the explicit duration away; the system then follows the rule for open systems
// in updateTimes().
void StaviraDoc::setExplSystemDuration(int system, int ticks)
{
    if (system < 0 || system >= numSystems())
        return;
    m_systems[size_t(system)].explicitDuration = std::max(0, std::min(ticks, int(MAX_TIME)));
    invalidateTimes();
}

int StaviraDoc::explSystemDuration(int system) const
{
    return system >= 0 && system < numSystems() ? m_systems[size_t(system)].explicitDuration : 0;
}

int StaviraDoc::systemDuration(int system) const
{
    if (system < 0 || system >= numSystems())
        return 0;
    updateTimes();
    return m_sysStart[size_t(system) + 1] - m_sysStart[size_t(system)];
}

// A system past the last one gives the end of the score, a negative one gives 0.
int StaviraDoc::systemAbsTime0(int system) const
{
    updateTimes();
    if (system <= 0)
        return 0;
    return m_sysStart[size_t(std::min(system, numSystems()))];
}

// Splits an absolute time into a system and the time within it. With systems starting at 0 and
// 6144, time 6144 is system 1 at 0, or system 0 at 6144 with atEndOfPrevious. Negative times count
// as 0.
void StaviraDoc::absTimeToSysTime(int absTime, int &system, int &sysTime, bool atEndOfPrevious) const
{
    updateTimes();
    const int t = std::max(0, absTime);
    const int n = numSystems();
    // The latest system starting at or before t.
    const auto it = std::upper_bound(m_sysStart.begin(), m_sysStart.begin() + n, t);
    system = std::max(0, int(it - m_sysStart.begin()) - 1);
    if (atEndOfPrevious && system > 0 && t > 0 && m_sysStart[size_t(system)] == t)
        --system;
    sysTime = t - m_sysStart[size_t(system)];
}

// Finds the half-open range first..last of a voice's objects that start in the system. An object
// belongs to the system it starts in, even if it sounds into the next. The binary searches need
// the voice sorted by start. The caller must pass a valid system and flat voice.
void StaviraDoc::objRange(int system, int flatVoice, int &first, int &last) const
{
    updateTimes();
    const std::vector<StaviraNoteObj> &objs = m_voices[size_t(flatVoice)];
    const int from = m_sysStart[size_t(system)];
    first = int(std::lower_bound(objs.begin(), objs.end(), from, startsBefore) - objs.begin());
    // The last system takes all remaining objects, even those starting at or after its end, so
    // none is out of reach.
    if (system + 1 >= numSystems()) {
        last = int(objs.size());
    } else {
        const int to = m_sysStart[size_t(system) + 1];
        last = int(std::lower_bound(objs.begin() + first, objs.end(), to, startsBefore) - objs.begin());
    }
}

int StaviraDoc::numNoteObjs(const TPos &pos) const
{
    const int v = flatVoice(pos.staff(), pos.voice());
    if (v < 0 || pos.system() < 0 || pos.system() >= numSystems())
        return 0;
    int first = 0, last = 0;
    objRange(pos.system(), v, first, last);
    return last - first;
}

const StaviraNoteObj *StaviraDoc::noteObj(const TPos &pos) const
{
    const int v = flatVoice(pos.staff(), pos.voice());
    if (v < 0 || pos.system() < 0 || pos.system() >= numSystems() || pos.noteObj() < 0)
        return nullptr;
    // Positions count objects from the start of the system, so first is added to reach the index
    // in the voice's whole list.
    int first = 0, last = 0;
    objRange(pos.system(), v, first, last);
    return pos.noteObj() < last - first ? &m_voices[size_t(v)][size_t(first + pos.noteObj())] : nullptr;
}

// The time at which new music goes in. The index counts in the voice's whole list, not from the
// system's start: before an object it gives that object's start, after the last one that object's
// end, and in a system empty for this voice the system's start.
int StaviraDoc::insertTime(int system, int flatVoice, int index) const
{
    int first = 0, last = 0;
    objRange(system, flatVoice, first, last);
    const std::vector<StaviraNoteObj> &objs = m_voices[size_t(flatVoice)];
    if (index < last)
        return objs[size_t(index)].start;
    if (index > first)
        return objs[size_t(index) - 1].end();
    return m_sysStart[size_t(system)];
}

int StaviraDoc::absTime(const TPos &pos) const
{
    if (pos.system() < 0)
        return -1;
    // Works on a copy, since MakeValid() changes the position; it must run before GetSysTime() is
    // asked.
    TPos p = pos;
    p.MakeValid(this);
    return systemAbsTime0(p.system()) + p.GetSysTime();
}

// Inserts a run of chords at each position, in two passes: the first only checks, the second
// changes the voices one position after another. A failure therefore leaves the score as it was.
bool StaviraDoc::insertChordSequence(const QVector<TPos> &positions, const QVector<QVector<ScoreChord>> &chords,
                                     const ScorePropsChordsTupletsMeta &meta, const QVector<QColor> &colors,
                                     const QString &undoText, bool overwrite, bool upbeat)
{
    Q_UNUSED(undoText);
    if (positions.size() != chords.size() || (!colors.isEmpty() && colors.size() != positions.size())) {
        reportError(tr("Partitur '%1': die Listen der Positionen, Akkorde und Farben sind verschieden lang")
                        .arg(name()));
        return false;
    }
    // Everything is checked before anything changes.
    qint64 added = 0;
    for (int i = 0; i < positions.size(); ++i) {
        const TPos &pos = positions[i];
        // An object index equal to the number of objects is allowed and means appending to the
        // system.
        if (flatVoice(pos.staff(), pos.voice()) < 0 || pos.system() < 0 || pos.system() >= numSystems()
            || pos.noteObj() < 0 || pos.noteObj() > numNoteObjs(pos)) {
            reportError(tr("Partitur '%1': Position außerhalb der Partitur (System %2, Notenzeile %3, Stimme %4, "
                           "Objekt %5)")
                            .arg(name())
                            .arg(pos.system())
                            .arg(pos.staff())
                            .arg(pos.voice())
                            .arg(pos.noteObj()));
            return false;
        }
        for (const ScoreChord &c : chords[i]) {
            if (c.durationStep < 0 || c.durationStep > Stavira::MAX_DURATION_STEP
                || int(c.notes.size()) > MAX_NOTES_PER_CHORD) {
                reportError(tr("Partitur '%1': Akkord mit Dauerstufe %2 und %3 Noten")
                                .arg(name())
                                .arg(c.durationStep)
                                .arg(c.notes.size()));
                return false;
            }
            // Sums the runs of all positions, so voices that sound together count here as if they
            // followed each other. 64 bits keep the sum from overflowing.
            added += c.ticks();
        }
    }
    if (qint64(contentEnd()) + added > MAX_TIME) {
        reportError(tr("Partitur '%1': die Partitur würde zu lang").arg(name()));
        return false;
    }

    int pickup = 0;
    for (int i = 0; i < positions.size(); ++i) {
        const TPos &pos = positions[i];
        const int v = flatVoice(pos.staff(), pos.voice());
        int first = 0, last = 0;
        // Looked up anew for each position, because an earlier insertion may have moved objects of
        // the same voice or the end of an open system.
        objRange(pos.system(), v, first, last);
        const int index = first + pos.noteObj();
        const int t0 = insertTime(pos.system(), v, index);
        std::vector<StaviraNoteObj> inserted;
        inserted.reserve(size_t(chords[i].size()));
        int t = t0;
        // Kept as plain RGB, as the file keeps it.
        const QColor color = colors.isEmpty() || !colors[i].isValid() ? QColor() : QColor::fromRgba(colors[i].rgba());
        for (const ScoreChord &c : chords[i]) {
            inserted.push_back(StaviraNoteObj::makeChord(t, c, color));
            t += c.ticks();
        }
        const int length = t - t0;
        // The longest run of all positions becomes the pickup's length when upbeat is set.
        pickup = std::max(pickup, length);
        std::vector<StaviraNoteObj> &objs = m_voices[size_t(v)];
        if (overwrite) {
            // Overwriting drops the voice's objects from the insertion point to the end of the
            // system, however short the new run is. If the run reaches beyond the system, objects
            // of later systems that start before its end go too. What remains keeps its time.
            auto eraseEnd = objs.begin() + last;
            while (eraseEnd != objs.end() && eraseEnd->start < t)
                ++eraseEnd;
            objs.erase(objs.begin() + index, eraseEnd);
        } else {
            // Inserting moves every later object of this voice back by the length of the run, also
            // in the following systems. Other voices and the explicit durations of systems stay,
            // so objects may pass into a later system.
            for (auto it = objs.begin() + index; it != objs.end(); ++it)
                it->start += length;
        }
        objs.insert(objs.begin() + index, inserted.begin(), inserted.end());
        // Content that overlapped the inserted music may now start before it.
        if (!std::is_sorted(objs.begin(), objs.end(), byStart))
            std::stable_sort(objs.begin(), objs.end(), byStart);
        // Must happen inside the loop: the next position's objRange() and insertTime() read the
        // cached times.
        invalidateTimes();
    }
    // The hints hold for the whole document, so those of the latest insertion replace the earlier
    // ones.
    m_chordsMeta = meta;
    if (upbeat)
        m_pickupTicks = pickup;
    return true;
}

// Gives the selected systems as an inclusive range cut to the score. False means that the
// selection lies wholly before or after the existing systems; from and to are then not usable as
// indexes.
bool StaviraDoc::selectedSystems(const TSelection &sel, int &from, int &to) const
{
    if (sel.isWholeScore()) {
        from = 0;
        to = numSystems() - 1;
        return true;
    }
    from = sel.StartPos().system();
    to = sel.EndPos().system();
    if (to < 0 || from >= numSystems())
        return false;
    from = std::max(0, from);
    to = std::min(to, numSystems() - 1);
    return true;
}

// Where several systems are selected, the first one's properties stand for all; without a valid
// selection the defaults are returned.
void StaviraDoc::getSysProps(const TSelection &sel, ScorePropsSys &props) const
{
    int from = 0, to = 0;
    props = selectedSystems(sel, from, to) ? m_systems[size_t(from)].props : ScorePropsSys();
}

bool StaviraDoc::setSysProps(const TSelection &sel, const ScorePropsSys &props, const QString &undoText)
{
    Q_UNUSED(undoText);
    int from = 0, to = 0;
    if (!selectedSystems(sel, from, to))
        return false;
    for (int s = from; s <= to; ++s)
        m_systems[size_t(s)].props = props;
    // Properties move no times, so the cached times stay valid and only the revision advances.
    ++m_revision;
    return true;
}

void StaviraDoc::setScoreProps(const ScorePropsScore &props, const QString &undoText)
{
    Q_UNUSED(undoText);
    m_scoreProps = props;
    ++m_revision;
}

// Replaces all tempo records by the given ones, turned into absolute times: system 1 starting at
// 6144 with sysTime 384 becomes 6528. Dividing the score anew thus does not shift them.
void StaviraDoc::setTempoRecords(const QVector<ScoreTempoRecord> &records, const QString &undoText)
{
    Q_UNUSED(undoText);
    m_tempo.clear();
    for (ScoreTempoRecord r : records) {
        // Added in 64 bits and limited afterwards, so an extreme sysTime cannot overflow. A
        // negative system gives time 0.
        const qint64 t = r.system < 0 ? 0 : qint64(systemAbsTime0(r.system)) + r.sysTime;
        r.system = 0;
        r.sysTime = int(std::max<qint64>(0, std::min<qint64>(t, MAX_TIME)));
        m_tempo.append(r);
    }
    ++m_revision;
    // Records at the same time keep the order in which the caller gave them.
    std::stable_sort(m_tempo.begin(), m_tempo.end(),
                     [](const ScoreTempoRecord &a, const ScoreTempoRecord &b) { return a.sysTime < b.sysTime; });
}

bool StaviraDoc::insertFixedBarline(const TSelection &sel, const ScorePropsFixedBarline &props, bool replace)
{
    const int t = absTime(sel.cursorPos());
    if (t < 0)
        return false;
    ++m_revision;
    // The list is sorted by time and holds at most one bar line for a time. Inserting at the place
    // found here keeps both rules.
    auto it = std::lower_bound(m_barlines.begin(), m_barlines.end(), t,
                               [](const FixedBarline &b, int time) { return b.time < time; });
    if (it != m_barlines.end() && it->time == t) {
        if (!replace)
            return false;
        it->props = props;
        return true;
    }
    m_barlines.insert(it, FixedBarline{t, props});
    return true;
}

// The length of a bar: 3/4 gives 1536 * 3 / 4 = 1152 ticks, as does 6/8. Zero means that the meter
// has no usable bar, which callers must check before stepping by it.
int StaviraDoc::barTicks() const
{
    const Meter meter = m_layout->templateParams().meter;
    if (meter.denominator() <= 0 || meter.numerator() == 0)
        return 0;
    return int(qint64(Stavira::TICKS_PER_WHOLE) * meter.numerator() / meter.denominator());
}

std::vector<int> StaviraDoc::barStarts() const
{
    std::vector<int> starts{0};
    const qint64 bar = barTicks();
    if (bar <= 0)
        return starts;
    const int end = contentEnd();
    // The first bar is the pickup if there is one. In 4/4 with a pickup of 384 and content up to
    // 3456 the starts are 0, 384 and 1920; a start exactly at the end opens no bar. MAX_BARS
    // bounds the list.
    for (qint64 s = m_pickupTicks > 0 ? m_pickupTicks : bar; s < end && int(starts.size()) < MAX_BARS; s += bar)
        starts.push_back(int(s));
    return starts;
}

// Computes the start times of the new systems first and replaces the old ones only when their
// number is within the limit. The notes keep their absolute times; only the ranges over them
// change.
bool StaviraDoc::divideScore(const TSelection &sel, const ScoreDivisionParams &params, bool withUndo)
{
    Q_UNUSED(sel);
    Q_UNUSED(withUndo);
    const qint64 bar = barTicks();
    // The ticks of one full system; a count of bars that is not positive is taken as 4.
    const qint64 span = bar * (params.barsPerSystem > 0 ? params.barsPerSystem : 4);
    const int end = contentEnd();
    // Uniform: system k > 0 starts at pickup + k * span (the pickup does not
    // count among the bars), or after the pickup alone when it stands apart.
    std::vector<int> starts{0};
    bool tooMany = false;
    // The uniform division also serves when the optimal one finds no result.
    if (params.uniformFill == 0 && optimalSystemStarts(params, starts)) {
        tooMany = int(starts.size()) > StaviraLayout::MAX_SYSTEMS;
    } else if (span > 0) {
        // Begins again with the single start 0, whatever the failed attempt left in the list.
        starts.assign(1, 0);
        if (params.pickupApart && m_pickupTicks > 0 && m_pickupTicks < end)
            starts.push_back(m_pickupTicks);
        // In 4/4 with four bars per system and a pickup of 384, systems start at 0, 6528 and
        // 12672, and at 384 as well if the pickup stands apart. The loop stops once one start too
        // many has been added, so a long score cannot fill the list without bound.
        for (qint64 s = m_pickupTicks + span; s < end && !tooMany; s += span) {
            tooMany = int(starts.size()) >= StaviraLayout::MAX_SYSTEMS;
            starts.push_back(int(s));
        }
    }
    if (tooMany) {
        reportError(tr("Partitur '%1': die Teilung ergäbe mehr als %2 Systeme").arg(name()).arg(StaviraLayout::MAX_SYSTEMS));
        return false;
    }
    std::vector<System> systems(starts.size());
    for (size_t k = 0; k < starts.size(); ++k) {
        int old = 0, sysTime = 0;
        // Each new system takes the properties of the old system in which it starts. This reads
        // the old division and its times, so m_systems may be replaced only after the loop.
        absTimeToSysTime(starts[k], old, sysTime, false);
        systems[k].props = m_systems[size_t(old)].props;
        // The last system gets no explicit duration, so that it can grow with the content.
        if (k + 1 < starts.size())
            systems[k].explicitDuration = starts[k + 1] - starts[k];
    }
    m_systems = std::move(systems);
    m_division = params;
    invalidateTimes();
    return true;
}

// Adds a text object and returns a pointer to it that the document owns. The pointer stays valid
// when further objects are added, since the list holds the objects by unique_ptr.
StaviraDrawObj *StaviraDoc::insertNewDrawObj(const TSelection &sel, int type, const QString &undoText,
                                             const QByteArray &data, QString *error)
{
    Q_UNUSED(undoText);
    if (type != StaviraDrawObj::TYPE_TEXT) {
        const QString text = tr("Partitur '%1': unbekannter Objekttyp %2").arg(name()).arg(type);
        reportError(text);
        if (error)
            *error = text;
        return nullptr;
    }
    // A whole-score selection, or a cursor that is unset or has a negative system, leaves the
    // general anchor DrawObjs. Any other cursor is made valid and ties the object to that place.
    TPos anchor = TPos::DrawObjs;
    const TPos &cursor = sel.cursorPos();
    if (!sel.isWholeScore() && cursor.system() >= 0 && cursor != TPos()) {
        anchor = cursor;
        anchor.MakeValid(this);
        // The anchor names an object, not single note heads; drawObjs() ignores the head mask as
        // well.
        anchor.setHeadMask(0);
    }
    m_drawObjs.push_back(std::make_unique<StaviraDrawObj>(type, anchor, data));
    ++m_revision;
    return m_drawObjs.back().get();
}

// Lists the objects anchored at the position in the order they were inserted. The pointers remain
// the document's.
QVector<StaviraDrawObj *> StaviraDoc::drawObjs(const TPos &pos) const
{
    QVector<StaviraDrawObj *> list;
    for (const std::unique_ptr<StaviraDrawObj> &o : m_drawObjs)
        if (o->anchor().isEqualWithoutHeadMask(pos))
            list.append(o.get());
    return list;
}

// Asks the engraver for the distance it really uses, which may differ from the layout's value; it
// is the same for every position.
double StaviraDoc::staffLineDist(const TPos &pos) const
{
    Q_UNUSED(pos);
    return StaviraEngraver::effectiveSpaceHmm(m_layout->staffLineDistMm());
}

// Compares content only: the revision and the cached times do not count, so a document can equal
// another with a different editing history.
bool StaviraDoc::operator==(const StaviraDoc &o) const
{
    if (name() != o.name() || m_layout->contentText() != o.m_layout->contentText()
        || m_layout->templateParams() != o.m_layout->templateParams() || m_voices != o.m_voices
        || !(m_systems == o.m_systems) || m_pickupTicks != o.m_pickupTicks
        || m_chordsMeta.beamByMeter != o.m_chordsMeta.beamByMeter
        || m_chordsMeta.tupletBrackets != o.m_chordsMeta.tupletBrackets || m_scoreProps != o.m_scoreProps
        || m_division != o.m_division || m_tempo != o.m_tempo || !(m_barlines == o.m_barlines)
        || m_drawObjs.size() != o.m_drawObjs.size())
        return false;
    // Compares the objects themselves, as comparing the unique_ptrs would compare addresses. The
    // sizes were found equal above, so one index serves both lists, and the order of the objects
    // matters.
    for (size_t i = 0; i < m_drawObjs.size(); ++i)
        if (*m_drawObjs[i] != *o.m_drawObjs[i])
            return false;
    return true;
}
