/*
 * Turns one system of a score into positioned glyphs, lines, beams, ties and texts, measured in
 * staff spaces with y growing downwards. The constructor takes a snapshot of staff tops, clef and
 * key changes and bar starts; a builder then gathers the chords and rests of a time range, shapes
 * them and sets up time columns with minimum and ideal distances. Those columns serve both the bar
 * widths used for dividing a score and the engraving itself, which stretches them to the line and
 * places everything on them. Engraving may run twice, the second time with staves moved apart
 * where their notes would meet. Texts come after the music because their height depends on what
 * has been drawn below them.
 */
#include "StaviraEngraver.h"

#include "MusicFont.h"
#include "Stavira.h"
#include "StaviraDoc.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Distances of the engraving, in staff spaces.
constexpr float STAFF_LINE_W = 0.13f;
// How far a ledger line sticks out on either side of its head.
constexpr float LEDGER_EXT = 0.4f;
constexpr float LEDGER_W = 0.16f;
constexpr float THIN_BAR_W = 0.16f;
constexpr float THICK_BAR_W = 0.5f;
// Measured from the head nearest the stem's free end; chords with more than two flags or beams get
// longer stems than this.
constexpr float STEM_LEN = 3.5f;
// The least stem left between a head and the innermost beam, which is why the depth of the extra
// beams is added to it when a beam is placed.
constexpr float MIN_BEAMED_STEM = 2.75f;
constexpr float BEAM_W = 0.5f;
// From the outer edge of one beam level to the next. With a beam of 0.5 this leaves a gap of 0.25.
// Stems of very short chords grow by the same step.
constexpr float BEAM_STEP = 0.75f;
constexpr float ACC_GAP = 0.2f;
constexpr float DOT_GAP = 0.3f;
constexpr float COLUMN_GAP = 0.6f;
constexpr float BAR_GAP = 1.0f;
constexpr float SIGN_GAP = 0.8f;
constexpr float FIRST_NOTE_GAP = 1.2f;
// Share of the line from which a system is spread to the full width even without justification. On
// a line of 90 spaces a natural width of 65 is spread, one of 50 is kept.
constexpr float FULL_ENOUGH = 2.0f / 3.0f;
// The brace of a grand staff: its width at the height of one staff, its
// distance from the system's left edge, its widest.
constexpr float BRACE_GAP = 0.35f;
// Used here to keep staff names clear of the brace, since the brace itself is passed on with just
// its x and its two ends.
constexpr float BRACE_MAX_W = 1.4f;
// Free room kept between the items of neighbouring staves.
constexpr float STAFF_CLEARANCE = 1.0f;
// Texts above the top staff keep this distance from what lies below them.
constexpr float TEXT_CLEARANCE = 0.5f;
// 1/100 mm per point.
constexpr double HMM_PER_PT = 2540.0 / 72.0;
constexpr double DEFAULT_SPACE_HMM = 180.0;
constexpr int QUARTER = Stavira::TICKS_PER_WHOLE / 4;

using StaffDist = StaviraLayout::StaffDistances;

// The distances of every staff of the layout; staves without any get 4 spaces
// above and below, and the last staff no group distance.
QVector<StaffDist> staffDistances(const StaviraLayout &layout)
{
    // The result has one entry per staff, in staff order. The constructor adds the three numbers
    // up from top to bottom, so the group distance of the last staff is cleared to leave no empty
    // room below the system.
    QVector<StaffDist> out;
    for (int s = 0; s < layout.numStaves(); ++s) {
        StaffDist d = layout.staffDistances(s);
        // Both distances together decide, so a staff with just one of them set keeps its own
        // values. The group distance survives the replacement.
        if (d.top + d.bottom <= 0)
            d = StaffDist{4, 4, d.group};
        out.append(d);
    }
    if (!out.isEmpty())
        out.last().group = 0;
    return out;
}

// The staff step that the clef's line carries, and the line (0 top .. 4 bottom).
void clefReference(Clef clef, int &refStep, int &line)
{
    // An octave clef moves the reference by 7 steps, one octave. A reference 7 steps higher puts
    // the same note 7 half spaces lower on the staff.
    const int octaveShift = clef.octave() == 0 ? 7 : clef.octave() == 2 ? -7 : 0;
    line = std::min(clef.line(), 4);
    switch (clef.form()) {
    case 1: // C
        // Steps count letters, seven to the octave: 35 is divisible by 7 and so a C, 31 leaves 3
        // and is an F, 39 leaves 4 and is a G.
        refStep = 35;
        break;
    case 2: // F
        refStep = 31;
        break;
    case 0: // G
        refStep = 39;
        break;
    default: // percussion, none: read as a treble clef
        refStep = 39;
        // Replaces the line set above, so these forms do not depend on the line stored in the
        // clef.
        line = 3;
        break;
    }
    refStep += octaveShift;
}

// Half spaces below the staff's top line of a staff step under a clef.
int halfSpaces(Clef clef, int step)
{
    int ref = 0, line = 0;
    clefReference(clef, ref, line);
    return 2 * line - (step - ref);
}

// Picks the glyph whose octave mark agrees with the shift in clefReference. When none comes back
// true the returned glyph is a mere filler, and callers have to test the flag before drawing or
// measuring it.
SmuflGlyph clefGlyph(Clef clef, bool &none)
{
    none = false;
    const int oct = clef.octave();
    switch (clef.form()) {
    case 0:
        return oct == 2 ? SmuflGlyph::GClef8vb : oct == 0 ? SmuflGlyph::GClef8va : SmuflGlyph::GClef;
    case 1:
        return SmuflGlyph::CClef;
    case 2:
        return oct == 2 ? SmuflGlyph::FClef8vb : oct == 0 ? SmuflGlyph::FClef8va : SmuflGlyph::FClef;
    case 3:
        return SmuflGlyph::PercussionClef;
    default:
        none = true;
        return SmuflGlyph::GClef;
    }
}

// The y (staff spaces below the top line) at which a clef's glyph origin sits.
float clefY(Clef clef)
{
    return clef.form() == 3 ? 2.0f : float(std::min(clef.line(), 4));
}

// The default covers alteration 0, which is asked for when a note cancels the key or an earlier
// accidental.
SmuflGlyph accidentalGlyph(int alter)
{
    switch (alter) {
    case -2:
        return SmuflGlyph::AccidentalDoubleFlat;
    case -1:
        return SmuflGlyph::AccidentalFlat;
    case 1:
        return SmuflGlyph::AccidentalSharp;
    case 2:
        return SmuflGlyph::AccidentalDoubleSharp;
    default:
        return SmuflGlyph::AccidentalNatural;
    }
}

// Letter of a staff step (0 C .. 6 B).
int letterOf(int step)
{
    // The second modulo brings negative steps into range: step -1 leaves -1, plus 7 gives 6, a B.
    return ((step % 7) + 7) % 7;
}

// The alteration a key gives to a letter.
int keyAlter(int fifths, int letter)
{
    static const int sharpOrder[7] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
    static const int flatOrder[7] = {6, 2, 5, 1, 4, 0, 3};  // B E A D G C F
    // More than seven signs are cut to seven, so the order tables are not read past their end.
    // With 2 fifths the letters F and C are raised and every other letter yields 0.
    const int n = std::min(std::abs(fifths), 7);
    for (int i = 0; i < n; ++i)
        if ((fifths > 0 ? sharpOrder[i] : flatOrder[i]) == letter)
            return fifths > 0 ? 1 : -1;
    return 0;
}

// Half spaces below the top line of the accidentals of a key signature.
std::vector<int> keyPositions(Clef clef, int fifths)
{
    static const int sharps[7] = {0, 3, -1, 2, 5, 1, 4};
    static const int flats[7] = {4, 1, 5, 2, 6, 3, 7};
    int shift = 0;
    switch (clef.form()) {
    case 1:
        shift = 1 + 2 * (std::min(clef.line(), 4) - 2);
        break;
    case 2:
        shift = 2 + 2 * (std::min(clef.line(), 4) - 1);
        break;
    case 0:
        shift = 2 * (std::min(clef.line(), 4) - 3);
        break;
    default:
        break;
    }
    std::vector<int> out;
    const int n = std::min(std::abs(fifths), 7);
    for (int i = 0; i < n; ++i) {
        int p = (fifths > 0 ? sharps[i] : flats[i]) + shift;
        while (p > 8)
            p -= 7;
        while (p < -2)
            p += 7;
        out.push_back(p);
    }
    return out;
}

// Has to use the same gap of 0.15 per sign as the loop in engraveAt that draws the key, or the
// time signature would not clear the last accidental. No fifths give a width of 0.
float keyWidth(int fifths)
{
    const int n = std::min(std::abs(fifths), 7);
    const float w = MusicFont::advance(fifths > 0 ? SmuflGlyph::AccidentalSharp : SmuflGlyph::AccidentalFlat);
    return n * (w + 0.15f);
}

QString numberText(int n)
{
    return QString::number(n);
}

// The digit glyphs follow one another in the font's code range, so a digit's value is its offset
// from the zero.
float timeDigitsWidth(int n)
{
    float w = 0.0f;
    for (QChar c : numberText(n))
        w += MusicFont::advance(smuflOffset(SmuflGlyph::TimeSig0, c.digitValue()));
    return w;
}

// The wider of the two numbers; in 12/8 that is the numerator, and the 8 is centred below it when
// drawn.
float timeSigWidth(const Meter &m)
{
    return std::max(timeDigitsWidth(m.numerator()), timeDigitsWidth(m.denominator()));
}

// The ideal distance of two columns a time apart.
float idealSpace(int ticks)
{
    // Space grows with the square root of the duration, so long notes do not take room in
    // proportion. A quarter gets 3.5 spaces, a whole note, four times as long, gets 7.
    return 3.5f * float(std::sqrt(std::max(ticks, 1) / double(QUARTER)));
}

// Has to choose by the same steps as headGlyph, because stems, dots and ties are placed from this
// width while the other function picks the drawn head.
float headWidth(int step)
{
    return MusicFont::advance(step == 0 ? SmuflGlyph::NoteheadWhole
                                        : step == 1 ? SmuflGlyph::NoteheadHalf : SmuflGlyph::NoteheadBlack);
}

SmuflGlyph headGlyph(int step)
{
    return step == 0 ? SmuflGlyph::NoteheadWhole : step == 1 ? SmuflGlyph::NoteheadHalf : SmuflGlyph::NoteheadBlack;
}

