// The page view: documents shown and let go, zoom, page drawing and its
// signal, the caret and object rectangles, hover, clicks, selections, context
// clicks on the signs, scrolling by hand, selections and their iterator, the
// score view's strip lined up with the time axis, selections set by callers.
#include "StaviraView.h"
#include "StaviraTestScores.h"
#include "TSelIterator.h"

#include <QFile>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QScroller>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "TestSupport.h"

// The widget; the fixture below carries its name, so the suite does.
using View = ::StaviraView;

namespace {

using staviratest::divideUniform;
using staviratest::pianoPiece;

class StaviraView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        doc = pianoPiece(lib, 16);
        divideUniform(doc, 4);
        view.resize(800, 600);
        view.show();
    }

    // The view's pixel of a scene point.
    QPoint at(const QPointF &scene) { return view.mapFromScene(scene); }

    Stavira lib;
    StaviraDoc *doc = nullptr;
    View view;
};

TEST_F(StaviraView, ShowsTheDocumentsPagesAndZoomsToThePageWidth)
{
    EXPECT_EQ(view.numPages(), 0);
    view.setDoc(doc);
    EXPECT_EQ(view.doc(), doc);
    EXPECT_EQ(view.numPages(), 1);
    EXPECT_EQ(view.pageRect(0), QRectF(0, 0, 21000, 29700));
    EXPECT_FALSE(view.pageRect(1).isValid());
    // The preview's set-up: one column, 5 mm gaps, zoom to one page width.
    view.setPageMode(1);
    view.setPageMultiNumCols(1);
    view.setPageGap(500);
    view.setMinZoom(0);
    view.setMaxZoom(DBL_MAX);
    const double z = view.zoomForPageW(1);
    const double pixels = (21000 + 2 * 500) * view.pixPerMm() / 100.0 * z;
    EXPECT_NEAR(pixels, view.viewport()->width(), 1.0);
    // 3.7795 pixels per mm at zoom 1.
    view.setZoom(1.0);
    EXPECT_NEAR(view.transform().m11(), View::DEFAULT_PIX_PER_MM / 100.0, 1e-12);
    // Zooms that leave nothing to see are refused.
    view.setZoom(0.0);
    view.setZoom(std::nan(""));
    view.setZoom(-2);
    EXPECT_EQ(view.zoom(), 1.0);
    // A viewport without width keeps a finite positive zoom.
    view.resize(0, 0);
    EXPECT_EQ(view.zoomForPageW(1), 1.0);
    view.setDoc(nullptr);
    EXPECT_EQ(view.numPages(), 0);
    EXPECT_EQ(view.doc(), nullptr);
}

TEST_F(StaviraView, PagesAnnounceThemselvesOnceBeforeTheyAreDrawn)
{
    view.setDoc(doc);
    QSignalSpy drawing(&view, &View::si_pageDrawing);
    view.forcePageDraw(0);
    view.forcePageDraw(0);
    view.forcePageDraw(1);
    view.forcePageDraw(-1);
    ASSERT_EQ(drawing.count(), 1);
    EXPECT_EQ(drawing[0][0].toInt(), 0);
    view.invalidatePages();
    view.forcePageDraw(0);
    EXPECT_EQ(drawing.count(), 2);
    // Painting draws the pages after the signal; the caller paints last.
    QSignalSpy userPaint(&view, &View::si_userPaint);
    view.invalidatePages();
    view.viewport()->grab();
    EXPECT_EQ(drawing.count(), 3);
    EXPECT_GE(userPaint.count(), 1);
    QSignalSpy size(&view, &View::si_sizeChanged);
    view.resize(700, 500);
    ASSERT_GE(size.count(), 1);
    EXPECT_EQ(size.last()[0].toSize(), view.viewport()->size());
}

TEST_F(StaviraView, StripPagesAreFilledWhenTheyAreDrawn)
{
    // The score view's way: empty systems, one page per bar, filled on demand.
    StaviraDoc *strip = lib.createEmptyDoc("strip");
    ScoreLayoutTemplateParams p = doc->layout()->templateParams();
    p.systemCount = 3;
    p.firstSystemSigns = false;
    p.pageSize = QSize(21000, 5000);
    p.margins = QMargins(0, 1000, 0, 1000);
    ASSERT_TRUE(strip->layout()->createEmptyTemplate(p, doc->layout()->content()));
    strip->setExplSystemDuration(0, 1536);
    strip->setExplSystemDuration(1, 1536);
    strip->setSpecialPageWidths({3000, 4000, 5000});
    view.setPageMode(1);
    view.setPageMultiNumCols(INT_MAX);
    view.setPageGap(0);
    view.setDoc(strip);
    ASSERT_EQ(view.numPages(), 3);
    EXPECT_EQ(view.pageRect(1), QRectF(3000, 0, 4000, 5000));
    EXPECT_EQ(view.pageRect(2), QRectF(7000, 0, 5000, 5000));
    QObject::connect(&view, &View::si_pageDrawing, [&](int page) {
        TPos pos(page, 0, 0, 0, 0, 0, 0);
        strip->insertChordSequence({pos}, {{staviratest::chord(1, {36 + page}), staviratest::chord(1, {37})}},
                                   ScorePropsChordsTupletsMeta(), {}, QString(), true, false);
    });
    view.forcePageDraw(1);
    EXPECT_EQ(strip->numNoteObjs(TPos(1, 0, 0, 0, 0, 0, 0)), 2);
    EXPECT_TRUE(view.noteObjItemRect(TPos(1, 0, 0, 1, 0, 0, 0), -1, false).isValid());
    EXPECT_TRUE(view.pageRect(1).contains(view.noteObjItemRect(TPos(1, 0, 0, 0, 0, 0, 0), 0, false)));

    // The PDF asks for the pages not drawn yet before it draws them, each at its width.
    QSignalSpy drawing(&view, &View::si_pageDrawing);
    const QString path = testing::marisco::makeTempDir("viewPdf") + "/strip.pdf";
    {
        QPdfWriter writer(path);
        ASSERT_TRUE(view.savePDF(&writer)) << view.lastError().toStdString();
    }
    ASSERT_EQ(drawing.count(), 2);
    EXPECT_EQ(drawing[0][0].toInt(), 0);
    EXPECT_EQ(drawing[1][0].toInt(), 2);
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(strip->numNoteObjs(TPos(page, 0, 0, 0, 0, 0, 0)), 2) << page;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_EQ(pdf.count("/Type /Page") - pdf.count("/Type /Pages"), 3);
    // Page boxes in whole points: 30, 40 and 50 mm wide, 50 mm high.
    std::vector<QSizeF> boxes;
    auto it = QRegularExpression("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]").globalMatch(QString::fromLatin1(pdf.constData(), pdf.size()));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        boxes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    ASSERT_EQ(boxes.size(), 3u);
    const double widthsMm[] = {30, 40, 50};
    for (int page = 0; page < 3; ++page) {
        EXPECT_NEAR(boxes[size_t(page)].width(), widthsMm[page] * 72 / 25.4, 1.0) << page;
        EXPECT_NEAR(boxes[size_t(page)].height(), 50 * 72 / 25.4, 1.0) << page;
    }
    EXPECT_FALSE(view.savePDF(nullptr));
}

