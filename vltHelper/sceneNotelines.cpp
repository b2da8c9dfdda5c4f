/*
 * Paints the whole staff preview as scene background, with no graphics items. The constructor
 * derives one line spacing from the screen resolution, and the staff, clef, note and label are
 * placed in multiples of it. setClef only stores the byte and asks for a repaint; drawBackground
 * then reads it, and middleCMark computes the mark from it without touching the scene. The look
 * also depends on whether the first view is enabled.
 */
#include "sceneNotelines.h"

#include "ClefIcons.h"
#include "MakerFontCodes.h"
#include "MusicFont.h"
#include "VltPainterGuards.h"

#include <QGraphicsView>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace VltHelper {

namespace {

// Half spaces from the top line down to middle C per clef form, before line and
// octave are added.
const int kMiddleCOffset[8] = {4, 0, -4, 6, 4, 4, 4, 4};
const char32_t kNoteHead = 0xF0E5;

// Rounds down for negative values too: 5 gives 4, -3 gives -4. Plain v - v % 2 would turn -3 into
// -2.
int floorToEven(int v)
{
    return v >= 0 ? v - v % 2 : -((-v + 1) / 2 * 2);
}

} // namespace

sceneNotelines::sceneNotelines(int flags, QObject *parent)
    : QGraphicsScene(parent)
    , m_markMiddleC(flags & flagMiddleC)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // 2 mm in pixels, rounded up: 96 dpi gives 7.56, so 8. The height is then 105, made odd to
    // have a middle row, 52, and the top line at 36 puts the staff's third line there.
    m_spacing = qMax(1, int(std::ceil(dpi / 2540.0 * 200.0)));
    m_height = (13 * m_spacing) | 1;
    m_width = m_height;
    m_topLine = m_height / 2 - 2 * m_spacing;
    setSceneRect(-10000, -10000, m_width + 20000, m_height + 20000);
}

void sceneNotelines::setClef(int code)
{
    m_clefs[0] = code & 0xFF;
    update();
}

sceneNotelines::MiddleCMark sceneNotelines::middleCMark(int code, int spacing, int topY)
{
    MiddleCMark mark;
    code &= 0xFF;
    if (code == 255)
        return mark;
    mark.shown = true;
    // The low three bits are the form, the next three the line, the top two the octave field. Clef
    // 88 has 0, 3 and 1, so l = 6 + 4 - 7 + 7 = 10, the first ledger line below the staff.
    const int form = code & 7;
    const int line = (code >> 3) & 7;
    const int octave = (code >> 6) & 3;
    // Where the clef writes the c' that sounds: an octave-up clef (octave field 0)
    // writes it an octave lower on the staff, an octave-down clef (2) higher.
    int l = 2 * line + kMiddleCOffset[form] - 7 * octave + 7;
    int n = 1;
    // Fold the note by whole octaves into the range the preview shows; the label
    // then names the C that sounds there (lower on the staff is lower in pitch).
    if (l < -2) {
        // k is the fewest octaves that bring l to -2 or more: -3 takes one, -10 takes two, and
        // both land on 4.
        const int k = (-3 - l) / 7 + 1;
        l += 7 * k;
        n -= k;
    }
    if (l > 10) {
        // Clef 24 gives l = 17, so k = 1 and the note lands on 10 as c''.
        const int k = (l - 11) / 7 + 1;
        l -= 7 * k;
        n += k;
    }
    mark.step = l;
    mark.octaveNumber = n;
    mark.label = n >= 0 ? QStringLiteral("c") + QString(n, QLatin1Char('\''))
                        : QStringLiteral("C") + QString(-n - 1, QLatin1Char(','));

    const int s = spacing;
    const int x = 13 * s / 2 + s;
    mark.headWidth = 328.0 / 1024.0 * 4 * s;
    mark.headLeft = std::floor(x - mark.headWidth / 2 + 0.5);
    mark.headY = topY + l * s / 2.0;
    // p is the label's centre in half spaces: above a high note, below a low one, and outside the
    // staff for notes inside it. Step 10 gives 14, step 3 gives -4. The label thus lies opposite
    // the stem that drawMiddleC draws.
    const int p = l <= 0 ? l - 4 : l <= 4 ? -4 : l < 8 ? 12 : l + 4;
    mark.labelRect = QRectF(x - 3 * s, topY + (p / 2.0 - 2) * s, 6 * s, 4 * s);
    return mark;
}

