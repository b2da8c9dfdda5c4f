// The page preview with real widgets offscreen: its set-up, one page width in
// view after every resize, drawing all pages, and the cursor of the export tab.
#include "gui/recogDoc/ScoreMiniPreview.h"

#include "ExportDlgWorld.h"
#include "StaviraDoc.h"
#include "kernel/recogDoc/RecogExport.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>

using testing::marisco::ExportDlgWorld;

namespace {

// Fixture for the preview tests: buildScore() exports the shared recording onto pages of a chosen
// size, which decides how many pages there are, and pageWidthInView() converts a page width to
// viewport pixels so that it can be compared with the viewport's width.
class ScoreMiniPreviewTest : public ::testing::Test
{
protected:
    // The recording's score on small pages, so that it takes several.
    StaviraDoc *buildScore(double pageWidth, double pageHeight)
    {
        // A null document is passed on as a null score. The callers assert on it and print
        // ExportDlgWorld::error(), so a world that could not be built shows its reason.
        RecogDoc *doc = ExportDlgWorld::doc();
        if (!doc)
            return nullptr;
        // Made after the world: the export takes the kernel's score library.
        exporter = std::make_unique<RecogExport>();
        RecogExportSettings s = doc->exportSettings();
        s.pageWidth = pageWidth;
        s.pageHeight = pageHeight;
        s.margins = QMargins(500, 500, 500, 500);
        s.uniformFill = true;
        // One bar per system makes the score tall, so that 6000 x 6000 pages cannot hold it on a
        // single page.
        s.barsPerSystem = 1;
        exporter->setSettings(s);
        return exporter->buildDoc(doc);
    }

    // The width of one page with the gaps on both sides, in viewport pixels.
    static double pageWidthInView(const ScoreMiniPreview &v)
    {
        // The gap of 500 counts once on each side. A page 21000 wide gives 22000 scene units; at
        // zoom 1 and 4 pixels per mm that is 22000 * 4 / 100 = 880 pixels.
        const double sceneW = v.pageRect(0).width() + 2.0 * 500;
        return sceneW * v.zoom() * v.pixPerMm() / 100.0;
    }

    // A member, so it outlives the views, which are locals of the test bodies and still show the
    // built score when they are destroyed.
    std::unique_ptr<RecogExport> exporter;
};

TEST_F(ScoreMiniPreviewTest, StartsAsAReadOnlyPageViewWithoutFocus)
{
    ScoreMiniPreview v;
    EXPECT_EQ(v.sizeHint(), QSize(650, 450));
    EXPECT_EQ(v.cursorFlags(), 0);
    EXPECT_EQ(v.interactionFlags(), 0);
    EXPECT_EQ(v.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(v.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(v.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(v.alignment(), Qt::AlignTop | Qt::AlignHCenter);
    EXPECT_EQ(v.minZoom(), 0.0);
    EXPECT_EQ(v.maxZoom(), DBL_MAX);
    EXPECT_GT(v.scrollOptions().smoothSec, 0.0);
    EXPECT_EQ(v.forceDrawAllPages(), 0);
}

TEST_F(ScoreMiniPreviewTest, EnableCursorShowsCaretAndSelectionAndSelectsByClicking)
{
    ScoreMiniPreview v;
    v.enableCursor();
    EXPECT_EQ(v.cursorFlags(), StaviraView::CURSOR_CARET | StaviraView::CURSOR_SELECTION);
    EXPECT_EQ(v.interactionFlags(), int(StaviraView::INTERACT_SELECT));
}

TEST_F(ScoreMiniPreviewTest, DrawsEveryPageOnceAndCountsThem)
{
    StaviraDoc *score = buildScore(6000, 6000);
    ASSERT_NE(score, nullptr) << ExportDlgWorld::error().toStdString();
    ScoreMiniPreview v;
    v.resize(400, 300);
    v.setDocFitWidth(score);
    // Attached after the document is set, so that only signals of the forced drawing are counted.
    QSignalSpy drawing(&v, &StaviraView::si_pageDrawing);
    const int pages = v.forceDrawAllPages();
    // With a single page the first and last index would coincide and the checks below would say
    // little.
    EXPECT_GT(pages, 1);
    EXPECT_EQ(pages, v.numPages());
    EXPECT_EQ(drawing.count(), pages);
    EXPECT_EQ(drawing.first().at(0).toInt(), 0);
    EXPECT_EQ(drawing.last().at(0).toInt(), pages - 1);
}

TEST_F(ScoreMiniPreviewTest, NoDocumentInBetweenShowsTheNextFromItsTop)
{
    StaviraDoc *score = buildScore(6000, 6000);
    ASSERT_NE(score, nullptr) << ExportDlgWorld::error().toStdString();
    ScoreMiniPreview v;
    v.resize(300, 200);
    v.show();
    v.setDocFitWidth(score);
    QScrollBar *bar = v.verticalScrollBar();
    // Without a scroll range the position would be at the top anyway, and the last check would
    // pass for nothing.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    v.setDocFitWidth(nullptr);
    EXPECT_EQ(v.doc(), nullptr);
    EXPECT_EQ(v.forceDrawAllPages(), 0);
    v.setDocFitWidth(score);
    EXPECT_EQ(bar->value(), bar->minimum());
}

struct ResizeCase
{
    // Becomes part of the test's name through the generator below, so it must be unique and made
    // of letters and digits.
    const char *name;
    QSize size;
};

class ScoreMiniPreviewResize : public ScoreMiniPreviewTest, public ::testing::WithParamInterface<ResizeCase>
{
};

TEST_P(ScoreMiniPreviewResize, EveryResizeKeepsOnePageWidthInView)
{
    StaviraDoc *score = buildScore(21000, 29700);
    ASSERT_NE(score, nullptr) << ExportDlgWorld::error().toStdString();
    ScoreMiniPreview v;
    v.resize(650, 450);
    v.show();
    v.setDocFitWidth(score);
    EXPECT_NEAR(pageWidthInView(v), v.viewport()->width(), 1.0);
    v.resize(GetParam().size);
    QCoreApplication::processEvents();
    // The widget must really have taken the size. If a minimum size held it back, the case would
    // measure another width than it names.
    ASSERT_EQ(v.size(), GetParam().size);
    EXPECT_NEAR(pageWidthInView(v), v.viewport()->width(), 1.0);
}

// All cases start from 650 x 450: Wider and Narrower change the width, Taller the height alone,
// and Tiny both.
INSTANTIATE_TEST_SUITE_P(, ScoreMiniPreviewResize,
                         ::testing::Values(ResizeCase{"Wider", QSize(1200, 450)}, ResizeCase{"Narrower", QSize(200, 450)},
                                           ResizeCase{"Taller", QSize(650, 1400)},
                                           ResizeCase{"Tiny", QSize(60, 40)}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
