// The clef icons, the staff clef painter and the symbol painter, checked by where
// their ink lies against the music font's own metrics (staff spaces from its
// metadata), and the one table of the maker's symbol codes.
#include "vltHelper/ClefIcons.h"

#include "ClefInk.h"
#include "MakerFontCodes.h"
#include "MusicFont.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QRawFont>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace VltHelper;
using clefink::inkBox;
using clefink::isBlack;
using clefink::isInk;

namespace {

// The button icon size as the style gives it.
class IconSizeStyle : public QProxyStyle
{
public:
    // The base style is created by its key, so metrics other than the button icon size come from
    // Fusion and do not vary with the desktop the tests run on.
    explicit IconSizeStyle(int size) : QProxyStyle("Fusion"), m_size(size) {}
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        return metric == PM_ButtonIconSize ? m_size : QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int m_size;
};

// Sets the application style for the length of a test. QApplication takes ownership of the new
// style, so nothing is deleted here. The destructor installs plain Fusion rather than whatever was
// set before. Create it before the icon is rendered, since the icon size is read from the style.
class StyleScope
{
public:
    explicit StyleScope(int iconSize) { QApplication::setStyle(new IconSizeStyle(iconSize)); }
    ~StyleScope() { QApplication::setStyle("Fusion"); }
};

// Opaque white ground, so that drawn pixels stand out by colour alone. The icon images differ:
// there the ground is transparent and the tests look at alpha as well.
QImage whiteImage(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    return img;
}

// Renders a button icon and returns its pixels at the logical size the renderer reported. The
// image is in device pixels, so it is larger than that size on a scaled display. Pass null for
// outputs that are not needed.
QImage iconImage(int code, bool tall, bool withStaff, QSize *logical = nullptr, QString *toolTip = nullptr)
{
    QSize size;
    QString tip;
    const QIcon icon = renderClefIcon(code, tall, withStaff, size, tip);
    if (logical)
        *logical = size;
    if (toolTip)
        *toolTip = tip;
    return icon.pixmap(size).toImage();
}

// The array order is the meaning of the low three bits of a clef code: 0 G, 1 C, 2 F, 3
// percussion. The index is not checked, so form must be 0 to 3; codes with forms 4 to 7 must not
// come here.
SmuflGlyph clefGlyph(int form)
{
    const SmuflGlyph glyphs[] = {SmuflGlyph::GClef, SmuflGlyph::CClef, SmuflGlyph::FClef, SmuflGlyph::PercussionClef};
    return glyphs[form];
}

// The rows a clef and its octave figure should cover on a staff with its top line
// at top and height h, from the font's metadata (one staff space = h / 4).
QPair<double, double> expectedRows(int code, int top, int h)
{
    const int form = code & 7, line = (code >> 3) & 7, octave = (code >> 6) & 3;
    const double sp = h / 4.0;
    const int y = top + line * h / 4;
    // The box is relative to the glyph's baseline with y growing downwards, so top is negative for
    // ink above the line and can be added to y directly.
    const QRectF clef = MusicFont::bbox(clefGlyph(form));
    double lo = y + clef.top() * sp, hi = y + clef.bottom() * sp;
    if (octave != 1) {
        // Height of the figure above the clef's line, in eighths of the staff height, by form. It
        // differs because the clefs reach up by different amounts.
        const int up[] = {10, 6, 4, 6};
        const int fy = (octave == 0 ? y - up[form] * h / 8 : y + 7 * h / 8) - h / 16;
        const QRectF eight = MusicFont::bbox(SmuflGlyph::Clef8);
        lo = std::min(lo, fy + eight.top() * sp);
        hi = std::max(hi, fy + eight.bottom() * sp);
    }
    return {lo, hi};
}

} // namespace

// ---- the code table