bool sceneNotelines::viewEnabled() const
{
    const QList<QGraphicsView *> v = views();
    return !v.isEmpty() && v.first()->isEnabled();
}

void sceneNotelines::drawBackground(QPainter *painter, const QRectF &rect)
{
    const bool enabled = viewEnabled();
    const QColor ink = enabled ? QColor(Qt::black) : clefInactiveColor();
    painter->fillRect(QRect(0, 0, m_width, m_height), Qt::white);
    drawStaffLines(painter, ink);
    // setClef changes only the first entry; the second keeps its initial 92.
    for (int clef : m_clefs)
        drawClefOnStaff(painter, 3 * m_spacing, m_topLine, 4 * m_spacing, clef, enabled);
    if (m_markMiddleC)
        drawMiddleC(painter, ink);
    if (!enabled)
        painter->fillRect(rect, QColor(0, 0, 0, 16));
}

void sceneNotelines::drawStaffLines(QPainter *painter, const QColor &ink) const
{
    // Index 0 lies three spaces below the bottom line, index 10 three above the top.
    for (int i = 0; i < m_lines.size(); ++i) {
        const QChar c = m_lines[i];
        if (c == QLatin1Char('_'))
            continue;
        QPen pen(ink);
        if (c == QLatin1Char('?')) {
            pen.setColor(clefInactiveColor());
            pen.setStyle(Qt::DashDotLine);
        } else if (c != QLatin1Char('|')) {
            pen.setStyle(Qt::DashLine);
        }
        PainterPenSaver penSaver(painter, pen);
        const int y = m_topLine + (7 - i) * m_spacing;
        painter->drawLine(m_spacing, y, m_width - m_spacing - 1, y);
    }
}

void sceneNotelines::drawMiddleC(QPainter *painter, const QColor &ink) const
{
    const MiddleCMark mark = middleCMark(m_clefs[0], m_spacing, m_topLine);
    if (!mark.shown)
        return;
    const int s = m_spacing;
    PainterPenSaver penSaver(painter, QPen(ink));
    {
        PainterFontSaver fontSaver(painter, MusicFont::font(4 * s));
        painter->drawText(QPointF(mark.headLeft, mark.headY),
                          MakerFontCodes::text(MakerFontCodes::Veltrano3, kNoteHead));
    }
    const qreal headRight = mark.headLeft + mark.headWidth;
    if (mark.step < 5)
        painter->drawLine(QPointF(mark.headLeft, mark.headY), QPointF(mark.headLeft, mark.headY + 3 * s));
    else
        painter->drawLine(QPointF(headRight - 1, mark.headY), QPointF(headRight - 1, mark.headY - 3 * s));

    const qreal ledgerLeft = mark.headLeft - s / 2.0;
    const qreal ledgerRight = headRight + s / 2.0;
    auto ledger = [&](int step) {
        const qreal y = m_topLine + step * s / 2.0;
        painter->drawLine(QPointF(ledgerLeft, y), QPointF(ledgerRight, y));
    };
    // Ledger lines lie on even steps, so an odd step is rounded towards the staff. Above it, -2
    // draws one line and -1 none; below it, 10 draws one and 9 none.
    for (int step = floorToEven(mark.step + 1); step <= -2; step += 2)
        ledger(step);
    for (int step = floorToEven(mark.step); step >= 10; step -= 2)
        ledger(step);

    QFont labelFont(QStringLiteral("Helvetica"));
    labelFont.setStyleHint(QFont::SansSerif);
    labelFont.setPixelSize(2 * s);
    PainterFontSaver fontSaver(painter, labelFont);
    painter->drawText(mark.labelRect, Qt::AlignCenter, mark.label);
}

} // namespace VltHelper