// True for plain, undotted note values. 384 ticks go 4 times into a whole note and pass; 512 go 3
// times and fail, and 256 go 6 times and fail. The tuplet code uses this to tell when a run of
// triplet chords has filled up a normal value.
bool isPowerOfTwoValue(int ticks)
{
    return ticks > 0 && Stavira::TICKS_PER_WHOLE % ticks == 0 && ((Stavira::TICKS_PER_WHOLE / ticks) & (Stavira::TICKS_PER_WHOLE / ticks - 1)) == 0;
}

} // namespace

// One chord or rest of the system with what the layout decided for it.
struct Ev
{
    int staff = 0;
    int voice = 0;
    int flat = 0;
    // Counted from the first object of the voice in the system with signs included, so it agrees
    // with the positions of the document.
    int index = 0;
    int start = 0; // score ticks
    int bar = 0;
    // Index into the column vectors of RangeLayout; not valid until Builder::columns has run.
    int column = 0;
    // Points into the document's own voice list, so the entry must not outlive a change to the
    // document.
    const StaviraNoteObj *obj = nullptr;
    bool rest = false;
    int up = 1;         // stem up (1) or down (-1)
    // Stays -1 for a chord without beam partners, which then gets a flag when it is short enough.
    int beam = -1;      // beam group
    bool stem = false;
    bool shareStaff = false; // another voice of the staff has objects in the bar
    // Per note (in the chord's note order): half spaces below the top line,
    // x offset of the head, whether an accidental shows and its x.
    std::vector<int> pos;
    // Empty for rests, and 0 for heads on the normal side of the stem. Signs, dots and ties add it
    // to the column's x.
    std::vector<float> headX;
    std::vector<int> acc; // alteration to show, or INT_MIN for none
    std::vector<float> accX;
    float left = 0.0f;  // leftmost extent from the column x (negative)
    float right = 0.0f; // rightmost extent (heads, dots, flags)
    float stemX = 0.0f;
    float stemEnd = 0.0f; // y of the stem's free end (relative to the staff top)
    // Opaque black unless the object has its own colour or voices are coloured.
    QRgb color = 0xff000000;
};

// Each list begins with the layout's own sign at INT_MIN, so a lookup finds a value at any time.
struct StaviraEngraver::Impl
{
    // Per staff: clef and key changes (start, value) in time order, from the
    // sign objects of the staff's voices.
    std::vector<std::vector<std::pair<int, Clef>>> clefs;
    std::vector<std::vector<std::pair<int, int>>> keys;
};

// The document is referenced, not copied, and has to outlive the engraver. Signs and bar starts
// are read once here, so an engraver made before an edit must not be used after it.
StaviraEngraver::StaviraEngraver(const StaviraDoc &doc) : m_doc(doc), d(new Impl)
{
    const StaviraLayout *lay = doc.layout();
    m_spaceHmm = effectiveSpaceHmm(lay->staffLineDistMm());
    const int n = lay->numStaves();
    const QVector<StaffDist> dist = staffDistances(*lay);
    float y = 0.0f;
    for (int s = 0; s < n; ++s) {
        // Staff distances count from the middle line, two spaces below the top line. With 4 above
        // and 4 below, the first staff's top line is at 2 and the next one's at 10.
        m_staffTop.append(y + dist[s].top - 2.0f);
        y += dist[s].top + dist[s].bottom + dist[s].group;
    }
    m_height = y;
    d->clefs.resize(size_t(n));
    d->keys.resize(size_t(n));
    for (int s = 0; s < n; ++s) {
        // Pushed before the sign objects because valueAt takes the last entry that is not later
        // than the asked time; the layout's sign therefore holds until the first object replaces
        // it.
        d->clefs[size_t(s)].push_back({INT_MIN, lay->staffClef(s)});
        d->keys[size_t(s)].push_back({INT_MIN, lay->staffKey(s)});
        // Changes are taken from the staff's first voice and apply to the notes of its other
        // voices as well. They arrive in time order because the voice list is in time order.
        for (const StaviraNoteObj &o : doc.voiceObjs(s, 0)) {
            if (o.kind == StaviraNoteObj::CLEF)
                d->clefs[size_t(s)].push_back({o.start, o.clef()});
            else if (o.kind == StaviraNoteObj::KEY)
                d->keys[size_t(s)].push_back({o.start, o.value});
        }
    }
    // Kept as a copy because each chord's bar is found by binary search in it, and the same list
    // serves for all systems.
    m_barStarts = doc.barStarts();
}

// Defined here, where Impl is a complete type that can be deleted.
StaviraEngraver::~StaviraEngraver()
{
    delete d;
}

double StaviraEngraver::effectiveSpaceHmm(double mm)
{
    // A staff space of 0 (a layout without distances) or beyond reason draws
    // at the usual 1.8 mm.
    return std::isfinite(mm) && mm >= 0.1 && mm <= 50.0 ? mm * 100.0 : DEFAULT_SPACE_HMM;
}

// Colours repeat after the sixth voice, so voice 6 looks like voice 0. A negative index is treated
// as 0.
QRgb StaviraEngraver::voiceColor(int flatVoice)
{
    static const QRgb palette[] = {0xff1f4e9c, 0xffb03a2e, 0xff1e8449, 0xff7d3c98, 0xffb9770e, 0xff117a65};
    return palette[size_t(std::max(flatVoice, 0)) % (sizeof(palette) / sizeof(palette[0]))];
}

// Times between two columns are interpolated in a straight line, times outside take the first or
// last column. With columns at (0, 8) and (384, 12), time 192 gives 10.
float EngravedSystem::xOfTime(int sysTime) const
{
    if (columns.empty())
        return notesX;
    if (sysTime <= columns.front().first)
        return columns.front().second;
    if (sysTime >= columns.back().first)
        return columns.back().second;
    // The two tests above guarantee an earlier and a later column here. Column times are distinct,
    // so the division below has no zero divisor.
    auto it = std::upper_bound(columns.begin(), columns.end(), sysTime,
                               [](int t, const std::pair<int, float> &c) { return t < c.first; });
    const auto &b = *it;
    const auto &a = *std::prev(it);
    return a.second + (b.second - a.second) * float(sysTime - a.first) / float(b.first - a.first);
}

// Needs the index as counted within the system. Gives null when nothing matches; the pointer goes
// stale when objs is changed or the system is destroyed.
const EngravedObj *EngravedSystem::findObj(int staff, int voice, int index) const
{
    for (const EngravedObj &o : objs)
        if (o.staff == staff && o.voice == voice && o.index == index)
            return &o;
    return nullptr;
}

namespace {

// The list must not be empty. Of several entries at one time the last one wins, so a later sign at
// the same tick overrides an earlier one.
template <typename T>
T valueAt(const std::vector<std::pair<int, T>> &list, int time)
{
    T v = list.front().second;
    for (const auto &e : list)
        if (e.first <= time)
            v = e.second;
    return v;
}

// The layout of one time range: its chords and rests and their columns.
struct RangeLayout
{
    // In the order of collect: by staff, then voice, then time. Beams, ties and tuplets rely on
    // each voice being in time order within it.
    std::vector<Ev> evs;
    // The column vectors run in parallel with this one. The distances belong to the stretch from a
    // column to the following one, so their last entry is an unused 0.
    std::vector<int> colTime;    // score ticks, ascending; the last is the end
    std::vector<float> colLeft;  // extent left of the column x
    std::vector<float> colRight; // extent right of it
    std::vector<char> colBar;    // a bar begins at the column (a bar line before it)
    std::vector<float> minDist;  // to the next column
    // The wanted distance at stretch 1; spread multiplies it by the stretch factor and keeps at
    // least minDist.
    std::vector<float> ideal;
};

} // namespace

namespace {

// Fills a RangeLayout in three steps that build on each other: collect, then shape, then columns.
// Columns come last because they need the left and right extents that shape works out. It holds
// references, so it must not outlive the engraver or document it was made from.
struct Builder
{
    const StaviraDoc &doc;
    const StaviraEngraver::Impl &d;
    const std::vector<int> &barStarts;
    bool voiceColors = false;

    int barOf(int t) const
    {
        // The search finds the first bar after t, and the one before that holds t. With bars at 0,
        // 1536 and 3072, t = 1536 finds index 2 and yields bar 1. A time before the first bar
        // counts as bar 0.
        auto it = std::upper_bound(barStarts.begin(), barStarts.end(), t);
        return std::max(0, int(it - barStarts.begin()) - 1);
    }

    int beatTicks() const
    {
        const Meter m = doc.layout()->templateParams().meter;
        // Without a valid denominator beams fall back to quarter beats, which also avoids dividing
        // by zero.
        if (m.denominator() <= 0)
            return QUARTER;
        // In 4/4 the beat is 384 ticks. In 6/8 the unit is 192 and the beat 576. 3/8 keeps 192,
        // since a compound meter needs a numerator above 3.
        const int unit = Stavira::TICKS_PER_WHOLE / m.denominator();
        // Compound meters beam by the dotted beat.
        if (m.denominator() >= 8 && m.numerator() % 3 == 0 && m.numerator() > 3)
            return unit * 3;
        // Keeps the result usable as a divisor even if the denominator exceeds the ticks of a
        // whole note.
        return std::max(1, unit);
    }

    // Chords and rests starting in [t0, t1) (all from t0 on when last), each
    // voice's objects counted from the system's first.
    void collect(int t0, int t1, bool last, RangeLayout &rl) const
    {
        const int nStaves = doc.layout()->numStaves();
        for (int s = 0; s < nStaves; ++s)
            for (int v = 0; v < doc.layout()->staffNumVoices(s); ++v) {
                const std::vector<StaviraNoteObj> &objs = doc.voiceObjs(s, v);
                // The binary search depends on the voice being sorted by start. An object that
                // began in the previous system and sounds on into this one is not found, in
                // keeping with the rule that an object belongs to the system in which it starts.
                const auto first = std::lower_bound(objs.begin(), objs.end(), t0,
                                                    [](const StaviraNoteObj &o, int t) { return o.start < t; });
                const auto end = last ? objs.end()
                                      : std::lower_bound(first, objs.end(), t1,
                                                         [](const StaviraNoteObj &o, int t) { return o.start < t; });
                for (auto it = first; it != end; ++it) {
                    // Signs are skipped here yet still counted by the index below, since that is
                    // taken from the distance to the first object.
                    if (it->kind != StaviraNoteObj::CHORD)
                        continue;
                    Ev e;
                    e.staff = s;
                    e.voice = v;
                    e.flat = doc.flatVoice(s, v);
                    e.index = int(it - first);
                    e.start = it->start;
                    e.obj = &*it;
                    e.rest = it->chord.isRest();
                    e.bar = barOf(it->start);
                    // The object's own colour goes before the voice colour, and black is used when
                    // neither applies.
                    e.color = it->color.isValid() ? it->color.rgba()
                                                  : voiceColors ? StaviraEngraver::voiceColor(e.flat) : 0xff000000;
                    rl.evs.push_back(std::move(e));
                }
            }
    }

