// The engraver's geometry on hand-made scores: texts above the first system
// clear the title, the staves of a system keep their notes to themselves,
// whole-bar rests stand in the middle of their bars, space grows with the
// duration, systems are justified, and the staves of one instrument are
// braced with bar lines through them.
#include "MusicFont.h"
#include "StaviraEngraver.h"
#include "StaviraPageLayout.h"
#include "StaviraPages.h"
#include "StaviraPainter.h"
#include "StaviraTestScores.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using staviratest::chord;
using staviratest::divideUniform;
using staviratest::pianoPiece;
using staviratest::rest;

constexpr float THIN_BAR = 0.16f;

// A score of the given layout in the meter, one chord list per voice (staves
// in order), tempo and bar number mode as given, divided uniformly into
// systems of barsPerSystem bars.
StaviraDoc *handScore(Stavira &lib, const QString &layout, const QVector<int> &voices, const Meter &meter,
                      const QVector<QVector<ScoreChord>> &chords, int tempo = 0, int barsPerSystem = 4)
{
    StaviraDoc *doc = lib.createEmptyDoc("hand");
    ScoreLayoutTemplateParams p;
    p.firstSystemSigns = true;
    p.staffKeys = QVector<int>(voices.size(), 0);
    p.meter = meter;
    p.voicesPerStaff = voices;
    p.systemDistTop = 8;
    p.systemDistBetween = 5;
    if (!doc->layout()->createEmptyTemplate(p, layout.toUtf8()))
        return nullptr;
    QVector<TPos> at;
    for (int s = 0; s < voices.size(); ++s)
        for (int v = 0; v < voices[s]; ++v) {
            TPos t(0, s, v, 0, 0, 0, 0);
            t.setNoteObj(doc->numNoteObjs(t));
            at << t;
        }
    ScorePropsChordsTupletsMeta meta;
    meta.beamByMeter = true;
    meta.tupletBrackets = true;
    if (!doc->insertChordSequence(at, chords, meta, {}, QString(), false, false))
        return nullptr;
    if (tempo > 0) {
        ScorePropsSys sys;
        sys.tempo = tempo;
        doc->setSysProps(TSelection(), sys);
    }
    if (!divideUniform(doc, barsPerSystem))
        return nullptr;
    return doc;
}

QVector<ScoreChord> repeated(const ScoreChord &c, int n)
{
    return QVector<ScoreChord>(n, c);
}

// The export's title: centred, bold, in the print area.
void addTitle(StaviraDoc *doc, const QString &text, int size, int y)
{
    TSelection page(TPos::DrawObjs);
    page.Reset();
    StaviraDrawObj *o = doc->insertNewDrawObj(page, StaviraDrawObj::TYPE_TEXT, "", {}, nullptr);
    ASSERT_NE(o, nullptr);
    DrawObjProps props;
    props.text = text;
    props.fontSize = size;
    props.fontWeight = 75;
    props.alignment = 4;
    props.relToPrintArea = 1;
    props.x = 8500;
    props.y = y;
    o->setProps(props);
}

void setBarNumbers(StaviraDoc *doc, int mode, int interval)
{
    ScorePropsScore sp;
    doc->getScoreProps(sp);
    sp.barNumberMode = mode;
    sp.barNumberInterval = interval;
    doc->setScoreProps(sp);
}

// The chords and rests of a staff's first voice in time order (the signs at
// the start left out).
std::vector<const EngravedObj *> notesOf(const EngravedSystem &es, int staff)
{
    std::vector<const EngravedObj *> out;
    for (const EngravedObj &o : es.objs)
        if (o.kind != EngravedObj::SIGN && o.staff == staff && o.voice == 0)
            out.push_back(&o);
    std::sort(out.begin(), out.end(), [](const EngravedObj *a, const EngravedObj *b) { return a->index < b->index; });
    return out;
}

QRectF glyphBox(const EngravedGlyph &g)
{
    const QRectF r = MusicFont::bbox(g.glyph);
    return QRectF(g.x + r.left() * g.scale, g.y + r.top() * g.scale, r.width() * g.scale, r.height() * g.scale);
}

QRectF onPage(const QRectF &r, const QPointF &origin, double space)
{
    return QRectF(origin + r.topLeft() * space, r.size() * space);
}

