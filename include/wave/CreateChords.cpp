/*
 * Turns quantised tones into a gapless row of written chords and rests. createChords gathers tones
 * with equal starts, spells their pitches and passes each chord to a ChordWriter, which cuts it
 * into tied note values and fills gaps with rests. Binary lengths are split at bar lines in
 * floating point, triplets in exact fractions. Triplet brackets are set in a final pass, since
 * they depend on the summed positions of all elements.
 */
#include "wave/CreateChords.h"

#include "ToolsErr.h"

#include <cmath>

namespace {

// The undotted values tried for notes, longest first: each with and without dot
// down to the sixteenth, then plain values.
struct NoteValue
{
    double length;
    int durCode;
    bool dotted;
};

// The order 1.5, 1, 0.75, 0.5 and so on matters: appendChordElements takes the first value that
// fits and relies on it being the longest.
std::vector<NoteValue> noteValues()
{
    std::vector<NoteValue> v;
    for (int code = 1; code <= 16; code *= 2) {
        v.push_back({1.5 / code, code, true});
        v.push_back({1.0 / code, code, false});
    }
    for (int code = 32; code <= SMALLEST_WRITTEN_VALUE; code *= 2)
        v.push_back({1.0 / code, code, false});
    return v;
}

class ChordWriter
{
public:
    // Keeps only a reference to the output and does not clear it, so the vector must outlive the
    // writer. The upbeat has to be at least 0 and shorter than one bar.
    ChordWriter(const CMusicTime &timeSignature, const CFraction &upbeat, std::vector<QuantElem> &out)
        : m_bar(timeSignature.barLength()), m_upbeat(upbeat), m_barD(m_bar.toDouble()), m_upbeatD(upbeat.toDouble()),
          m_out(out)
    {
        if (m_bar.denominator() <= 0 || m_bar.numerator() <= 0)
            ERR("createChords - Invalid time signature");
        if (upbeat < CFraction() || upbeat >= m_bar)
            ERR("createChords - Invalid time upbeat");
    }

    void appendRests(double a, double b);
    void appendChordElements(const CFraction &s, const CFraction &e, const QuantElem &chord);
    CFraction nextBarLine(const CFraction &t) const;
    void markBrackets();

private:
    // Time 0 lies m_upbeatD into a bar. With a bar of 1 and an upbeat of 0.25, t = 0 belongs to
    // the bar starting at -0.25, and the next bar line is at 0.75.
    double barStart(double t) const { return std::floor((t + m_upbeatD) / m_barD) * m_barD - m_upbeatD; }
    void appendTied(const QuantElem &chord, int durCode, quint32 flags, bool first);