    // Stem directions, beam groups, heads, accidentals and extents.
    void shape(RangeLayout &rl) const
    {
        std::vector<Ev> &evs = rl.evs;
        // Staves whose bar holds objects of more than one voice: fixed stem
        // sides, the first voice up, the second down, also where the other
        // voice rests (its rests stand above or below), so stems never cross.
        std::map<std::pair<int, int>, int> voicesWithObjs; // (staff, bar) -> bit set of voices
        // One bit per voice. The limit of 30 keeps the shift within an int, so voices from 30
        // upwards share a bit.
        for (const Ev &e : evs)
            voicesWithObjs[{e.staff, e.bar}] |= 1 << std::min(e.voice, 30);
        for (Ev &e : evs) {
            const int bits = voicesWithObjs[{e.staff, e.bar}];
            // Clearing the lowest set bit leaves something just when a second voice is present: 3
            // & 2 is 2, but 2 & 1 is 0.
            e.shareStaff = (bits & (bits - 1)) != 0;
        }
        auto multi = [](const Ev &e) { return e.shareStaff; };
        // Positions, with the clef in force.
        for (Ev &e : evs) {
            // The clef is looked up at the chord's own start, so chords before and after a clef
            // change in the same system are placed differently.
            const Clef clef = valueAt(d.clefs[size_t(e.staff)], e.start);
            for (const ScoreNote &n : e.obj->chord.notes)
                e.pos.push_back(halfSpaces(clef, n.step));
            // Whole notes, at step 0, have no stem.
            e.stem = !e.rest && e.obj->chord.durationStep >= 1;
            if (e.rest)
                e.up = e.voice % 2 == 0 ? 1 : -1;
            else if (multi(e))
                e.up = e.voice % 2 == 0 ? 1 : -1;
            else {
                // The head farthest from the middle line decides: far below, stem up.
                const auto mm = std::minmax_element(e.pos.begin(), e.pos.end());
                // Position 4 is the middle line and smaller numbers lie higher. For heads at 1 and
                // 5 the upper one is 3 away and the lower one 1, so the stem goes down. Equal
                // distances, such as a single head on the middle line, give an up stem.
                e.up = 4 - *mm.first > *mm.second - 4 ? -1 : 1;
            }
        }
        // Beam groups: a voice's chords of an eighth or shorter within one beat.
        int groups = 0;
        // Without this setting the chords keep beam -1 and are drawn with flags.
        if (doc.chordsMeta().beamByMeter) {
            const int beat = beatTicks();
            std::map<int, std::vector<size_t>> byVoice;
            for (size_t i = 0; i < evs.size(); ++i)
                byVoice[evs[i].flat].push_back(i);
            for (auto &kv : byVoice) {
                std::vector<size_t> run;
                auto flush = [&]() {
                    if (run.size() >= 2) {
                        // A run of one chord is left without a group. Group numbers are unique
                        // over all voices, so engraveAt can collect the members by number alone.
                        const int g = groups++;
                        int sum = 0;
                        int minPos = INT_MAX, maxPos = INT_MIN;
                        for (size_t i : run) {
                            evs[i].beam = g;
                            for (int p : evs[i].pos) {
                                sum += p - 4;
                                minPos = std::min(minPos, p);
                                maxPos = std::max(maxPos, p);
                            }
                        }
                        // On a shared staff the direction fixed by voice stays. Elsewhere the
                        // members' own directions are overruled by a common one, which the beam
                        // needs to join all stems on one side.
                        if (!multi(evs[run.front()])) {
                            // The outermost head of the whole group decides, and on a tie the sum
                            // of the distances. Heads at 1, 6 and 7 reach 3 both ways, and the sum
                            // -3 + 2 + 3 = 2 gives up stems.
                            const int up = (maxPos - 4) > (4 - minPos) ? 1 : (maxPos - 4) < (4 - minPos) ? -1
                                                                                                         : (sum >= 0 ? 1 : -1);
                            for (size_t i : run)
                                evs[i].up = up;
                        }
                    }
                    run.clear();
                };
                int runBeat = INT_MIN;
                for (size_t i : kv.second) {
                    const Ev &e = evs[i];
                    const int barStart = barStarts[size_t(e.bar)];
                    // Counted from the bar's own start, so beats begin anew in each bar. With a
                    // beat of 384, a chord 576 ticks into its bar lies in beat 1.
                    const int b = (e.start - barStart) / beat;
                    // A rest or a chord longer than an eighth closes the run, and the chords after
                    // it begin a new one even in the same beat.
                    const bool beamable = !e.rest && e.obj->chord.durationStep >= 3;
                    const int key = e.bar * 100000 + b;
                    if (!beamable || key != runBeat)
                        flush();
                    if (beamable) {
                        runBeat = key;
                        run.push_back(i);
                    } else {
                        runBeat = INT_MIN;
                    }
                }
                // Closes the voice's last run, which has no following chord to end it.
                flush();
            }
        }
        // Heads on their sides of the stem.
        for (Ev &e : evs) {
            if (e.rest) {
                // Rest glyphs follow one another by duration step, starting from the whole rest.
                const SmuflGlyph g = smuflOffset(SmuflGlyph::RestWhole, e.obj->chord.durationStep);
                const QRectF b = MusicFont::bbox(g);
                e.left = 0.0f;
                e.right = float(b.right());
                if (e.obj->chord.hasFlag(ScoreChord::DOTTED))
                    e.right += DOT_GAP + float(MusicFont::advance(SmuflGlyph::AugmentationDot));
                continue;
            }
            const int step = e.obj->chord.durationStep;
            const float hw = headWidth(step);
            const float stemW = float(MusicFont::engravingDefault("stemThickness", 0.12));
            const size_t n = e.pos.size();
            e.headX.assign(n, 0.0f);
            std::vector<size_t> order(n);
            for (size_t i = 0; i < n; ++i)
                order[i] = i;
            // From the stem's far end: bottom up for up stems, top down for down stems.
            std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                // Larger positions lie lower. Sorting from the far end makes that head keep the
                // normal side, and later heads move across the stem if they have to.
                return e.up > 0 ? e.pos[a] > e.pos[b] : e.pos[a] < e.pos[b];
            });
            bool prevShifted = false;
            for (size_t k = 1; k < n; ++k) {
                const int gap = std::abs(e.pos[order[k]] - e.pos[order[k - 1]]);
                // Heads one step apart would overlap, so the second one goes to the other side;
                // the flag then keeps the third in place. With an up stem, heads at 6, 5 and 4
                // come out as normal, shifted, normal.
                if (gap == 1 && !prevShifted) {
                    // Less than a full head width by one stem width, so both columns of heads
                    // touch the same stem.
                    e.headX[order[k]] = e.up > 0 ? hw - stemW : -(hw - stemW);
                    prevShifted = true;
                } else {
                    prevShifted = false;
                }
            }
            float minX = 0.0f, maxX = hw;
            for (float x : e.headX) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x + hw);
            }
            // The stem lies within the edge of the unshifted heads: at their right side when it
            // points up, at their left when it points down.
            e.stemX = e.up > 0 ? hw - stemW / 2 : stemW / 2;
            e.left = minX;
            e.right = maxX;
            // Dots stand right of the outermost head, so a shifted head moves them too. The
            // drawing code repeats this placement.
            if (e.obj->chord.hasFlag(ScoreChord::DOTTED))
                e.right = maxX + DOT_GAP + float(MusicFont::advance(SmuflGlyph::AugmentationDot));
            // An unbeamed flag on an up stem sticks out to the right and needs room before the
            // next column. This has to follow the beam grouping, since beamed chords have no
            // flags.
            if (step >= 3 && e.beam < 0 && e.up > 0)
                e.right = std::max(e.right, e.stemX + float(MusicFont::advance(
                                                           smuflOffset(SmuflGlyph::Flag8thUp, 2 * std::min(step - 3, 6)))));
        }
        // Called after the heads have been placed, because signs go left of the leftmost head.
        accidentals(rl);
    }

    // Accidentals per bar and staff against the key; a tied-over note keeps
    // the alteration without a sign.
    void accidentals(RangeLayout &rl) const
    {
        std::vector<size_t> order(rl.evs.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Puts the voices of a staff together in time order, so an accidental in one voice also
        // counts for a later note of another. Of notes starting together, the lower voice comes
        // first.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const Ev &x = rl.evs[a], &y = rl.evs[b];
            return x.staff != y.staff ? x.staff < y.staff : x.start < y.start;
        });
        int curStaff = -1, curBar = -1;
        // Keyed by step and not by letter, so a sign holds for its own octave alone.
        std::map<int, int> state; // step -> alteration
        int fifths = 0;
        for (size_t i : order) {
            Ev &e = rl.evs[i];
            if (e.staff != curStaff || e.bar != curBar) {
                curStaff = e.staff;
                curBar = e.bar;
                state.clear();
                // The key is read at the first chord or rest of a bar and then holds for that
                // bar's comparison.
                fifths = valueAt(d.keys[size_t(e.staff)], e.start);
            }
            const size_t n = e.pos.size();
            e.acc.assign(n, INT_MIN);
            e.accX.assign(n, 0.0f);
            const bool tied = e.obj->chord.hasFlag(ScoreChord::TIE_FROM_PREVIOUS);
            for (size_t k = 0; k < n; ++k) {
                const ScoreNote &note = e.obj->chord.notes[k];
                const auto it = state.find(note.step);
                // With one sharp in the key, a natural on step 38 (an F) meets the key's 1 and
                // gets a natural sign. A second one in the same bar finds 0 in the state and gets
                // none.
                const int current = it != state.end() ? it->second : keyAlter(fifths, letterOf(note.step));
                if (current != note.alteration && !tied)
                    e.acc[k] = note.alteration;
                // Recorded even when a tie suppresses the sign, so later notes of this step in the
                // bar are compared with the tied note's alteration.
                state[note.step] = note.alteration;
            }
            // Stacked from the top: each accidental left of the heads and of
            // any accidental within a sixth above it.
            std::vector<size_t> byPos;
            for (size_t k = 0; k < n; ++k)
                if (e.acc[k] != INT_MIN)
                    byPos.push_back(k);
            std::sort(byPos.begin(), byPos.end(), [&](size_t a, size_t b) { return e.pos[a] < e.pos[b]; });
            std::vector<std::pair<int, float>> placed; // pos, left x
            float minHead = 0.0f;
            for (float x : e.headX)
                minHead = std::min(minHead, x);
            for (size_t k : byPos) {
                const float w = float(MusicFont::advance(accidentalGlyph(e.acc[k])));
                float x = minHead - ACC_GAP - w;
                // Signs less than 6 half spaces apart would collide and are staggered to the left.
                // Signs at positions 2 and 5 get separate places, while those at 2 and 8 may stand
                // in line.
                for (const auto &p : placed)
                    if (std::abs(p.first - e.pos[k]) < 6)
                        x = std::min(x, p.second - 0.1f - w);
                e.accX[k] = x;
                placed.push_back({e.pos[k], x});
                // The wider extent goes into the column's left side, which makes the spacing
                // reserve room for the signs.
                e.left = std::min(e.left, x);
            }
        }
    }

    // Columns of [t0, end] with their extents and distances.
    void columns(int t0, int end, RangeLayout &rl) const
    {
        std::vector<int> &ct = rl.colTime;
        // A column is made for each time at which something starts, whichever staff it is in, so
        // that simultaneous notes line up across the system.
        for (const Ev &e : rl.evs)
            ct.push_back(e.start);
        for (int b : barStarts)
            if (b >= t0 && b < end)
                ct.push_back(b);
        // The start and end are added even if nothing begins there. The first column is therefore
        // the system's start and the last one its end; if both times are equal, a single column
        // remains.
        ct.push_back(end);
        ct.push_back(t0);
        std::sort(ct.begin(), ct.end());
        ct.erase(std::unique(ct.begin(), ct.end()), ct.end());
        const size_t n = ct.size();
        rl.colLeft.assign(n, 0.0f);
        rl.colRight.assign(n, 0.0f);
        rl.colBar.assign(n, 0);
        for (Ev &e : rl.evs) {
            // The search hits exactly, as each start was put into the list above. A column's
            // extents become the widest of the chords and rests that share it.
            e.column = int(std::lower_bound(ct.begin(), ct.end(), e.start) - ct.begin());
            rl.colLeft[size_t(e.column)] = std::min(rl.colLeft[size_t(e.column)], e.left);
            rl.colRight[size_t(e.column)] = std::max(rl.colRight[size_t(e.column)], e.right);
        }
        // The system's own start is left out, because a bar beginning there has no line before it.
        for (size_t c = 0; c < n; ++c)
            rl.colBar[c] = ct[c] > t0 && std::binary_search(barStarts.begin(), barStarts.end(), ct[c]);
        rl.minDist.assign(n, 0.0f);
        rl.ideal.assign(n, 0.0f);
        for (size_t c = 0; c + 1 < n; ++c) {
            // A column with nothing in it, such as a bar start inside a gap, still gets the width
            // of about one head.
            const float right = std::max(rl.colRight[c], 1.2f);
            const float barPart = rl.colBar[c + 1] ? BAR_GAP + THIN_BAR_W : 0.0f;
            // The left extent is negative, so subtracting it adds room. Right 1.2, gap 0.6 and a
            // next extent of -1 make 2.8; a bar line in between adds 1.16 and makes 3.96.
            rl.minDist[c] = right + COLUMN_GAP + barPart - rl.colLeft[c + 1];
            rl.ideal[c] = idealSpace(ct[c + 1] - ct[c]) + barPart * 0.5f;
        }
    }
};