// --- texts above the first system

struct TextsCase
{
    const char *name;
    int titleSize;
    int titleY;      // 1/100 mm below the print area's top
    int firstStep;   // the melody's first note
    int barNumbers;  // bar number mode (2: every bar)
};

void PrintTo(const TextsCase &c, std::ostream *os)
{
    *os << c.name;
}

class StaviraEngravingTexts : public ::testing::TestWithParam<TextsCase>
{
};

TEST_P(StaviraEngravingTexts, TitleTempoBarNumbersAndNotesDoNotMeet)
{
    const TextsCase &c = GetParam();
    Stavira lib;
    QVector<ScoreChord> right = {chord(3, {c.firstStep}), chord(3, {c.firstStep - 2}), chord(2, {c.firstStep - 4}),
                                 chord(1, {39})};
    right += repeated(chord(2, {40}), 12);
    StaviraDoc *doc =
        handScore(lib, staviratest::pianoLayout(), {1, 1}, Meter(4, 2), {right, repeated(chord(1, {24}), 8)}, 124);
    ASSERT_NE(doc, nullptr) << lib.lastError().toStdString();
    addTitle(doc, QString::fromUtf8("The Entertainer – ein Ragtime"), c.titleSize, c.titleY);
    setBarNumbers(doc, c.barNumbers, 1);
    StaviraPages pages;
    pages.setDoc(doc);
    ASSERT_GE(pages.numPages(), 1);
    const StaviraPageLayout *lay = pages.layout();
    const double space = pages.spaceHmm();
    const std::vector<StaviraPageLayout::PageText> texts = lay->pageTexts(0);
    ASSERT_EQ(texts.size(), 1u);
    const QRectF title = StaviraPainter::pageTextBox(texts[0]);
    const StaviraPageLayout::SystemPlace &place = lay->pages()[0].systems[0];
    const EngravedSystem *es = pages.system(0);
    ASSERT_NE(es, nullptr);

    // The tempo mark: its text and its note, and the bar numbers.
    QRectF tempo;
    std::vector<QRectF> numbers;
    for (const EngravedText &t : es->texts) {
        const QRectF box = StaviraPainter::textBox(t, place.origin, space);
        if (t.kind == EngravedText::TEMPO)
            tempo = box;
        else if (t.kind == EngravedText::BAR_NUMBER)
            numbers.push_back(box);
    }
    ASSERT_FALSE(tempo.isNull());
    EXPECT_FALSE(tempo.intersects(title)) << "tempo " << tempo.top() << " title bottom " << title.bottom();
    if (c.barNumbers) {
        EXPECT_FALSE(numbers.empty());
    }
    for (const QRectF &n : numbers) {
        EXPECT_FALSE(n.intersects(title));
        EXPECT_FALSE(n.intersects(tempo));
    }
    // No symbol of the system enters the title's box, the tempo text or a bar
    // number (the tempo's own note stands beside its text).
    for (const EngravedGlyph &g : es->glyphs) {
        const QRectF box = onPage(glyphBox(g), place.origin, space);
        EXPECT_FALSE(box.intersects(title)) << "glyph " << int(g.glyph);
        if (g.glyph != SmuflGlyph::MetNoteQuarterUp) {
            EXPECT_FALSE(box.intersects(tempo)) << "glyph " << int(g.glyph) << " at " << g.x << "," << g.y;
        }
        for (const QRectF &n : numbers)
            EXPECT_FALSE(box.intersects(n)) << "glyph " << int(g.glyph) << " at " << g.x << "," << g.y;
    }
    for (const EngravedObj &o : es->objs)
        EXPECT_FALSE(onPage(o.box, place.origin, space).intersects(title));
    // Everything the system draws lies in its extent, and that on the page.
    EXPECT_LE(es->extentTop, es->staffTop[0]);
    EXPECT_GE(place.origin.y() + es->extentTop * space, title.bottom());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaviraEngravingTexts,
    ::testing::Values(
        // As the export places its title; the melody starts in the staff.
        TextsCase{"exportTitle", 15, 600, 42, 0},
        // Three and five ledger lines above the treble staff at the start.
        TextsCase{"threeLedgersAbove", 15, 600, 51, 0}, TextsCase{"fiveLedgersAbove", 15, 600, 55, 0},
        // A large title lower down, bar numbers over every bar.
        TextsCase{"largeTitle", 30, 1500, 51, 2}, TextsCase{"barNumbers", 15, 600, 42, 2}),
    [](const ::testing::TestParamInfo<TextsCase> &i) { return std::string(i.param.name); });

