/*
 * Draws clefs and the editor's button symbols with the music font, either into icons or straight
 * onto a caller's painter. A clef code is one byte: bits 0-2 hold the form, bits 3-5 the staff
 * line counted from the top, bits 6-7 the octave (0 up, 1 none, 2 down). renderClefIcon picks one
 * of four drawings from the code and withStaff, working in device pixels. drawClefOnStaff places
 * glyphs by their baseline, while drawSymbolGlyph first measures the real ink so that it can
 * centre and shrink it.
 */
#include "ClefIcons.h"

#include "MakerFontCodes.h"
#include "MusicFont.h"
#include "NoteLib.h"
#include "Rounding.h"
#include "VltPainterGuards.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <cmath>

namespace VltHelper {

namespace {

// The glyph of each clef form on a staff (0: none); forms 6 and 7 are the
// editor's octave and line buttons.
const char32_t kStaffGlyphs[8] = {0xF041, 0xF043, 0xF045, 0xF047, 0, 0, 0xF076, 0xF0B0};
// How far above the clef's baseline an octave-up figure stands, in eighths of
// the staff height, per form.
const int kOctaveFigureUp[8] = {10, 6, 4, 6, 6, 6, 6, 6};
const char32_t kOctaveFigure = 0xF0FE;
const char32_t kOctaveButtonGlyph = 0xF048;
const char32_t kOctaveButtonUp = 0xF07D;
const char32_t kOctaveButtonDown = 0xF06D;

// Code 0 gives an empty string, which the callers test to leave a glyph out.
QString veltrano3(char32_t makerCode)
{
    return makerCode ? MakerFontCodes::text(MakerFontCodes::Veltrano3, makerCode) : QString();
}

// Strips the 0xF000 base, since drawSymbolGlyph takes the short code: 0xF048 becomes 0x48, which
// is 72.
int symbolCodeOf(char32_t veltrano3Code)
{
    return int(veltrano3Code) - 0xF000;
}

// Where the ink of a symbol lies when it is drawn into a one-bit picture.
struct Ink
{
    bool any = false;
    // The edges are inclusive, so these start values make width() and height() 0 while no ink has
    // been found.
    int left = 0, right = -1, top = 0, bottom = -1;
    QPoint origin; // where the symbol's origin was in the picture
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

Ink measureInk(const QString &symbol, const QFont &font)
{
    const QRect bounds = QFontMetrics(font).boundingRect(symbol);
    const int height = qMax(bounds.height(), 1);
    // Rounds down to a multiple of 32 yet leaves at least 10 spare columns: a width of 22 gives 63
    // / 32 * 32 = 32, and 23 gives 64. Three of them lie left of the bounds; the height gets no
    // spare rows.
    const int width = (qMax(bounds.width(), 1) + 5 + 36) / 32 * 32;
    QImage picture(width, height, QImage::Format_Grayscale8);
    // A new QImage has undefined content; without the white fill, stray dark pixels would count as
    // ink.
    picture.fill(255);
    Ink ink;
    ink.origin = QPoint(3 - bounds.left(), -bounds.top());
    {
        // The painter's scope closes before the scan, so drawing has finished when the pixels are
        // read.
        QPainter p(&picture);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(ink.origin, symbol);
    }
    // One bit per pixel: a pixel is ink when it is darker than half grey.
    for (int y = 0; y < height; ++y) {
        const uchar *row = picture.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            if (row[x] >= 128)
                continue;
            // The first ink pixel seeds left and right, because the default left of 0 would win
            // every qMin. Rows are scanned downward, so it also fixes the top, and the last hit
            // fixes the bottom.
            if (!ink.any) {
                ink.any = true;
                ink.left = ink.right = x;
                ink.top = y;
            }
            ink.left = qMin(ink.left, x);
            ink.right = qMax(ink.right, x);
            ink.bottom = y;
        }
    }
    return ink;
}

QIcon iconOf(const QImage &picture, qreal ratio)
{
    QPixmap pixmap = QPixmap::fromImage(picture);
    // The picture is in device pixels; at ratio 2 one of 48x96 is shown as 24x48.
    pixmap.setDevicePixelRatio(ratio);
    return QIcon(pixmap);
}

void drawOctaveButton(QPainter &p, const QImage &picture, int octave, int referenceSize)
{
    const int cx = picture.width() / 2;
    const int cy = picture.height() / 2;
    const int glyphCode = symbolCodeOf(kOctaveButtonGlyph);
    // With a null painter this only measures the glyph's ink width, which the layout needs before
    // anything is drawn.
    const int glyphWidth = drawSymbolGlyph(nullptr, picture.rect(), 0, 0, glyphCode, QString(), nullptr, referenceSize);
    if (octave == 1) {
        // No shift: a stroke through the centre.
        PainterPenSaver penSaver(&p, QPen(QColor(127, 0, 0), qMax(referenceSize / 20, 2)));
        PainterAntialiasSaver antialiasSaver(&p, true);
        const qreal w = glyphWidth * 3.0 / 4.0;
        p.drawLine(QPointF(cx - w, cy + referenceSize / 5.0), QPointF(cx + w, cy - referenceSize / 5.0));
        return;
    }
    // A damaged octave field 3 shows the figure alone, without a direction.
    const QString direction = veltrano3(octave == 0 ? kOctaveButtonUp : octave == 2 ? kOctaveButtonDown : 0);
    const QFont figureFont = MusicFont::font(referenceSize * 13.0 / 10.0);
    const QRect figureInk = direction.isEmpty() ? QRect() : QFontMetrics(figureFont).tightBoundingRect(direction);
    const int figureWidth = direction.isEmpty() ? 0 : figureInk.width();
    const int gap = figureWidth / 2;
    // Centres glyph, gap and figure as one group. In a picture 100 wide, a glyph of 30 and a
    // figure of 10 give a gap of 5 and a left edge of (100 - 45) / 2 = 27. Without a figure the
    // glyph is centred alone.
    const int left = (picture.width() - (glyphWidth + gap + figureWidth)) / 2;
    drawSymbolGlyph(&p, QRect(left, 0, glyphWidth, picture.height()), 0, 0, glyphCode, QString(), nullptr,
                    referenceSize);
    if (direction.isEmpty())
        return;
    PainterFontSaver fontSaver(&p, figureFont);
    // Subtracting the ink's left bearing and vertical middle puts the ink, not the text origin, in
    // place: ink from -20 to 0 gets its baseline at cy + 10.
    p.drawText(QPointF(left + glyphWidth + gap - figureInk.left(), cy - (figureInk.top() + figureInk.height() / 2.0)),
               direction);
}

} // namespace

QColor clefInactiveColor()
{
    return QColor(128, 128, 128);
}

QIcon renderClefIcon(int code, bool tall, bool withStaff, QSize &size, QString &toolTip)
{
    // Callers may pass a signed code; -104 becomes 152 before the fields are taken apart.
    code &= 0xFF;
    const int buttonIcon = QApplication::style()->pixelMetric(QStyle::PM_ButtonIconSize);
    const qreal ratio = qApp->devicePixelRatio();
    int reference;
    if (tall) {
        // A style icon size of 16 gives w = 24 and a logical size of 24x48; the picture below is
        // that size times the device pixel ratio.
        const int w = int(1.5 * buttonIcon);
        size = QSize(w, 2 * w);
        reference = w;
    } else {
        size = QSize(buttonIcon, int(1.5 * buttonIcon));
        reference = buttonIcon;
    }
    QImage picture(int(size.width() * ratio), int(size.height() * ratio), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    toolTip.clear();
    const int form = code & 7;

    QPainter p(&picture);
    p.setPen(Qt::black);
    // Tested first, so the "more" button gets its dots whatever withStaff says.
    if (code == clefMoreButtonCode) {
        p.setFont(QApplication::font());
        p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("..."));
        toolTip = QCoreApplication::translate("VltHelper::widgetclefedit", "Mehr...");
    } else if (withStaff) {
        // One whole-pixel spacing keeps the five lines even. Passing 4 * spacing as the staff
        // height makes line * staffHeight / 4 land exactly on a drawn line: reference 24 at ratio
        // 2 gives spacing 9 and height 36.
        const int spacing = int(reference * ratio) / 5;
        const int top = picture.height() / 2 - 2 * spacing;
        const int margin = qMax(picture.width() / 10, 1);
        {
            const QColor lines = form == clefFormLineButton ? QColor(Qt::black) : clefInactiveColor();
            PainterPenSaver penSaver(&p, QPen(lines, int(ratio)));
            for (int i = 0; i < 5; ++i)
                p.drawLine(margin, top + i * spacing, picture.width() - margin, top + i * spacing);
        }
        drawClefOnStaff(&p, picture.width() / 2, top, 4 * spacing, code, true);
        // The name lookup takes the signed form, so 152 goes in as -104.
        toolTip = NoteLib::clefName(static_cast<signed char>(code));
    } else if (form == clefFormOctaveButton) {
        const int scaled = int(reference * ratio);
        drawOctaveButton(p, picture, (code >> 6) & 3, scaled + 2 * scaled / 3);
    } else if (kStaffGlyphs[form]) {
        drawSymbolGlyph(&p, picture.rect(), picture.width(), picture.height(), symbolCodeOf(kStaffGlyphs[form]),
                        QString(), nullptr, int(reference * ratio));
    }
    // Painting has to end before the picture is converted to a pixmap.
    p.end();
    return iconOf(picture, ratio);
}

void drawClefOnStaff(QPainter *painter, int centreX, int topY, int staffHeight, int code, bool active)
{
    code &= 0xFF;
    // Relies on the mask above: -1 arrives here as 255 and draws nothing, like 92.
    if (!painter || code == 92 || code == 255 || staffHeight <= 0)
        return;
    const int form = code & 7;
    const int line = (code >> 3) & 7;
    const int octave = (code >> 6) & 3;
    const QFont font = MusicFont::font(staffHeight);
    const QFontMetrics metrics(font);
    PainterPenSaver penSaver(painter, QPen(active ? QColor(Qt::black) : clefInactiveColor()));
    PainterFontSaver fontSaver(painter, font);

    const QString glyph = veltrano3(kStaffGlyphs[form]);
    const int glyphWidth = glyph.isEmpty() ? 0 : metrics.horizontalAdvance(glyph);
    int y = topY + line * staffHeight / 4;
    if (form == clefFormLineButton)
        y += staffHeight / 8 + 1;
    if (!glyph.isEmpty())
        painter->drawText(QPoint(centreX - glyphWidth / 2, y), glyph);
    if (octave == 1)
        return;
    const QString figure = veltrano3(kOctaveFigure);
    // For form 2 with octave 2 the glyph's width is used, so the figure starts at the clef's left
    // edge instead of being centred.
    const int w = (form == 2 && octave == 2) ? glyphWidth : metrics.horizontalAdvance(figure);
    // At staff height 36, code 24 (octave 0) puts the figure at 27 - 45 - 2 = topY - 20, above the
    // staff; code 152 puts it at 27 + 31 - 2 = topY + 56, below it.
    int figureY = octave == 0 ? y - kOctaveFigureUp[form] * staffHeight / 8 : y + 7 * staffHeight / 8;
    figureY -= staffHeight / 16;
    painter->drawText(QPoint(centreX - w / 2, figureY), figure);
}

// A null painter measures without drawing. The result is the extent from rect.left(), or 0 when
// the symbol is unknown or has no ink; in that case the text is not drawn either.
int drawSymbolGlyph(QPainter *painter, const QRect &rect, int boxWidth, int boxHeight, int symbolCode,
                    const QString &text, const QFont *textFont, int fontPixelSize)
{
    const QString symbol = MakerFontCodes::symbolText(symbolCode);
    if (symbol.isEmpty())
        return 0;
    int boxTop = rect.top();
    // Without a box height the whole rectangle counts; otherwise the box is centred vertically in
    // it.
    if (boxHeight <= 0)
        boxHeight = rect.height();
    else
        boxTop += (rect.height() - boxHeight) / 2;
    if (fontPixelSize <= 0)
        fontPixelSize = boxHeight * 13 / 8;
    if (fontPixelSize <= 0 || boxHeight <= 0)
        return 0;

    const QFont symbolFont = MusicFont::font(fontPixelSize);
    const Ink ink = measureInk(symbol, symbolFont);
    if (!ink.any)
        return 0;
    // Only shrinks: ink 50 high in a box of 40 gives 0.8, while smaller ink keeps its size.
    const qreal scale = ink.height() > boxHeight ? qreal(boxHeight) / ink.height() : 1.0;
    const int inkWidth = roundHalfUp(ink.width() * scale);

    if (painter) {
        const qreal left = rect.left() + (boxWidth > 0 ? (boxWidth - ink.width() * scale) / 2.0 : 0.0);
        const qreal top = boxTop + (boxHeight - ink.height() * scale) / 2.0;
        painter->save();
        // Moves the scaled ink, not the text origin, to left and top. The translation comes before
        // the scaling so that it stays in the caller's units; the ink offset is therefore
        // multiplied by scale here.
        painter->translate(left - scale * (ink.left - ink.origin.x()), top - scale * (ink.top - ink.origin.y()));
        painter->scale(scale, scale);
        painter->setFont(symbolFont);
        painter->drawText(QPointF(0, 0), symbol);
        painter->restore();
    }
    if (text.isEmpty())
        return inkWidth;

    const QFont font = textFont ? *textFont : painter ? painter->font() : QApplication::font();
    const int textWidth = QFontMetrics(font).boundingRect(text).width();
    // The text starts 5 pixels after the box, or after the ink when no box width is given.
    const int textLeft = (boxWidth > 0 ? boxWidth : inkWidth) + 5;
    if (painter) {
        PainterFontSaver fontSaver(painter, font);
        painter->drawText(QRect(rect.left() + textLeft, rect.top(), qMax(textWidth, rect.width()) + 1, rect.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    return textLeft + textWidth;
}

} // namespace VltHelper