TEST(MakerFontCodes, EveryEntryNamesABravuraGlyphOfItsShape)
{
    const QJsonObject boxes =
        QJsonDocument::fromJson(MusicFont::metadataJson()).object().value("glyphBBoxes").toObject();
    // The size of 200 pixels does not matter to the result, as just the ratio of width to height
    // is compared; a large size keeps rounding small.
    const QRawFont font(MusicFont::fontData(), 200);
    ASSERT_TRUE(font.isValid());
    for (const MakerFontCodes::Entry *e = MakerFontCodes::begin(); e != MakerFontCodes::end(); ++e) {
        SCOPED_TRACE(e->smuflName);
        ASSERT_TRUE(boxes.contains(e->smuflName));
        ASSERT_TRUE(font.supportsCharacter(uint(e->smuflCode)));
        // The code point draws the named glyph: the ink has the metadata's aspect.
        const QJsonObject box = boxes.value(e->smuflName).toObject();
        // The metadata gives the north-east and south-west corners in staff spaces, so their
        // differences are the width and height.
        const double w = box["bBoxNE"].toArray()[0].toDouble() - box["bBoxSW"].toArray()[0].toDouble();
        const double h = box["bBoxNE"].toArray()[1].toDouble() - box["bBoxSW"].toArray()[1].toDouble();
        // A code point the font cannot map would yield index 0, the missing-glyph shape, whose
        // aspect would then be compared; the support check above rules that out first.
        const QVector<quint32> ix = font.glyphIndexesForString(QString::fromUcs4(&e->smuflCode, 1));
        const QRectF ink = font.pathForGlyph(ix.value(0)).boundingRect();
        EXPECT_NEAR(ink.width() / ink.height(), w / h, 0.05 * w / h);
    }
}

TEST(MakerFontCodes, SymbolCodesFollowTheFamilyRule)
{
    struct Row
    {
        int code;
        MakerFontCodes::Family family;
        char32_t makerCode;
        char32_t smufl;
    };
    // The rows sit on both sides of the limits. Up to 0x100 a code is moved up by 0xF000, so 0x41
    // becomes 0xF041; from 0x101 to 0xE000 and from 0xE001 on it stays as it is and just the
    // family changes. A smufl value of 0 means the table has no glyph.
    const Row rows[] = {
        {0x41, MakerFontCodes::Veltrano3, 0xF041, 0xE050},  {0xE5, MakerFontCodes::Veltrano3, 0xF0E5, 0xE0A4},
        {0x100, MakerFontCodes::Veltrano3, 0xF100, 0},      {0x42, MakerFontCodes::Veltrano3, 0xF042, 0},
        {0x101, MakerFontCodes::VltTune, 0x101, 0},         {0xE000, MakerFontCodes::VltTune, 0xE000, 0},
        {0xE001, MakerFontCodes::Veltrano4, 0xE001, 0},     {0xF041, MakerFontCodes::Veltrano4, 0xF041, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.code);
        MakerFontCodes::Family family;
        char32_t makerCode;
        MakerFontCodes::resolveSymbolCode(r.code, family, makerCode);
        EXPECT_EQ(family, r.family);
        EXPECT_EQ(makerCode, r.makerCode);
        EXPECT_EQ(MakerFontCodes::toSmufl(family, makerCode), r.smufl);
        // Text must be empty exactly when the table has no glyph, so callers can test the string
        // instead of the code.
        EXPECT_EQ(MakerFontCodes::symbolText(r.code).isEmpty(), r.smufl == 0);
    }
    EXPECT_TRUE(MakerFontCodes::symbolText(0).isEmpty());
    EXPECT_TRUE(MakerFontCodes::symbolText(-5).isEmpty());
}

// ---- renderClefIcon

struct IconSizeRow
{
    int buttonIconSize;
    // Tall is 3/2 of the icon size wide and twice that high, other is the icon size wide and 3/2
    // of it high, rounded down. For 13 the width is 19, and the tall height is 2 * 19 = 38, not
    // 39.
    QSize tall, other;
};

// Found by googletest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const IconSizeRow &r, std::ostream *os)
{
    *os << "button icon size " << r.buttonIconSize;
}

class renderClefIconSize : public testing::TestWithParam<IconSizeRow>
{
};