// --- staves keep their notes to themselves

struct StavesCase
{
    const char *name;
    QVector<ScoreChord> upper;
    QVector<ScoreChord> lower;
};

void PrintTo(const StavesCase &c, std::ostream *os)
{
    *os << c.name;
}

class StaviraEngravingStaves : public ::testing::TestWithParam<StavesCase>
{
};

// The staff whose note object has a stem end nearest to a beam's start.
int beamStaff(const EngravedSystem &es, const EngravedBeam &b)
{
    int staff = -1;
    double best = 1e9;
    for (const EngravedObj &o : es.objs) {
        if (o.kind != EngravedObj::CHORD || b.from.x() < o.box.left() - 0.3 || b.from.x() > o.box.right() + 0.3)
            continue;
        const double d = std::min(std::abs(o.box.top() - b.from.y()), std::abs(o.box.bottom() - b.from.y()));
        if (d < best) {
            best = d;
            staff = o.staff;
        }
    }
    return staff;
}

TEST_P(StaviraEngravingStaves, NoItemOfOneStaffCrossesTheOtherStaffsLines)
{
    const StavesCase &c = GetParam();
    Stavira lib;
    StaviraDoc *doc = handScore(lib, staviratest::pianoLayout(), {1, 1}, Meter(4, 2), {c.upper, c.lower});
    ASSERT_NE(doc, nullptr) << lib.lastError().toStdString();
    StaviraPages pages;
    pages.setDoc(doc);
    ASSERT_GE(pages.numPages(), 1);
    for (int s = 0; s < doc->numSystems(); ++s) {
        const EngravedSystem *es = pages.system(s);
        ASSERT_NE(es, nullptr);
        ASSERT_EQ(es->staffTop.size(), 2);
        const float upperBottom = es->staffTop[0] + 4.0f, lowerTop = es->staffTop[1];
        int checked = 0;
        for (const EngravedObj &o : es->objs) {
            if (o.kind == EngravedObj::SIGN)
                continue;
            ++checked;
            if (o.staff == 0)
                EXPECT_LT(o.box.bottom(), lowerTop) << "system " << s << " object " << o.index;
            else
                EXPECT_GT(o.box.top(), upperBottom) << "system " << s << " object " << o.index;
        }
        EXPECT_GT(checked, 0);
        for (const EngravedBeam &b : es->beams) {
            const double lo = std::min({b.from.y(), b.to.y(), b.from.y() + b.thickness, b.to.y() + b.thickness});
            const double hi = std::max({b.from.y(), b.to.y(), b.from.y() + b.thickness, b.to.y() + b.thickness});
            const int staff = beamStaff(*es, b);
            ASSERT_GE(staff, 0);
            if (staff == 0)
                EXPECT_LT(hi, lowerTop) << "system " << s;
            else
                EXPECT_GT(lo, upperBottom) << "system " << s;
        }
        // Every line inside the system's extent; the system as tall as its staves.
        EXPECT_GE(es->height, es->staffTop[1] + 4.0f);
        EXPECT_GE(es->extentBottom, es->staffTop[1] + 4.0f);
    }
}

