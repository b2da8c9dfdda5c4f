// Layout of score documents: the division into systems, the time mapping that
// follows the systems, the pages and their systems, and the engraving's
// geometry in staff spaces.
#include "StaviraEngraver.h"
#include "StaviraPageLayout.h"
#include "StaviraTestScores.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using staviratest::chord;
using staviratest::divideUniform;
using staviratest::pianoPiece;
using staviratest::rest;

constexpr int BAR = 1536;
constexpr int PICKUP = 384;

// Bars of the grid in each system.
std::vector<int> systemBars(const StaviraDoc &doc)
{
    const std::vector<int> bars = doc.barStarts();
    std::vector<int> out;
    for (int s = 0; s < doc.numSystems(); ++s) {
        const int from = doc.systemAbsTime0(s);
        const int to = s + 1 < doc.numSystems() ? doc.systemAbsTime0(s + 1) : INT_MAX;
        out.push_back(int(std::count_if(bars.begin(), bars.end(), [&](int b) { return b >= from && b < to; })));
    }
    return out;
}

struct DivisionCase
{
    const char *name;
    int uniform;
    int barsPerSystem;
    bool pickupApart;
    std::vector<int> bars; // expected bars per system (pickup counted as a bar)
};

class StaviraDocDivision : public ::testing::TestWithParam<DivisionCase>
{
};

TEST_P(StaviraDocDivision, SystemsHoldTheirBars)
{
    const DivisionCase &c = GetParam();
    Stavira lib;
    StaviraDoc *doc = pianoPiece(lib, 10);
    ASSERT_NE(doc, nullptr);
    ScoreDivisionParams div;
    div.uniformFill = c.uniform;
    div.barsPerSystem = c.barsPerSystem;
    div.pickupApart = c.pickupApart;
    ASSERT_TRUE(doc->divideScore(TSelection(), div, false));
    EXPECT_EQ(systemBars(*doc), c.bars);
    // Systems start on bar lines only.
    const std::vector<int> grid = doc->barStarts();
    for (int s = 0; s < doc->numSystems(); ++s)
        EXPECT_TRUE(std::binary_search(grid.begin(), grid.end(), doc->systemAbsTime0(s))) << "system " << s;
}

