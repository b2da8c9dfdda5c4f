// marisco-analyze --score-pdf: a score file laid out on pages and written as
// PDF, checked with poppler's pdfinfo, pdffonts and pdftotext.
#include "AnalyzeRun.h"
#include "StaviraTestScores.h"
#include "TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Returns what the program printed. If it cannot be started the result is empty, which the callers
// notice through their own checks on the content.
QByteArray poppler(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

class ScorePdfTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp also skips the test body. Only pdfinfo is looked for; pdffonts and
        // pdftotext belong to the same package.
        if (!testing::marisco::haveTool("pdfinfo"))
            GTEST_SKIP() << "poppler-utils missing (tools/setup.sh installs them)";
        dir = testing::marisco::makeTempDir("scorePdf");
        score = dir + "/piece.vltx";
        // The document is used only while this object lives. The tests themselves need nothing but
        // the saved file.
        Stavira lib;
        // The 60 is the number of full bars; with the pickup it gives the 61 bars that the page
        // size test adds up.
        StaviraDoc *doc = staviratest::pianoPiece(lib, 60, 1);
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(lib.saveDoc(doc, score, Stavira::FILE_SCORE_XML, nullptr, false, true));
    }

    // Page size in points of the first page.
    QSizeF pageSize(const QString &pdf)
    {
        const QString info = QString::fromUtf8(poppler("pdfinfo", {pdf}));
        const QRegularExpressionMatch m = QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+) pts").match(info);
        // A default QSizeF measures -1 by -1, so output without a page size line fails the
        // comparison instead of passing by chance.
        return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
    }

    QString dir, score;
};

TEST_F(ScorePdfTool, PaperAndOrientationGiveThePageSize)
{
    struct Case
    {
        QStringList args;
        QSizeF points;
    };
    // The points follow from millimetres * 72 / 25.4: A4 with 210 x 297 mm gives 595.3 x 841.9.
    // The paper option counts in hundredths of a millimetre, so 21600 is 216 mm or 612.3 points,
    // and 27900 is 279 mm or 790.9.
    const QList<Case> cases = {{{}, QSizeF(595.3, 841.9)},
                               {{"--landscape"}, QSizeF(841.9, 595.3)},
                               {{"--paper", "21600x27900"}, QSizeF(612.3, 790.9)}};
    for (const Case &c : cases) {
        // Each case overwrites the same file, so its size and page count have to be read before
        // the next run.
        const QString pdf = dir + "/size.pdf";
        const ToolRun r = analyze(QStringList{"--score-pdf", score, pdf, "--json"} + c.args);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QSizeF size = pageSize(pdf);
        EXPECT_NEAR(size.width(), c.points.width(), 1.0) << c.args.join(' ').toStdString();
        EXPECT_NEAR(size.height(), c.points.height(), 1.0);
        const QJsonObject j = jsonOut(r);
        const QString info = QString::fromUtf8(poppler("pdfinfo", {pdf}));
        // The line break in the pattern ends the number; without it a reported 1 would also match
        // a PDF of 12 pages.
        EXPECT_TRUE(info.contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(j["pages"].toInt()))));
        // Bars per system add up to the grid's bars (pickup and 60 bars).
        int bars = 0;
        for (const QJsonValue &v : j["systemBars"].toArray())
            bars += v.toInt();
        EXPECT_EQ(bars, 61);
        // One entry per system, so the sum above covers the whole piece.
        EXPECT_EQ(j["systemBars"].toArray().size(), j["systems"].toInt());
    }
}