// Treble staff: 31 is F3, three ledger lines below; 51 is A6 above. Bass
// staff: 39 is G4, three ledger lines above; 19 is E1, below.
INSTANTIATE_TEST_SUITE_P(
    Cases, StaviraEngravingStaves,
    ::testing::Values(
        StavesCase{"ledgersTowardsEachOther", repeated(chord(3, {31}), 8) + repeated(chord(2, {31}), 4),
                   repeated(chord(3, {39}), 8) + repeated(chord(2, {39}), 4)},
        StavesCase{"farAboveAndBelow", repeated(chord(3, {51}), 8), repeated(chord(3, {12}), 8)},
        // Beamed groups leaping from far above to far below: long stems.
        StavesCase{"leapingBeams",
                   {chord(3, {51}), chord(3, {31}), chord(3, {50}), chord(3, {32}), chord(4, {31}), chord(4, {52}),
                    chord(4, {33}), chord(4, {51}), chord(2, {31, 45})},
                   {chord(3, {39}), chord(3, {17}), chord(3, {40}), chord(3, {16}), chord(2, {39, 21}),
                    chord(2, {17, 38})}},
        StavesCase{"chordsSpanningOctaves", {chord(1, {31, 38, 45, 52}), chord(1, {32, 46})},
                   {chord(1, {12, 26, 39}), chord(1, {18, 40})}}),
    [](const ::testing::TestParamInfo<StavesCase> &i) { return std::string(i.param.name); });

// --- whole-bar rests

struct RestCase
{
    const char *name;
    Meter meter;
    ScoreChord barRest; // fills the second bar of the upper staff
    QVector<ScoreChord> bar; // a full bar of notes
};

void PrintTo(const RestCase &c, std::ostream *os)
{
    *os << c.name;
}

class StaviraEngravingRests : public ::testing::TestWithParam<RestCase>
{
};

TEST_P(StaviraEngravingRests, WholeBarRestStandsInTheMiddleOfItsBar)
{
    const RestCase &c = GetParam();
    Stavira lib;
    QVector<ScoreChord> upper = c.bar;
    upper << c.barRest;
    upper += c.bar;
    // The lower staff has notes in every bar, so the bar has columns of its own.
    QVector<ScoreChord> lower = c.bar + c.bar + c.bar;
    for (ScoreChord &ch : lower)
        ch.notes[0].step -= 14;
    StaviraDoc *doc = handScore(lib, staviratest::pianoLayout(), {1, 1}, c.meter, {upper, lower});
    ASSERT_NE(doc, nullptr) << lib.lastError().toStdString();
    StaviraEngraver eng(*doc);
    StaviraEngraver::Frame f;
    f.width = 90.0f;
    const EngravedSystem es = eng.engrave(0, f);
    const std::vector<const EngravedObj *> notes = notesOf(es, 0);
    ASSERT_GT(notes.size(), size_t(c.bar.size()));
    const EngravedObj *r = notes[size_t(c.bar.size())];
    ASSERT_EQ(r->kind, EngravedObj::REST);
    // The bar lines: vertical lines from the top staff's top line at the bar's
    // start and end.
    const std::vector<int> &bars = eng.barStarts();
    const float left = es.xOfTime(bars[1] - es.start), right = es.xOfTime(bars[2] - es.start);
    std::vector<float> barX;
    for (const EngravedLine &l : es.lines)
        if (l.from.x() == l.to.x() && std::abs(l.from.y() - es.staffTop[0]) < 1e-4 && std::abs(l.width - THIN_BAR) < 1e-4)
            barX.push_back(float(l.from.x()));
    std::sort(barX.begin(), barX.end());
    ASSERT_GE(barX.size(), 2u);
    // The bar lines nearest before the bar's first column and before the next bar's.
    float lineA = -1, lineB = -1;
    for (float x : barX) {
        if (x <= left)
            lineA = x;
        if (x <= right)
            lineB = x;
    }
    ASSERT_GT(lineB, lineA);
    const double centre = (lineA + lineB) / 2.0;
    EXPECT_NEAR(r->box.center().x(), centre, 1.0) << "bar from " << lineA << " to " << lineB;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaviraEngravingRests,
    ::testing::Values(RestCase{"whole44", Meter(4, 2), rest(0), repeated(chord(3, {40}), 8)},
                      RestCase{"sixteenths44", Meter(4, 2), rest(0), repeated(chord(4, {40}), 16)},
                      RestCase{"dottedHalf34", Meter(3, 2),
                               [] {
                                   ScoreChord r = rest(1);
                                   r.flags = ScoreChord::DOTTED;
                                   return r;
                               }(),
                               repeated(chord(2, {40}), 3)},
                      RestCase{"half24", Meter(2, 2), rest(1), repeated(chord(3, {40}), 4)}),
    [](const ::testing::TestParamInfo<RestCase> &i) { return std::string(i.param.name); });

