/*
 * Turns a score document into a partwise MusicXML 4.0 stream, one part per staff, and reports a
 * score without staves or a device error as a reason text. The public write call checks the
 * document first and then hands it to a Writer, which reads the bar grid, sorts the fixed bar
 * lines to measure edges or interiors, and writes header, page data, part list and parts in that
 * order. Within a measure the voices follow one another, and a running position turns gaps and
 * voice changes into forward and backup elements. Chords that cross a bar line are cut into
 * pieces, and each piece is spelled as one or more tied note values.
 */
#include "StaviraMusicXml.h"

#include "Stavira.h"
#include "StaviraDoc.h"
#include "StaviraXmlText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QIODevice>
#include <QRegularExpression>
#include <QXmlStreamWriter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Stavira", text);
}

// A decimal number as the schema's xs:decimal wants it: no exponent, no
// trailing zeros.
QString decimal(double v, int decimals = 2)
{
    // Format 'f' keeps exponents out. With two decimals 12.5 goes from "12.50" to "12.5", and 3
    // goes from "3.00" over "3." to "3".
    QString s = QString::number(v, 'f', decimals);
    // Without this test a number formatted with 0 decimals would lose real zeros: "100" would
    // shrink to "1".
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // A small negative value such as -0.004 rounds to "-0.00" and is trimmed to "-0", which is
    // written as plain zero.
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// Division that rounds down for negative a too, where C++ would round toward zero; b must be
// positive. floorDiv(-1, 7) is -(7 / 7) = -1 and floorDiv(-8, 7) is -(14 / 7) = -2. writePitch
// depends on this for steps below zero.
int floorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((b - 1 - a) / b);
}

// Diatonic steps of a transposition by semitones: the usual interval for each
// size within the octave (a tritone counts as a fourth), plus 7 per octave.
int diatonicSteps(int semitones)
{
    // Indexed by the semitones left within the octave. 14 semitones give 1 * 7 + steps[2] = 8
    // diatonic steps. The size is looked up without its sign and the sign put back afterwards, so
    // -3 gives -2, the mirror of +3.
    static const int steps[12] = {0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};
    const int a = std::abs(semitones);
    const int d = a / 12 * 7 + steps[a % 12];
    return semitones < 0 ? -d : d;
}

// Indexed by duration step, 0 being the whole note. The names must keep pace with
// MAX_DURATION_STEP: a larger constant would leave null pointers at the end of the array.
const char *const TYPE_NAMES[Stavira::MAX_DURATION_STEP + 1] = {"whole", "half",  "quarter", "eighth", "16th",
                                                                 "32nd",  "64th", "128th",   "256th",  "512th"};

// One written value: a duration step with dot or triplet, and the ticks it
// takes in the file.
struct Value
{
    // -1 means that no value has been found yet. spellPiece replaces it before a value is handed
    // out, because writeValue uses the step as an index into TYPE_NAMES.
    int step = -1;
    // Holds at most the DOTTED and TRIPLET bits; ties and brackets are worked out separately in
    // writePiece.
    int flags = 0;
    // Goes into the file as the duration. It can differ slightly from what step and flags stand
    // for when spellPiece has to place a remainder.
    int ticks = 0;
};

// The values that write a piece of a chord that a bar line cut off: the chord's
// own value when nothing was cut; otherwise one value when one fits exactly,
// else the longest values that fit, one after the other (triplet values first
// for a triplet, plain and dotted ones first otherwise), and a tick or two that
// no value has added to the last one.
std::vector<Value> spellPiece(const ScoreChord &c, int ticks)
{
    // An uncut chord keeps its own spelling even if another value has the same length. The mask
    // drops the tie and bracket bits.
    if (ticks == c.ticks())
        return {Value{c.durationStep, c.flags & (ScoreChord::DOTTED | ScoreChord::TRIPLET), ticks}};
    // Built once, on the first call that needs it. The lengths come from ScoreChord::ticks itself,
    // so the table cannot disagree with the lengths of real chords.
    static const std::vector<Value> plain = [] {
        std::vector<Value> values;
        for (int step = 0; step <= Stavira::MAX_DURATION_STEP; ++step)
            for (int flags : {0, int(ScoreChord::DOTTED)}) {
                ScoreChord probe;
                probe.durationStep = step;
                probe.flags = flags;
                values.push_back(Value{step, flags, probe.ticks()});
            }
        return values;
    }();
    static const std::vector<Value> triplets = [] {
        std::vector<Value> values;
        for (int step = 0; step <= Stavira::MAX_DURATION_STEP; ++step) {
            ScoreChord probe;
            probe.durationStep = step;
            probe.flags = ScoreChord::TRIPLET;
            values.push_back(Value{step, probe.flags, probe.ticks()});
        }
        return values;
    }();
    // The chord's own kind comes first in kinds, and both searches below go through it in that
    // order.
    const bool triplet = c.hasFlag(ScoreChord::TRIPLET);
    const std::vector<Value> *kinds[2] = {triplet ? &triplets : &plain, triplet ? &plain : &triplets};
    std::vector<Value> out;
    int left = ticks;
    // Each round takes one value off the remainder. Five eighths of a plain chord match no single
    // value, so the longest that fits, a half, is taken first, and the next round finds the eighth
    // as an exact match. The ticks of the result add up to the ticks asked for, which keeps the
    // measure in step.
    while (left > 0) {
        Value best;
        // Exact matches are looked for in both kinds before anything is split. The test on
        // best.step keeps the first hit, so the chord's own kind wins when both have a value of
        // that length.
        for (const std::vector<Value> *values : kinds)
            for (const Value &v : *values)
                if (v.ticks == left && best.step < 0)
                    best = v;
        // Runs only without an exact match. The other kind is tried only if nothing of the chord's
        // own kind fits into the remainder.
        for (int k = 0; k < 2 && best.step < 0; ++k)
            for (const Value &v : *kinds[k])
                if (v.ticks <= left && v.ticks > best.ticks)
                    best = v;
        // The remainder is shorter than the shortest value of both kinds. If it is the whole
        // piece, it is written with the shortest note type but its true ticks, so that no time is
        // lost.
        if (best.step < 0) {
            if (out.empty())
                out.push_back(Value{Stavira::MAX_DURATION_STEP, 0, left});
            else
                out.back().ticks += left;
            break;
        }
        out.push_back(best);
        left -= best.ticks;
    }
    return out;
}