// Paper colour and voice colours reach the drawn page, through the page cache
// and without it.
TEST_F(StaviraView, LookSettingsReachTheDrawnPages)
{
    view.setDoc(doc);
    view.setZoom(2.0);
    const QRectF head = view.noteObjItemRect(TPos(1, 0, 0, 0, 0, 0, 0), 0, false);
    ASSERT_TRUE(head.isValid());
    view.centerOn(head.center());
    for (bool cache : {false, true}) {
        SCOPED_TRACE(cache ? "cached" : "uncached");
        view.setPixelCache(cache);
        view.setPaperColor(QColor(255, 255, 0));
        view.setColorMode(false);
        QImage img = view.viewport()->grab().toImage();
        // Paper in the left margin beside the head, ink black on the head.
        const QPointF margin(1000, head.center().y());
        const QColor paper = img.pixelColor(at(margin));
        EXPECT_EQ(paper, QColor(255, 255, 0));
        const QColor plain = img.pixelColor(at(head.center()));
        EXPECT_LT(plain.lightness(), 80);
        EXPECT_LT(std::abs(plain.blue() - plain.red()), 40);
        view.setColorMode(true);
        img = view.viewport()->grab().toImage();
        // The first voice's colour is a blue.
        const QColor colored = img.pixelColor(at(head.center()));
        EXPECT_GT(colored.blue() - colored.red(), 60);
        view.setPaperColor(Qt::white);
        EXPECT_EQ(view.viewport()->grab().toImage().pixelColor(at(margin)), QColor(Qt::white));
    }
}

TEST_F(StaviraView, CaretAndObjectRectanglesInSceneUnits)
{
    view.setDoc(doc);
    TPos chordPos(1, 0, 0, 0, 0, 0, 0);
    const QRectF head = view.noteObjItemRect(chordPos, 0, false);
    const QRectF whole = view.noteObjItemRect(chordPos, -1, true);
    ASSERT_TRUE(head.isValid());
    EXPECT_TRUE(whole.contains(head));
    EXPECT_NEAR(head.height(), 180.0, 1e-6);
    EXPECT_TRUE(view.pageRect(0).contains(whole));
    // The caret stands just before the chord, over its staff.
    TSelection sel(chordPos);
    const QRectF caret = view.cursorRect(sel);
    ASSERT_TRUE(caret.isValid());
    EXPECT_LT(caret.right(), head.left() + 1);
    EXPECT_GT(caret.right(), head.left() - 180);
    EXPECT_LE(caret.top(), head.top());
    EXPECT_GE(caret.bottom(), head.bottom());
    // Without a particular voice the caret spans the system.
    TPos anyVoice;
    anyVoice.SetFromSysTime(doc, 1, 0, -1, -1);
    EXPECT_GT(view.cursorRect(TSelection(anyVoice)).height(), caret.height());
    // Nothing there: invalid rectangles.
    EXPECT_FALSE(view.noteObjItemRect(TPos(1, 0, 0, 500, 0, 0, 0), -1, false).isValid());
    EXPECT_FALSE(view.noteObjItemRect(chordPos, 7, false).isValid());
    EXPECT_FALSE(view.noteObjItemRect(TPos(99, 0, 0, 0, 0, 0, 0), -1, false).isValid());
    EXPECT_FALSE(view.noteObjItemRect(TPos(1, 5, 0, 0, 0, 0, 0), -1, false).isValid());
    EXPECT_FALSE(view.cursorRect(TSelection(TPos::DrawObjs)).isValid());
    EXPECT_FALSE(view.cursorRect(TSelection(TPos(99, 0, 0, 0, 0, 0, 0))).isValid());
    EXPECT_DOUBLE_EQ(view.staffLineDist(TPos()), 180.0);
}

