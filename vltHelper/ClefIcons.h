#pragma once
// Clefs and music symbols from the maker's symbol fonts, drawn through the one
// code table of MakerFontCodes onto the embedded music font: the clef editor's
// button icons, a clef on a five-line staff, and the symbol painter that fits a
// symbol's visible ink into a box. GUI thread only (fonts, the style, pixmaps).
#include <QColor>
#include <QIcon>
#include <QSize>
#include <QString>

class QFont;
class QPainter;
class QRect;

namespace VltHelper {

// Codes of the clef editor beyond the clef byte: the form values 6 (an octave
// button) and 7 (a line button) and the "more" button's 254.
enum ClefEditorCodes { clefFormOctaveButton = 6, clefFormLineButton = 7, clefMoreButtonCode = 254 };

// The icon of a clef button for a clef code (taken as a byte). Tall icons are
// W x 2W with W = 1.5 x the style's button icon size, the others that size x 1.5
// times it; the pixmap has the device pixel ratio's resolution and size is the
// logical one. withStaff draws the clef on five lines and gives the clef's name as
// toolTip; 254 shows "..." with the tip "Mehr..."; octave buttons (form 6) show the
// octave figure and its direction, or a stroke for no shift; other codes the form's
// glyph alone (none for form 4), with an empty tip.
QIcon renderClefIcon(int code, bool tall, bool withStaff, QSize &size, QString &toolTip);

// The grey of staff drawings that are not active (a disabled preview, an inactive clef).
QColor clefInactiveColor();

// Draws the clef of a code (taken as a byte) on a staff whose top line lies at
// topY and whose five lines span staffHeight (four line spacings), centred on
// centreX: black when active, grey otherwise. Codes 92 (no clef) and 255 (several
// clefs) draw nothing. Keeps the painter's pen and font.
void drawClefOnStaff(QPainter *painter, int centreX, int topY, int staffHeight, int code, bool active);

// The symbol painter: fits the visible ink of a maker symbol code into a box of
// rect. boxHeight 0 takes rect's height, any other is centred vertically in rect;
// fontPixelSize 0 takes boxHeight x 13 / 8. Ink taller than the box is shrunk to
// it, smaller ink keeps its size. The ink starts at rect's left edge, or is centred
// in boxWidth when that is not 0, and is centred vertically in the box. A text
// follows 5 pixels right of the box (of the ink without a box width) in textFont,
// else the painter's font. Without a painter it only measures. Returns the ink
// width, or with a text (box width or ink width) + 5 + the text's width. A code
// without a glyph (0 among them) draws and measures nothing.
int drawSymbolGlyph(QPainter *painter, const QRect &rect, int boxWidth, int boxHeight, int symbolCode,
                    const QString &text = QString(), const QFont *textFont = nullptr, int fontPixelSize = 0);

} // namespace VltHelper
