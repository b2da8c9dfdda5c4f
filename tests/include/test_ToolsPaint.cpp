// Painter guards, grey tables, voice colours and the include icons.
#include "IncludeIcon.h"
#include "ToolsPaint.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Gives each test a fresh painter on a small image. The image must be declared before the painter:
// members are built in this order and destroyed in reverse, so the painter ends before the image
// it draws on goes away.
class PainterGuard : public ::testing::Test
{
protected:
    PainterGuard() : image(8, 8, QImage::Format_ARGB32), painter(&image) {}
    QImage image;
    QPainter painter;
};

TEST_F(PainterGuard, PenSaverPutsBackTheOldPenOnceAndSolidPenShape)
{
    // Colour and width both differ from what the saver sets, so a restore that brought back only
    // one of them would fail the final comparison.
    const QPen original(Qt::blue, 3.0);
    painter.setPen(original);
    {
        PainterPenSaver saver(&painter, QColor(Qt::red), 2.5);
        const QPen set = painter.pen();
        EXPECT_EQ(set.color(), QColor(Qt::red));
        EXPECT_DOUBLE_EQ(set.widthF(), 2.5);
        EXPECT_EQ(set.style(), Qt::SolidLine);
        EXPECT_EQ(set.capStyle(), Qt::SquareCap);
        EXPECT_EQ(set.joinStyle(), Qt::BevelJoin);
        EXPECT_EQ(set.brush().style(), Qt::SolidPattern);
        // These two changes replace the current pen without saving it. The saver still holds the
        // blue pen from its construction, and that is what returns at the end of the scope.
        saver.setPenColor(Qt::green, 1.0);
        saver.setPen(QPen(Qt::yellow));
    }
    EXPECT_EQ(painter.pen(), original);
}

TEST_F(PainterGuard, PenSetAfterRestoreSurvivesTheSaversEnd)
{
    painter.setPen(QPen(Qt::blue));
    {
        PainterPenSaver saver(&painter, QPen(Qt::red));
        saver.restore();
        EXPECT_EQ(painter.pen().color(), QColor(Qt::blue));
        // The saver has already given its pen back, so it no longer owns the painter's state. If
        // its destructor restored once more, this cyan pen would be lost.
        painter.setPen(QPen(Qt::cyan));
        saver.restore(); // a second restore does nothing
        EXPECT_EQ(painter.pen().color(), QColor(Qt::cyan));
    }
    EXPECT_EQ(painter.pen().color(), QColor(Qt::cyan));
}

TEST_F(PainterGuard, SaveAndSetStartsASecondSave)
{
    painter.setPen(QPen(Qt::blue));
    painter.setBrush(QBrush(Qt::blue));
    painter.setOpacity(0.75);
    {
        PainterPenSaver pen(&painter, QPen(Qt::red));
        PainterBrushSaver brush(&painter, QBrush(Qt::red));
        PainterOpacitySaver opacity(&painter, 0.5);
        // After the early restores the painter is changed from outside. Each later save-and-set
        // call must store that newer state, so the scope ends with magenta and 0.25, not with the
        // blue and 0.75 of the first save.
        pen.restore();
        brush.restore();
        opacity.restore();
        painter.setPen(QPen(Qt::magenta));
        painter.setBrush(QBrush(Qt::magenta));
        painter.setOpacity(0.25);
        pen.saveAndSetPen(Qt::black, 4.0);
        brush.saveAndSetBrush(QBrush(Qt::black));
        opacity.saveAndSetOpacity(1.0);
        EXPECT_EQ(painter.pen().color(), QColor(Qt::black));
        EXPECT_EQ(painter.brush().color(), QColor(Qt::black));
        EXPECT_DOUBLE_EQ(painter.opacity(), 1.0);
    }
    EXPECT_EQ(painter.pen().color(), QColor(Qt::magenta));
    EXPECT_EQ(painter.brush().color(), QColor(Qt::magenta));
    EXPECT_DOUBLE_EQ(painter.opacity(), 0.25);
}

