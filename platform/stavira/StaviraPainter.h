#pragma once
// The one paint pass of the engraving: draws engraved systems and page
// objects onto any QPainter (screen, image, PDF) in page coordinates of
// 1/100 mm. Music symbols come from the embedded music font as glyph runs, so
// a PDF embeds the font and keeps its texts as text.
//
// GUI thread (needs a QGuiApplication for fonts).
#include "EngravedSystem.h"
#include "StaviraPageLayout.h"

#include <QFont>

class QPainter;

class StaviraPainter
{
public:
    // Draws a system whose staves begin at origin; space is the staff space.
    static void paintSystem(QPainter *painter, const EngravedSystem &system, const QPointF &origin, double spaceHmm);
    // Draws the page objects of a page.
    static void paintPageTexts(QPainter *painter, const std::vector<StaviraPageLayout::PageText> &texts);
    // Where a text of a system and a page text are drawn (the box of the text
    // as the font sets it: advance by ascent plus descent), in page coordinates.
    static QRectF textBox(const EngravedText &text, const QPointF &origin, double spaceHmm);
    static QRectF pageTextBox(const StaviraPageLayout::PageText &text);
    // A text font at a size in points, for page coordinates of 1/100 mm.
    static QFont textFont(const QString &family, double sizePt, int weight = 50);
};
