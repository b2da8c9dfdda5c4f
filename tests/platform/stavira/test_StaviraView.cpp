// The page view: documents shown and let go, zoom, page drawing and its
// signal, the caret and object rectangles, hover, clicks, selections, context
// clicks on the signs, scrolling by hand, selections and their iterator.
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

#include <cfloat>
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

} // namespace