TEST_F(PainterGuard, BrushSetTwiceStillEndsWithTheBrushFromBefore)
{
    // The pattern matters as well as the colour: a restore that kept only the colour would return
    // a solid brush.
    const QBrush original(Qt::darkGreen, Qt::Dense4Pattern);
    painter.setBrush(original);
    {
        PainterBrushSaver saver(&painter, QBrush(Qt::red));
        saver.setBrush(QBrush(Qt::green));
        saver.setBrush(QBrush(Qt::blue));
        EXPECT_EQ(painter.brush().color(), QColor(Qt::blue));
    }
    EXPECT_EQ(painter.brush(), original);
}

TEST_F(PainterGuard, OpacityFontAndAntialiasComeBack)
{
    painter.setOpacity(0.6);
    QFont font = painter.font();
    font.setPointSize(31);
    painter.setFont(font);
    // Set explicitly, so the closing check does not depend on the painter's default.
    painter.setRenderHint(QPainter::Antialiasing, false);
    {
        PainterOpacitySaver opacity(&painter, 0.2);
        opacity.setOpacity(0.3);
        QFont other = font;
        other.setPointSize(7);
        PainterFontSaver fontSaver(&painter, other);
        PainterAntialiasSaver aa(&painter, true);
        EXPECT_DOUBLE_EQ(painter.opacity(), 0.3);
        EXPECT_EQ(painter.font().pointSize(), 7);
        EXPECT_TRUE(painter.testRenderHint(QPainter::Antialiasing));
        {
            // The inner saver stores the state it finds, which is on, and puts that back. Savers
            // of the same property must therefore end in reverse order of their creation, as
            // scopes ensure.
            PainterAntialiasSaver inner(&painter, false);
            EXPECT_FALSE(painter.testRenderHint(QPainter::Antialiasing));
        }
        EXPECT_TRUE(painter.testRenderHint(QPainter::Antialiasing));
    }
    EXPECT_DOUBLE_EQ(painter.opacity(), 0.6);
    EXPECT_EQ(painter.font().pointSize(), 31);
    EXPECT_FALSE(painter.testRenderHint(QPainter::Antialiasing));
}

TEST(GrayColorTables, FilledBeforeMainInBothDirections)
{
    // The size is asserted, not just expected, because the loop below indexes the tables up to
    // 255.
    ASSERT_EQ(GRAY_COLOR_TABLE.size(), 256);
    ASSERT_EQ(GRAY_COLOR_TABLE_INV.size(), 256);
    EXPECT_EQ(GRAY_COLOR_TABLE_INV[0], qRgba(255, 255, 255, 255));
    EXPECT_EQ(GRAY_COLOR_TABLE_INV[255], qRgba(0, 0, 0, 255));
    EXPECT_EQ(GRAY_COLOR_TABLE[128], qRgba(128, 128, 128, 255));
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(GRAY_COLOR_TABLE[i], qRgba(i, i, i, 255)) << i;
        EXPECT_EQ(GRAY_COLOR_TABLE_INV[i], GRAY_COLOR_TABLE[255 - i]) << i;
    }
    // An 8-bit picture mapped through the inverted table: strong is dark.
    QImage picture(2, 1, QImage::Format_Indexed8);
    picture.setColorTable(GRAY_COLOR_TABLE_INV);
    // In an indexed image setPixel takes a position in the colour table, not a colour. Position
    // 200 of the inverted table holds 255 - 200 = 55, which pixel() then returns as an opaque
    // grey.
    picture.setPixel(0, 0, 0);
    picture.setPixel(1, 0, 200);
    EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(picture.pixel(1, 0), qRgb(55, 55, 55));
}

TEST(VoiceColorTable, FiveColoursInOrderBuiltOnceAcrossThreads)
{
    // The vector has its full size before the threads start and each thread writes only its own
    // slot, so no lock is needed. Joining them all makes the results visible here.
    std::vector<const QVector<QColor> *> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &voiceColorTable(); });
    for (auto &t : threads)
        t.join();
    for (const auto *p : seen)
        EXPECT_EQ(p, &voiceColorTable());
    const QVector<QColor> &table = voiceColorTable();
    ASSERT_EQ(table.size(), 5);
    const char *expected[] = {"#c00000", "#00b050", "#7030a0", "#cc6600", "#0070c0"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(table[i], QColor(expected[i])) << i;
}