TEST_P(renderClefIconSize, FollowsTheStyleButtonIconSize)
{
    const IconSizeRow row = GetParam();
    StyleScope style(row.buttonIconSize);
    for (bool staff : {true, false}) {
        QSize logical;
        const QImage tall = iconImage(88, true, staff, &logical);
        EXPECT_EQ(logical, row.tall);
        // The pixmap carries the display's scale, while the logical size must not.
        EXPECT_EQ(tall.size(), row.tall * qApp->devicePixelRatio());
        iconImage(80, false, staff, &logical);
        EXPECT_EQ(logical, row.other);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, renderClefIconSize,
                         testing::Values(IconSizeRow{16, {24, 48}, {16, 24}}, IconSizeRow{13, {19, 38}, {13, 19}},
                                         IconSizeRow{32, {48, 96}, {32, 48}}));

TEST(renderClefIcon, StaffLinesAreGreyAndTheClefBlackAtItsLine)
{
    StyleScope style(32);
    QString tip;
    const QImage img = iconImage(88, true, true, nullptr, &tip);
    // The pixel positions below are for an unscaled display, so the test stops here if the image
    // has any other size.
    ASSERT_EQ(img.size(), QSize(48, 96));
    EXPECT_EQ(tip, "Violinschlüssel");
    // Line distance is a fifth of the width in whole pixels, 48 / 5 = 9, and the middle line lies
    // at half the height: the top line is at 48 - 18 = 30 and the rest follow at 39, 48, 57 and
    // 66.
    const int v = 48 / 5, top = 96 / 2 - 2 * v;
    // In the premultiplied format the colour channels are scaled by alpha. Converting first lets
    // the grey value be read on its own, even where a line is slightly transparent.
    const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
    for (int i = 0; i < 5; ++i) {
        // The lines run from x = 4 to 44; at the very left only the line is there.
        const QRgb p = argb.pixel(5, top + i * v);
        EXPECT_GT(qAlpha(p), 200) << i;
        EXPECT_NEAR(qGray(p), 128, 10) << i;
        EXPECT_EQ(qAlpha(argb.pixel(1, top + i * v)), 0) << i;
        // Two pixels below a line must be empty again, which bounds its thickness.
        EXPECT_EQ(qAlpha(argb.pixel(5, top + i * v + 2)), 0) << i;
    }
    const QRect clef = inkBox(img, isBlack);
    // The staff height is four line distances, 36 pixels, so a staff space is 9 and the clef's
    // baseline is at 30 + 27 = 57.
    const auto rows = expectedRows(88, top, 4 * v);
    EXPECT_NEAR(clef.top(), rows.first, 2.0);
    EXPECT_NEAR(clef.bottom(), rows.second, 2.0);
    EXPECT_NEAR(clef.center().x(), 24, 2.5);
}

TEST(renderClefIcon, LineButtonsHaveBlackLines)
{
    StyleScope style(32);
    const QImage img = iconImage(71, false, true).convertToFormat(QImage::Format_ARGB32);
    const int v = 32 / 5, top = 48 / 2 - 2 * v;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(isBlack(img.pixel(4, top + i * v))) << i;
    // The marker stands on the top line, right of the middle's left edge.
    const QRect marker = inkBox(img, isBlack, QRect(8, 0, 20, 48));
    EXPECT_LE(marker.top(), top);
    EXPECT_GE(marker.bottom(), top);
}

TEST(renderClefIcon, MoreButtonShowsDotsAndItsTip)
{
    StyleScope style(32);
    QString tip;
    const QImage img = iconImage(254, true, false, nullptr, &tip);
    EXPECT_EQ(tip, "Mehr...");
    const QRect dots = inkBox(img, isInk);
    ASSERT_FALSE(dots.isEmpty());
    EXPECT_NEAR(dots.center().x(), img.width() / 2, 3);
    EXPECT_NEAR(dots.center().y(), img.height() / 2, 6);
}

TEST(renderClefIcon, FormButtonsShowTheGlyphAloneAndNoClefNothing)
{
    StyleScope style(32);
    for (int code : {80, 81, 82, 83}) {
        // Starts non-empty to prove that the renderer clears the tip rather than leaving the
        // caller's text.
        QString tip = "x";
        const QImage img = iconImage(code, false, false, nullptr, &tip);
        EXPECT_TRUE(tip.isEmpty());
        const QRect ink = inkBox(img, isBlack);
        ASSERT_FALSE(ink.isEmpty()) << code;
        // The glyph fills the box's height at most, centred.
        EXPECT_GE(ink.top(), 0);
        EXPECT_NEAR(ink.center().y(), img.height() / 2, 2) << code;
        EXPECT_NEAR(ink.center().x(), img.width() / 2, 2) << code;
    }
    // Form 4 stands for no clef. The wider isInk test is used so that a faint or coloured mark
    // would fail too.
    EXPECT_TRUE(inkBox(iconImage(84, false, false), isInk).isEmpty());
}

TEST(renderClefIcon, OctaveButtons)
{
    StyleScope style(32);
    // No shift: a dark red stroke rising through the centre.
    const QImage none = iconImage(86, false, false).convertToFormat(QImage::Format_ARGB32);
    // The predicate asks for strong red with hardly any green, so the antialiased edge pixels are
    // left out and black does not count.
    const QRect stroke = inkBox(none, [](QRgb p) { return qAlpha(p) > 200 && qRed(p) > 100 && qGreen(p) < 40; });
    ASSERT_FALSE(stroke.isEmpty());
    EXPECT_NEAR(stroke.center().x(), 16, 2);
    EXPECT_NEAR(stroke.center().y(), 24, 2);
    EXPECT_TRUE(inkBox(none, isBlack).isEmpty());
    // Rising: ink at the lower left and the upper right corner of its box.
    EXPECT_GT(qAlpha(none.pixel(stroke.left() + 1, stroke.bottom() - 1)), 100);
    EXPECT_GT(qAlpha(none.pixel(stroke.right() - 1, stroke.top() + 1)), 100);

    // Up and down: the figure and an arrow side by side, centred as a pair; the
    // arrow of the up button has its point on top.
    for (int code : {22, 150}) {
        // Both codes have form 6; 22 has octave 0 (up) and 150 octave 2 (down).
        const QImage img = iconImage(code, false, false);
        const QRect all = inkBox(img, isBlack);
        ASSERT_FALSE(all.isEmpty()) << code;
        EXPECT_NEAR((all.left() + all.right()) / 2.0, img.width() / 2.0, 2.0) << code;
        // Searching from just right of the pair's centre leaves out the figure on the left, so the
        // box found belongs to the arrow.
        const QRect arrow = inkBox(img, isBlack, QRect(all.center().x() + 2, 0, img.width(), img.height()));
        // The direction is read from the ink count in the rows next to the arrow's ends: the end
        // with the point has fewer black pixels.
        const int topWidth = clefink::countInRow(img, arrow.top() + 1, arrow.left(), arrow.right(), isBlack);
        const int bottomWidth = clefink::countInRow(img, arrow.bottom() - 1, arrow.left(), arrow.right(), isBlack);
        if (code == 22)
            EXPECT_LT(topWidth, bottomWidth);
        else
            EXPECT_GT(topWidth, bottomWidth);
    }
}

TEST(renderClefIcon, DamagedCodesStayInsideThePixmap)
{
    StyleScope style(32);
    // Octave field 3, lines 5 to 7, unused forms: drawn or not, never a crash.
    for (int code : {0xD8, 0x78, 0x68, 0xFD, 0x3D, 0xC6, 0xF8}) {
        for (bool staff : {true, false}) {
            QSize size;
            QString tip;
            const QIcon icon = renderClefIcon(code, true, staff, size, tip);
            EXPECT_EQ(size, QSize(48, 96));
            EXPECT_FALSE(icon.isNull());
        }
    }
}

// ---- drawClefOnStaff

class drawClefOnStaffRows : public testing::TestWithParam<int>
{
};

TEST_P(drawClefOnStaffRows, InkLiesWhereTheLineAndOctavePutIt)
{
    const int code = GetParam();
    const int h = 80, top = 100, cx = 100;
    QImage img = whiteImage(200, 300);
    QPainter p(&img);
    drawClefOnStaff(&p, cx, top, h, code, true);
    p.end();
    const QRect ink = inkBox(img, isBlack);
    const auto rows = expectedRows(code, top, h);
    EXPECT_NEAR(ink.top(), rows.first, 2.0);
    EXPECT_NEAR(ink.bottom(), rows.second, 2.0);
    EXPECT_NEAR(ink.center().x(), cx, 0.2 * h);
}

// Treble, treble an octave down and up, alto, tenor, bass, bass an octave down,
// percussion, French violin, sub-bass, and lines 5 to 7 of a damaged byte.
INSTANTIATE_TEST_SUITE_P(Clefs, drawClefOnStaffRows,
                         testing::Values(88, 152, 24, 81, 73, 74, 138, 83, 96, 66, 0x68, 0x78, 0x6A));

TEST(drawClefOnStaff, NoClefAndSeveralClefsDrawNothing)
{
    // Forms 4 and 7, once each as a plain byte, then values beyond a byte: -1 has all bits set,
    // and the last has the low byte of 92 with a higher bit added.
    for (int code : {92, 255, -1, 0x5C + 0x100}) {
        QImage img = whiteImage(200, 300);
        QPainter p(&img);
        drawClefOnStaff(&p, 100, 100, 80, code, true);
        p.end();
        EXPECT_TRUE(inkBox(img, isInk).isEmpty()) << code;
    }
}

TEST(drawClefOnStaff, InactiveIsGreyAndThePainterKeepsItsState)
{
    QImage img = whiteImage(200, 300);
    QPainter p(&img);
    const QPen pen(Qt::red, 3);
    const QFont font("Helvetica", 9);
    p.setPen(pen);
    p.setFont(font);
    // The painter may adapt a font to its device when it is set, so the state is compared with
    // what the painter reports and not with the font passed in.
    const QFont before = p.font();
    drawClefOnStaff(&p, 100, 100, 80, 88, false);
    EXPECT_EQ(p.pen(), pen);
    EXPECT_EQ(p.font(), before);
    p.end();
    EXPECT_TRUE(inkBox(img, isBlack).isEmpty());
    // Nearly equal red and blue make it grey; the limit of 160 keeps the white ground out.
    const QRect grey = inkBox(img, [](QRgb c) { return qGray(c) < 160 && std::abs(qRed(c) - qBlue(c)) < 8; });
    EXPECT_FALSE(grey.isEmpty());
}

TEST(drawClefOnStaff, OctaveDownFigureSitsSevenEighthsLowerLessASixteenth)
{
    const int h = 96, top = 100;
    auto lowest = [&](int code) {
        QImage img = whiteImage(200, 400);
        QPainter p(&img);
        drawClefOnStaff(&p, 100, top, h, code, true);
        p.end();
        return inkBox(img, isBlack).bottom();
    };
    const int clefBaseline = top + 3 * h / 4;
    const int figureBaseline = clefBaseline + 7 * h / 8 - h / 16;
    // The figure stands on its baseline; the treble clef alone reaches lower than
    // its own baseline by its descent only.
    EXPECT_NEAR(lowest(152), figureBaseline, 1.5);
    // Shows that the first check measured the figure and not the clef's own tail.
    EXPECT_LT(lowest(88), figureBaseline - 5);
}

// ---- drawSymbolGlyph

struct GlyphBox
{
    QRect rect;
    int boxWidth, boxHeight, code, fontPixelSize;
};

// Draws without text and returns the box of the ink; the width the function reported goes out
// through the pointer, so tests can compare both.
QRect drawnInk(const GlyphBox &g, int *width)
{
    QImage img = whiteImage(400, 400);
    QPainter p(&img);
    *width = drawSymbolGlyph(&p, g.rect, g.boxWidth, g.boxHeight, g.code, QString(), nullptr, g.fontPixelSize);
    p.end();
    return inkBox(img, isInk);
}

TEST(drawSymbolGlyph, TallInkShrinksToTheBoxAndIsCentred)
{
    int width = 0;
    // A treble clef at 200 pixels is about 175 pixels tall: into a 60 pixel box.
    const QRect ink = drawnInk({QRect(50, 100, 200, 100), 0, 60, 0x41, 200}, &width);
    EXPECT_NEAR(ink.height(), 60, 2);
    // The ink is centred on the rectangle's height, 100 + 100 / 2 = 150. With no box width it
    // starts at the rectangle's left edge.
    EXPECT_NEAR(ink.center().y(), 150, 1.5);
    EXPECT_NEAR(ink.left(), 50, 1);
    EXPECT_NEAR(width, ink.width(), 2);
    const QRectF meta = MusicFont::bbox(SmuflGlyph::GClef);
    // Shrinking has to scale both directions alike, so the aspect stays that of the metadata.
    EXPECT_NEAR(double(ink.width()) / ink.height(), meta.width() / meta.height(), 0.05);
}

TEST(drawSymbolGlyph, SmallInkKeepsItsSizeAndCentresInABoxWidth)
{
    int width = 0;
    // A note head at 80 pixels: one staff space (20 pixels) tall, 1.18 wide.
    const QRect ink = drawnInk({QRect(40, 40, 200, 100), 200, 0, 0xE5, 80}, &width);
    const QRectF meta = MusicFont::bbox(SmuflGlyph::NoteheadBlack);
    EXPECT_NEAR(ink.height(), meta.height() * 20, 2);
    EXPECT_NEAR(ink.width(), meta.width() * 20, 2);
    // Centred in the box width and not in the rectangle: 40 + 200 / 2 = 140. The returned width is
    // still that of the ink, as no text follows.
    EXPECT_NEAR(ink.center().x(), 140, 1.5);
    EXPECT_NEAR(ink.center().y(), 90, 1.5);
    EXPECT_NEAR(width, ink.width(), 1);
}

TEST(drawSymbolGlyph, DefaultFontSizeIsThirteenEighthsOfTheBox)
{
    int a = 0, b = 0;
    // Font size 0 asks for the default and box height 0 for the rectangle's height: 80 * 13 / 8 =
    // 130, the size given in the second call.
    const QRect byDefault = drawnInk({QRect(0, 0, 300, 80), 0, 0, 0xE5, 0}, &a);
    const QRect explicitSize = drawnInk({QRect(0, 0, 300, 80), 0, 0, 0xE5, 130}, &b);
    EXPECT_EQ(byDefault, explicitSize);
    EXPECT_EQ(a, b);
}

TEST(drawSymbolGlyph, WithoutPainterItOnlyMeasures)
{
    // One case that must shrink and one that keeps its size, so both ways of computing the width
    // are measured without a painter.
    for (const GlyphBox &g : {GlyphBox{QRect(0, 0, 200, 100), 0, 60, 0x41, 200},
                              GlyphBox{QRect(0, 0, 200, 100), 0, 0, 0xE5, 50}}) {
        int drawn = 0;
        drawnInk(g, &drawn);
        const int measured =
            drawSymbolGlyph(nullptr, g.rect, g.boxWidth, g.boxHeight, g.code, QString(), nullptr, g.fontPixelSize);
        EXPECT_EQ(measured, drawn);
        EXPECT_GT(drawn, 0);
    }
}

TEST(drawSymbolGlyph, TextFollowsFivePixelsAfterTheBox)
{
    QFont font("Helvetica");
    font.setStyleHint(QFont::SansSerif);
    // A pixel size makes the metrics here and the text drawn on the image independent of the
    // screen's resolution.
    font.setPixelSize(20);
    const int textWidth = QFontMetrics(font).boundingRect("Bass").width();
    for (int boxWidth : {0, 90}) {
        QImage img = whiteImage(400, 200);
        QPainter p(&img);
        const int inkOnly =
            drawSymbolGlyph(nullptr, QRect(10, 10, 300, 100), boxWidth, 0, 0xE5, QString(), nullptr, 60);
        const int width = drawSymbolGlyph(&p, QRect(10, 10, 300, 100), boxWidth, 0, 0xE5, "Bass", &font, 60);
        p.end();
        // The text starts after the box when a width is given, even if the ink is narrower, and
        // otherwise right after the ink.
        const int base = boxWidth ? boxWidth : inkOnly;
        EXPECT_EQ(width, base + 5 + textWidth) << boxWidth;
        const QRect text = inkBox(img, isInk, QRect(10 + base + 1, 0, 400, 200));
        ASSERT_FALSE(text.isEmpty()) << boxWidth;
        EXPECT_GE(text.left(), 10 + base + 5) << boxWidth;
        // The four pixels of slack allow for the blank space a font puts before its first letter.
        EXPECT_LE(text.left(), 10 + base + 9) << boxWidth;
        EXPECT_NEAR(text.center().y(), 60, 4) << boxWidth;
    }
}

TEST(drawSymbolGlyph, CodesWithoutAGlyphDrawAndMeasureNothing)
{
    // 0, a code the table lacks, the sound module's codes, the second font's codes.
    for (int code : {0, 0x42, 0x100, 0x1234, 0xE000, 0xE123, -3}) {
        QImage img = whiteImage(200, 200);
        QPainter p(&img);
        // A text is passed on purpose: without a glyph the text is dropped as well and the width
        // is 0.
        EXPECT_EQ(drawSymbolGlyph(&p, QRect(0, 0, 200, 200), 0, 0, code, "Text"), 0) << code;
        p.end();
        EXPECT_TRUE(inkBox(img, isInk).isEmpty()) << code;
        EXPECT_EQ(drawSymbolGlyph(nullptr, QRect(0, 0, 200, 200), 0, 0, code), 0) << code;
    }
    // A box without height has nothing to fit into.
    EXPECT_EQ(drawSymbolGlyph(nullptr, QRect(0, 0, 100, 0), 0, 0, 0x41), 0);
}