INSTANTIATE_TEST_SUITE_P(
    Fills, StaviraDocDivision,
    ::testing::Values(
        // The pickup does not count among the N bars of the first system.
        DivisionCase{"uniform4", 1, 4, false, {5, 4, 2}}, DivisionCase{"uniform3", 1, 3, false, {4, 3, 3, 1}},
        DivisionCase{"uniform1", 1, 1, false, {2, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        DivisionCase{"uniformPickupApart", 1, 4, true, {1, 4, 4, 2}},
        // Optimal fill on A4 with 20 mm margins: as many whole bars as fit.
        // (The first line is shorter by the staff names.)
        DivisionCase{"optimal", 0, 4, false, {4, 4, 3}}, DivisionCase{"optimalPickupApart", 0, 4, true, {1, 4, 4, 2}}),
    [](const ::testing::TestParamInfo<DivisionCase> &i) { return std::string(i.param.name); });

TEST(StaviraDoc, OptimalFillFitsTheLineAndGivesAWideBarItsOwnSystem)
{
    Stavira lib;
    StaviraDoc *doc = pianoPiece(lib, 12);
    ASSERT_TRUE(doc->divideScore(TSelection(), ScoreDivisionParams(), false));
    StaviraEngraver eng(*doc);
    float first = 0, other = 0;
    ASSERT_TRUE(StaviraPageLayout::lineWidths(*doc, eng, first, other));
    // Every system's natural width fits its line.
    for (int s = 0; s < doc->numSystems(); ++s) {
        StaviraEngraver::Frame f;
        f.width = 0.0f;
        f.namesWidth = 0.0f;
        const EngravedSystem es = eng.engrave(s, f);
        EXPECT_LE(es.width, (s == 0 ? first : other) + 0.01f) << "system " << s;
    }
    // Narrow paper: one bar per system, and a bar wider than the line is
    // squeezed onto a system of its own.
    Stavira lib2;
    StaviraDoc *narrow = pianoPiece(lib2, 3);
    ScoreLayoutTemplateParams np = narrow->layout()->templateParams();
    np.pageSize = QSize(4000, 29700);
    np.margins = QMargins(500, 2000, 500, 2000);
    ASSERT_NE(narrow, nullptr);
    // A new template with narrow paper and the same music.
    StaviraDoc *doc2 = lib2.createEmptyDoc("narrow");
    ASSERT_TRUE(doc2->layout()->createEmptyTemplate(np, narrow->layout()->content()));
    QVector<TPos> at = {TPos(0, 0, 0, 0, 0, 0, 0)};
    QVector<ScoreChord> bars;
    for (int i = 0; i < 3 * 16; ++i)
        bars << chord(4, {35 + i % 7});
    at[0].setNoteObj(doc2->numNoteObjs(at[0]));
    ASSERT_TRUE(doc2->insertChordSequence(at, {bars}, ScorePropsChordsTupletsMeta(), {}, QString(), false, false));
    ASSERT_TRUE(doc2->divideScore(TSelection(), ScoreDivisionParams(), false));
    EXPECT_EQ(systemBars(*doc2), std::vector<int>({1, 1, 1}));
}

struct TimeCase
{
    const char *name;
    int absTime;
    int system;
    int sysTime;
    int systemAtEndOfPrevious;
};

class StaviraDocTime : public ::testing::TestWithParam<TimeCase>
{
};

// Systems of 2 bars after a quarter pickup: 0, 384 + 2 bars, ...; 10 bars end
// at 384 + 10 * 1536 = 15744.
TEST_P(StaviraDocTime, TimesFollowTheSystemsAndRoundTrip)
{
    const TimeCase &c = GetParam();
    Stavira lib;
    StaviraDoc *doc = pianoPiece(lib, 10);
    ASSERT_TRUE(divideUniform(doc, 2));
    ASSERT_EQ(doc->numSystems(), 5);
    ASSERT_EQ(doc->systemAbsTime0(1), PICKUP + 2 * BAR);
    int system = -1, sysTime = -1;
    doc->absTimeToSysTime(c.absTime, system, sysTime, false);
    EXPECT_EQ(system, c.system);
    EXPECT_EQ(sysTime, c.sysTime);
    EXPECT_EQ(doc->systemAbsTime0(system) + sysTime, std::max(0, c.absTime));
    int prev = -1, prevTime = -1;
    doc->absTimeToSysTime(c.absTime, prev, prevTime, true);
    EXPECT_EQ(prev, c.systemAtEndOfPrevious);
    EXPECT_EQ(doc->systemAbsTime0(prev) + prevTime, std::max(0, c.absTime));
    // A position made from the time gives it back.
    TPos pos;
    pos.SetFromSysTime(doc, system, sysTime, -1, -1);
    EXPECT_EQ(doc->systemAbsTime0(pos.system()) + pos.GetSysTime(), std::max(0, c.absTime));
    TPos inVoice;
    inVoice.SetFromSysTime(doc, system, sysTime, 0, 0);
    EXPECT_EQ(inVoice.GetSysTime(), sysTime);

    // After setting the durations by hand the mapping follows them.
    doc->setExplSystemDuration(0, BAR);
    EXPECT_EQ(doc->systemAbsTime0(1), BAR);
    EXPECT_EQ(doc->systemAbsTime0(2), BAR + 2 * BAR);
}

INSTANTIATE_TEST_SUITE_P(Table, StaviraDocTime,
                         ::testing::Values(TimeCase{"zero", 0, 0, 0, 0}, TimeCase{"negative", -50, 0, 0, 0},
                                           TimeCase{"midFirstBar", 1000, 0, 1000, 0},
                                           TimeCase{"barLineAtSystem", PICKUP + 2 * BAR, 1, 0, 0},
                                           TimeCase{"barLineInside", PICKUP + 3 * BAR, 1, BAR, 1},
                                           TimeCase{"midBar", PICKUP + 5 * BAR + 700, 2, BAR + 700, 2},
                                           TimeCase{"end", PICKUP + 10 * BAR, 4, 2 * BAR, 4},
                                           TimeCase{"beyondEnd", PICKUP + 12 * BAR, 4, 4 * BAR, 4}),
                         [](const ::testing::TestParamInfo<TimeCase> &i) { return std::string(i.param.name); });

// --- pages

struct PageCase
{
    const char *name;
    QSize paper;
    bool landscape;
    QMargins margins;
    QSizeF pageSize;
    QRectF printArea;
};

class StaviraPageLayoutPaper : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(StaviraPageLayoutPaper, PaperOrientationAndMargins)
{
    const PageCase &c = GetParam();
    Stavira lib;
    StaviraDoc *doc = pianoPiece(lib, 4);
    ScoreLayoutTemplateParams p = doc->layout()->templateParams();
    p.pageSize = c.paper;
    p.landscape = c.landscape;
    p.margins = c.margins;
    StaviraDoc *d2 = lib.createEmptyDoc("p");
    ASSERT_TRUE(d2->layout()->createEmptyTemplate(p, doc->layout()->content()));
    StaviraEngraver eng(*d2);
    StaviraPageLayout lay(*d2, eng);
    ASSERT_TRUE(lay.isValid());
    ASSERT_EQ(lay.numPages(), 1);
    EXPECT_EQ(lay.pages()[0].size, c.pageSize);
    EXPECT_EQ(lay.pages()[0].printArea, c.printArea);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, StaviraPageLayoutPaper,
    ::testing::Values(
        PageCase{"a4", QSize(21000, 29700), false, QMargins(2000, 2000, 2000, 2000), QSizeF(21000, 29700),
                 QRectF(2000, 2000, 17000, 25700)},
        PageCase{"a4Landscape", QSize(21000, 29700), true, QMargins(1000, 1500, 2000, 2500), QSizeF(29700, 21000),
                 QRectF(1000, 1500, 26700, 17000)},
        PageCase{"letter", QSize(21600, 27900), false, QMargins(2000, 2000, 2000, 2000), QSizeF(21600, 27900),
                 QRectF(2000, 2000, 17600, 23900)},
        // Margins wider than the sheet keep 10 mm of print area, shared by their sizes.
        PageCase{"marginsTooWide", QSize(21000, 29700), false, QMargins(15000, 40000, 5000, 0), QSizeF(21000, 29700),
                 QRectF(15000, 28700, 1000, 1000)},
        PageCase{"negativeMargins", QSize(21000, 29700), false, QMargins(-10, -10, 0, 0), QSizeF(21000, 29700),
                 QRectF(0, 0, 21000, 29700)}),
    [](const ::testing::TestParamInfo<PageCase> &i) { return std::string(i.param.name); });

TEST(StaviraPageLayout, SystemsStandTheDistancesApartAndFillPages)
{
    Stavira lib;
    StaviraDoc *doc = pianoPiece(lib, 40);
    ASSERT_TRUE(divideUniform(doc, 2));
    StaviraEngraver eng(*doc);
    StaviraPageLayout lay(*doc, eng);
    const double space = 180.0;
    ASSERT_DOUBLE_EQ(eng.spaceHmm(), space);
    // Two staves of 4 + 4 spaces: a system is 16 spaces high; 8 before the
    // first, 5 between.
    EXPECT_FLOAT_EQ(eng.systemHeight(), 16.0f);
    const double step = (16 + 5) * space;
    const int perPage = 1 + int((25700 - 8 * space - 16 * space) / step);
    ASSERT_GT(lay.numPages(), 1);
    int system = 0;
    for (int page = 0; page < lay.numPages(); ++page) {
        const StaviraPageLayout::Page &pg = lay.pages()[size_t(page)];
        EXPECT_GE(int(pg.systems.size()), 1);
        EXPECT_LE(int(pg.systems.size()), perPage) << "page " << page;
        double prevY = 0.0, prevBottom = 0.0, prevHeight = 0.0;
        for (size_t k = 0; k < pg.systems.size(); ++k, ++system) {
            EXPECT_EQ(pg.systems[k].system, system);
            const EngravedSystem *es = lay.engraved(system);
            ASSERT_NE(es, nullptr);
            // The distances apart (a system whose staves moved apart for their
            // notes is taller), and further only where the notes of one system
            // would come within a staff space of the one above.
            const double y = pg.systems[k].origin.y();
            EXPECT_GE(es->height, 16.0f);
            const double nominal = k == 0 ? 2000 + 8 * space : prevY + (prevHeight + 5) * space;
            EXPECT_GE(y, nominal - 0.01) << "system " << system;
            if (k > 0 && y > nominal + 0.01) {
                EXPECT_NEAR(y + es->extentTop * space, prevBottom + space, 0.5) << "system " << system;
            }
            prevY = y;
            prevHeight = es->height;
            prevBottom = y + es->extentBottom * space;
            EXPECT_EQ(lay.pageOfSystem(system), page);
            // The first system gives room to the staff names.
            EXPECT_EQ(pg.systems[k].origin.x() > 2000, system == 0);
            EXPECT_LE(y + es->height * space, pg.printArea.bottom() + 0.01);
        }
        // A page ends when the next system would not fit.
        if (page + 1 < lay.numPages()) {
            const EngravedSystem *next = lay.engraved(system);
            EXPECT_GT(std::max(prevY + (prevHeight + 5) * space, prevBottom + space - next->extentTop * space) +
                          std::max(next->height, next->extentBottom) * space,
                      pg.printArea.bottom());
        }
    }
    EXPECT_EQ(system, doc->numSystems());
    EXPECT_EQ(lay.pageOfSystem(-1), -1);
    EXPECT_EQ(lay.pageOfSystem(system), -1);
}

TEST(StaviraPageLayout, TitleOnTheFirstPageAndANumberOnEvery)
{
    Stavira lib;
    StaviraDoc *doc = pianoPiece(lib, 40);
    divideUniform(doc, 2);
    const ScoreLayoutTemplateParams &tp = doc->layout()->templateParams();
    const int printW = 21000 - 2000 - 2000, printH = 29700 - 2000 - 2000;
    auto text = [&](const QString &s, int x, int y, int flags) {
        TSelection sel(TPos::DrawObjs);
        StaviraDrawObj *o = doc->insertNewDrawObj(sel, StaviraDrawObj::TYPE_TEXT, QString(), QByteArray(), nullptr);
        DrawObjProps p;
        o->getProps(p);
        p.text = s;
        p.alignment = 4;
        p.relToPrintArea = 1;
        p.everyPage = flags;
        p.pageNumber = flags;
        p.x = x;
        p.y = y;
        o->setProps(p);
    };
    text("Titel #1", printW / 2, 600, 0);
    text("#", printW / 2, printH + 600, 1);
    StaviraEngraver eng(*doc);
    StaviraPageLayout lay(*doc, eng);
    ASSERT_GE(lay.numPages(), 2);
    for (int page = 0; page < lay.numPages(); ++page) {
        const auto texts = lay.pageTexts(page);
        ASSERT_EQ(texts.size(), page == 0 ? 2u : 1u);
        const auto &number = texts.back();
        EXPECT_EQ(number.text, QString::number(tp.firstPageNumber + page));
        EXPECT_EQ(number.anchor, QPointF(2000 + printW / 2, 2000 + printH + 600));
        EXPECT_EQ(number.alignment, 4);
        // In the lower margin.
        EXPECT_GT(number.anchor.y(), lay.pages()[size_t(page)].printArea.bottom());
        if (page == 0) {
            // A title is no page-number field: its "#" stays.
            EXPECT_EQ(texts.front().text, QString("Titel #1"));
            EXPECT_EQ(texts.front().anchor, QPointF(10500, 2600));
        }
    }
    EXPECT_TRUE(lay.pageTexts(-1).empty());
    EXPECT_TRUE(lay.pageTexts(lay.numPages()).empty());
}

TEST(StaviraPageLayout, StripPagesShowOneSystemEachAtTheirWidths)
{
    Stavira lib;
    StaviraDoc *doc = pianoPiece(lib, 4, 0, false);
    for (int s = 0; s < 4; ++s)
        doc->setExplSystemDuration(s, 0);
    // Systems: lead-in, pickup, then one per bar, as the score view makes them.
    ScoreLayoutTemplateParams p = doc->layout()->templateParams();
    StaviraDoc *strip = lib.createEmptyDoc("strip");
    p.systemCount = 6;
    p.pageSize = QSize(21000, 5000);
    p.margins = QMargins(0, 1000, 0, 1000);
    p.systemDistTop = 0;
    p.hideStaffNames = true;
    ASSERT_TRUE(strip->layout()->createEmptyTemplate(p, doc->layout()->content()));
    strip->setExplSystemDuration(1, PICKUP);
    for (int s = 2; s < 5; ++s)
        strip->setExplSystemDuration(s, BAR);
    strip->setSpecialPageWidths({500, 2000, -5, 8000});
    StaviraEngraver eng(*strip);
    StaviraPageLayout lay(*strip, eng);
    ASSERT_EQ(lay.numPages(), 6);
    // Too few widths and one below 1: the template's width.
    const double widths[] = {500, 2000, 21000, 8000, 21000, 21000};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(lay.pages()[size_t(i)].size, QSizeF(widths[i], 5000));
        ASSERT_EQ(lay.pages()[size_t(i)].systems.size(), 1u);
        const StaviraPageLayout::SystemPlace &place = lay.pages()[size_t(i)].systems[0];
        EXPECT_EQ(place.system, i);
        EXPECT_EQ(place.origin, QPointF(0, 1000));
        const EngravedSystem es = eng.engrave(i, place.frame);
        EXPECT_NEAR(es.width * eng.spaceHmm(), widths[i], 0.5);
        // No signs at a strip system's start.
        EXPECT_TRUE(std::none_of(es.glyphs.begin(), es.glyphs.end(),
                                 [](const EngravedGlyph &g) { return g.glyph == SmuflGlyph::GClef; }));
    }
}

TEST(StaviraPageLayout, BadPaperLaysOutNothing)
{
    for (QSize paper : {QSize(0, 29700), QSize(21000, -5), QSize(999, 1000), QSize(600000, 29700),
                        QSize(INT_MAX, INT_MAX)}) {
        Stavira lib;
        StaviraDoc *doc = pianoPiece(lib, 2);
        ScoreLayoutTemplateParams p = doc->layout()->templateParams();
        p.pageSize = paper;
        StaviraDoc *d2 = lib.createEmptyDoc("p");
        ASSERT_TRUE(d2->layout()->createEmptyTemplate(p, doc->layout()->content()));
        StaviraEngraver eng(*d2);
        StaviraPageLayout lay(*d2, eng);
        EXPECT_FALSE(lay.isValid());
        EXPECT_FALSE(lay.error().isEmpty());
        EXPECT_EQ(lay.numPages(), 0);
        // The optimal division has nothing to go by and divides uniformly.
        EXPECT_TRUE(d2->divideScore(TSelection(), ScoreDivisionParams(), false));
    }
}

TEST(StaviraPageLayout, DegenerateLayoutsStillLayOut)
{
    Stavira lib;
    // No staves, no bars; staff space 0 (a layout without distances).
    StaviraDoc *empty = lib.createEmptyDoc("empty");
    ScoreLayoutTemplateParams p;
    p.voicesPerStaff = {};
    ASSERT_TRUE(empty->layout()->createEmptyTemplate(p, QByteArray("<layout/>")));
    ASSERT_TRUE(empty->divideScore(TSelection(), ScoreDivisionParams(), false));
    StaviraEngraver eng(*empty);
    EXPECT_DOUBLE_EQ(eng.spaceHmm(), 180.0);
    EXPECT_DOUBLE_EQ(empty->staffLineDist(TPos()), 180.0);
    StaviraPageLayout lay(*empty, eng);
    EXPECT_TRUE(lay.isValid());
    EXPECT_EQ(lay.numPages(), 1);
    EXPECT_EQ(eng.engrave(0, StaviraEngraver::Frame()).objs.size(), 0u);
    EXPECT_EQ(eng.engrave(5, StaviraEngraver::Frame()).width, 0.0f);

    // Systems taller than a page: one per page.
    StaviraDoc *tall = pianoPiece(lib, 4);
    ScoreLayoutTemplateParams tp = tall->layout()->templateParams();
    tp.pageSize = QSize(21000, 3000);
    tp.systemCount = 3;
    StaviraDoc *t2 = lib.createEmptyDoc("tall");
    ASSERT_TRUE(t2->layout()->createEmptyTemplate(tp, tall->layout()->content()));
    t2->setExplSystemDuration(0, 10);
    t2->setExplSystemDuration(1, 10);
    StaviraEngraver teng(*t2);
    StaviraPageLayout tlay(*t2, teng);
    EXPECT_EQ(tlay.numPages(), 3);
}

// --- engraving

TEST(StaviraEngraver, SignsStartEverySystemAndTheTimeTheFirst)
{
    Stavira lib;
    StaviraDoc *doc = pianoPiece(lib, 8, -3, false);
    divideUniform(doc, 4);
    StaviraEngraver eng(*doc);
    for (int s = 0; s < doc->numSystems(); ++s) {
        StaviraEngraver::Frame f;
        f.width = 90.0f;
        const EngravedSystem es = eng.engrave(s, f);
        auto count = [&](SmuflGlyph g) {
            return std::count_if(es.glyphs.begin(), es.glyphs.end(), [g](const EngravedGlyph &x) { return x.glyph == g; });
        };
        EXPECT_EQ(count(SmuflGlyph::GClef), 1);
        EXPECT_EQ(count(SmuflGlyph::FClef), 1);
        // Three flats per staff in the key (more may stand before notes).
        const auto keyFlats = std::count_if(es.glyphs.begin(), es.glyphs.end(), [&](const EngravedGlyph &x) {
            return x.glyph == SmuflGlyph::AccidentalFlat && x.x < es.notesX;
        });
        EXPECT_EQ(keyFlats, 6);
        EXPECT_EQ(count(SmuflGlyph::TimeSig4) > 0, s == 0);
        EXPECT_FLOAT_EQ(es.width, 90.0f);
        // Columns run left to right with time.
        for (size_t c = 1; c < es.columns.size(); ++c) {
            EXPECT_GT(es.columns[c].first, es.columns[c - 1].first);
            EXPECT_GT(es.columns[c].second, es.columns[c - 1].second);
        }
        EXPECT_GE(es.columns.front().second, es.notesX);
    }
}

TEST(StaviraEngraver, NotesHeadsStemsAccidentalsAndLedgerLines)
{
    Stavira lib;
    StaviraDoc *doc = lib.createEmptyDoc("n");
    ScoreLayoutTemplateParams p;
    p.staffKeys = {1};
    p.voicesPerStaff = {2};
    ASSERT_TRUE(doc->layout()->createEmptyTemplate(
        p, QByteArray("<layout><distances><staffLines normal=\"2\"/></distances><staves><staffLayout>"
                      "<notation defaultClef=\"treble\"/></staffLayout></staves></layout>")));
    ScorePropsChordsTupletsMeta meta;
    meta.beamByMeter = true;
    // Voice 0: middle C (one ledger line), F (F sharp in G major: natural),
    // F again (no sign), F sharp (sharp), then in the next bar F (natural again).
    ScoreChord f = chord(2, {38});
    ScoreChord fis = chord(2, {38});
    fis.notes[0].alteration = 1;
    const QVector<QVector<ScoreChord>> chords = {{chord(2, {35}), f, f, fis, f},
                                                 {chord(1, {30}), chord(1, {31}), chord(0, {30})}};
    ASSERT_TRUE(doc->insertChordSequence({TPos(0, 0, 0, 0, 0, 0, 0), TPos(0, 0, 1, 0, 0, 0, 0)}, chords, meta, {},
                                         QString(), false, false));
    StaviraEngraver eng(*doc);
    EXPECT_DOUBLE_EQ(eng.spaceHmm(), 200.0);
    const EngravedSystem es = eng.engrave(0, StaviraEngraver::Frame());
    const float top = es.staffTop[0];
    // Middle C in the treble clef: one ledger line below the staff.
    const EngravedObj *c = es.findObj(0, 0, 0);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->heads.size(), 1);
    EXPECT_FLOAT_EQ(float(c->heads[0].center().y()), top + 5.0f);
    const auto ledgers = std::count_if(es.lines.begin(), es.lines.end(), [&](const EngravedLine &l) {
        return l.from.y() == l.to.y() && l.to.x() - l.from.x() < 3.0 && l.from.x() < c->heads[0].left()
               && l.to.x() > c->heads[0].right();
    });
    // Middle C: one; the E3 below it in the other voice: three, the first at
    // the same height.
    EXPECT_EQ(ledgers, 4);
    // Accidentals against the key, per bar.
    const auto naturals = std::count_if(es.glyphs.begin(), es.glyphs.end(),
                                        [](const EngravedGlyph &g) { return g.glyph == SmuflGlyph::AccidentalNatural; });
    const auto sharps = std::count_if(es.glyphs.begin(), es.glyphs.end(), [&](const EngravedGlyph &g) {
        return g.glyph == SmuflGlyph::AccidentalSharp && g.x > es.notesX;
    });
    // F4 in both bars and F3 (voice 1) in the first.
    EXPECT_EQ(naturals, 3);
    EXPECT_EQ(sharps, 1);
    // Two voices on a staff: stems up and down.
    const EngravedObj *up = es.findObj(0, 0, 1);
    const EngravedObj *down = es.findObj(0, 1, 0);
    ASSERT_TRUE(up && down);
    EXPECT_LT(up->box.top(), up->heads[0].top() - 2.0);
    EXPECT_GT(down->box.bottom(), down->heads[0].bottom() + 2.0);
    // The whole note has no stem.
    const EngravedObj *whole = es.findObj(0, 1, 2);
    ASSERT_NE(whole, nullptr);
    EXPECT_LT(whole->box.height(), 1.5);
    // A bar line between the two bars, and one at the end.
    const auto barLines = std::count_if(es.lines.begin(), es.lines.end(), [&](const EngravedLine &l) {
        return l.from.x() == l.to.x() && std::abs(l.from.y() - top) < 1e-4 && std::abs(l.to.y() - (top + 4)) < 1e-4;
    });
    EXPECT_EQ(barLines, 2);
}