TEST_F(ScorePdfTool, FontsAreEmbeddedAndTextsExtractable)
{
    const QString pdf = dir + "/fonts.pdf";
    const ToolRun r = analyze({"--score-pdf", score, pdf, "--title", "Ein Stück", "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject j = jsonOut(r);
    const int pages = j["pages"].toInt();
    // With a single page the check that later pages carry no title would never run.
    ASSERT_GE(pages, 2);
    // pdffonts: a header of two lines, then one line per font with "emb" yes.
    const QStringList fonts = QString::fromUtf8(poppler("pdffonts", {pdf})).split('\n', Qt::SkipEmptyParts);
    // Two header lines alone would mean that no font was listed and the loop had nothing to check.
    ASSERT_GT(fonts.size(), 2);
    bool bravura = false;
    for (int i = 2; i < fonts.size(); ++i) {
        const QStringList cols = fonts[i].split(' ', Qt::SkipEmptyParts);
        ASSERT_GE(cols.size(), 5);
        // Counted from the end because font types such as "CID TrueType" contain spaces. The last
        // five columns are emb, sub, uni and the two numbers of the object ID, so emb is the fifth
        // from the right.
        EXPECT_EQ(cols[cols.size() - 5], QString("yes")) << fonts[i].toStdString();
        bravura = bravura || fonts[i].contains("Bravura", Qt::CaseInsensitive);
    }
    EXPECT_TRUE(bravura);
    // pdftotext -bbox: the title centred on page 1, each page's number lowest on it.
    const QString html = QString::fromUtf8(poppler("pdftotext", {"-bbox", pdf, "-"}));
    // The first piece is the text before page 1, so there is one piece more than pages, and page
    // index 0 is found in piece 1.
    const QStringList pageHtml = html.split("<page ");
    ASSERT_EQ(pageHtml.size(), pages + 1);
    const QRegularExpression word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (int page = 0; page < pages; ++page) {
        // The start values also stand for "not found": titleMax stays at -1 on a page without the
        // title, which is what the later pages are checked for.
        double lowest = -1, titleMin = 1e9, titleMax = -1;
        QString lowestText;
        auto it = word.globalMatch(pageHtml[page + 1]);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const double yMax = m.captured(4).toDouble();
            // In this output y grows downwards, so the word with the largest yMax is the lowest on
            // the page.
            if (yMax > lowest) {
                lowest = yMax;
                lowestText = m.captured(5);
            }
            if (m.captured(5) == "Ein" || m.captured(5) == QString::fromUtf8("Stück")) {
                // The title arrives as two separate words. The smallest left edge and the largest
                // right edge together give the extent of the whole line.
                titleMin = std::min(titleMin, m.captured(1).toDouble());
                titleMax = std::max(titleMax, m.captured(3).toDouble());
            }
        }
        EXPECT_EQ(lowestText, QString::number(page + 1)) << "page " << page;
        if (page == 0) {
            // The middle of the A4 width is 297.65 points. A missing title fails here too, because
            // titleMin would still be 1e9.
            EXPECT_NEAR((titleMin + titleMax) / 2, 595.3 / 2, 3.0);
        } else {
            EXPECT_LT(titleMax, 0);
        }
    }
}

TEST_F(ScorePdfTool, UnwritablePdfAndBadValuesExitWithTwo)
{
    ToolRun r = analyze({"--score-pdf", score, dir + "/no-such-folder/x.pdf"});
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_FALSE(QFile::exists(dir + "/no-such-folder/x.pdf"));
    // Each pair is appended to a command that is otherwise complete, so only the bad value can
    // cause the exit code 2.
    for (const QStringList &bad : QList<QStringList>{{"--paper", "0x100"},
                                                     {"--margins", "1,2,3"},
                                                     {"--bars-per-system", "0"},
                                                     {"--sys-dist-top", "100"}}) {
        r = analyze(QStringList{"--score-pdf", score, dir + "/bad.pdf"} + bad);
        EXPECT_EQ(r.code, 2) << bad.join(' ').toStdString();
    }
    // A score that cannot be loaded must not leave an empty PDF behind.
    r = analyze({"--score-pdf", dir + "/missing.vltx", dir + "/x.pdf"});
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(QFile::exists(dir + "/x.pdf"));
}

} // namespace