// --- spacing by duration

struct SpacingCase
{
    const char *name;
    int shorter; // duration steps
    int longer;
};

class StaviraEngravingSpacing : public ::testing::TestWithParam<SpacingCase>
{
};

TEST_P(StaviraEngravingSpacing, LongerValuesGetMoreSpace)
{
    const SpacingCase &c = GetParam();
    Stavira lib;
    // Two bars: the shorter values, then the longer ones, alone on one staff.
    const int nShort = 1 << c.shorter, nLong = 1 << c.longer;
    QVector<ScoreChord> upper = repeated(chord(c.shorter, {40}), nShort) + repeated(chord(c.longer, {40}), nLong);
    QVector<ScoreChord> lower = {rest(0), rest(0)};
    StaviraDoc *doc = handScore(lib, staviratest::pianoLayout(), {1, 1}, Meter(4, 2), {upper, lower});
    ASSERT_NE(doc, nullptr) << lib.lastError().toStdString();
    StaviraEngraver eng(*doc);
    for (float width : {0.0f, 80.0f}) {
        StaviraEngraver::Frame f;
        f.width = width;
        const EngravedSystem es = eng.engrave(0, f);
        const std::vector<const EngravedObj *> notes = notesOf(es, 0);
        ASSERT_EQ(notes.size(), size_t(nShort + nLong));
        const float shortSpace = float(notes[1]->box.left() - notes[0]->box.left());
        const float longSpace = float(notes[size_t(nShort) + 1]->box.left() - notes[size_t(nShort)]->box.left());
        EXPECT_GT(longSpace, shortSpace * 1.2f) << "width " << width;
        // But not in proportion to the duration (a square-root or logarithmic rule).
        EXPECT_LT(longSpace, shortSpace * float(1 << (c.shorter - c.longer))) << "width " << width;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StaviraEngravingSpacing,
                         ::testing::Values(SpacingCase{"halfOverQuarter", 2, 1}, SpacingCase{"quarterOverEighth", 3, 2},
                                           SpacingCase{"eighthOverSixteenth", 4, 3},
                                           SpacingCase{"halfOverEighth", 3, 1}),
                         [](const ::testing::TestParamInfo<SpacingCase> &i) { return std::string(i.param.name); });

// --- justified systems

struct JustifyCase
{
    const char *name;
    int bars;
    int barsPerSystem;
};

class StaviraEngravingJustify : public ::testing::TestWithParam<JustifyCase>
{
};

TEST_P(StaviraEngravingJustify, SystemsFillTheirLinesAndTheLastOneWhenNearlyFull)
{
    const JustifyCase &c = GetParam();
    Stavira lib;
    StaviraDoc *doc = pianoPiece(lib, c.bars);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(divideUniform(doc, c.barsPerSystem));
    StaviraEngraver eng(*doc);
    StaviraPageLayout lay(*doc, eng);
    ASSERT_TRUE(lay.isValid());
    float first = 0, other = 0;
    ASSERT_TRUE(StaviraPageLayout::lineWidths(*doc, eng, first, other));
    const int n = doc->numSystems();
    ASSERT_GE(n, 2);
    for (int s = 0; s < n; ++s) {
        const EngravedSystem *es = lay.engraved(s);
        ASSERT_NE(es, nullptr);
        const float line = s == 0 ? first : other;
        StaviraEngraver::Frame natural = lay.placeOf(s)->frame;
        natural.width = 0.0f;
        const float naturalWidth = eng.engrave(s, natural).width;
        if (s + 1 < n || naturalWidth >= line * 2.0f / 3.0f)
            EXPECT_NEAR(es->width, line, 0.01) << "system " << s << " natural " << naturalWidth;
        else
            EXPECT_NEAR(es->width, naturalWidth, 0.01) << "system " << s << " of line " << line;
        // The last column is the system's right edge.
        EXPECT_NEAR(es->columns.back().second, es->width, 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StaviraEngravingJustify,
                         ::testing::Values(JustifyCase{"lastOneBar", 9, 4}, JustifyCase{"lastThreeBars", 11, 4},
                                           JustifyCase{"lastFull", 12, 4}, JustifyCase{"lastTwoOfThree", 8, 3}),
                         [](const ::testing::TestParamInfo<JustifyCase> &i) { return std::string(i.param.name); });

// --- grand staves

QString staffXml(const QString &name, const QString &clef, const QString &instrument, int instr)
{
    QString s = "  <staffLayout description=\"" + name + "\">\n   <notation defaultClef=\"" + clef + "\"/>\n";
    if (!instrument.isNull())
        s += "   <instrument name=\"" + instrument + "\"/>\n";
    return s + QString("   <sound instr=\"%1\"/>\n  </staffLayout>\n").arg(instr);
}

QString layoutOf(const QString &staves)
{
    return "<layout>\n <distances>\n  <staffLines normal=\"1.8\"/>\n </distances>\n <staves>\n" + staves +
           " </staves>\n</layout>\n";
}

struct BraceCase
{
    const char *name;
    QString layout;
    std::vector<std::pair<int, int>> groups; // (first, last) staff of every grand staff
};

void PrintTo(const BraceCase &c, std::ostream *os)
{
    *os << c.name;
}

class StaviraEngravingBraces : public ::testing::TestWithParam<BraceCase>
{
};

TEST_P(StaviraEngravingBraces, StavesOfOneInstrumentAreBracedWithBarLinesThrough)
{
    const BraceCase &c = GetParam();
    Stavira lib;
    const int staves = c.layout.count("<staffLayout");
    QVector<int> voices(staves, 1);
    QVector<QVector<ScoreChord>> chords(staves, repeated(chord(2, {35}), 8));
    StaviraDoc *doc = handScore(lib, c.layout, voices, Meter(4, 2), chords);
    ASSERT_NE(doc, nullptr) << lib.lastError().toStdString();
    // Every staff belongs to one group: a grand staff or itself.
    std::vector<std::pair<int, int>> all;
    for (int s = 0; s < staves; ++s) {
        const int last = doc->layout()->grandStaffEnd(s);
        all.push_back({s, last});
        for (int k = s; k <= last; ++k)
            EXPECT_EQ(doc->layout()->grandStaffStart(k), s);
        s = last;
    }
    std::vector<std::pair<int, int>> grand;
    std::copy_if(all.begin(), all.end(), std::back_inserter(grand), [](const auto &g) { return g.second > g.first; });
    EXPECT_EQ(grand, c.groups);

    StaviraPages pages;
    pages.setDoc(doc);
    const EngravedSystem *es = pages.system(0);
    ASSERT_NE(es, nullptr);
    ASSERT_EQ(es->braces.size(), c.groups.size());
    for (size_t i = 0; i < c.groups.size(); ++i) {
        EXPECT_FLOAT_EQ(es->braces[i].top, es->staffTop[c.groups[i].first]);
        EXPECT_FLOAT_EQ(es->braces[i].bottom, es->staffTop[c.groups[i].second] + 4.0f);
        EXPECT_LT(es->braces[i].x, 0.0f);
    }
    // The bar line between bar 1 and 2 (thin, at one x): one stroke per group,
    // from its first staff's top line to its last staff's bottom line.
    std::vector<std::pair<float, float>> strokes;
    const float barX = [&] {
        // The last thin vertical line left of the second bar's first column.
        const float col = es->xOfTime(doc->barStarts()[1] - es->start);
        float best = -1;
        for (const EngravedLine &l : es->lines)
            if (l.from.x() == l.to.x() && std::abs(l.width - THIN_BAR) < 1e-4 && l.from.x() < col && l.from.x() > best
                && std::abs(l.from.y() - es->staffTop[0]) < 1e-4)
                best = float(l.from.x());
        return best;
    }();
    ASSERT_GT(barX, 0.0f);
    for (const EngravedLine &l : es->lines)
        if (l.from.x() == barX && l.to.x() == barX && std::abs(l.width - THIN_BAR) < 1e-4)
            strokes.push_back({float(l.from.y()), float(l.to.y())});
    std::sort(strokes.begin(), strokes.end());
    ASSERT_EQ(strokes.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_FLOAT_EQ(strokes[i].first, es->staffTop[all[i].first]);
        EXPECT_FLOAT_EQ(strokes[i].second, es->staffTop[all[i].second] + 4.0f);
    }

    // The page shows the brace: ink left of the staves between them.
    const StaviraPageLayout::SystemPlace *place = pages.layout()->placeOf(0);
    const double space = pages.spaceHmm(), scale = 0.1;
    const QSizeF size = pages.pageSize(0);
    QImage img(int(size.width() * scale), int(size.height() * scale), QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        QPainter painter(&img);
        painter.scale(scale, scale);
        pages.paintPage(&painter, 0);
    }
    for (size_t i = 0; i < c.groups.size(); ++i) {
        const double yMid = place->origin.y() + (es->staffTop[c.groups[i].first] + 4.0 + es->staffTop[c.groups[i].second]) / 2 * space;
        int ink = 0;
        for (double xs = -2.0; xs < -0.2; xs += 0.05) {
            const int px = int((place->origin.x() + xs * space) * scale), py = int(yMid * scale);
            ink += qGray(img.pixel(px, py)) < 160;
        }
        EXPECT_GT(ink, 0) << "group " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaviraEngravingBraces,
    ::testing::Values(
        BraceCase{"piano", staviratest::pianoLayout(), {{0, 1}}},
        // The same sound but staves of their own: no brace.
        BraceCase{"twoViolins",
                  layoutOf(staffXml("Violine 1", "treble", "Violine 1", 40) + staffXml("Violine 2", "treble", "Violine 2", 40)),
                  {}},
        BraceCase{"noInstruments", layoutOf(staffXml("A", "treble", QString(), 0) + staffXml("B", "bass", QString(), 0)), {}},
        // One instrument's name but another sound.
        BraceCase{"otherSound",
                  layoutOf(staffXml("Orgel R", "treble", "Orgel", 19) + staffXml("Orgel L", "bass", "Orgel", 20)), {}},
        // A voice above a piano and a piano of three staves below.
        BraceCase{"voiceAndPiano",
                  layoutOf(staffXml("Stimme", "treble", "Stimme", 52) + staffXml("Klavier R", "treble", "Klavier", 0) +
                           staffXml("Klavier L", "bass", "Klavier", 0)),
                  {{1, 2}}},
        BraceCase{"threeStaves",
                  layoutOf(staffXml("Manual R", "treble", "Orgel", 19) + staffXml("Manual L", "bass", "Orgel", 19) +
                           staffXml("Pedal", "bass", "Orgel", 19) + staffXml("Cello", "bass", "Cello", 42)),
                  {{0, 2}}}),
    [](const ::testing::TestParamInfo<BraceCase> &i) { return std::string(i.param.name); });

// Strips (one system per page, side by side in the score view) keep the
// layout's staff distances, so the staves of neighbouring bars stay in line,
// and have no brace.
TEST(StaviraEngravingStrips, KeepTheirStavesInLineAndHaveNoBrace)
{
    Stavira lib;
    StaviraDoc *doc = handScore(lib, staviratest::pianoLayout(), {1, 1}, Meter(4, 2),
                                {repeated(chord(3, {31}), 8) + repeated(chord(2, {45}), 4),
                                 repeated(chord(3, {39}), 8) + repeated(chord(2, {20}), 4)},
                                0, 1);
    ASSERT_NE(doc, nullptr) << lib.lastError().toStdString();
    ASSERT_EQ(doc->numSystems(), 2);
    doc->setSpecialPageWidths({6000, 6000});
    StaviraPages pages;
    pages.setDoc(doc);
    ASSERT_EQ(pages.numPages(), 2);
    for (int s = 0; s < 2; ++s) {
        const EngravedSystem *es = pages.system(s);
        ASSERT_NE(es, nullptr);
        EXPECT_EQ(es->staffTop, pages.engraver()->staffTops()) << "strip " << s;
        EXPECT_TRUE(es->braces.empty());
    }
    // On pages of paper the same bar moves its staves apart.
    doc->setSpecialPageWidths({});
    const EngravedSystem *es = pages.system(0);
    ASSERT_NE(es, nullptr);
    EXPECT_GT(es->staffTop[1] - es->staffTop[0], pages.engraver()->staffTops()[1] - pages.engraver()->staffTops()[0]);
    EXPECT_EQ(es->braces.size(), 1u);
}

} // namespace
