// Pages of a score document: paper, margins and orientation, the systems on
// the pages, page objects, the painted pages and the PDF.
#include "StaviraPages.h"
#include "StaviraPainter.h"
#include "StaviraTestScores.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

TEST(StaviraPagesScratch, WritesSample)
{
    Stavira lib;
    StaviraDoc *doc = staviratest::pianoPiece(lib, 24, 2);
    ASSERT_NE(doc, nullptr);
    ScoreDivisionParams div;
    ASSERT_TRUE(doc->divideScore(TSelection(), div, false));
    ScorePropsScore sp;
    sp.barNumberMode = 1;
    doc->setScoreProps(sp);
    StaviraPages pages;
    pages.setDoc(doc);
    ASSERT_GT(pages.numPages(), 0);
    const QSizeF size = pages.pageSize(0);
    const double s = 0.3;
    QImage img(1400, 500, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.translate(-900, -1050);
    p.scale(s, s);
    pages.paintPage(&p, 0);
    p.end();
    img.save("/tmp/sl/page0.png");
    QPdfWriter w("/tmp/sl/page.pdf");
    QString error;
    EXPECT_TRUE(pages.writePdf(&w, error, nullptr)) << error.toStdString();
}

} // namespace