TEST_F(StaviraView, HoverAndClicksOnChordsReportPositionAndHead)
{
    view.setDoc(doc);
    view.setZoom(1.5);
    view.setInteractionFlags(View::INTERACT_CHORDS | View::INTERACT_SELECT | View::INTERACT_CONTEXT);
    QSignalSpy enter(&view, &View::si_chordHoverEnter);
    QSignalSpy leave(&view, &View::si_chordHoverLeave);
    QSignalSpy clicked(&view, &View::si_chordClicked);
    QSignalSpy selected(&view, &View::si_selectionChanged);
    // A chord of three heads in the first bar of the left hand (after the
    // three signs and the pickup's rest).
    const TPos chordPos(0, 1, 0, 4, 384, 0, 0);
    const QRectF head1 = view.noteObjItemRect(chordPos, 1, false);
    ASSERT_TRUE(head1.isValid());
    view.ensureVisible(head1);
    QTest::mouseMove(view.viewport(), at(head1.center()));
    ASSERT_EQ(enter.count(), 1);
    EXPECT_TRUE(enter[0][0].value<TPos>().isEqualWithoutHeadMask(chordPos));
    EXPECT_EQ(enter[0][1].toInt(), 1);
    QTest::mouseMove(view.viewport(), at(view.pageRect(0).topLeft() + QPointF(100, 100)));
    EXPECT_EQ(leave.count(), 1);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, at(head1.center()));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_TRUE(clicked[0][0].value<TPos>().isEqualWithoutHeadMask(chordPos));
    EXPECT_EQ(clicked[0][1].toInt(), 1);
    EXPECT_EQ(clicked[0][2].value<Qt::MouseButton>(), Qt::LeftButton);
    EXPECT_EQ(clicked[0][3].value<Qt::KeyboardModifiers>(), Qt::ControlModifier);
    // The click selected the chord as a chord cursor (heads not selectable).
    ASSERT_EQ(selected.count(), 1);
    TSelection sel = selected[0][0].value<TSelection>();
    EXPECT_TRUE(sel.IsChordCursor());
    EXPECT_EQ(sel.head(), -1);
    EXPECT_TRUE(sel.cursorPos().isEqualWithoutHeadMask(chordPos));
    EXPECT_EQ(view.selection(), sel);
    // With heads selectable the click selects the head.
    view.setInteractionFlags(View::INTERACT_SELECT | View::INTERACT_HEADS);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(head1.center()));
    ASSERT_EQ(selected.count(), 2);
    sel = selected[1][0].value<TSelection>();
    EXPECT_EQ(sel.head(), 1);
    EXPECT_EQ(sel.cursorPos().headMask(), 2);
    EXPECT_EQ(clicked.count(), 1);
    // Without interaction nothing is reported.
    view.setInteractionFlags(0);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(head1.center()));
    QTest::mouseMove(view.viewport(), at(head1.center()));
    EXPECT_EQ(selected.count(), 2);
    EXPECT_EQ(enter.count(), 1);
}

TEST_F(StaviraView, DraggingSelectsARangeAndSetSelectionScrollsToIt)
{
    view.setDoc(doc);
    view.setZoom(1.5);
    view.setInteractionFlags(View::INTERACT_SELECT);
    QSignalSpy selected(&view, &View::si_selectionChanged);
    const QRectF a = view.noteObjItemRect(TPos(0, 0, 0, 4, 0, 0, 0), 0, false);
    const QRectF b = view.noteObjItemRect(TPos(0, 0, 0, 7, 0, 0, 0), 0, false);
    view.ensureVisible(a.united(b));
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(a.center()));
    QMouseEvent move(QEvent::MouseMove, at(b.center()), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(b.center()));
    ASSERT_GE(selected.count(), 2);
    const TSelection range = view.selection();
    EXPECT_FALSE(range.isCursor());
    // The objects from the first to the one under the mouse.
    TSelIterator it(doc, range);
    std::vector<int> indexes;
    while (it.next())
        indexes.push_back(it.pos().noteObj());
    EXPECT_EQ(indexes, std::vector<int>({4, 5, 6, 7}));
    // Set by the caller: no signal unless asked; scrolled when asked.
    const int before = selected.count();
    TPos far(3, 0, 0, 2, 0, 0, 0);
    TSelection caret(far);
    view.setSelection(caret, false, false);
    EXPECT_EQ(selected.count(), before);
    view.setZoom(3.0);
    caret = TSelection(TPos(3, 1, 0, 1, 0, 0, 0));
    view.setSelection(caret, true, true);
    EXPECT_EQ(selected.count(), before + 1);
    const QRectF visible = view.mapToScene(view.viewport()->rect()).boundingRect();
    EXPECT_TRUE(visible.intersects(view.cursorRect(caret)));
}