// Stands in for the application's icon source. It notes each name it is asked for and answers with
// a red square, which can be told from a built-in icon by its colour.
class RecordingProvider : public IncludeIconProvider
{
public:
    QIcon icon(QString name) override
    {
        asked << name;
        QPixmap pixmap(5, 5);
        pixmap.fill(Qt::red);
        return QIcon(pixmap);
    }
    QStringList asked;
};

class IncludeIcons : public ::testing::Test
{
protected:
    // The test installs a pointer to a local object. A failed assertion leaves the test body
    // early, so the reset is done here as well, or later tests would call a destroyed provider.
    void TearDown() override { setIncludeIconProvider(nullptr); }
};

TEST_F(IncludeIcons, BuiltInSetHoldsEveryNamedIconAsPng)
{
    QStringList names = {"accept", "midiGroup", "midiInstr", "sound", "musicTriplet", "musicKey0",
                         "musicAlter0", "musicAlterSh1", "musicAlterSh2", "musicAlterFl1", "musicAlterFl2",
                         "musicClefG", "musicClefG8va", "musicClefG8vb", "musicClefF", "musicClefF8va",
                         "musicClefF8vb", "musicClefF3", "musicClefC1", "musicClefC2", "musicClefC3",
                         "musicClefC4", "musicClefPerc"};
    for (int n = 1; n <= 6; ++n)
        names << QString("musicKeySh%1").arg(n) << QString("musicKeyFl%1").arg(n);
    for (int v : {1, 2, 4, 8, 16, 32})
        names << QString("musicNote%1").arg(v);
    for (int v : {0, 1, 2, 4, 8, 16, 32})
        names << QString("musicRest%1").arg(v);
    // The sum is 23 listed names, 12 key signatures, 6 notes and 7 rests. It guards the list
    // itself against a dropped name.
    ASSERT_EQ(names.size(), 48);
    for (const QString &name : names) {
        const QIcon icon = includeIcon(name);
        ASSERT_FALSE(icon.isNull()) << name.toStdString();
        // QIcon may give a smaller pixmap than requested but does not enlarge one, so the size
        // check fails if the stored picture is smaller than 32 by 32.
        const QImage image = icon.pixmap(32, 32).toImage();
        EXPECT_EQ(image.size(), QSize(32, 32)) << name.toStdString();
        // Drawn, not blank: some pixel carries ink.
        bool inked = false;
        for (int y = 0; y < image.height() && !inked; ++y)
            for (int x = 0; x < image.width() && !inked; ++x)
                inked = qAlpha(image.pixel(x, y)) > 128;
        EXPECT_TRUE(inked) << name.toStdString();
    }
    EXPECT_TRUE(QFile::exists(":/include/icons/accept.png"));
    // The pixmap is tested and not the icon, since a QIcon made from a file name is not null even
    // when the file does not exist.
    EXPECT_TRUE(includeIcon("noSuchIcon").pixmap(16, 16).isNull());
}

TEST_F(IncludeIcons, InstalledProviderIsAskedWithThePrefix)
{
    RecordingProvider provider;
    setIncludeIconProvider(&provider);
    const QIcon icon = includeIcon("accept");
    // The provider sees the name with "incl-" in front. The assertion must hold before the
    // answer's colour means anything.
    ASSERT_EQ(provider.asked, QStringList{"incl-accept"});
    EXPECT_EQ(icon.pixmap(5, 5).toImage().pixel(2, 2), qRgb(255, 0, 0));
    setIncludeIconProvider(nullptr);
    // With the provider removed the built-in set answers again. The count that stays at 1 proves
    // that the old provider was not asked.
    EXPECT_FALSE(includeIcon("accept").isNull());
    EXPECT_EQ(provider.asked.size(), 1);
}

} // namespace