TEST(StaviraEngraver, BeamsByBeatTiesAcrossSystemsAndTuplets)
{
    Stavira lib;
    StaviraDoc *doc = pianoPiece(lib, 4);
    divideUniform(doc, 2);
    ASSERT_EQ(doc->numSystems(), 2);
    StaviraEngraver eng(*doc);
    const EngravedSystem s0 = eng.engrave(0, StaviraEngraver::Frame());
    const EngravedSystem s1 = eng.engrave(1, StaviraEngraver::Frame());
    // Bar 1: eight eighths beamed by quarter beats: four beams; bar 2: the
    // triplet's one beam.
    EXPECT_EQ(s0.beams.size(), 4u + 1u + 2u);
    EXPECT_TRUE(std::any_of(s0.glyphs.begin(), s0.glyphs.end(),
                            [](const EngravedGlyph &g) { return g.glyph == SmuflGlyph::Tuplet3; }));
    // The quarter tied over the end of system 0 reaches its right edge, and
    // system 1 opens with the tie's second half.
    EXPECT_TRUE(std::any_of(s0.ties.begin(), s0.ties.end(),
                            [&](const EngravedTie &t) { return std::abs(t.to.x() - (s0.width - 0.5)) < 1e-3; }));
    EXPECT_TRUE(std::any_of(s1.ties.begin(), s1.ties.end(), [&](const EngravedTie &t) { return t.from.x() < s1.notesX; }));
    // Sixteenths: two beams over the four.
    EXPECT_GE(s1.beams.size(), 2u);
    // Without beaming by the meter: flags instead.
    Stavira lib2;
    StaviraDoc *flags = lib2.createEmptyDoc("f");
    ScoreLayoutTemplateParams p;
    p.voicesPerStaff = {1};
    ASSERT_TRUE(flags->layout()->createEmptyTemplate(p, QByteArray("<layout><staves><staffLayout/></staves></layout>")));
    ASSERT_TRUE(flags->insertChordSequence({TPos(0, 0, 0, 0, 0, 0, 0)}, {{chord(3, {40}), chord(3, {41})}},
                                           ScorePropsChordsTupletsMeta(), {}, QString(), false, false));
    const EngravedSystem fs = StaviraEngraver(*flags).engrave(0, StaviraEngraver::Frame());
    EXPECT_TRUE(fs.beams.empty());
    EXPECT_EQ(std::count_if(fs.glyphs.begin(), fs.glyphs.end(),
                            [](const EngravedGlyph &g) { return g.glyph == SmuflGlyph::Flag8thUp; }),
              2);
}

