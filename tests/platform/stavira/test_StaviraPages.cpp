// Pages of a score document painted into images and written as PDF, checked
// by where the ink lies.
#include "StaviraPages.h"
#include "StaviraTestScores.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>

#include <numeric>

#include "TestSupport.h"

namespace {

using staviratest::divideUniform;
using staviratest::pianoPiece;

// A page painted at 0.05 pixels per 1/100 mm (0.5 pixels per mm).
QImage paint(StaviraPages &pages, int page, double scale = 0.05)
{
    const QSizeF size = pages.pageSize(page);
    QImage img(int(size.width() * scale), int(size.height() * scale), QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(scale, scale);
    pages.paintPage(&p, page);
    return img;
}

bool inkAt(const QImage &img, int x, int y)
{
    return qGray(img.pixel(x, y)) < 160;
}

// Rows with ink across most of the width between x0 and x1.
std::vector<int> lineRows(const QImage &img, int x0, int x1)
{
    std::vector<int> rows;
    for (int y = 0; y < img.height(); ++y) {
        int ink = 0;
        for (int x = x0; x < x1; ++x)
            ink += qGray(img.pixel(x, y)) < 200;
        if (ink > (x1 - x0) * 9 / 10)
            rows.push_back(y);
    }
    return rows;
}

TEST(StaviraPages, StavesStandWhereTheLayoutPutsThemAndInkStaysOnThePrintArea)
{
    Stavira lib;
    StaviraDoc *doc = pianoPiece(lib, 24, 2);
    ASSERT_TRUE(doc->divideScore(TSelection(), ScoreDivisionParams(), false));
    StaviraPages pages;
    pages.setDoc(doc);
    ASSERT_GE(pages.numPages(), 1);
    const double scale = 0.05;
    const QImage img = paint(pages, 0, scale);
    const StaviraPageLayout *lay = pages.layout();
    const StaviraPageLayout::Page &pg = lay->pages()[0];
    // The staff lines of the second system: ten rows 1.8 mm apart at its place.
    const StaviraPageLayout::SystemPlace &place = pg.systems[1];
    const std::vector<int> rows = lineRows(img, int(2100 * scale), int(18900 * scale));
    const double top = place.origin.y() + pages.system(1)->staffTop[0] * 180.0;
    for (int line = 0; line < 5; ++line) {
        const int y = int((top + line * 180.0) * scale);
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [y](int r) { return std::abs(r - y) <= 1; })) << "line " << line;
    }
    // No ink in the side margins (the staff names stand inside the print area).
    for (int y = 0; y < img.height(); ++y)
        for (int x : {int(1000 * scale), int(20000 * scale)})
            ASSERT_FALSE(inkAt(img, x, y)) << x << "," << y;
    // Nothing is drawn for a page that does not exist.
    QImage blank(10, 10, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    QPainter p(&blank);
    pages.paintPage(&p, 99);
    pages.paintPage(&p, -1);
    p.end();
    EXPECT_EQ(blank.pixel(5, 5), qRgb(255, 255, 255));
}

TEST(StaviraPages, FollowsTheDocumentAndLetsGoOfIt)
{
    Stavira lib;
    StaviraDoc *doc = pianoPiece(lib, 40);
    StaviraPages pages;
    pages.setDoc(doc);
    const int undivided = pages.numPages();
    divideUniform(doc, 1);
    EXPECT_GT(pages.numPages(), undivided);
    EXPECT_EQ(pages.system(doc->numSystems() - 1)->system, doc->numSystems() - 1);
    EXPECT_EQ(pages.system(doc->numSystems()), nullptr);
    pages.setDoc(nullptr);
    EXPECT_EQ(pages.numPages(), 0);
    EXPECT_TRUE(pages.pageSize(0).isEmpty());
}

TEST(StaviraPages, WritesOnePdfPagePerPage)
{
    Stavira lib;
    StaviraDoc *doc = pianoPiece(lib, 40);
    divideUniform(doc, 2);
    StaviraPages pages;
    pages.setDoc(doc);
    ASSERT_GE(pages.numPages(), 2);
    const QString path = testing::marisco::makeTempDir("staviraPdf") + "/score.pdf";
    std::vector<int> before;
    {
        QPdfWriter writer(path);
        QString error;
        ASSERT_TRUE(pages.writePdf(&writer, error, [&](int page) { before.push_back(page); })) << error.toStdString();
    }
    std::vector<int> all(size_t(pages.numPages()));
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(before, all);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(pdf.count("/Type /Page") - pdf.count("/Type /Pages"), pages.numPages());
    // A writer that cannot open its file: painting cannot start.
    QPdfWriter bad("/nonexistent-folder/x.pdf");
    QString error;
    EXPECT_FALSE(pages.writePdf(&bad, error, nullptr));
    EXPECT_FALSE(error.isEmpty());
    // No document: nothing to write.
    StaviraPages none;
    EXPECT_FALSE(none.writePdf(&bad, error, nullptr));
}

} // namespace