    CFraction m_bar;
    CFraction m_upbeat;
    double m_barD;
    double m_upbeatD;
    std::vector<QuantElem> &m_out;
};

// Fills a to b with the longest plain rests that stay within the bar and start on a multiple of
// their own length. Writes nothing if a is not before b.
void ChordWriter::appendRests(double a, double b)
{
    const double smallest = 1.0 / SMALLEST_WRITTEN_VALUE;
    while (a < b) {
        const double start = barStart(a);
        const double end = start + m_barD;
        double taken = 0;
        for (double c = 1; c >= smallest; c /= 2) {
            // In a bar of 1 without upbeat, a gap from 0.25 to 1 gives a quarter and then a half
            // rest: at 0.25 a half would start off its raster (q = 0.5).
            const double q = (a - start) / c;
            if (a + c <= b && a + c <= end && q == std::floor(q)) {
                taken = c;
                break;
            }
        }
        // Off the raster of every value (a damaged time signature): the longest
        // value that fits, unaligned.
        if (taken == 0) {
            for (double c = 1; c >= smallest; c /= 2) {
                if (a + c <= b && a + c <= end) {
                    taken = c;
                    break;
                }
            }
        }
        if (taken == 0) {
            // Less than the smallest value before the bar line or the end: left out.
            const double next = std::min(b, end);
            // Without progress the loop would never end.
            if (next <= a)
                return;
            a = next;
            continue;
        }
        QuantElem rest;
        rest.durCode = qint16(std::lround(1.0 / taken));
        m_out.push_back(rest);
        a += taken;
    }
}

// Appends one piece of a chord with a full copy of its notes. Every piece but the first is tied to
// the last element in the output, so nothing else may be appended between the pieces of one chord.
void ChordWriter::appendTied(const QuantElem &chord, int durCode, quint32 flags, bool first)
{
    QuantElem e;
    e.durCode = qint16(durCode);
    e.flags = flags;
    e.notes = chord.notes;
    if (!first) {
        e.flags |= QuantElem::TIE_FROM_PREVIOUS;
        m_out.back().flags |= QuantElem::TIE_TO_NEXT;
    }
    m_out.push_back(e);
}

// Writes the tone from s to e as one or more tied elements; an empty or negative length writes
// none. A denominator divisible by 3 marks a triplet, which is not split at bar lines.
void ChordWriter::appendChordElements(const CFraction &s, const CFraction &e, const QuantElem &chord)
{
    const CFraction r = e - s;
    if (r <= CFraction())
        return;

    if (r.denominator() % 3 == 0) {
        // A triplet value, written whole: within the quantiser's valid input r is
        // one triplet value 2/3, 1/3, ... and gives one element. Longer tones (a
        // triplet group whose step exceeds 2/3) become tied whole-note triplets, so
        // that the written durations still add up to the tone.
        CFraction remaining = r;
        CFraction value(2, 3);
        bool first = true;
        for (int durCode = 1; durCode <= SMALLEST_WRITTEN_VALUE; durCode *= 2, value /= CFraction(2, 1)) {
            // A length of 1/6 passes over 2/3 and 1/3 and becomes one triplet quarter; 4/3 becomes
            // two tied whole-note triplets.
            while (remaining >= value) {
                appendTied(chord, durCode, QuantElem::TRIPLET, first);
                first = false;
                remaining = remaining - value;
            }
        }
        return;
    }

    static const std::vector<NoteValue> values = noteValues();
    double sd = s.toDouble();
    const double ed = e.toDouble();
    bool first = true;
    while (sd < ed) {
        const double barEnd = barStart(sd) + m_barD;
        const NoteValue *taken = nullptr;
        // Takes the longest value that crosses neither the tone's end nor the bar line. A length
        // of 5/8 from the start of a 4/4 bar becomes a half tied to an eighth.
        for (const NoteValue &v : values) {
            if (sd + v.length <= ed && sd + v.length <= barEnd) {
                taken = &v;
                break;
            }
        }
        if (!taken) {
            const double next = std::min(ed, barEnd);
            if (next <= sd)
                return;
            sd = next;
            continue;
        }
        appendTied(chord, taken->durCode, taken->dotted ? quint32(QuantElem::DOTTED) : 0u, first);
        first = false;
        sd += taken->length;
    }
}

// Returns t itself if it is on a bar line. With a bar of 1, an upbeat of 1/4 and t = 1/2, the
// shifted time and its remainder are both 3/4, giving 3/4 - 3/4 + 1 - 1/4 = 3/4.
CFraction ChordWriter::nextBarLine(const CFraction &t) const
{
    const CFraction shifted = t + m_upbeat;
    const CFraction rem = CFraction::rasterRemainder(shifted, m_bar);
    if (rem == CFraction())
        return t;
    return shifted - rem + m_bar - m_upbeat;
}

// Needs the complete output from time 0, because positions are found by adding up durations. A
// bracket opens or closes where the position, counted from a bar line, has no factor 3 in its
// denominator. Three elements of 1/6 from 0 pass 1/6 and 1/3 and end at 1/2, so the first opens
// and the third closes.
void ChordWriter::markBrackets()
{
    CFraction pos;
    for (QuantElem &e : m_out) {
        if (!(e.flags & QuantElem::TRIPLET)) {
            pos += e.duration();
            continue;
        }
        if ((m_upbeat + pos).denominator() % 3 != 0)
            e.flags |= QuantElem::BRACKET_START;
        pos += e.duration();
        if ((m_upbeat + pos).denominator() % 3 != 0)
            e.flags |= QuantElem::BRACKET_END;
    }
}

struct SpellingVariant
{
    int degree[12];
    int alteration[12];
};

} // namespace