// The distances of the columns for a stretch factor k.
float spread(const RangeLayout &rl, float k, std::vector<float> *out)
{
    // The sum does not shrink as k grows, which the search for a fitting stretch relies on. With k
    // = 0 it is the tightest sum, as the minimum distances are positive. When out is given it must
    // already have one entry per column.
    float sum = 0.0f;
    for (size_t c = 0; c + 1 < rl.colTime.size(); ++c) {
        const float dist = std::max(rl.minDist[c], k * rl.ideal[c]);
        if (out)
            (*out)[c] = dist;
        sum += dist;
    }
    return sum;
}

} // namespace

// The room taken before the first note, built from the same parts as the x positions in engraveAt.
// The two have to be kept alike, or the optimal division would count on a different line width
// than is drawn. With a clef of 2.7, no key and no time signature it is 0.8 + 2.7 + 0.8 + 1.2 =
// 5.5.
float StaviraEngraver::startSignsWidth(int t0, bool withTime) const
{
    const int n = m_doc.layout()->numStaves();
    float clefW = 0.0f, keyW = 0.0f;
    for (int s = 0; s < n; ++s) {
        bool none = false;
        const SmuflGlyph g = clefGlyph(valueAt(d->clefs[size_t(s)], t0), none);
        if (!none)
            clefW = std::max(clefW, float(MusicFont::advance(g)));
        keyW = std::max(keyW, keyWidth(valueAt(d->keys[size_t(s)], t0)));
    }
    float w = SIGN_GAP + clefW + SIGN_GAP + keyW;
    if (withTime)
        w += SIGN_GAP + timeSigWidth(m_doc.layout()->templateParams().meter);
    return w + FIRST_NOTE_GAP;
}

// Lays out the whole score as a single range at stretch 1 and adds up the distances bar by bar.
// The result runs in parallel with the bar starts. Start signs are not included; whoever divides
// the score takes them off the line width.
std::vector<float> StaviraEngraver::barWidths() const
{
    Builder b{m_doc, *d, m_barStarts};
    RangeLayout rl;
    // An empty score ends at its single bar start, which leaves one column and no distances.
    const int end = std::max(m_doc.contentEnd(), m_barStarts.back());
    b.collect(0, end, true, rl);
    b.shape(rl);
    b.columns(0, end, rl);
    std::vector<float> widths(m_barStarts.size(), 0.0f);
    for (size_t c = 0; c + 1 < rl.colTime.size(); ++c) {
        // A distance belongs to the bar in which its left column lies, so the room for a bar line
        // is charged to the bar before it.
        const size_t bar = size_t(b.barOf(rl.colTime[c]));
        widths[bar] += std::max(rl.minDist[c], rl.ideal[c]);
    }
    // A bar without any distance still gets 2 spaces.
    for (float &w : widths)
        w = std::max(w, 2.0f);
    return widths;
}

EngravedSystem StaviraEngraver::engrave(int system, const Frame &frame) const
{
    // A first pass at the layout's own staff distances shows how far the notes really reach, since
    // stems and beams are settled only while engraving.
    EngravedSystem es = engraveAt(system, frame, m_staffTop, m_height);
    const int n = m_staffTop.size();
    if (n < 2 || es.objs.empty() || !frame.spreadStaves)
        return es;
    // How far each staff's notes reach above its top line and below it
    // (heads, accidentals, stems, flags and beams); the staff's own lines at
    // least.
    std::vector<float> up(size_t(n), 0.0f), down(size_t(n), 4.0f);
    for (const EngravedObj &o : es.objs) {
        // Boxes of signs cover a fixed area around the staff and would push staves apart without
        // need.
        if (o.kind == EngravedObj::SIGN || o.staff < 0 || o.staff >= n || o.box.isNull())
            continue;
        const float t = m_staffTop[o.staff];
        up[size_t(o.staff)] = std::min(up[size_t(o.staff)], float(o.box.top()) - t);
        down[size_t(o.staff)] = std::max(down[size_t(o.staff)], float(o.box.bottom()) - t);
    }
    // Each staff as far below the one above as the layout says, and further
    // when their notes would otherwise meet.
    QVector<float> tops = m_staffTop;
    for (int s = 1; s < n; ++s) {
        const float nominal = m_staffTop[s] - m_staffTop[s - 1];
        // The reach upwards is 0 or negative, so it adds to the need. If the upper staff reaches 9
        // below its top line and the lower one 3 above its own, 9 + 1 + 3 = 13 spaces are needed,
        // and a nominal 8 is widened to 13.
        const float need = down[size_t(s - 1)] + STAFF_CLEARANCE - up[size_t(s)];
        // Built on the already moved staff above, so a shift carries through to the staves below
        // it.
        tops[s] = tops[s - 1] + std::max(nominal, need);
    }
    if (tops == m_staffTop)
        return es;
    // Engraved again from the start instead of shifting the first result, because lines joining
    // several staves change their length. The height grows by as much as the lowest staff has
    // moved.
    return engraveAt(system, frame, tops, m_height + (tops.last() - m_staffTop.last()));
}