TEST_F(StaviraView, ContextClicksOnTheSignsTellClefKeyAndTime)
{
    // The signature column's document: one system whose signs are note objects.
    for (int fifths : {0, -2}) {
        Stavira lib2;
        StaviraDoc *sig = lib2.createEmptyDoc("doc");
        ScoreLayoutTemplateParams p;
        p.firstSystemSigns = true;
        p.staffKeys = {fifths, fifths};
        p.voicesPerStaff = {1, 1};
        ASSERT_TRUE(sig->layout()->createEmptyTemplate(p, staviratest::pianoLayout().toUtf8()));
        View col;
        col.resize(400, 400);
        col.show();
        col.setPageMode(1);
        col.setPageMultiNumCols(1);
        col.setInteractionFlags(View::INTERACT_CONTEXT);
        col.setDoc(sig);
        col.setZoom(2.0);
        QSignalSpy context(&col, &View::si_contextClicked);
        // Behind the last sign: where the notes begin.
        TPos behind(0, 0, 0, 0, 0, 0, 0);
        behind.setNoteObj(sig->numNoteObjs(behind));
        ASSERT_EQ(behind.noteObj(), 3);
        const QRectF caret = col.cursorRect(TSelection(behind));
        ASSERT_TRUE(caret.isValid());
        const double space = col.staffLineDist(TPos());
        // Clef, key and time of the second staff, each at its slot's centre; the
        // key has a slot also without accidentals, so C major reaches its popup.
        for (int sign = 0; sign < 3; ++sign) {
            const QRectF box = col.noteObjItemRect(TPos(0, 1, 0, sign, 0, 0, 0), -1, true);
            ASSERT_TRUE(box.isValid()) << "fifths " << fifths << " sign " << sign;
            EXPECT_GE(box.width(), 0.5 * space);
            EXPECT_LE(box.right(), caret.left());
            col.ensureVisible(box);
            QTest::mouseClick(col.viewport(), Qt::RightButton, Qt::NoModifier, col.mapFromScene(box.center()));
        }
        ASSERT_EQ(context.count(), 3) << "fifths " << fifths;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(context[i][0].value<View::ClickContext>(), View::CC_SIGN);
            TSelection sel = context[i][1].value<TSelection>();
            EXPECT_EQ(sel.StartPos().noteObj(), i);
            EXPECT_EQ(sel.cursorPos().staff(), 1);
            EXPECT_EQ(sel.cursorPos().context(), int(View::CC_SIGN));
            sel.RemoveContext();
            EXPECT_EQ(sel.cursorPos().context(), 0);
        }
        // The time signature is the last sign: numNoteObjs counts the signs.
        EXPECT_EQ(context[2][1].value<TSelection>().StartPos().noteObj(), sig->numNoteObjs(TPos(0, 1, 0, 0, 0, 0, 0)) - 1);
    }
}

TEST_F(StaviraView, AClosedDocumentLeavesTheViewEmpty)
{
    view.setDoc(doc);
    view.setSelection(TSelection(TPos(1, 0, 0, 0, 0, 0, 0)), false, false);
    ASSERT_EQ(view.numPages(), 1);
    ASSERT_TRUE(lib.closeDoc(doc));
    EXPECT_EQ(view.doc(), nullptr);
    EXPECT_EQ(view.numPages(), 0);
    EXPECT_FALSE(view.cursorRect(TSelection(TPos(1, 0, 0, 0, 0, 0, 0))).isValid());
    view.viewport()->repaint();
    view.forcePageDraw(0);
    QPdfWriter writer(QStringLiteral("/dev/null"));
    EXPECT_FALSE(view.savePDF(&writer));
    EXPECT_FALSE(view.lastError().isEmpty());
    // A view destroyed before its document: the document outlives it quietly.
    StaviraDoc *other = pianoPiece(lib, 2);
    {
        View shortLived;
        shortLived.setDoc(other);
    }
    EXPECT_TRUE(lib.closeDoc(other));
}

TEST_F(StaviraView, ScrollingByHandIsTimed)
{
    view.setDoc(doc);
    view.setZoom(2.0);
    EXPECT_GT(view.lastManualScrollTime(), 1e6);
    // Programmatic scrolling does not count.
    view.verticalScrollBar()->setValue(200);
    view.setSelection(TSelection(TPos(3, 0, 0, 0, 0, 0, 0)), true, false);
    EXPECT_GT(view.lastManualScrollTime(), 1e6);
    QWheelEvent wheel(QPointF(100, 100), QPointF(view.viewport()->mapToGlobal(QPoint(100, 100))), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.viewport(), &wheel);
    EXPECT_LT(view.lastManualScrollTime(), 60.0);
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_LT(view.lastManualScrollTime(), 60.0);
    // The preview scrolls by dragging with the right button.
    QScroller::grabGesture(view.viewport(), QScroller::RightMouseButtonGesture);
    EXPECT_TRUE(QScroller::hasScroller(view.viewport()));
}

TEST(TSelection, ChordCursorsAndContexts)
{
    TPos p(1, 0, 0, 2, 0, 0, 8);
    TSelection sel(p);
    EXPECT_FALSE(sel.IsChordCursor());
    p.setHeadMask(-1);
    sel.setCursorPos(p);
    sel.setFarPos(p);
    EXPECT_TRUE(sel.IsChordCursor());
    sel.addItem(TPos(1, 0, 0, 3, 0, 0, 8));
    EXPECT_FALSE(sel.IsChordCursor());
    sel.RemoveContext();
    EXPECT_EQ(sel.cursorPos().context(), 0);
    EXPECT_EQ(sel.farPos().context(), 0);
    EXPECT_EQ(sel.items().first().context(), 0);
    sel.Reset();
    EXPECT_TRUE(sel.IsChordCursor());
}