// Accepts a comma-separated list of names that are not empty, such as "Arial, Times". An empty
// string or "Arial,,Times" fails, and writeFont then leaves the attribute out.
bool validFontFamily(const QString &family)
{
    static const QRegularExpression re(QStringLiteral("^[^,]+(, ?[^,]+)*$"));
    return re.match(family).hasMatch();
}

} // namespace

// Carries the state of one export. The bar line collections are filled without being cleared
// first, so an object serves for a single run. It refers to the document and the device without
// owning them, and both must outlive it.
class StaviraMusicXml::Writer
{
public:
    Writer(const StaviraDoc &doc, QIODevice *device) : d(doc), w(device)
    {
        w.setAutoFormatting(true);
        w.setAutoFormattingIndent(2);
    }

    bool run(const QString &software, bool withDate)
    {
        const StaviraLayout &layout = *d.layout();
        // These values must be set before collectBarlines, which places the bar lines by m_bars
        // and m_end.
        m_bars = d.barStarts();
        m_end = d.contentEnd();
        m_hasPickup = d.pickupTicks() > 0 && d.barTicks() > 0;
        collectBarlines();

        w.writeStartDocument();
        w.writeDTD(QStringLiteral("<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
                                  "\"http://www.musicxml.org/dtds/partwise.dtd\">"));
        w.writeStartElement(QStringLiteral("score-partwise"));
        w.writeAttribute(QStringLiteral("version"), QStringLiteral("4.0"));
        writeIdentification(software, withDate);
        writeDefaultsAndCredits();
        writePartList();
        for (int staff = 0; staff < layout.numStaves(); ++staff)
            writePart(staff);
        w.writeEndElement();
        w.writeEndDocument();
        // The stream writer remembers a failed write, so one test at the end covers the calls
        // before it.
        return !w.hasError();
    }

private:
    // Something at a point of a part that takes no time.
    struct Event
    {
        // The kind decides which of the fields below counts: value for METRONOME and SOUND_TEMPO,
        // text for WORDS, barline for BARLINE.
        enum Kind { WORDS, METRONOME, SOUND_TEMPO, BARLINE };
        int time = 0;
        Kind kind = WORDS;
        double value = 0.0;
        const StaviraDrawObj *text = nullptr;
        const StaviraDoc::FixedBarline *barline = nullptr;
    };

    // A chord or rest as far as it lies in one measure.
    struct Piece
    {
        // Absolute time, not counted from the measure: the later of the chord's start and the
        // measure's start.
        int start = 0;
        int ticks = 0;
        const ScoreChord *chord = nullptr;
        bool first = true; // the chord starts here
        bool last = true;  // the chord ends here
    };

    // Names, texts and font families pass through here before they are written. Tests for
    // emptiness use the result, so a text that loses all its characters leaves no empty element
    // behind.
    static QString text(const QString &t) { return StaviraXmlText::withoutForbidden(t); }

    // The last measure has no following bar start and ends with the content.
    int measureEnd(int m) const { return m + 1 < int(m_bars.size()) ? m_bars[size_t(m) + 1] : m_end; }
    // The measure a time lies in (times on a bar line start the next one).
    int measureAt(int t) const
    {
        // Finds the last bar start that is not after t. With starts 0, 100 and 200, time 99 gives
        // measure 0, 100 gives 1 and 300 gives 2. A time before the first start is put into
        // measure 0.
        return std::max(0, int(std::upper_bound(m_bars.begin(), m_bars.end(), t) - m_bars.begin()) - 1);
    }

