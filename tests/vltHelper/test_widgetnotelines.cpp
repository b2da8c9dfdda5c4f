// The staff preview: its size from the screen's dots per inch, the middle-C mark
// per clef as a table, and where the staff, the clef, the note, its ledger line
// and its label lie in the painted view, enabled and disabled.
#include "vltHelper/widgetnotelines.h"

#include "ClefInk.h"
#include "vltHelper/ClefItemH.h"
#include "vltHelper/sceneNotelines.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace VltHelper;
using clefink::countInRow;
using clefink::inkBox;
using clefink::isBlack;
using clefink::isInk;

namespace {

std::unique_ptr<widgetnotelines> shownPreview(int code, bool enabled = true)
{
    auto preview = std::make_unique<widgetnotelines>(4);
    preview->setClef(code);
    preview->setEnabled(enabled);
    preview->resize(preview->sizeHint());
    preview->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(preview.get()));
    return preview;
}

// The picture of the view and the widget position of scene point (0, 0).
QImage picture(widgetnotelines &view, QPoint *origin)
{
    *origin = view.viewport()->mapTo(&view, view.mapFromScene(QPointF(0, 0)));
    return view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(widgetnotelines, SizeFollowsTheScreenResolution)
{
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
    widgetnotelines preview(4);
    const sceneNotelines *scene = preview.notelinesScene();
    const int s = int(std::ceil(dpi / 2540.0 * 200.0));
    EXPECT_EQ(scene->lineSpacing(), s);
    EXPECT_EQ(preview.sizeHint(), QSize((13 * s) | 1, (13 * s) | 1));
    EXPECT_EQ(scene->topLineY(), ((13 * s) | 1) / 2 - 2 * s);
    if (dpi == 96.0) {
        EXPECT_EQ(s, 8);
        EXPECT_EQ(preview.sizeHint(), QSize(105, 105));
    }
    EXPECT_EQ(scene->lines(), "___|||||___");
    EXPECT_EQ(scene->clef(), 88);
}

TEST(widgetnotelines, ClefItemCarriesTheHint)
{
    widgetnotelines preview(4);
    const int s = preview.notelinesScene()->lineSpacing();
    const ClefItemH *item = preview.clefItem();
    EXPECT_EQ(item->toolTip(), "Der Violinschlüssel dient\nnur der Orientierung.");
    EXPECT_TRUE(item->acceptHoverEvents());
    EXPECT_EQ(item->sceneBoundingRect(),
              QRectF(2 * s, preview.notelinesScene()->sceneHeight() / 2 - 3 * s, 2.5 * s, 6 * s));
}

struct MarkRow
{
    int code;
    bool shown;
    int step;
    const char *label;
};

void PrintTo(const MarkRow &r, std::ostream *os)
{
    *os << "clef " << r.code;
}

class widgetnotelinesMark : public testing::TestWithParam<MarkRow>
{
};

TEST_P(widgetnotelinesMark, MiddleCStepAndLabel)
{
    const MarkRow r = GetParam();
    const sceneNotelines::MiddleCMark mark = sceneNotelines::middleCMark(r.code, 8, 36);
    EXPECT_EQ(mark.shown, r.shown);
    if (!r.shown)
        return;
    EXPECT_EQ(mark.step, r.step);
    EXPECT_EQ(mark.label, QString::fromUtf8(r.label));
    EXPECT_EQ(mark.headY, 36 + r.step * 4);
    EXPECT_DOUBLE_EQ(mark.headWidth, 10.25);
    EXPECT_EQ(mark.headLeft, 55);
}

// Treble, bass, treble an octave down (c' in the third space), no clef, several
// clefs, alto, bass an octave down and treble an octave up (their c' lies outside
// the drawn range: the mark folds to the ledger line and names the C sounding
// there), sub-bass (c' two ledger lines up: c in the staff); then bytes far
// outside the drawn range (octave field 3, line 7) fold back by octaves.
INSTANTIATE_TEST_SUITE_P(Clefs, widgetnotelinesMark,
                         testing::Values(MarkRow{88, true, 10, "c'"}, MarkRow{74, true, -2, "c'"},
                                         MarkRow{152, true, 3, "c'"}, MarkRow{-104, true, 3, "c'"},
                                         MarkRow{92, true, 10, "c'"}, MarkRow{255, false, 0, ""},
                                         MarkRow{-1, false, 0, ""}, MarkRow{81, true, 4, "c'"},
                                         MarkRow{138, true, -2, "c"}, MarkRow{24, true, 10, "c''"},
                                         MarkRow{66, true, 3, "c"}, MarkRow{0xF8, true, 4, "c'"},
                                         MarkRow{1, true, 7, "c'"}, MarkRow{0x3A, true, 10, "c''"}));

// Every clef the editor offers: the note at the mark's step, read from where the
// clef puts its own note (g' on a G clef's line, c' on a C clef's, f on an F
// clef's) and its octave shift, is the C the label names, and the mark stays in
// the drawn range.
TEST(widgetnotelinesMark, MarkedStepSoundsTheNamedC)
{
    const int lineNote[3] = {4 * 7 + 4, 4 * 7, 3 * 7 + 3}; // diatonic index, c' = 28
    for (int form = 0; form < 3; ++form)
        for (int line = 0; line < 5; ++line)
            for (int octave = 0; octave < 3; ++octave) {
                const int code = form | line << 3 | octave << 6;
                const auto mark = sceneNotelines::middleCMark(code, 8, 36);
                ASSERT_TRUE(mark.shown) << code;
                EXPECT_GE(mark.step, -2) << code;
                EXPECT_LE(mark.step, 10) << code;
                const int sounding = lineNote[form] + (2 * line - mark.step) + 7 * (1 - octave);
                EXPECT_EQ(sounding, 28 + 7 * (mark.octaveNumber - 1)) << "clef " << code;
                const QString name = mark.octaveNumber >= 0
                                         ? "c" + QString(mark.octaveNumber, '\'')
                                         : "C" + QString(-mark.octaveNumber - 1, ',');
                EXPECT_EQ(mark.label, name) << code;
                // c' itself is shown wherever the clef writes it inside the drawn range.
                const int cStep = 2 * line + (lineNote[form] - 28) + 7 * (1 - octave);
                if (cStep >= -2 && cStep <= 10)
                    EXPECT_EQ(mark.label, "c'") << code;
            }
}

struct PaintedMarkRow
{
    int code;
    bool ledger;     // the head sits on a ledger line
    bool stemDown;   // from the head's left edge, else up from its right edge
    bool labelBelow; // else above the head
};

void PrintTo(const PaintedMarkRow &r, std::ostream *os)
{
    *os << "clef " << r.code;
}

class widgetnotelinesPainted : public testing::TestWithParam<PaintedMarkRow>
{
};

TEST_P(widgetnotelinesPainted, StaffClefHeadLedgerStemAndLabel)
{
    const PaintedMarkRow r = GetParam();
    auto preview = shownPreview(r.code);
    QPoint o;
    const QImage img = picture(*preview, &o);
    const int s = preview->notelinesScene()->lineSpacing();
    const int top = preview->notelinesScene()->topLineY();
    const auto mark = sceneNotelines::middleCMark(r.code, s, top);
    // Five black staff lines between the clef and the note, white between them.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(isBlack(img.pixel(o.x() + 6 * s, o.y() + top + i * s))) << i;
    EXPECT_FALSE(isInk(img.pixel(o.x() + 6 * s, o.y() + top + 2 * s + s / 2)));

    const int headY = o.y() + int(mark.headY);
    const int headLeft = o.x() + int(mark.headLeft);
    const int headRight = o.x() + int(mark.headLeft + mark.headWidth);
    // The head is centred on its step.
    const QRect head = inkBox(img, isBlack, QRect(headLeft + 2, headY - s + 1, int(mark.headWidth) - 4, 2 * s - 1));
    EXPECT_NEAR(head.center().y(), headY, 1.5);
    // A ledger line reaches half a space beyond the head on both sides, no further.
    if (r.ledger) {
        EXPECT_TRUE(isBlack(img.pixel(headLeft - s / 4, headY)));
        EXPECT_TRUE(isBlack(img.pixel(headRight + s / 4, headY)));
        EXPECT_FALSE(isInk(img.pixel(headLeft - s, headY)));
    }
    if (r.stemDown)
        EXPECT_TRUE(isBlack(img.pixel(headLeft, headY + 2 * s)));
    else
        EXPECT_TRUE(isBlack(img.pixel(headRight - 1, headY - 2 * s)));
    // The label lies below or above the head and the staff, centred in its rectangle.
    QRect labelArea = mark.labelRect.toRect().translated(o);
    if (r.labelBelow)
        labelArea.setTop(qMax(labelArea.top(), qMax(headY + s / 2, o.y() + top + 4 * s) + 1));
    else
        labelArea.setBottom(qMin(labelArea.bottom(), qMin(headY - s / 2, o.y() + top) - 1));
    const QRect label = inkBox(img, isInk, labelArea);
    ASSERT_FALSE(label.isEmpty());
    EXPECT_NEAR(label.center().x(), o.x() + mark.labelRect.center().x(), 2);
    EXPECT_NEAR(label.center().y(), o.y() + mark.labelRect.center().y(), s / 2.0);
    // The clef's ink is centred at 3 s.
    const QRect clef = inkBox(img, isBlack, QRect(o.x() + s / 2, o.y(), 5 * s, img.height() - o.y()));
    EXPECT_NEAR(clef.center().x(), o.x() + 3 * s, s / 2.0);
}

// Treble and bass: middle C on the first ledger line below and above; the treble an
// octave down writes it in the third space; alto on the middle line; the bass an
// octave down shows the c sounding on its first ledger line above.
INSTANTIATE_TEST_SUITE_P(Clefs, widgetnotelinesPainted,
                         testing::Values(PaintedMarkRow{88, true, false, true}, PaintedMarkRow{74, true, true, false},
                                         PaintedMarkRow{152, false, true, false},
                                         PaintedMarkRow{81, false, true, false},
                                         PaintedMarkRow{138, true, true, false}));

TEST(widgetnotelines, NoClefKeepsTheMarkAndSeveralClefsShowNeither)
{
    auto none = shownPreview(92);
    QPoint o;
    QImage img = picture(*none, &o);
    const int s = none->notelinesScene()->lineSpacing();
    const int top = none->notelinesScene()->topLineY();
    // Between the staff lines left of the note nothing is drawn: no clef.
    const QRect clefArea(o.x() + s + 1, o.y() + top + 1, 5 * s, s - 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(inkBox(img, isInk, clefArea.translated(0, i * s)).isEmpty()) << i;
    const auto mark = sceneNotelines::middleCMark(92, s, top);
    EXPECT_TRUE(isBlack(img.pixel(o.x() + int(mark.headLeft) - s / 4, o.y() + top + 5 * s)));

    auto several = shownPreview(255);
    img = picture(*several, &o);
    // Only the five lines: every inked row of the picture's inside is a staff line.
    for (int y = o.y() + 1; y < o.y() + several->notelinesScene()->sceneHeight() - 1; ++y) {
        const int n = countInRow(img, y, o.x() + 1, o.x() + several->notelinesScene()->sceneWidth() - 2, isInk);
        const bool staffLine = y >= o.y() + top && y <= o.y() + top + 4 * s && (y - o.y() - top) % s == 0;
        if (staffLine)
            EXPECT_GT(n, 8 * s) << y;
        else
            EXPECT_EQ(n, 0) << y;
    }
}

TEST(widgetnotelines, DisabledIsGreyUnderAVeil)
{
    auto on = shownPreview(88, true);
    auto off = shownPreview(88, false);
    QPoint o1, o2;
    const QImage a = picture(*on, &o1), b = picture(*off, &o2);
    const int s = on->notelinesScene()->lineSpacing();
    const int top = on->notelinesScene()->topLineY();
    const QPoint onLine(7 * s, top), paper(7 * s, top + s / 2);
    EXPECT_EQ(qGray(a.pixel(o1 + paper)), 255);
    EXPECT_EQ(qGray(a.pixel(o1 + onLine)), 0);
    // White under black at alpha 16, grey lines likewise veiled.
    EXPECT_NEAR(qGray(b.pixel(o2 + paper)), 255 - 16, 2);
    EXPECT_NEAR(qGray(b.pixel(o2 + onLine)), 128 * (255 - 16) / 255, 4);
    EXPECT_TRUE(inkBox(b, isBlack, QRect(o2, QSize(13 * s, 13 * s))).isEmpty());
}

TEST(widgetnotelines, SetClefRepaintsWithTheNewClef)
{
    auto preview = shownPreview(88);
    QPoint o;
    const QImage before = picture(*preview, &o);
    preview->setClef(74);
    QTest::qWait(1);
    const QImage after = picture(*preview, &o);
    EXPECT_EQ(preview->notelinesScene()->clef(), 74);
    EXPECT_NE(before, after);
}