TEST(TSelIterator, WalksItemsRangesCursorsAndTheWholeScore)
{
    Stavira lib;
    StaviraDoc *doc = pianoPiece(lib, 2);
    // Listed chords, with their masks.
    TSelection listed(TPos(0, 0, 0, 3, 0, 0, 0));
    TPos a(0, 0, 0, 5, 0, 0, 0), b(0, 1, 0, 4, 0, 0, 0);
    a.setHeadMask(1);
    b.setHeadMask(-1);
    listed.addItem(b);
    listed.addItem(a);
    TSelIterator items(doc, listed);
    ASSERT_TRUE(items.next());
    EXPECT_EQ(items.pos(), a);
    EXPECT_EQ(items.itemSel().head(), 0);
    EXPECT_TRUE(items.itemSel().IsChordCursor());
    ASSERT_TRUE(items.next());
    EXPECT_EQ(items.pos(), b);
    EXPECT_EQ(items.itemSel().head(), -1);
    EXPECT_FALSE(items.next());
    EXPECT_FALSE(items.next());
    // A range over both staves: the chords and rests starting in it.
    // From the pickup's chord (after the three signs) to the left hand's rest
    // in the first bar.
    TSelection range(TPos(0, 1, 0, 6, 0, 0, 0));
    range.setFarPos(TPos(0, 0, 0, 3, 0, 0, 0));
    TSelIterator r(doc, range);
    int rests = 0, chords = 0;
    while (r.next()) {
        EXPECT_NE(doc->noteObj(r.pos()), nullptr);
        (r.pos().headMask() == 0 ? rests : chords) += 1;
        EXPECT_EQ(r.itemSel().IsChordCursor(), r.pos().headMask() != 0);
    }
    EXPECT_EQ(r.count(), rests + chords);
    EXPECT_GE(rests, 1);
    // A cursor on a sign walks nothing; the whole score every chord and rest.
    TSelIterator sign(doc, TSelection(TPos(0, 0, 0, 0, 0, 0, 0)));
    EXPECT_FALSE(sign.next());
    TSelIterator all(doc, TSelection());
    int n = 0;
    while (all.next())
        ++n;
    EXPECT_EQ(n, doc->numNoteObjs(TPos(0, 0, 0, 0, 0, 0, 0)) + doc->numNoteObjs(TPos(0, 1, 0, 0, 0, 0, 0)) - 6);
    TSelIterator none(nullptr, TSelection());
    EXPECT_FALSE(none.next());
}

// --- the score view's strip: one page per bar under the time axis

// The score view's document: empty strip systems of a piano layout, the page
// as high as the system plus 10 mm above and below, no distance before the
// system.
StaviraDoc *stripDoc(Stavira &lib, const QVector<int> &widths, int pageHeight)
{
    StaviraDoc *strip = lib.createEmptyDoc("doc");
    ScoreLayoutTemplateParams p;
    p.systemCount = widths.size();
    p.staffKeys = {0, 0};
    p.voicesPerStaff = {1, 1};
    p.pageSize = QSize(21000, pageHeight);
    p.margins = QMargins(0, 1000, 0, 1000);
    p.justifyLastSystem = true;
    p.firstPageNumber = 1;
    if (!strip->layout()->createEmptyTemplate(p, staviratest::pianoLayout().toUtf8()))
        return nullptr;
    for (int s = 1; s < widths.size(); ++s)
        strip->setExplSystemDuration(s, 1536);
    strip->setSpecialPageWidths(widths);
    return strip;
}

// The score view's set-up of the page view: one row of pages without gaps,
// scroll bars hidden, any zoom, everything white but the page frames (kept on
// so that the pages' edges can be found in the picture).
void scoreViewSetUp(View &v)
{
    v.setCursorFlags(0, 255);
    v.enableDragScroll(false);
    v.enableKinScroll(false);
    v.enableWheelScroll(false);
    v.setMinZoom(0);
    v.setMaxZoom(1.7976931348623157e308);
    v.enableTouchZoom(false);
    v.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v.setPixPerMm(3.7795275590551185);
    v.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    v.setPageMode(1);
    v.setPageMultiNumCols(2147483647);
    v.setPageGap(0);
    v.setPaperColor(Qt::white);
    v.setGroundColor(Qt::white);
    v.setNoPageGroundColor(Qt::white);
}

// What the caller's scroll helper does: each bar at its minimum plus the offset.
void setScrollPos(View &v, QPoint pos)
{
    v.horizontalScrollBar()->setValue(v.horizontalScrollBar()->minimum() + pos.x());
    v.verticalScrollBar()->setValue(v.verticalScrollBar()->minimum() + pos.y());
}

// Page i's left edge in viewport pixels as the time axis has it.
double expectedLeft(const QVector<int> &widths, int page, double zoom, int scroll)
{
    qint64 sum = 0;
    for (int i = 0; i < page; ++i)
        sum += std::min(widths[i], 500000);
    return double(sum) * 0.03779527559055119 * zoom - scroll;
}

// Columns of a picture's row where a page frame line is drawn.
std::vector<int> frameColumns(const QImage &img, int y)
{
    std::vector<int> cols;
    for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, y).lightness() < 200)
            cols.push_back(x);
    return cols;
}

QVector<int> stripWidths(int n, int seed)
{
    QVector<int> w;
    for (int i = 0; i < n; ++i)
        w << 1500 + (i * 7919 + seed) % 3100;
    return w;
}