// Steps run in a fixed order: signs give the x of the first note, columns the x of everything
// else, stems are settled before beams and beams before heads and tuplets. Texts and the final
// extents read what has been drawn by then. A system that does not exist gives a result without
// any drawing.
EngravedSystem StaviraEngraver::engraveAt(int system, const Frame &frame, const QVector<float> &staffTop, float height) const
{
    EngravedSystem es;
    es.system = system;
    es.staffTop = staffTop;
    es.height = height;
    const int numSys = m_doc.numSystems();
    if (system < 0 || system >= numSys)
        return es;
    const bool last = system + 1 == numSys;
    es.start = m_doc.systemAbsTime0(system);
    es.end = es.start + m_doc.systemDuration(system);
    const int nStaves = m_doc.layout()->numStaves();
    const ScoreLayoutTemplateParams &tp = m_doc.layout()->templateParams();

    Builder b{m_doc, *d, m_barStarts, frame.voiceColors};
    RangeLayout rl;
    // The last system takes everything from its start on, whatever its duration says.
    b.collect(es.start, es.end, last, rl);
    // The last system reaches at least to the end of its objects.
    for (const Ev &e : rl.evs)
        es.end = std::max(es.end, e.obj->end());
    b.shape(rl);
    b.columns(es.start, es.end, rl);

    // --- signs at the start: as note objects (clickable) or drawn only.
    struct SignObj
    {
        int staff, voice, index;
        StaviraNoteObj::Kind kind;
    };
    std::vector<SignObj> signObjs;
    bool timeFromObj = false;
    for (int s = 0; s < nStaves; ++s)
        for (int v = 0; v < m_doc.layout()->staffNumVoices(s); ++v) {
            const std::vector<StaviraNoteObj> &objs = m_doc.voiceObjs(s, v);
            const auto first = std::lower_bound(objs.begin(), objs.end(), es.start,
                                                [](const StaviraNoteObj &o, int t) { return o.start < t; });
            // Sign objects are looked for at exactly the system's start. Chords there are passed
            // over but still count for the index.
            for (auto it = first; it != objs.end() && it->start == es.start; ++it)
                if (it->kind != StaviraNoteObj::CHORD) {
                    signObjs.push_back({s, v, int(it - first), it->kind});
                    timeFromObj = timeFromObj || it->kind == StaviraNoteObj::TIME;
                }
        }
    // One sign object at the start is enough to have clefs and keys drawn on each staff, so the
    // staves stay aligned.
    const bool clefKey = frame.startSigns || !signObjs.empty();
    // Unlike clef and key, the time signature is not repeated on later systems unless a time
    // object stands there.
    const bool showTime = (frame.startSigns && system == 0) || timeFromObj;
    float x = 0.0f;
    float clefX = 0.0f, clefEnd = 0.0f, keyX = 0.0f, keyEnd = 0.0f, timeX = 0.0f, timeEnd = 0.0f;
    if (clefKey) {
        float clefW = 0.0f, keyW = 0.0f;
        // Widths are the largest over all staves, so that keys and time signatures line up below
        // each other even under different clefs.
        for (int s = 0; s < nStaves; ++s) {
            bool none = false;
            const SmuflGlyph g = clefGlyph(valueAt(d->clefs[size_t(s)], es.start), none);
            if (!none)
                clefW = std::max(clefW, float(MusicFont::advance(g)));
            keyW = std::max(keyW, keyWidth(valueAt(d->keys[size_t(s)], es.start)));
        }
        clefX = SIGN_GAP;
        clefEnd = clefX + clefW;
        keyX = clefEnd + SIGN_GAP;
        keyEnd = keyX + keyW;
        x = keyEnd;
        for (int s = 0; s < nStaves; ++s) {
            const float top = staffTop[s];
            const Clef clef = valueAt(d->clefs[size_t(s)], es.start);
            bool none = false;
            const SmuflGlyph g = clefGlyph(clef, none);
            if (!none)
                es.glyphs.push_back({g, clefX, top + clefY(clef), 1.0f, 0xff000000});
            const int fifths = valueAt(d->keys[size_t(s)], es.start);
            const SmuflGlyph acc = fifths > 0 ? SmuflGlyph::AccidentalSharp : SmuflGlyph::AccidentalFlat;
            float kx = keyX;
            for (int p : keyPositions(clef, fifths)) {
                es.glyphs.push_back({acc, kx, top + p * 0.5f, 1.0f, 0xff000000});
                kx += float(MusicFont::advance(acc)) + 0.15f;
            }
        }
    }
    if (showTime) {
        // The numbers come from the template's meter, also when a time object caused the drawing.
        const Meter m = tp.meter;
        timeX = x + SIGN_GAP;
        const float w = timeSigWidth(m);
        timeEnd = timeX + w;
        x = timeEnd;
        for (int s = 0; s < nStaves; ++s) {
            const float top = staffTop[s];
            auto digits = [&](int value, float y) {
                const QString t = numberText(value);
                // Centres the shorter number over or under the wider one.
                float dx = timeX + (w - timeDigitsWidth(value)) / 2;
                for (QChar c : t) {
                    const SmuflGlyph g = smuflOffset(SmuflGlyph::TimeSig0, c.digitValue());
                    es.glyphs.push_back({g, dx, y, 1.0f, 0xff000000});
                    dx += float(MusicFont::advance(g));
                }
            };
            // One and three spaces below the top line are the middles of the staff's upper and
            // lower halves.
            digits(m.numerator(), top + 1.0f);
            digits(m.denominator(), top + 3.0f);
        }
    }
    // Without any signs the notes begin close to the edge, at 0.8.
    es.notesX = clefKey || showTime ? x + FIRST_NOTE_GAP : 0.8f;
    // Sign objects keep their slots for clicks; a key without accidentals
    // still has the gap between clef and time signature.
    for (const SignObj &so : signObjs) {
        EngravedObj o;
        o.kind = EngravedObj::SIGN;
        o.staff = so.staff;
        o.voice = so.voice;
        o.index = so.index;
        o.sysTime = 0;
        const float top = staffTop[so.staff];
        float x0 = 0.0f, x1 = 0.0f;
        if (so.kind == StaviraNoteObj::CLEF) {
            x0 = clefX;
            x1 = clefEnd;
        } else if (so.kind == StaviraNoteObj::KEY) {
            x0 = clefEnd;
            // The slot reaches to the time signature, or at least one gap past the clef, so that
            // it has some width even without accidentals.
            x1 = showTime ? timeX : std::max(keyEnd + SIGN_GAP, clefEnd + SIGN_GAP);
        } else {
            x0 = timeX;
            x1 = std::max(timeEnd, timeX + 0.5f);
        }
        o.box = QRectF(QPointF(x0, top - 1.0f), QPointF(x1, top + 5.0f));
        es.objs.push_back(o);
    }

    // --- columns to x.
    const size_t nc = rl.colTime.size();
    std::vector<float> dist(nc, 0.0f);
    // The first column's accidentals extend to its left, so the column moves right by that much to
    // keep them off the signs.
    const float x0 = es.notesX - rl.colLeft[0];
    // The last term is a margin of one space before the right edge; the same space is taken off
    // the room available when filling.
    float natural = x0 + spread(rl, 1.0f, &dist) + 1.0f;
    float width = frame.width > 0.0f ? frame.width : natural;
    // A system that fills most of its line is spread to it even when the
    // caller keeps natural widths (the last system of a score).
    const bool fill = frame.width > 0.0f && (frame.justify || natural >= FULL_ENOUGH * frame.width);
    if (fill) {
        const float avail = width - x0 - 1.0f;
        const float minSum = spread(rl, 0.0f, nullptr);
        // Even the tightest distances are too wide for the line, so they are shrunk in proportion
        // and the system keeps its width, at the price of notes moving closer than the minimum.
        // The factor does not go below 0 when the signs alone use up the line.
        if (minSum >= avail) {
            const float f = minSum > 0.0f ? std::max(0.0f, avail / minSum) : 0.0f;
            for (size_t c = 0; c + 1 < nc; ++c)
                dist[c] = rl.minDist[c] * f;
        } else {
            float lo = 0.0f, hi = 1.0f;
            // Doubles the stretch until the sum reaches the room. The limit ends the loop when
            // there are no distances to stretch, as with a single column.
            while (spread(rl, hi, nullptr) < avail && hi < 1e6f)
                hi *= 2.0f;
            // Forty halvings narrow the stretch down to float precision. A closed formula would
            // not do, since each distance stops following the stretch where its minimum takes
            // over.
            for (int it = 0; it < 40; ++it) {
                const float mid = (lo + hi) / 2;
                (spread(rl, mid, nullptr) < avail ? lo : hi) = mid;
            }
            spread(rl, (lo + hi) / 2, &dist);
        }
    } else {
        // A system that is not spread ends where its music ends, even if the frame is wider.
        width = natural;
    }
    es.width = width;
    std::vector<float> colX(nc, 0.0f);
    colX[0] = x0;
    for (size_t c = 1; c < nc; ++c)
        colX[c] = colX[c - 1] + dist[c - 1];
    // The end column is the system's right edge.
    if (nc > 1)
        colX[nc - 1] = width;
    // Times are stored relative to the system's start, which is how xOfTime expects them.
    for (size_t c = 0; c < nc; ++c)
        es.columns.push_back({rl.colTime[c] - es.start, colX[c]});

    const QRgb black = 0xff000000;
    // --- staff lines, system bar, names.
    for (int s = 0; s < nStaves; ++s)
        for (int l = 0; l < 5; ++l)
            es.lines.push_back({QPointF(0, staffTop[s] + l), QPointF(width, staffTop[s] + l), STAFF_LINE_W, black});
    if (nStaves > 1 && frame.systemBar)
        es.lines.push_back(
            {QPointF(THIN_BAR_W / 2, staffTop[0]), QPointF(THIN_BAR_W / 2, staffTop[nStaves - 1] + 4), THIN_BAR_W, black});
    // Grand staves: the staves of one instrument, joined by a brace at the
    // system's start and by their bar lines. (first, last) staff of each group.
    std::vector<std::pair<int, int>> groups;
    for (int s = 0; s < nStaves; ++s) {
        // An end outside the sensible range is pulled back to between this staff and the last one.
        // A staff without partners forms a group of one, so each staff belongs to exactly one
        // group.
        const int last = std::max(s, std::min(nStaves - 1, m_doc.layout()->grandStaffEnd(s)));
        groups.push_back({s, last});
        if (last > s && frame.braces)
            es.braces.push_back({-BRACE_GAP, staffTop[s], staffTop[last] + 4.0f});
        // Skips the staves just grouped; the loop's increment then moves on to the next group.
        s = last;
    }
    // Names lie left of the system at negative x. Without a brace their right edge is at -1, with
    // one at -1 - 0.35 - 1.4 = -2.75.
    const float namesRight = es.braces.empty() ? -1.0f : -1.0f - BRACE_GAP - BRACE_MAX_W;
    if (frame.namesWidth > 0.0f)
        for (int s = 0; s < nStaves; ++s) {
            const QString name = m_doc.layout()->staffName(s);
            if (name.isEmpty())
                continue;
            EngravedText t;
            t.kind = EngravedText::STAFF_NAME;
            t.text = name;
            t.at = QPointF(namesRight, staffTop[s] + 2.0);
            t.family = QStringLiteral("Times New Roman");
            t.sizePt = 11.0f;
            t.alignment = Qt::AlignRight | Qt::AlignVCenter;
            t.maxWidth = std::max(0.0f, frame.namesWidth + namesRight);
            es.texts.push_back(t);
        }

    // --- bar lines: inside the system, and at its end when a bar ends there.
    auto fixedKindAt = [&](int t) {
        // Bar lines that were not fixed count as single.
        for (const StaviraDoc::FixedBarline &fb : m_doc.fixedBarlines())
            if (fb.time == t)
                return fb.props.kind;
        return int(ScorePropsFixedBarline::SINGLE);
    };
    // The x given is the right edge of the whole sign; lines are built from there to the left, so
    // a final bar line ends flush with the staff lines.
    auto barLine = [&](float xr, int kind, bool atEnd) {
        if (nStaves == 0)
            return;
        // Through the staves of a grand staff; every other staff its own.
        auto line = [&](float cx, float w) {
            for (const auto &g : groups)
                es.lines.push_back({QPointF(cx, staffTop[g.first]), QPointF(cx, staffTop[g.second] + 4.0f), w, black});
        };
        auto dots = [&](float cx) {
            // The dots sit in the two spaces around the middle line, on each staff and not just
            // once per group.
            for (int s = 0; s < nStaves; ++s) {
                es.glyphs.push_back({SmuflGlyph::RepeatDot, cx, staffTop[s] + 1.5f, 1.0f, black});
                es.glyphs.push_back({SmuflGlyph::RepeatDot, cx, staffTop[s] + 2.5f, 1.0f, black});
            }
        };
        switch (kind) {
        case ScorePropsFixedBarline::FINAL:
        case ScorePropsFixedBarline::REPEAT_END: {
            const float thick = xr - THICK_BAR_W / 2;
            line(thick, THICK_BAR_W);
            line(thick - THICK_BAR_W / 2 - 0.4f - THIN_BAR_W / 2, THIN_BAR_W);
            if (kind == ScorePropsFixedBarline::REPEAT_END)
                dots(thick - THICK_BAR_W / 2 - 0.4f - THIN_BAR_W - 0.4f - 0.4f);
            break;
        }
        case ScorePropsFixedBarline::DOUBLE:
            line(xr - THIN_BAR_W / 2, THIN_BAR_W);
            line(xr - THIN_BAR_W * 1.5f - 0.4f, THIN_BAR_W);
            break;
        case ScorePropsFixedBarline::REPEAT_START:
            line(xr - THIN_BAR_W / 2, THIN_BAR_W);
            // Dots of a repeat start stand right of the line, which at the end of a system would
            // be outside it.
            if (!atEnd)
                dots(xr + 0.3f);
            break;
        default:
            line(xr - THIN_BAR_W / 2, THIN_BAR_W);
            break;
        }
    };
    for (size_t c = 1; c + 1 < nc; ++c)
        if (rl.colBar[c]) {
            // The line stands just left of the column's leftmost sign or head. Its left edge is
            // one space before that, within the 1.16 spaces reserved by the minimum distance.
            const float xr = colX[c] + rl.colLeft[c] - BAR_GAP + THIN_BAR_W;
            barLine(xr, fixedKindAt(rl.colTime[c]), false);
        }
    // A system may end in the middle of a bar, and then it stays open on the right. The end of the
    // content and a fixed bar line both count as bar ends.
    const bool endIsBar = std::binary_search(m_barStarts.begin(), m_barStarts.end(), es.end)
                          || es.end >= m_doc.contentEnd() || fixedKindAt(es.end) != ScorePropsFixedBarline::SINGLE;
    if (nc > 1 && endIsBar)
        barLine(width, fixedKindAt(es.end), true);

    // --- notes and rests.
    const float stemW = float(MusicFont::engravingDefault("stemThickness", 0.12));
    std::vector<float> evX(rl.evs.size());
    for (size_t i = 0; i < rl.evs.size(); ++i)
        evX[i] = colX[size_t(rl.evs[i].column)];
    // Stem ends: beamed groups get a common beam line.
    std::map<int, std::vector<size_t>> beamGroups;
    for (size_t i = 0; i < rl.evs.size(); ++i) {
        Ev &e = rl.evs[i];
        // Stem ends are measured from the staff tops of this pass, so they are worked out anew
        // when the staves have moved.
        if (e.rest || !e.stem)
            continue;
        const float top = staffTop[e.staff];
        const auto mm = std::minmax_element(e.pos.begin(), e.pos.end());
        const float yTop = top + *mm.first * 0.5f, yBottom = top + *mm.second * 0.5f;
        if (e.up > 0) {
            float end = yTop - STEM_LEN;
            // Stems of far ledger notes are lengthened to reach the middle line. A head at
            // position 14 lies 7 below the top line, its stem would stop at 3.5 and is drawn on to
            // 2.
            end = std::min(end, top + 2.0f);
            // Two flags fit on a normal stem; each further one lengthens it by 0.75, so step 5
            // gives 4.25 spaces.
            const int extra = std::max(0, e.obj->chord.durationStep - 4);
            e.stemEnd = end - extra * BEAM_STEP;
        } else {
            float end = yBottom + STEM_LEN;
            end = std::max(end, top + 2.0f);
            const int extra = std::max(0, e.obj->chord.durationStep - 4);
            e.stemEnd = end + extra * BEAM_STEP;
        }
        if (e.beam >= 0)
            beamGroups[e.beam].push_back(i);
    }
    for (auto &kv : beamGroups) {
        std::vector<size_t> &g = kv.second;
        Ev &first = rl.evs[g.front()];
        Ev &lastEv = rl.evs[g.back()];
        const int up = first.up;
        const float xa = evX[g.front()] + first.stemX, xb = evX[g.back()] + lastEv.stemX;
        float slope = 0.0f;
        if (xb - xa > 0.01f) {
            // The beam follows the outer stems but rises or falls by one space at most. Stem ends
            // 2.5 apart over a width of 10 give a slope of 0.1.
            const float rise = std::max(-1.0f, std::min(1.0f, lastEv.stemEnd - first.stemEnd));
            slope = rise / (xb - xa);
        }
        float y0 = first.stemEnd;
        int maxStep = 3;
        for (size_t i : g)
            maxStep = std::max(maxStep, rl.evs[i].obj->chord.durationStep);
        // Beams are stacked from the stem's end towards the heads, so extra levels eat into the
        // stem and must be added to its least length. A group with sixteenths has a depth of 0.75.
        const float beamsDepth = (maxStep - 3) * BEAM_STEP;
        for (size_t i : g) {
            const Ev &e = rl.evs[i];
            const float top = staffTop[e.staff];
            const auto mm = std::minmax_element(e.pos.begin(), e.pos.end());
            // Moves the whole beam away from the heads until each stem is long enough. The shifts
            // go in one direction alone, so a stem already checked can only get longer.
            const float y = y0 + slope * (evX[i] + e.stemX - xa);
            if (up > 0) {
                const float limit = top + *mm.first * 0.5f - MIN_BEAMED_STEM - beamsDepth;
                if (y > limit)
                    y0 -= y - limit;
            } else {
                const float limit = top + *mm.second * 0.5f + MIN_BEAMED_STEM + beamsDepth;
                if (y < limit)
                    y0 += limit - y;
            }
        }
        // The first estimates are replaced by points on the beam, so the stems drawn later end
        // exactly on it.
        for (size_t i : g)
            rl.evs[i].stemEnd = y0 + slope * (evX[i] + rl.evs[i].stemX - xa);
        // The sign makes the thickness grow from the stem ends towards the heads, in the same
        // direction as the levels are stacked.
        const float thick = up > 0 ? BEAM_W : -BEAM_W;
        const QRgb color = first.color;
        // Beam levels: the primary over the group, the shorter ones over runs.
        for (int level = 0; level <= maxStep - 3; ++level) {
            const float off = level * BEAM_STEP * (up > 0 ? 1.0f : -1.0f);
            size_t k = 0;
            while (k < g.size()) {
                if (rl.evs[g[k]].obj->chord.durationStep < 3 + level) {
                    ++k;
                    continue;
                }
                // Extends the run over neighbours that also have this level. In eighth, sixteenth,
                // sixteenth, eighth the second beam joins the middle two.
                size_t j = k;
                while (j + 1 < g.size() && rl.evs[g[j + 1]].obj->chord.durationStep >= 3 + level)
                    ++j;
                float xs = evX[g[k]] + rl.evs[g[k]].stemX;
                float xe = evX[g[j]] + rl.evs[g[j]].stemX;
                if (j == k) {
                    // A stub towards the neighbour.
                    const bool right = k + 1 < g.size() && (k == 0 || j + 1 < g.size());
                    // A neighbour exists because groups have at least two members. The stub points
                    // to the next chord if there is one; the sixteenth after a dotted eighth is
                    // last and points back.
                    const size_t nb = right ? g[k + 1] : g[k - 1];
                    // Half the distance at most, so stubs from both sides cannot overlap: stems 2
                    // apart give 1.0, stems 4 apart the full 1.1.
                    const float len = std::min(1.1f, std::abs(evX[nb] + rl.evs[nb].stemX - xs) / 2);
                    xe = right ? xs + len : xs;
                    xs = right ? xs : xs - len;
                }
                // Widens the beam to the outer edges of its end stems, as the stem x is the middle
                // of the line.
                xs -= stemW / 2;
                xe += stemW / 2;
                es.beams.push_back({QPointF(xs, y0 + slope * (xs - xa) + off),
                                    QPointF(xe, y0 + slope * (xe - xa) + off), thick, color});
                k = j + 1;
            }
        }
    }

    for (size_t i = 0; i < rl.evs.size(); ++i) {
        const Ev &e = rl.evs[i];
        const float cx = evX[i];
        const float top = staffTop[e.staff];
        const ScoreChord &ch = e.obj->chord;
        EngravedObj o;
        o.kind = e.rest ? EngravedObj::REST : EngravedObj::CHORD;
        o.staff = e.staff;
        o.voice = e.voice;
        o.index = e.index;
        o.sysTime = e.start - es.start;
        if (e.rest) {
            const SmuflGlyph g = smuflOffset(SmuflGlyph::RestWhole, ch.durationStep);
            // The whole rest hangs from the second line from the top, the others are centred on
            // the middle line.
            float y = ch.durationStep == 0 ? top + 1.0f : top + 2.0f;
            // Moves the rest two spaces towards its voice's own side, so it keeps clear of the
            // other voice's notes.
            if (e.shareStaff)
                y += e.voice % 2 == 0 ? -2.0f : 2.0f;
            float rx = cx;
            // A rest filling its whole bar stands in the bar's middle.
            const size_t bar = size_t(e.bar);
            // The last bar has no following start, so it is taken to end with the system.
            const int barEnd = bar + 1 < m_barStarts.size() ? m_barStarts[bar + 1] : es.end;
            if (e.start == m_barStarts[bar] && e.obj->end() >= barEnd) {
                const size_t c0 = size_t(e.column);
                const auto endIt = std::lower_bound(rl.colTime.begin(), rl.colTime.end(), barEnd);
                const size_t c1 = endIt == rl.colTime.end() ? nc - 1 : size_t(endIt - rl.colTime.begin());
                // The centring runs from the right edge of the bar line before to the left edge of
                // the one after. At the system's start it begins where the notes do, at the
                // system's end it stops at the edge.
                const float left = c0 == 0 ? es.notesX : colX[c0] + rl.colLeft[c0] - BAR_GAP + THIN_BAR_W;
                const float right = c1 + 1 >= nc ? width : colX[c1] + rl.colLeft[c1] - BAR_GAP;
                const QRectF gb = MusicFont::bbox(g);
                if (right > left)
                    rx = (left + right) / 2 - float(gb.center().x());
            }
            es.glyphs.push_back({g, rx, y, 1.0f, e.color});
            const QRectF bb = MusicFont::bbox(g).translated(rx, y);
            o.box = bb;
            if (ch.hasFlag(ScoreChord::DOTTED)) {
                es.glyphs.push_back({SmuflGlyph::AugmentationDot, float(bb.right()) + DOT_GAP, top + 1.5f, 1.0f, e.color});
                o.box.setRight(bb.right() + DOT_GAP + 0.4);
            }
            es.objs.push_back(o);
            continue;
        }
        const float hw = headWidth(ch.durationStep);
        const SmuflGlyph hg = headGlyph(ch.durationStep);
        QRectF box;
        for (size_t k = 0; k < e.pos.size(); ++k) {
            const float hx = cx + e.headX[k];
            const float hy = top + e.pos[k] * 0.5f;
            es.glyphs.push_back({hg, hx, hy, 1.0f, e.color});
            const QRectF head(hx, hy - 0.5, hw, 1.0);
            // Kept in the chord's note order, so a head's index is also its note's index.
            o.heads.append(head);
            box = box.isNull() ? head : box.united(head);
            // Ledger lines from the staff to the head.
            const int p = e.pos[k];
            // Lines have even positions, so a head at -5, in a space, gets lines at -2 and -4 and
            // none through itself. Below the staff the first one is at 10.
            for (int lp = -2; lp >= p; lp -= 2)
                es.lines.push_back({QPointF(hx - LEDGER_EXT, top + lp * 0.5f), QPointF(hx + hw + LEDGER_EXT, top + lp * 0.5f),
                                    LEDGER_W, e.color});
            for (int lp = 10; lp <= p; lp += 2)
                es.lines.push_back({QPointF(hx - LEDGER_EXT, top + lp * 0.5f), QPointF(hx + hw + LEDGER_EXT, top + lp * 0.5f),
                                    LEDGER_W, e.color});
            if (e.acc[k] != INT_MIN) {
                const SmuflGlyph ag = accidentalGlyph(e.acc[k]);
                es.glyphs.push_back({ag, cx + e.accX[k], hy, 1.0f, e.color});
                box = box.united(MusicFont::bbox(ag).translated(cx + e.accX[k], hy));
            }
            if (ch.hasFlag(ScoreChord::DOTTED)) {
                // All dots of a chord stand in one vertical line, right of its outermost head.
                float maxHead = hw;
                for (float hxo : e.headX)
                    maxHead = std::max(maxHead, hxo + hw);
                // A dot on a staff line would be hard to see, so it moves up half a space; a head
                // in a space has its dot at the same height.
                const float dy = p % 2 == 0 ? -0.5f : 0.0f;
                es.glyphs.push_back({SmuflGlyph::AugmentationDot, cx + maxHead + DOT_GAP, hy + dy, 1.0f, e.color});
                box.setRight(std::max(box.right(), double(cx + maxHead + DOT_GAP + 0.4f)));
            }
        }
        if (e.stem) {
            const auto mm = std::minmax_element(e.pos.begin(), e.pos.end());
            const float sx = cx + e.stemX;
            // Starts at the head farthest from the stem's free end and passes the others. The
            // small offset from the head's middle is where the slanted head meets the stem.
            const float from = e.up > 0 ? top + *mm.second * 0.5f - 0.168f : top + *mm.first * 0.5f + 0.168f;
            es.lines.push_back({QPointF(sx, from), QPointF(sx, e.stemEnd), stemW, e.color});
            box = box.united(QRectF(QPointF(sx - stemW / 2, std::min(from, e.stemEnd)),
                                    QPointF(sx + stemW / 2, std::max(from, e.stemEnd))));
            if (ch.durationStep >= 3 && e.beam < 0) {
                // Up and down flags alternate in the font, hence two per step and one more for
                // down.
                const SmuflGlyph fg = smuflOffset(SmuflGlyph::Flag8thUp, 2 * std::min(ch.durationStep - 3, 6) + (e.up > 0 ? 0 : 1));
                es.glyphs.push_back({fg, sx - stemW / 2, e.stemEnd, 1.0f, e.color});
                box = box.united(MusicFont::bbox(fg).translated(sx - stemW / 2, e.stemEnd));
            }
        }
        o.box = box;
        es.objs.push_back(o);
    }

    // --- ties: to the next chord of the voice, or to the system's end; from
    // the system's start for a chord tied over from the previous system.
    {
        std::map<int, std::vector<size_t>> byVoice;
        for (size_t i = 0; i < rl.evs.size(); ++i)
            byVoice[rl.evs[i].flat].push_back(i);
        for (auto &kv : byVoice) {
            const std::vector<size_t> &list = kv.second;
            for (size_t k = 0; k < list.size(); ++k) {
                const Ev &e = rl.evs[list[k]];
                if (e.rest)
                    continue;
                const ScoreChord &ch = e.obj->chord;
                const float top = staffTop[e.staff];
                const float hw = headWidth(ch.durationStep);
                // Heads above the chord's middle get ties curving upwards, those below downwards,
                // which spreads them apart. A head at the middle, like a single note, has its tie
                // on the side away from the stem.
                const int mid = (*std::min_element(e.pos.begin(), e.pos.end()) + *std::max_element(e.pos.begin(), e.pos.end())) / 2;
                auto side = [&](size_t n) {
                    if (e.pos.size() > 1)
                        return e.pos[n] < mid ? -1.0f : e.pos[n] > mid ? 1.0f : float(e.up > 0 ? 1 : -1);
                    return e.up > 0 ? 1.0f : -1.0f;
                };
                // The other half of a tie broken at the line end. The first system has nothing
                // before it and is left out.
                if (k == 0 && system > 0 && ch.hasFlag(ScoreChord::TIE_FROM_PREVIOUS))
                    for (size_t n = 0; n < e.pos.size(); ++n) {
                        const float y = top + e.pos[n] * 0.5f + side(n) * 0.5f;
                        // Begins a little before the first note, but not left of the system's
                        // edge.
                        const float xs = std::max(0.5f, es.notesX - 1.5f);
                        const float xe = evX[list[k]] + e.headX[n] - 0.15f;
                        if (xe > xs)
                            es.ties.push_back({QPointF(xs, y), QPointF(xe, y), side(n) * 0.6f, e.color});
                    }
                if (!ch.hasFlag(ScoreChord::TIE_TO_NEXT))
                    continue;
                // Without a following chord in this system the tie runs on to just before the
                // right edge.
                const Ev *next = k + 1 < list.size() ? &rl.evs[list[k + 1]] : nullptr;
                for (size_t n = 0; n < e.pos.size(); ++n) {
                    const float y = top + e.pos[n] * 0.5f + side(n) * 0.5f;
                    const float xs = evX[list[k]] + e.headX[n] + hw + 0.15f;
                    float xe = width - 0.5f;
                    float ye = y;
                    if (next) {
                        if (next->rest)
                            continue;
                        // Notes are paired by staff step. A head whose step is missing in the next
                        // chord gets no tie, while the chord's other heads still do.
                        const auto it = std::find_if(next->obj->chord.notes.begin(), next->obj->chord.notes.end(),
                                                     [&](const ScoreNote &nn) { return nn.step == ch.notes[n].step; });
                        if (it == next->obj->chord.notes.end())
                            continue;
                        const size_t m = size_t(it - next->obj->chord.notes.begin());
                        xe = evX[list[k + 1]] + next->headX[m] - 0.15f;
                        ye = staffTop[next->staff] + next->pos[m] * 0.5f + side(n) * 0.5f;
                    }
                    if (xe > xs) {
                        // Longer ties bend more: a length of 4 gives 0.6, and from 12 on the bend
                        // stays at 1.
                        const float bulge = side(n) * std::min(1.0f, 0.4f + 0.05f * (xe - xs));
                        es.ties.push_back({QPointF(xs, y), QPointF(xe, ye), bulge, e.color});
                    }
                }
            }
        }
    }

    // --- tuplets: brackets and numbers over triplet groups.
    {
        std::map<int, std::vector<size_t>> byVoice;
        for (size_t i = 0; i < rl.evs.size(); ++i)
            byVoice[rl.evs[i].flat].push_back(i);
        for (auto &kv : byVoice) {
            std::vector<size_t> group;
            int sum = 0;
            auto flush = [&]() {
                if (group.empty())
                    return;
                int up = 0;
                bool allOneBeam = rl.evs[group.front()].beam >= 0;
                for (size_t i : group) {
                    // Rests have no say in the direction.
                    up += rl.evs[i].rest ? 0 : rl.evs[i].up;
                    allOneBeam = allOneBeam && rl.evs[i].beam == rl.evs[group.front()].beam;
                }
                // The number goes on the stem side, and above when up and down stems balance.
                const int dir = up >= 0 ? -1 : 1; // -1 above
                const Ev &a = rl.evs[group.front()];
                const Ev &z = rl.evs[group.back()];
                const float top = staffTop[a.staff];
                const float xa = evX[group.front()] + std::min(a.left, 0.0f);
                const float xz = evX[group.back()] + std::max(z.right, 1.18f);
                // Starts 1.5 spaces outside the staff and is then pushed further out by any head
                // or stem end of the group.
                float y = dir < 0 ? top - 1.5f : top + 5.5f;
                for (size_t i : group) {
                    const Ev &e = rl.evs[i];
                    for (int p : e.pos)
                        y = dir < 0 ? std::min(y, top + p * 0.5f - 1.5f) : std::max(y, top + p * 0.5f + 1.5f);
                    if (e.stem)
                        y = dir < 0 ? std::min(y, e.stemEnd - 1.0f) : std::max(y, e.stemEnd + 1.0f);
                }
                const float cxm = (xa + xz) / 2;
                const QRectF nb = MusicFont::bbox(SmuflGlyph::Tuplet3);
                const float nx = cxm - float(nb.width()) / 2;
                const float ny = y + float(nb.height()) / 2;
                es.glyphs.push_back({SmuflGlyph::Tuplet3, nx, ny, 1.0f, a.color});
                // A beam joining exactly the group's chords already shows what belongs together,
                // so the bracket is left out and the number stands alone.
                if (m_doc.chordsMeta().tupletBrackets && !allOneBeam) {
                    // The hooks point back towards the notes.
                    const float hook = dir < 0 ? 0.6f : -0.6f;
                    const float gapL = nx - 0.3f, gapR = nx + float(nb.width()) + 0.3f;
                    const float w = float(MusicFont::engravingDefault("tupletBracketThickness", 0.16));
                    es.lines.push_back({QPointF(xa, y + hook), QPointF(xa, y), w, a.color});
                    es.lines.push_back({QPointF(xa, y), QPointF(gapL, y), w, a.color});
                    es.lines.push_back({QPointF(gapR, y), QPointF(xz, y), w, a.color});
                    es.lines.push_back({QPointF(xz, y), QPointF(xz, y + hook), w, a.color});
                }
                group.clear();
                sum = 0;
            };
            for (size_t i : kv.second) {
                const ScoreChord &ch = rl.evs[i].obj->chord;
                if (!ch.hasFlag(ScoreChord::TRIPLET)) {
                    flush();
                    continue;
                }
                // An explicit start closes a group still open, so two marked groups in a row do
                // not merge.
                if (ch.hasFlag(ScoreChord::BRACKET_START))
                    flush();
                group.push_back(i);
                sum += ch.ticks();
                // Groups without marks end once they fill a plain value: three chords of 128 ticks
                // reach 128, 256 and then 384, a quarter. A marked group waits for its end mark.
                // The limit of a whole note keeps a missing end mark from running on.
                if (ch.hasFlag(ScoreChord::BRACKET_END) || (!ch.hasFlag(ScoreChord::BRACKET_START) && isPowerOfTwoValue(sum)
                                                             && !rl.evs[group.front()].obj->chord.hasFlag(ScoreChord::BRACKET_START))
                    || sum >= Stavira::TICKS_PER_WHOLE)
                    flush();
            }
            flush();
        }
    }
    // --- texts above the top staff: bar numbers and the tempo mark stand
    // above whatever the top staff draws beneath them (clefs, high notes,
    // stems, beams, tuplets).
    const float ptToSpace = float(HMM_PER_PT / m_spaceHmm);
    // Finds the highest point, which is the smallest y, of what has been drawn between two x
    // values. It sees just what is in the lists at the moment of the call, so it must be used
    // after the notes, ties and tuplets have been added. Texts are not looked at.
    auto topBetween = [&](float xa, float xb) {
        float y = nStaves > 0 ? staffTop[0] : 0.0f;
        auto take = [&](float x0, float x1, float yTop) {
            if (x1 >= xa && x0 <= xb)
                y = std::min(y, yTop);
        };
        for (const EngravedGlyph &g : es.glyphs) {
            const QRectF r = MusicFont::bbox(g.glyph);
            take(g.x + float(r.left()) * g.scale, g.x + float(r.right()) * g.scale, g.y + float(r.top()) * g.scale);
        }
        for (const EngravedLine &l : es.lines)
            take(float(std::min(l.from.x(), l.to.x())), float(std::max(l.from.x(), l.to.x())),
                 float(std::min(l.from.y(), l.to.y())) - l.width / 2);
        for (const EngravedBeam &bm : es.beams)
            take(float(bm.from.x()), float(bm.to.x()),
                 float(std::min(bm.from.y(), bm.to.y())) + std::min(0.0f, bm.thickness));
        for (const EngravedTie &t : es.ties)
            take(float(t.from.x()), float(t.to.x()), float(std::min(t.from.y(), t.to.y())) + std::min(0.0f, t.bulge));
        return y;
    };

    // --- bar numbers.
    ScorePropsScore sp;
    m_doc.getScoreProps(sp);
    // A pickup bar is number 0, so the first full bar is 1 either way, before the template's
    // offset is added.
    const int numberBase = (m_doc.pickupTicks() > 0 ? 0 : 1) + tp.barNumberOffset;
    auto barNumber = [&](float bx, int bar) {
        if (nStaves == 0)
            return;
        EngravedText t;
        t.kind = EngravedText::BAR_NUMBER;
        t.text = QString::number(bar + numberBase);
        t.family = sp.barNumberFontFamily;
        t.sizePt = float(sp.barNumberFontSize);
        t.alignment = Qt::AlignLeft | Qt::AlignBottom;
        // The width is an estimate of 0.6 of the font size per character, which needs no font
        // metrics.
        const float w = 0.6f * t.sizePt * ptToSpace * float(t.text.size());
        t.at = QPointF(bx, std::min(staffTop[0] - 1.0f, topBetween(bx, bx + w) - TEXT_CLEARANCE));
        es.texts.push_back(t);
    };
    if (sp.barNumberMode == ScorePropsScore::BAR_NUMBERS_SYSTEMS && system > 0)
        barNumber(0.0f, b.barOf(es.start));
    else if (sp.barNumberMode == ScorePropsScore::BAR_NUMBERS_INTERVAL && sp.barNumberInterval > 0)
        for (size_t c = 0; c + 1 < nc; ++c) {
            const int bar = b.barOf(rl.colTime[c]);
            // A system starting in the middle of a bar gets no number at its first column. With
            // interval 5, no pickup and no offset, bar index 4 is number 5 and is shown; numbers
            // of 0 or less are not.
            if ((c == 0 || rl.colBar[c]) && m_barStarts[size_t(bar)] == rl.colTime[c]
                && (bar + numberBase) % sp.barNumberInterval == 0 && bar + numberBase > 0)
                barNumber(c == 0 ? 0.0f : colX[c] + rl.colLeft[c] - BAR_GAP, bar);
        }

    // --- tempo at the system's start when it is new here, above the bar
    // numbers and notes beneath it.
    {
        ScorePropsSys props, prev;
        TSelection sel(TPos(system, 0, 0, 0, 0, 0, 0));
        m_doc.getSysProps(sel, props);
        if (system > 0) {
            TSelection ps(TPos(system - 1, 0, 0, 0, 0, 0, 0));
            m_doc.getSysProps(ps, prev);
        }
        // Shown on the first system and wherever the tempo differs from the system before; 0 or
        // less means no mark.
        if (props.tempo > 0 && (system == 0 || prev.tempo != props.tempo) && nStaves > 0) {
            EngravedText t;
            t.kind = EngravedText::TEMPO;
            t.text = QStringLiteral("= %1").arg(props.tempo);
            t.family = QStringLiteral("Times New Roman");
            t.sizePt = 10.0f;
            t.alignment = Qt::AlignLeft | Qt::AlignVCenter;
            const float textW = 0.6f * t.sizePt * ptToSpace * float(t.text.size());
            const float xa = es.notesX, xb = es.notesX + 1.6f + textW;
            float lowest = topBetween(xa, xb);
            // topBetween does not see texts, so bar numbers that overlap the mark sideways are
            // checked here, each taken as 1.2 of its size high.
            for (const EngravedText &bt : es.texts)
                if (bt.kind == EngravedText::BAR_NUMBER && bt.at.x() <= xb
                    && bt.at.x() + 0.6 * bt.sizePt * ptToSpace * bt.text.size() >= xa)
                    lowest = std::min(lowest, float(bt.at.y()) - 1.2f * bt.sizePt * ptToSpace);
            const float noteBottom = 0.8f * float(MusicFont::bbox(SmuflGlyph::MetNoteQuarterUp).bottom());
            // Subtracting the glyph's bottom makes the lower end of the note, and not its origin,
            // keep the clearance. The mark stands at least 3 spaces above the top line.
            const float y = std::min(staffTop[0] - 3.0f, lowest - TEXT_CLEARANCE - noteBottom);
            es.glyphs.push_back({SmuflGlyph::MetNoteQuarterUp, es.notesX, y, 0.8f, black});
            t.at = QPointF(es.notesX + 1.6, y - 0.6);
            es.texts.push_back(t);
        }
    }

    // --- how far the drawing reaches up and down.
    {
        // Begins with the staves themselves, so the extents cover them even if nothing else is
        // drawn. Staff tops may have moved, so this is measured anew in each pass.
        float top = nStaves > 0 ? staffTop[0] : 0.0f;
        float bottom = nStaves > 0 ? staffTop[nStaves - 1] + 4.0f : 0.0f;
        auto take = [&](float y0, float y1) {
            top = std::min(top, std::min(y0, y1));
            bottom = std::max(bottom, std::max(y0, y1));
        };
        for (const EngravedGlyph &g : es.glyphs) {
            const QRectF r = MusicFont::bbox(g.glyph);
            take(g.y + float(r.top()) * g.scale, g.y + float(r.bottom()) * g.scale);
        }
        for (const EngravedLine &l : es.lines)
            take(float(l.from.y()) - l.width / 2, float(l.to.y()) + l.width / 2);
        for (const EngravedBeam &bm : es.beams) {
            // Thickness has a sign, and take sorts its two values, so beams of up and down stems
            // are both covered.
            take(float(bm.from.y()), float(bm.from.y()) + bm.thickness);
            take(float(bm.to.y()), float(bm.to.y()) + bm.thickness);
        }
        for (const EngravedTie &t : es.ties)
            take(float(std::min(t.from.y(), t.to.y())) + std::min(0.0f, t.bulge),
                 float(std::max(t.from.y(), t.to.y())) + std::max(0.0f, t.bulge));
        for (const EngravedText &t : es.texts) {
            // A line of text is taken as 1.3 of its size high.
            const float h = 1.3f * t.sizePt * ptToSpace;
            const float y = float(t.at.y());
            if (t.alignment & Qt::AlignBottom)
                take(y - h, y);
            else if (t.alignment & Qt::AlignVCenter)
                take(y - h / 2, y + h / 2);
            else
                take(y, y + h);
        }
        // Set last, after texts have been added, because high notes, tempo marks and bar numbers
        // may reach above the nominal height.
        es.extentTop = top;
        es.extentBottom = bottom;
    }
    return es;
}