// Tones must be ordered by start, since only neighbours with equal starts join a chord. The
// chord's end is taken from its first tone alone. The optional vectors need one entry per tone.
void createChords(const std::vector<CFraction> &starts, const std::vector<CFraction> &ends,
                  const std::vector<int> &pitches, const std::vector<QuantToneSettings> *toneSettings,
                  const std::vector<int> *toneIndices, const CMusicTime &timeSignature, const CFraction &upbeat,
                  const CMusicKey &key, const NoteSpellingFlags &spellingFlags, std::vector<QuantElem> &out)
{
    const size_t n = starts.size();
    if (ends.size() != n || pitches.size() != n || (toneSettings && toneSettings->size() != n) ||
        (toneIndices && toneIndices->size() != n))
        ERR("createChords - Invalid vector sizes");
    ChordWriter writer(timeSignature, upbeat, out);

    std::vector<int> signature;
    key.signatureAlterations(signature);
    NoteSpellingFlags flats;
    flats.clearAll();
    NoteSpellingFlags sharps;
    sharps.setAll();
    // Indexed by a tone's spelling variant plus 1: -1 picks the tables built with all flags
    // cleared, 0 those of the caller's flags, 1 those with all flags set.
    SpellingVariant variants[3];
    buildSpellingTables(flats, variants[0].degree, variants[0].alteration);
    buildSpellingTables(spellingFlags, variants[1].degree, variants[1].alteration);
    buildSpellingTables(sharps, variants[2].degree, variants[2].alteration);

    // The writer refers to this same vector, so it sees the cleared state.
    out.clear();
    CFraction prevEnd;
    size_t i = 0;
    while (i < n) {
        // prevEnd starts at 0, so a late first tone is preceded by rests. A tone starting at or
        // before the previous end adds none.
        writer.appendRests(prevEnd.toDouble(), starts[i].toDouble());
        size_t j = i;
        while (j + 1 < n && starts[j + 1] == starts[i])
            ++j;

        QuantElem chord;
        chord.notes.resize(j - i + 1);
        for (size_t k = i; k <= j; ++k) {
            int variant = toneSettings ? (*toneSettings)[k].spellingVariant : 0;
            // Only a damaged project file brings another value; its sign still
            // says which way the tone was meant.
            variant = variant < -1 ? -1 : (variant > 1 ? 1 : variant);
            const SpellingVariant &tables = variants[variant + 1];
            QuantNote &note = chord.notes[k - i];
            note.fromPitch(key, signature, tables.degree, tables.alteration, pitches[k]);
            note.toneIndex = toneIndices ? (*toneIndices)[k] : int(k);
        }
        // Must precede the writing, because each tied piece copies the note list.
        chord.removeDuplicateSteps();
        writer.appendChordElements(starts[i], ends[i], chord);
        prevEnd = ends[i];
        i = j + 1;
    }
    // Completes the last bar. Without tones, an upbeat of 1/4 in 4/4 still gives rests up to 3/4.
    writer.appendRests(prevEnd.toDouble(), writer.nextBarLine(prevEnd).toDouble());
    writer.markBrackets();
}

// Appends to what out already holds. The times count from the start of the piece, since bar lines
// are derived from them.
void appendRests(const CFraction &from, const CFraction &to, const CMusicTime &timeSignature,
                 const CFraction &upbeat, std::vector<QuantElem> &out)
{
    ChordWriter writer(timeSignature, upbeat, out);
    writer.appendRests(from.toDouble(), to.toDouble());
}