TEST_F(StaviraView, StripPagesLineUpWithTheTimeAxisAtEveryZoomAndScroll)
{
    Stavira lib2;
    QVector<int> widths = stripWidths(60, 11);
    StaviraDoc *strip = stripDoc(lib2, widths, 5600);
    ASSERT_NE(strip, nullptr);
    View v;
    scoreViewSetUp(v);
    v.resize(800, 300);
    v.show();
    v.setDoc(strip);
    struct Row
    {
        double zoom;
        int scroll;
    };
    const Row rows[] = {{1.0, 0}, {1.0, 1}, {1.0, 333}, {0.5, 0}, {0.5, 1234}, {1.37, 77}, {2.5, 1999}, {0.31, 5}};
    for (int widthSet = 0; widthSet < 2; ++widthSet) {
        if (widthSet == 1) {
            // New widths (a zoom of the time axis): the pages follow.
            widths = stripWidths(60, 2903);
            strip->setSpecialPageWidths(widths);
            v.invalidatePages();
        }
        for (const Row &row : rows) {
            SCOPED_TRACE(testing::Message() << "widths " << widthSet << " zoom " << row.zoom << " scroll " << row.scroll);
            v.setZoom(row.zoom);
            setScrollPos(v, QPoint(row.scroll, 0));
            ASSERT_EQ(v.horizontalScrollBar()->value() - v.horizontalScrollBar()->minimum(), row.scroll);
            const QImage img = v.viewport()->grab().toImage();
            // A row inside the upper margin: paper and the frames' left edges only.
            const int y = v.mapFromScene(QPointF(0, 500)).y();
            const std::vector<int> cols = frameColumns(img, y);
            int seen = 0;
            for (int i = 0; i < widths.size(); ++i) {
                const double left = expectedLeft(widths, i, row.zoom, row.scroll);
                EXPECT_NEAR(v.mapFromScene(v.pageRect(i).topLeft()).x(), left, 1.0) << "page " << i;
                if (left < 1 || left > img.width() - 2)
                    continue;
                ++seen;
                const bool drawn = std::any_of(cols.begin(), cols.end(), [&](int x) { return std::abs(x - left) <= 1.0; });
                EXPECT_TRUE(drawn) << "page " << i << " at " << left;
            }
            EXPECT_GE(seen, 2);
        }
    }
    // Zooms that cannot be shown keep the last good one, and the pages stay put.
    const double before = v.mapFromScene(v.pageRect(7).topLeft()).x();
    for (double bad : {0.0, 1.7976931348623157e308, std::nan(""), -1.0, double(INFINITY)}) {
        v.setZoom(bad);
        EXPECT_EQ(v.zoom(), 0.31) << bad;
        EXPECT_EQ(v.mapFromScene(v.pageRect(7).topLeft()).x(), before) << bad;
    }
}

TEST_F(StaviraView, StripWidthsBeyondTheIntRangeStayFiniteAndReachable)
{
    Stavira lib2;
    // Widths that sum far beyond the int range, each beyond 5 m.
    const QVector<int> widths(3000, INT_MAX);
    StaviraDoc *strip = stripDoc(lib2, widths, 5600);
    ASSERT_NE(strip, nullptr);
    View v;
    scoreViewSetUp(v);
    v.resize(800, 300);
    v.show();
    v.setDoc(strip);
    ASSERT_EQ(v.numPages(), 3000);
    EXPECT_EQ(v.pageRect(2999), QRectF(2999.0 * 500000, 0, 500000, 5600));
    // The smallest and the largest zoom the view shows, and one between.
    for (double zoom : {1.0, 1.0000001e-6, 1e6}) {
        SCOPED_TRACE(zoom);
        v.setZoom(zoom);
        ASSERT_EQ(v.zoom(), zoom);
        QScrollBar *h = v.horizontalScrollBar();
        EXPECT_LE(h->minimum(), h->maximum());
        EXPECT_GE(h->minimum(), 0);
        // A scroll offset deep inside, and the end.
        const int range = h->maximum() - h->minimum();
        for (int scroll : {std::min(1000, range), range}) {
            setScrollPos(v, QPoint(scroll, 0));
            const int offset = h->value() - h->minimum();
            EXPECT_EQ(offset, scroll);
            // Every page that the bars reach stands where the time axis has it.
            const int page = int(std::min(2999.0, (offset + 400) / (500000 * 0.03779527559055119 * zoom)));
            EXPECT_NEAR(v.mapFromScene(v.pageRect(page).topLeft()).x(), expectedLeft(widths, page, zoom, offset), 1.0);
            const QImage img = v.viewport()->grab().toImage();
            EXPECT_EQ(img.size(), v.viewport()->size());
        }
    }
}

TEST_F(StaviraView, StripSystemsLowerThan10mmKeepTheTopMargin)
{
    // One staff of 4 spaces of 1.8 mm is 7.2 mm high: the page is 27.2 mm, the
    // top margin 10 mm as for any taller page.
    Stavira lib2;
    StaviraDoc *low = lib2.createEmptyDoc("low");
    StaviraDoc *high = lib2.createEmptyDoc("high");
    for (StaviraDoc *d : {low, high}) {
        ScoreLayoutTemplateParams p;
        p.systemCount = 2;
        p.voicesPerStaff = {1};
        p.pageSize = QSize(21000, d == low ? 2720 : 9000);
        p.margins = QMargins(0, 1000, 0, 1000);
        const QString layout = QStringLiteral("<layout><distances><staffLines normal=\"1.8\"/></distances><staves>"
                                              "<staffLayout description=\"S\"><notation defaultClef=\"treble\"/>"
                                              "<distances top=\"2\" bottom=\"2\"/><sound instr=\"0\"/></staffLayout>"
                                              "</staves></layout>");
        ASSERT_TRUE(d->layout()->createEmptyTemplate(p, layout.toUtf8()));
        d->setSpecialPageWidths({3000, 3000});
    }
    View v;
    v.resize(400, 300);
    v.show();
    v.setDoc(high);
    const TSelection caret(TPos(1, 0, 0, 0, 0, 0, 0));
    const QRectF highCaret = v.cursorRect(caret).translated(0, -v.pageRect(1).top());
    ASSERT_TRUE(highCaret.isValid());
    v.setDoc(low);
    ASSERT_EQ(v.pageRect(1).height(), 2720);
    const QRectF lowCaret = v.cursorRect(caret).translated(0, -v.pageRect(1).top());
    EXPECT_DOUBLE_EQ(lowCaret.top(), highCaret.top());
    // The caret reaches 1.5 spaces above the top line and 1.5 below the bottom one.
    EXPECT_DOUBLE_EQ(lowCaret.top(), 1000 - 1.5 * 180);
    EXPECT_DOUBLE_EQ(lowCaret.bottom(), 1000 + 5.5 * 180);
}