TEST(StaviraEngraver, OctaveClefsAndBarNumbersAtSystemStarts)
{
    Stavira lib;
    StaviraDoc *doc = lib.createEmptyDoc("c");
    ScoreLayoutTemplateParams p;
    p.voicesPerStaff = {1, 1};
    ASSERT_TRUE(doc->layout()->createEmptyTemplate(
        p, QByteArray("<layout><staves><staffLayout description=\"Gitarre\"><notation defaultClef=\"G2-\"/></staffLayout>"
                      "<staffLayout><notation defaultClef=\"F4-\"/></staffLayout></staves></layout>")));
    QVector<ScoreChord> bars;
    for (int i = 0; i < 6; ++i)
        bars << chord(0, {30});
    ASSERT_TRUE(doc->insertChordSequence({TPos(0, 0, 0, 0, 0, 0, 0)}, {bars}, ScorePropsChordsTupletsMeta(), {},
                                         QString(), false, false));
    divideUniform(doc, 2);
    ScorePropsScore sp;
    sp.barNumberMode = ScorePropsScore::BAR_NUMBERS_SYSTEMS;
    sp.barNumberInterval = 8;
    doc->setScoreProps(sp);
    StaviraEngraver eng(*doc);
    for (int s = 0; s < 3; ++s) {
        const EngravedSystem es = eng.engrave(s, StaviraEngraver::Frame());
        EXPECT_EQ(std::count_if(es.glyphs.begin(), es.glyphs.end(),
                                [](const EngravedGlyph &g) { return g.glyph == SmuflGlyph::GClef8vb; }),
                  1);
        EXPECT_EQ(std::count_if(es.glyphs.begin(), es.glyphs.end(),
                                [](const EngravedGlyph &g) { return g.glyph == SmuflGlyph::FClef8vb; }),
                  1);
        std::vector<QString> numbers;
        for (const EngravedText &t : es.texts)
            if (t.kind == EngravedText::BAR_NUMBER) {
                numbers.push_back(t.text);
                EXPECT_LT(t.at.y(), es.staffTop[0]);
            }
        // Numbers above the top staff at system starts after the first.
        EXPECT_EQ(numbers, s == 0 ? std::vector<QString>() : std::vector<QString>{QString::number(2 * s + 1)});
    }
    // Without bar numbers none.
    doc->setScoreProps(ScorePropsScore());
    StaviraEngraver eng2(*doc);
    for (int s = 0; s < 3; ++s) {
        const EngravedSystem es = eng2.engrave(s, StaviraEngraver::Frame());
        EXPECT_TRUE(std::none_of(es.texts.begin(), es.texts.end(),
                                 [](const EngravedText &t) { return t.kind == EngravedText::BAR_NUMBER; }));
    }
}

} // namespace