    void writeIdentification(const QString &software, bool withDate)
    {
        w.writeStartElement(QStringLiteral("identification"));
        w.writeStartElement(QStringLiteral("encoding"));
        if (!software.isEmpty())
            w.writeTextElement(QStringLiteral("software"), text(software));
        // Without the date the output holds nothing that depends on the clock, so the same
        // document gives the same text.
        if (withDate)
            w.writeTextElement(QStringLiteral("encoding-date"),
                               QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate));
        // Readers work accidentals, stems and beams out themselves.
        for (const char *element : {"accidental", "beam", "stem"}) {
            // Attributes written after writeEmptyElement still belong to that element, as long as
            // nothing else is written in between.
            w.writeEmptyElement(QStringLiteral("supports"));
            w.writeAttribute(QStringLiteral("element"), QLatin1String(element));
            w.writeAttribute(QStringLiteral("type"), QStringLiteral("no"));
        }
        w.writeEndElement();
        w.writeEndElement();
    }

    // The page in tenths of the staff height (four staff-line distances), and the
    // page texts as credits on the first page, placed from the sheet's bottom left.
    void writeDefaultsAndCredits()
    {
        const ScoreLayoutTemplateParams &p = d.layout()->templateParams();
        // A layout without a usable line distance counts as 1.8 mm, which makes the staff 7.2 mm
        // high. One hundredth of a millimetre is then 40 / 7.2 / 100 = 0.0556 tenths, and a sheet
        // height of 29700 becomes 1650 tenths.
        const double lineMm = d.layout()->staffLineDistMm() > 0.0 ? d.layout()->staffLineDistMm() : 1.8;
        const double staffMm = 4.0 * lineMm;
        // Tenths per 1/100 mm.
        const double scale = 40.0 / staffMm / 100.0;
        // The swap of width and height must come first, since the page size and the flipped y of
        // the credits below both use the turned sheet.
        const QSize sheet = p.landscape ? p.pageSize.transposed() : p.pageSize;
        w.writeStartElement(QStringLiteral("defaults"));
        w.writeStartElement(QStringLiteral("scaling"));
        // Four decimals instead of two, because readers derive the real size of everything given
        // in tenths from this number.
        w.writeTextElement(QStringLiteral("millimeters"), decimal(staffMm, 4));
        w.writeTextElement(QStringLiteral("tenths"), QStringLiteral("40"));
        w.writeEndElement();
        w.writeStartElement(QStringLiteral("page-layout"));
        w.writeTextElement(QStringLiteral("page-height"), decimal(sheet.height() * scale));
        w.writeTextElement(QStringLiteral("page-width"), decimal(sheet.width() * scale));
        w.writeStartElement(QStringLiteral("page-margins"));
        w.writeAttribute(QStringLiteral("type"), QStringLiteral("both"));
        w.writeTextElement(QStringLiteral("left-margin"), decimal(p.margins.left() * scale));
        w.writeTextElement(QStringLiteral("right-margin"), decimal(p.margins.right() * scale));
        w.writeTextElement(QStringLiteral("top-margin"), decimal(p.margins.top() * scale));
        w.writeTextElement(QStringLiteral("bottom-margin"), decimal(p.margins.bottom() * scale));
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();

        for (int i = 0; i < d.numDrawObjs(); ++i) {
            const StaviraDrawObj &o = *d.drawObj(i);
            const DrawObjProps &t = o.props();
            // The page number has no form in MusicXML.
            if (!o.anchor().isPageObjectPos() || o.type() != StaviraDrawObj::TYPE_TEXT
                || t.text == QLatin1String("#") || text(t.text).isEmpty())
                continue;
            // Positions relative to the print area start at the margins, so the margins are added
            // to get sheet coordinates.
            const double x = double(t.x) + (t.relToPrintArea ? p.margins.left() : 0);
            const double y = double(t.y) + (t.relToPrintArea ? p.margins.top() : 0);
            w.writeStartElement(QStringLiteral("credit"));
            w.writeAttribute(QStringLiteral("page"), QStringLiteral("1"));
            w.writeStartElement(QStringLiteral("credit-words"));
            w.writeAttribute(QStringLiteral("default-x"), decimal(x * scale));
            // The document measures y downwards from the top and MusicXML upwards from the bottom.
            // At 1.8 mm line distance, y = 2000 on a sheet 29700 high gives 27700 * scale =
            // 1538.89 tenths.
            w.writeAttribute(QStringLiteral("default-y"), decimal((sheet.height() - y) * scale));
            writeFont(t);
            // Centring is tested before right alignment, and text with neither flag counts as left
            // aligned.
            const char *justify = t.alignment & Qt::AlignHCenter ? "center" : t.alignment & Qt::AlignRight ? "right"
                                                                                                            : "left";
            w.writeAttribute(QStringLiteral("justify"), QLatin1String(justify));
            w.writeAttribute(QStringLiteral("valign"), QStringLiteral("top"));
            w.writeCharacters(text(t.text));
            w.writeEndElement();
            w.writeEndElement();
        }
    }

    void writeFont(const DrawObjProps &t)
    {
        const QString family = text(t.fontFamily);
        if (validFontFamily(family))
            w.writeAttribute(QStringLiteral("font-family"), family);
        if (t.fontSize > 0)
            w.writeAttribute(QStringLiteral("font-size"), QString::number(t.fontSize));
        // MusicXML knows just these two weights, so the numeric weight is split at 62.
        w.writeAttribute(QStringLiteral("font-weight"), t.fontWeight > 62 ? QStringLiteral("bold")
                                                                          : QStringLiteral("normal"));
    }

    StaviraLayout::StaffSound sound(int staff) const { return d.layout()->staffSound(staff); }

    void writePartList()
    {
        const StaviraLayout &layout = *d.layout();
        w.writeStartElement(QStringLiteral("part-list"));
        // The staves of a grand staff stay one part each (they carry their own
        // names and sounds) inside a braced group with bar lines through it.
        int groupEnd = -1;
        for (int staff = 0; staff < layout.numStaves(); ++staff) {
            // A group opens only at a staff behind the last group and only if it spans more than
            // one staff. With a single staff 0 and a grand staff of 1 and 2, it opens before staff
            // 1 and closes after staff 2. Groups never overlap here, so number 1 can be used
            // again.
            if (staff > groupEnd && layout.grandStaffEnd(staff) > staff) {
                groupEnd = layout.grandStaffEnd(staff);
                w.writeStartElement(QStringLiteral("part-group"));
                w.writeAttribute(QStringLiteral("type"), QStringLiteral("start"));
                w.writeAttribute(QStringLiteral("number"), QStringLiteral("1"));
                w.writeTextElement(QStringLiteral("group-symbol"), QStringLiteral("brace"));
                w.writeTextElement(QStringLiteral("group-barline"), QStringLiteral("yes"));
                w.writeEndElement();
            }
            const QString id = partId(staff);
            const QString name = text(layout.staffName(staff));
            w.writeStartElement(QStringLiteral("score-part"));
            w.writeAttribute(QStringLiteral("id"), id);
            w.writeTextElement(QStringLiteral("part-name"), name);
            w.writeStartElement(QStringLiteral("score-instrument"));
            // The same id must appear in midi-instrument below, which refers to this element.
            // Building it from the part id keeps it unique within the file.
            w.writeAttribute(QStringLiteral("id"), id + QStringLiteral("-I1"));
            w.writeTextElement(QStringLiteral("instrument-name"), name);
            w.writeEndElement();
            w.writeStartElement(QStringLiteral("midi-instrument"));
            w.writeAttribute(QStringLiteral("id"), id + QStringLiteral("-I1"));
            // MIDI percussion plays on channel 10, counted from 1. Other parts name no channel and
            // leave the choice to the reader.
            if (sound(staff).percussion)
                w.writeTextElement(QStringLiteral("midi-channel"), QStringLiteral("10"));
            // The layout counts programs from 0 to 127, MusicXML from 1 to 128.
            w.writeTextElement(QStringLiteral("midi-program"), QString::number(sound(staff).instr + 1));
            w.writeEndElement();
            w.writeEndElement();
            if (staff == groupEnd) {
                w.writeEmptyElement(QStringLiteral("part-group"));
                w.writeAttribute(QStringLiteral("type"), QStringLiteral("stop"));
                w.writeAttribute(QStringLiteral("number"), QStringLiteral("1"));
            }
        }
        w.writeEndElement();
    }

    // Used for both the part list and the parts, whose ids must match. The letter is needed
    // because an XML id may not begin with a digit; staff 0 becomes "P1".
    static QString partId(int staff) { return QStringLiteral("P%1").arg(staff + 1); }

    // Fixed bar lines on a bar line of the grid close the measure before it (a
    // repeat start opens the one after it); any other one stands in its measure.
    void collectBarlines()
    {
        // Needs at least one bar start, as m_bars is indexed directly. With starts 0, 100, 200 and
        // the end at 300, a repeat end at 200 closes measure 1, one at 300 closes measure 2, and
        // one at 250 stands inside measure 2. A measure side holds one bar line, so a later one in
        // the list replaces an earlier one.
        for (const StaviraDoc::FixedBarline &b : d.fixedBarlines()) {
            const int t = std::min(b.time, m_end);
            const int m = measureAt(t);
            const bool onBarLine = m_bars[size_t(m)] == t;
            // A repeat start at the end of the content has no measure to open, so it is not taken
            // here, except in an empty score, where the end is time 0.
            if (b.props.kind == ScorePropsFixedBarline::REPEAT_START && onBarLine && (t < m_end || m_end == 0))
                m_leftBarlines[m] = &b;
            else if (b.props.kind != ScorePropsFixedBarline::REPEAT_START && onBarLine && m > 0)
                m_rightBarlines[m - 1] = &b;
            else if (b.props.kind != ScorePropsFixedBarline::REPEAT_START && t == m_end)
                m_rightBarlines[int(m_bars.size()) - 1] = &b;
            else
                m_middleBarlines.push_back(&b);
        }
    }

    // Tempo (first part only), the texts anchored in the staff and the bar lines
    // inside measures, in time order.
    std::vector<Event> partEvents(int staff) const
    {
        std::vector<Event> events;
        // The returned pointer is valid only until the next call, since push_back may move the
        // elements. Callers fill in their field at once.
        auto add = [&](int time, Event::Kind kind) {
            Event e;
            // Limiting the time to the content ensures that some measure picks the event up.
            e.time = std::max(0, std::min(time, m_end));
            e.kind = kind;
            events.push_back(e);
            return &events.back();
        };
        // Tempo holds for the whole score; writing it for the other staves too would repeat the
        // mark in each part.
        if (staff == 0) {
            int shown = 0;
            for (int s = 0; s < d.numSystems(); ++s) {
                ScorePropsSys props;
                d.getSysProps(TSelection(TPos(s, 0, 0, 0, 0, 0, 0)), props);
                // A mark is written only where the tempo changes. A system without a tempo resets
                // the comparison, so 120, 120, 0, 120 gives marks at the first and the fourth
                // system.
                if (props.tempo > 0 && props.tempo != shown)
                    add(d.systemAbsTime0(s), Event::METRONOME)->value = props.tempo;
                shown = props.tempo;
            }
            for (const ScoreTempoRecord &r : d.tempoRecords())
                if (std::isfinite(r.tempo) && r.tempo > 0.0)
                    add(r.sysTime, Event::SOUND_TEMPO)->value = r.tempo;
        }
        for (int i = 0; i < d.numDrawObjs(); ++i) {
            const StaviraDrawObj &o = *d.drawObj(i);
            const int anchorStaff = o.anchor().staff();
            // A text anchored to a staff that does not exist goes to the first part instead of
            // being lost.
            const int objStaff = anchorStaff >= 0 && anchorStaff < d.layout()->numStaves() ? anchorStaff : 0;
            if (!o.anchor().isPageObjectPos() && objStaff == staff && !text(o.props().text).isEmpty())
                add(d.absTime(o.anchor()), Event::WORDS)->text = &o;
        }
        // These are added for each staff, so a bar line inside a measure appears in every part.
        for (const StaviraDoc::FixedBarline *b : m_middleBarlines)
            add(b->time, Event::BARLINE)->barline = b;
        // The stable sort keeps the order of insertion at equal times: metronome mark, tempo
        // record, text, bar line.
        std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) { return a.time < b.time; });
        return events;
    }

    void writePart(int staff)
    {
        const int voices = d.layout()->staffNumVoices(staff);
        const std::vector<Event> events = partEvents(staff);
        // This index and the ones in nextObj run on across the measures, so finished events and
        // chords are not searched again.
        size_t nextEvent = 0;
        std::vector<size_t> nextObj(size_t(voices), 0);
        std::vector<Piece> pieces;
        w.writeStartElement(QStringLiteral("part"));
        w.writeAttribute(QStringLiteral("id"), partId(staff));
        for (int m = 0; m < int(m_bars.size()); ++m) {
            const int start = m_bars[size_t(m)], end = measureEnd(m);
            const bool lastMeasure = m + 1 == int(m_bars.size());
            w.writeStartElement(QStringLiteral("measure"));
            // With a pickup the short first measure is number 0 and the first full one number 1.
            w.writeAttribute(QStringLiteral("number"), QString::number(m_hasPickup ? m : m + 1));
            if (m_hasPickup && m == 0)
                w.writeAttribute(QStringLiteral("implicit"), QStringLiteral("yes"));
            // Key, meter, clef and transposition come from the layout and hold for the whole part,
            // so the first measure alone states them.
            if (m == 0)
                writeAttributes(staff);
            if (m_leftBarlines.count(m))
                writeBarline(*m_leftBarlines.at(m), "left");
            m_pos = m_maxPos = start;
            // The events go with the first voice, each before the chord it stands at.
            auto eventsUpTo = [&](int t) {
                // An event on the closing bar line waits for the next measure, where it is at the
                // start. The last measure has no successor and takes events at its end as well.
                for (; nextEvent < events.size() && (lastMeasure || events[nextEvent].time < end)
                       && events[nextEvent].time <= t;
                     ++nextEvent)
                    writeEvent(events[nextEvent], std::max(start, events[nextEvent].time));
            };
            for (int v = 0; v < voices; ++v) {
                measurePieces(d.voiceObjs(staff, v), start, end, nextObj[size_t(v)], pieces);
                // Going back to the start first means that a gap before this voice's first chord
                // becomes a forward element that names the voice.
                if (!pieces.empty() && m_pos != start)
                    moveTo(start, 0);
                for (const Piece &p : pieces) {
                    if (v == 0)
                        eventsUpTo(p.start);
                    // Fills the gap between two chords, and also returns to the chord's start
                    // after an event that was written at an earlier time.
                    moveTo(p.start, v + 1);
                    writePiece(p, v + 1);
                }
                // Events after the first voice's last chord, or in a measure where it has none,
                // are still due. INT_MAX lifts the time limit, and the measure end still holds.
                if (v == 0)
                    eventsUpTo(INT_MAX);
            }
            // Needed for a staff without voices, where the loop above never runs. With at least
            // one voice nothing is left to write here.
            eventsUpTo(INT_MAX);
            // Every measure of every part lasts as long as the measure.
            if (m_maxPos < end)
                moveTo(end, 0);
            if (m_rightBarlines.count(m))
                writeBarline(*m_rightBarlines.at(m), "right");
            w.writeEndElement();
        }
        w.writeEndElement();
    }

    // The pieces of a voice's chords and rests that lie in [start, end); next is
    // the first object not yet written in full, and moves on.
    static void measurePieces(const std::vector<StaviraNoteObj> &objs, int start, int end, size_t &next,
                              std::vector<Piece> &pieces)
    {
        pieces.clear();
        // The earliest object that reaches beyond this measure. The next measure has to begin with
        // it, even if later objects are already finished; those are then skipped by their end.
        size_t stillOpen = objs.size();
        size_t i = next;
        for (; i < objs.size() && objs[i].start < end; ++i) {
            const StaviraNoteObj &o = objs[i];
            if (o.kind != StaviraNoteObj::CHORD || o.end() <= start)
                continue;
            Piece p;
            p.start = std::max(o.start, start);
            p.ticks = std::min(o.end(), end) - p.start;
            p.chord = &o.chord;
            p.first = o.start >= start;
            p.last = o.end() <= end;
            pieces.push_back(p);
            if (!p.last)
                stillOpen = std::min(stillOpen, i);
        }
        next = std::min(stillOpen, i);
    }

    // Forward or back to a time of the measure (voice 0: none named).
    void moveTo(int t, int voice)
    {
        // Returning early avoids an element with duration 0.
        if (t == m_pos)
            return;
        w.writeStartElement(t > m_pos ? QStringLiteral("forward") : QStringLiteral("backup"));
        w.writeTextElement(QStringLiteral("duration"), QString::number(std::abs(t - m_pos)));
        // In MusicXML a backup element cannot name a voice.
        if (t > m_pos && voice > 0)
            w.writeTextElement(QStringLiteral("voice"), QString::number(voice));
        w.writeEndElement();
        m_pos = t;
        m_maxPos = std::max(m_maxPos, t);
    }

    void writeAttributes(int staff)
    {
        const StaviraLayout &layout = *d.layout();
        const Meter meter = layout.templateParams().meter;
        w.writeStartElement(QStringLiteral("attributes"));
        // Tells readers how many ticks make a quarter note, so durations elsewhere are written as
        // plain tick counts. The schema also fixes the order of the elements here: divisions, key,
        // time, clef, transpose.
        w.writeTextElement(QStringLiteral("divisions"), QString::number(DIVISIONS));
        w.writeStartElement(QStringLiteral("key"));
        w.writeTextElement(QStringLiteral("fifths"), QString::number(layout.staffKey(staff)));
        w.writeEndElement();
        w.writeStartElement(QStringLiteral("time"));
        w.writeTextElement(QStringLiteral("beats"), QString::number(meter.numerator()));
        w.writeTextElement(QStringLiteral("beat-type"), QString::number(meter.denominator()));
        w.writeEndElement();
        writeClef(layout.staffClef(staff));
        const int transpose = sound(staff).transpose;
        if (transpose != 0) {
            w.writeStartElement(QStringLiteral("transpose"));
            // Diatonic steps are needed besides the semitones to get the right letter: -2
            // semitones are written as diatonic -1 and chromatic -2.
            w.writeTextElement(QStringLiteral("diatonic"), QString::number(diatonicSteps(transpose)));
            w.writeTextElement(QStringLiteral("chromatic"), QString::number(transpose));
            w.writeEndElement();
        }
        w.writeEndElement();
    }

    void writeClef(Clef clef)
    {
        static const char *const signs[] = {"G", "C", "F", "percussion", "none"};
        // Keeps the index into signs within its five entries; an unknown form is shown as a treble
        // clef.
        if (clef.form() > 4)
            clef = Clef(Clef::TREBLE);
        w.writeStartElement(QStringLiteral("clef"));
        w.writeTextElement(QStringLiteral("sign"), QLatin1String(signs[clef.form()]));
        // Only the three pitched signs sit on a line and can be shifted by an octave.
        if (clef.form() < 3) {
            // The code counts lines from the top, MusicXML from the bottom.
            w.writeTextElement(QStringLiteral("line"), QString::number(5 - std::min(clef.line(), 4)));
            if (clef.octave() == 0 || clef.octave() == 2)
                w.writeTextElement(QStringLiteral("clef-octave-change"),
                                   clef.octave() == 0 ? QStringLiteral("1") : QStringLiteral("-1"));
        }
        w.writeEndElement();
    }

    void writeBarline(const StaviraDoc::FixedBarline &b, const char *location)
    {
        static const char *const styles[] = {"regular", "light-light", "light-heavy", "heavy-light", "light-heavy"};
        // A kind outside the table is drawn as a regular bar line and gets no repeat.
        const int kind = b.props.kind >= 0 && b.props.kind <= 4 ? b.props.kind : 0;
        w.writeStartElement(QStringLiteral("barline"));
        w.writeAttribute(QStringLiteral("location"), QLatin1String(location));
        w.writeTextElement(QStringLiteral("bar-style"), QLatin1String(styles[kind]));
        if (kind == ScorePropsFixedBarline::REPEAT_START || kind == ScorePropsFixedBarline::REPEAT_END) {
            w.writeEmptyElement(QStringLiteral("repeat"));
            w.writeAttribute(QStringLiteral("direction"), kind == ScorePropsFixedBarline::REPEAT_START
                                                              ? QStringLiteral("forward")
                                                              : QStringLiteral("backward"));
            // The bar line's value is how often the section is played; 0 twice.
            if (kind == ScorePropsFixedBarline::REPEAT_END && b.props.value > 0)
                w.writeAttribute(QStringLiteral("times"), QString::number(b.props.value));
        }
        w.writeEndElement();
    }

    void writeEvent(const Event &e, int time)
    {
        // The event may lie inside a chord already written. With a chord from 0 to 100 and a text
        // at 50, this writes a backup of 50, and the next chord's moveTo goes forward again.
        moveTo(time, 1);
        if (e.kind == Event::SOUND_TEMPO) {
            w.writeEmptyElement(QStringLiteral("sound"));
            w.writeAttribute(QStringLiteral("tempo"), decimal(e.value, 4));
            return;
        }
        if (e.kind == Event::BARLINE) {
            writeBarline(*e.barline, "middle");
            return;
        }
        w.writeStartElement(QStringLiteral("direction"));
        w.writeAttribute(QStringLiteral("placement"), QStringLiteral("above"));
        w.writeStartElement(QStringLiteral("direction-type"));
        if (e.kind == Event::METRONOME) {
            w.writeStartElement(QStringLiteral("metronome"));
            w.writeTextElement(QStringLiteral("beat-unit"), QStringLiteral("quarter"));
            w.writeTextElement(QStringLiteral("per-minute"), decimal(e.value));
            w.writeEndElement();
        } else {
            w.writeStartElement(QStringLiteral("words"));
            writeFont(e.text->props());
            w.writeCharacters(text(e.text->props().text));
            w.writeEndElement();
        }
        w.writeEndElement();
        // The metronome mark is only what is printed; the sound element carries the same tempo for
        // playback.
        if (e.kind == Event::METRONOME) {
            w.writeEmptyElement(QStringLiteral("sound"));
            w.writeAttribute(QStringLiteral("tempo"), decimal(e.value));
        }
        w.writeEndElement();
    }

    void writePiece(const Piece &p, int voice)
    {
        const ScoreChord &c = *p.chord;
        const std::vector<Value> values = spellPiece(c, p.ticks);
        for (size_t k = 0; k < values.size(); ++k) {
            // The chord's own tie and bracket flags count only at its true start and end. Each
            // inner joint, at a bar line or between two values of one piece, is tied. A chord cut
            // into a quarter and, after the bar line, a half and an eighth therefore gets two
            // ties, and a bracket start stays on the quarter.
            const bool firstValue = p.first && k == 0, lastValue = p.last && k + 1 == values.size();
            const bool tieFrom = !firstValue || c.hasFlag(ScoreChord::TIE_FROM_PREVIOUS);
            const bool tieTo = !lastValue || c.hasFlag(ScoreChord::TIE_TO_NEXT);
            writeValue(c, values[k], voice, tieFrom, tieTo, firstValue && c.hasFlag(ScoreChord::BRACKET_START),
                       lastValue && c.hasFlag(ScoreChord::BRACKET_END));
        }
    }

    void writeValue(const ScoreChord &c, const Value &v, int voice, bool tieFrom, bool tieTo, bool tupletStart,
                    bool tupletStop)
    {
        const bool rest = c.isRest();
        // A rest is one note element and a chord is one per note, where the chord element marks
        // the later heads as sounding together with the first.
        const size_t heads = rest ? 1 : c.notes.size();
        for (size_t i = 0; i < heads; ++i) {
            w.writeStartElement(QStringLiteral("note"));
            if (i > 0)
                w.writeEmptyElement(QStringLiteral("chord"));
            if (rest)
                w.writeEmptyElement(QStringLiteral("rest"));
            else
                writePitch(c.notes[i]);
            w.writeTextElement(QStringLiteral("duration"), QString::number(v.ticks));
            // Joined pieces of a rest are simply rests in a row, so they get no ties.
            const bool tied = !rest && (tieFrom || tieTo);
            if (tied)
                writeTies(QStringLiteral("tie"), tieFrom, tieTo);
            w.writeTextElement(QStringLiteral("voice"), QString::number(voice));
            w.writeTextElement(QStringLiteral("type"), QLatin1String(TYPE_NAMES[v.step]));
            if (v.flags & ScoreChord::DOTTED)
                w.writeEmptyElement(QStringLiteral("dot"));
            if (v.flags & ScoreChord::TRIPLET) {
                w.writeStartElement(QStringLiteral("time-modification"));
                w.writeTextElement(QStringLiteral("actual-notes"), QStringLiteral("3"));
                w.writeTextElement(QStringLiteral("normal-notes"), QStringLiteral("2"));
                w.writeEndElement();
            }
            // The bracket belongs to the chord as a whole and goes on its first head, otherwise
            // each head would open its own. A single chord can both start and stop one.
            const bool tuplet = i == 0 && (tupletStart || tupletStop);
            if (tied || tuplet) {
                w.writeStartElement(QStringLiteral("notations"));
                if (tied)
                    writeTies(QStringLiteral("tied"), tieFrom, tieTo);
                if (tuplet && tupletStart) {
                    w.writeEmptyElement(QStringLiteral("tuplet"));
                    w.writeAttribute(QStringLiteral("type"), QStringLiteral("start"));
                    w.writeAttribute(QStringLiteral("bracket"), d.chordsMeta().tupletBrackets ? QStringLiteral("yes")
                                                                                              : QStringLiteral("no"));
                }
                if (tuplet && tupletStop) {
                    w.writeEmptyElement(QStringLiteral("tuplet"));
                    w.writeAttribute(QStringLiteral("type"), QStringLiteral("stop"));
                }
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        // The position moves once per value, after the loop, because the heads of a chord share
        // their time.
        m_pos += v.ticks;
        m_maxPos = std::max(m_maxPos, m_pos);
    }

    void writeTies(const QString &name, bool from, bool to)
    {
        // A tie coming from the previous note ends here, hence "stop". A note in the middle of a
        // chain gets both, the stop first.
        if (from) {
            w.writeEmptyElement(name);
            w.writeAttribute(QStringLiteral("type"), QStringLiteral("stop"));
        }
        if (to) {
            w.writeEmptyElement(name);
            w.writeAttribute(QStringLiteral("type"), QStringLiteral("start"));
        }
    }

    // Step 35 is C4. MusicXML knows the octaves 0 to 9; a note below (the
    // lowest written octave reaches down to the C of MIDI pitch 0) keeps its
    // letter in octave 0.
    void writePitch(const ScoreNote &n)
    {
        // Step 35 gives 35 / 7 - 1 = 4 and letter 0, which is C4; step 34 gives octave 3 and
        // letter 6, which is B3.
        const int octave = std::max(0, std::min(floorDiv(n.step, 7) - 1, 9));
        // Rounding down keeps the letter within 0 to 6 for negative steps: step -1 gives -1 + 7 =
        // 6, a B. The % operator would give -1 and index before the string.
        const int letter = n.step - 7 * floorDiv(n.step, 7);
        w.writeStartElement(QStringLiteral("pitch"));
        w.writeTextElement(QStringLiteral("step"), QString(QLatin1Char("CDEFGAB"[letter])));
        if (n.alteration != 0)
            w.writeTextElement(QStringLiteral("alter"), QString::number(n.alteration));
        w.writeTextElement(QStringLiteral("octave"), QString::number(octave));
        w.writeEndElement();
    }

    const StaviraDoc &d;
    QXmlStreamWriter w;
    // Start times of the measures. They must be in ascending order for the binary search in
    // measureAt.
    std::vector<int> m_bars;
    int m_end = 0;
    bool m_hasPickup = false;
    // Keyed by measure index, counted from 0 even when the written numbers start elsewhere.
    std::map<int, const StaviraDoc::FixedBarline *> m_leftBarlines, m_rightBarlines;
    std::vector<const StaviraDoc::FixedBarline *> m_middleBarlines;
    // Where the writing stands in the current measure, and the furthest it got.
    int m_pos = 0;
    // Voices end at different times, so m_pos alone does not show whether the measure has been
    // filled; writePart compares this with the measure's end.
    int m_maxPos = 0;
};

// Sets reason only when it returns false, so callers can ask beforehand without writing anything.
bool StaviraMusicXml::canWrite(const StaviraDoc &doc, QString &reason)
{
    if (doc.layout()->numStaves() == 0) {
        reason = tr("die Partitur hat keine Notenzeilen, MusicXML braucht mindestens eine");
        return false;
    }
    return true;
}

bool StaviraMusicXml::write(const StaviraDoc &doc, QIODevice *device, const QString &software, bool withDate,
                            QString &reason)
{
    // Checked before the Writer is created, so a refused document leaves the device untouched.
    if (!canWrite(doc, reason))
        return false;
    // A failure here comes in the middle of the output, so the device may already hold part of the
    // document.
    if (!Writer(doc, device).run(software, withDate)) {
        reason = device->errorString();
        return false;
    }
    return true;
}