// The signature column's one system (signs, 2 staff spaces asked before it,
// on a page as high as the system and its margins) stands level with the
// score view's strip (no distance asked), staff by staff, so the signs sit
// beside the staves they belong to.
TEST_F(StaviraView, SignatureColumnStavesLineUpWithTheScoreView)
{
    Stavira lib2;
    // Two staves of 8 spaces of 1.8 mm: 28.8 mm, plus 10 mm above and below.
    const int pageHeight = 2880 + 2000;
    StaviraDoc *strip = stripDoc(lib2, {3000, 4000}, pageHeight);
    ASSERT_NE(strip, nullptr);
    StaviraDoc *column = lib2.createEmptyDoc("doc");
    ScoreLayoutTemplateParams p;
    p.systemCount = 1;
    p.firstSystemSigns = true;
    p.staffKeys = {-3, -3};
    p.voicesPerStaff = {1, 1};
    p.pageSize = QSize(21000, pageHeight);
    p.margins = QMargins(0, 1000, 0, 1000);
    p.justifyLastSystem = true;
    p.systemDistTop = 2;
    p.systemDistBetween = -1;
    p.hideStaffNames = true;
    ASSERT_TRUE(column->layout()->createEmptyTemplate(p, staviratest::pianoLayout().toUtf8()));
    View score, sig;
    score.setDoc(strip);
    sig.setPageMode(1);
    sig.setPageMultiNumCols(1);
    sig.setPageGap(0);
    sig.setDoc(column);
    for (int staff = 0; staff < 2; ++staff) {
        const QRectF inScore = score.cursorRect(TSelection(TPos(1, staff, 0, 0, 0, 0, 0)));
        const QRectF inColumn = sig.cursorRect(TSelection(TPos(0, staff, 0, 0, 0, 0, 0)));
        ASSERT_TRUE(inScore.isValid() && inColumn.isValid()) << staff;
        EXPECT_NEAR(inColumn.top() - sig.pageRect(0).top(), inScore.top() - score.pageRect(1).top(), 1.0) << staff;
        EXPECT_NEAR(inColumn.bottom() - sig.pageRect(0).top(), inScore.bottom() - score.pageRect(1).top(), 1.0) << staff;
    }
    // On a page with room the distance stands as asked.
    p.pageSize = QSize(21000, 29700);
    StaviraDoc *page = lib2.createEmptyDoc("page");
    ASSERT_TRUE(page->layout()->createEmptyTemplate(p, staviratest::pianoLayout().toUtf8()));
    View roomy;
    roomy.setDoc(page);
    EXPECT_NEAR(roomy.cursorRect(TSelection(TPos(0, 0, 0, 0, 0, 0, 0))).top(),
                sig.cursorRect(TSelection(TPos(0, 0, 0, 0, 0, 0, 0))).top() + 2 * 180, 1.0);
}

// Positions that the document does not have: no rectangle, no count.
TEST_F(StaviraView, OutOfRangePositionsGiveNothing)
{
    view.setDoc(doc);
    const TPos good(1, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(view.noteObjItemRect(good, 0, false).isValid());
    struct Row
    {
        TPos pos;
        const char *what;
    };
    const Row rows[] = {
        {TPos(99, 0, 0, 0, 0, 0, 0), "system beyond"},     {TPos(INT_MAX, 0, 0, 0, 0, 0, 0), "system INT_MAX"},
        {TPos(INT_MIN, 0, 0, 0, 0, 0, 0), "system INT_MIN"}, {TPos(1, 2, 0, 0, 0, 0, 0), "staff beyond"},
        {TPos(1, -3, 0, 0, 0, 0, 0), "staff negative"},     {TPos(1, INT_MAX, 0, 0, 0, 0, 0), "staff INT_MAX"},
        {TPos(1, 0, 1, 0, 0, 0, 0), "voice beyond"},        {TPos(1, 0, INT_MIN, 0, 0, 0, 0), "voice INT_MIN"},
        {TPos(1, 0, 0, 500, 0, 0, 0), "index beyond"},      {TPos(1, 0, 0, INT_MAX, 0, 0, 0), "index INT_MAX"},
        {TPos(1, 0, 0, -1, 0, 0, 0), "index negative"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(view.noteObjItemRect(row.pos, -1, true).isValid());
        EXPECT_FALSE(view.noteObjItemRect(row.pos, 0, false).isValid());
        EXPECT_EQ(doc->noteObj(row.pos), nullptr);
        if (row.pos.system() < 0 || row.pos.system() >= doc->numSystems() || row.pos.staff() != 0 || row.pos.voice() != 0) {
            EXPECT_EQ(doc->numNoteObjs(row.pos), 0);
        }
    }
    // A head at or beyond the chord's note count.
    const int heads = int(doc->noteObj(good)->chord.notes.size());
    for (int head : {heads, heads + 1, INT_MAX})
        EXPECT_FALSE(view.noteObjItemRect(good, head, false).isValid()) << head;
    // Systems the document does not have give no caret, times far out no hang.
    for (int system : {99, INT_MAX, INT_MIN})
        EXPECT_FALSE(view.cursorRect(TSelection(TPos(system, 0, 0, 0, 0, 0, 0))).isValid()) << system;
    TPos far;
    far.SetFromSysTime(doc, 1, INT_MAX, 0, 0);
    EXPECT_EQ(far.noteObj(), doc->numNoteObjs(far));
    EXPECT_TRUE(view.cursorRect(TSelection(far)).isValid());
    TPos anyVoice(1, -1, -1, 0, INT_MAX, 0, 0);
    anyVoice.MakeValid(doc);
    EXPECT_GE(anyVoice.sysTime(), 0);
    // A selection listing heads the chord does not have draws without them.
    TSelection sel;
    TPos heady = good;
    heady.setHeadMask(int(0xfffffff0u));
    sel.addItem(heady);
    view.setSelection(sel, false, false);
    view.viewport()->grab();
}

// --- selections set by the caller, as the score view sets them

TEST_F(StaviraView, CallerSelectionsAreDrawnUnderCursorFlagsZeroAndTwo)
{
    view.setDoc(doc);
    view.setZoom(1.5);
    view.setSelectionPen(Qt::NoPen);
    // The score view's selection colour, "#f0ffc600".
    view.setSelectionBrush(QColor::fromRgba(0xf0ffc600));
    const TPos from(1, 0, 0, 0, 0, 0, 0), to(1, 1, 0, 3, 0, 0, 0);
    const QRectF a = view.noteObjItemRect(from, -1, true), b = view.noteObjItemRect(TPos(1, 1, 0, 2, 0, 0, 0), -1, true);
    ASSERT_TRUE(a.isValid() && b.isValid());
    view.ensureVisible(a.united(b));
    // A range as the tone cursor's mirroring fills it: an empty selection with
    // far end and cursor.
    TSelection range;
    range.setFarPos(from);
    range.setCursorPos(to);
    ASSERT_FALSE(range.isWholeScore());
    // The chords one by one, as the note form fills it.
    TSelection listed;
    TPos chordPos = from;
    chordPos.setHeadMask(-1);
    listed.addItem(chordPos);

    auto render = [&](int flags, const TSelection &sel) {
        view.setCursorFlags(flags, 255);
        view.setSelection(sel, false, false);
        return view.viewport()->grab().toImage();
    };
    auto differing = [](const QImage &x, const QImage &y) {
        int n = 0;
        for (int j = 0; j < x.height(); ++j)
            for (int i = 0; i < x.width(); ++i)
                n += x.pixel(i, j) != y.pixel(i, j);
        return n;
    };
    const auto yellowish = [](const QColor &c) { return c.red() > 235 && c.green() > 170 && c.green() < 225 && c.blue() < 60; };
    const auto countYellowish = [&](const QImage &img) {
        int n = 0;
        for (int j = 0; j < img.height(); ++j)
            for (int i = 0; i < img.width(); ++i)
                n += yellowish(img.pixelColor(i, j));
        return n;
    };
    const QImage plain = render(0, TSelection());
    for (int flags : {0, 2}) {
        SCOPED_TRACE(flags);
        const QImage withRange = render(flags, range);
        EXPECT_GT(differing(plain, withRange), 100);
        // In the selection's colour: from the first chord down to the second staff.
        EXPECT_EQ(countYellowish(plain), 0);
        EXPECT_GT(countYellowish(withRange), 1000);
        const QColor inside = withRange.pixelColor(at(QPointF(a.left() + 10, b.bottom() + 40)));
        EXPECT_TRUE(yellowish(inside)) << inside.name().toStdString();
        EXPECT_GT(differing(plain, render(flags, listed)), 20);
    }
    EXPECT_EQ(differing(render(0, range), render(2, range)), 0);
    // The adjust band under the range, with its count, when the caller gives it a brush.
    const QImage noBand = render(0, range);
    view.setSelAdjustBrush(QColor::fromRgba(0x24000000));
    view.setSelAdjustNumberColor(Qt::white);
    EXPECT_GT(differing(noBand, render(0, range)), 100);
    EXPECT_EQ(differing(render(0, range), render(2, range)), 0);
    // Only bit 1 draws the caret: 3 is 2 with the caret.
    const QRectF caret = view.cursorRect(range);
    ASSERT_TRUE(caret.isValid());
    const QImage three = render(3, range);
    EXPECT_GT(differing(render(2, range), three), 0);
    EXPECT_EQ(three.pixelColor(at(caret.center())), QColor(0x00, 0x50, 0xc8));
    // A cursor alone draws nothing without the caret.
    EXPECT_EQ(differing(plain, render(0, TSelection(to))), 0);
}

TEST(TSelection, PositionsSetByTheCallerEndTheWholeScore)
{
    Stavira lib;
    StaviraDoc *doc = pianoPiece(lib, 2);
    const TPos from(0, 0, 0, 3, 0, 0, 0), to(0, 1, 0, 6, 0, 0, 0);
    TSelection made(to);
    made.setFarPos(from);
    TSelection filled;
    filled.setFarPos(from);
    EXPECT_FALSE(filled.isWholeScore());
    filled.setCursorPos(to);
    EXPECT_EQ(filled, made);
    EXPECT_FALSE(filled.isCursor());
    // It walks the range, not the whole score.
    auto walk = [&](const TSelection &sel) {
        std::vector<TPos> out;
        TSelIterator it(doc, sel);
        while (it.next())
            out.push_back(it.pos());
        return out;
    };
    EXPECT_EQ(walk(filled), walk(made));
    EXPECT_LT(walk(filled).size(), walk(TSelection()).size());
    // The cursor alone set: a range from the score's start to it.
    TSelection cursorOnly;
    cursorOnly.setCursorPos(to);
    EXPECT_FALSE(cursorOnly.isWholeScore());
    EXPECT_EQ(cursorOnly.StartPos(), TPos());
    // Both ends equal: a cursor.
    TSelection caret;
    caret.setCursorPos(to);
    caret.setFarPos(to);
    EXPECT_TRUE(caret.isCursor());
    EXPECT_EQ(caret, TSelection(to));
}

} // namespace
