/*
 * Turns engraved systems and page texts into QPainter calls. Engraved positions are in staff
 * spaces relative to a system's origin; toPage scales and shifts them into the page's 1/100 mm,
 * and textFont brings point sizes into the same unit. A system is drawn in layers, from lines and
 * beams through ties, glyphs and braces to texts. The paint functions take their text positions
 * from the two box functions, so box and drawn text rest on the same metrics. The class keeps no
 * state of its own.
 */
#include "StaviraPainter.h"

#include "MusicFont.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <map>

namespace {

// A point is 1/72 inch and an inch is 2540 units of 1/100 mm, so one point is about 35.28 page
// units.
constexpr double HMM_PER_PT = 2540.0 / 72.0;

QPointF toPage(const QPointF &p, const QPointF &origin, double space)
{
    return origin + p * space;
}

} // namespace

// The size is set in pixels because one painter unit is 1/100 mm here: 10 pt gives 352.8, rounded
// to 353. The minimum of 1 is there because Qt refuses a pixel size of 0 or less.
QFont StaviraPainter::textFont(const QString &family, double sizePt, int weight)
{
    QFont f(family.isEmpty() ? QStringLiteral("Times New Roman") : family);
    f.setStyleHint(QFont::Serif);
    f.setPixelSize(std::max(1, qRound(sizePt * HMM_PER_PT)));
    f.setWeight(weight);
    return f;
}

QRectF StaviraPainter::textBox(const EngravedText &t, const QPointF &origin, double space)
{
    const QFontMetricsF fm(textFont(t.family, t.sizePt, t.bold ? 75 : 50));
    QString text = t.text;
    if (t.maxWidth > 0.0f)
        text = fm.elidedText(text, Qt::ElideRight, t.maxWidth * space);
    const QPointF at = toPage(t.at, origin, space);
    const double w = fm.horizontalAdvance(text);
    double x = at.x();
    if (t.alignment & Qt::AlignRight)
        x -= w;
    else if (t.alignment & Qt::AlignHCenter)
        x -= w / 2;
    // The baseline as before: top, bottom or centre of the ascent.
    double base = at.y() + fm.ascent();
    // For ascent 9 and descent 3 the baseline lies 9 below the anchor by default, 3 above it with
    // AlignBottom and 3 below it with AlignVCenter.
    if (t.alignment & Qt::AlignBottom)
        base = at.y() - fm.descent();
    else if (t.alignment & Qt::AlignVCenter)
        base = at.y() + (fm.ascent() - fm.descent()) / 2;
    return QRectF(x, base - fm.ascent(), w, fm.ascent() + fm.descent());
}

QRectF StaviraPainter::pageTextBox(const StaviraPageLayout::PageText &t)
{
    const QFontMetricsF fm(textFont(t.family, t.sizePt, t.weight));
    const double w = fm.horizontalAdvance(t.text);
    double x = t.anchor.x();
    if (t.alignment & Qt::AlignHCenter)
        x -= w / 2;
    else if (t.alignment & Qt::AlignRight)
        x -= w;
    return QRectF(x, t.anchor.y(), w, fm.ascent() + fm.descent());
}

void StaviraPainter::paintSystem(QPainter *p, const EngravedSystem &sys, const QPointF &origin, double space)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    // Lines and beams.
    for (const EngravedLine &l : sys.lines) {
        QPen pen(QColor::fromRgba(l.color), l.width * space, Qt::SolidLine, Qt::FlatCap);
        p->setPen(pen);
        p->drawLine(toPage(l.from, origin, space), toPage(l.to, origin, space));
    }
    p->setPen(Qt::NoPen);
    for (const EngravedBeam &b : sys.beams) {
        const QPointF a = toPage(b.from, origin, space), z = toPage(b.to, origin, space);
        // The offset is purely vertical, so a sloped beam keeps upright ends.
        const QPointF t(0, b.thickness * space);
        p->setBrush(QColor::fromRgba(b.color));
        p->drawPolygon(QPolygonF({a, z, z + t, a + t}));
    }
    for (const EngravedTie &t : sys.ties) {
        const QPointF a = toPage(t.from, origin, space), z = toPage(t.to, origin, space);
        // The inner curve bulges 0.2 staff spaces less than the outer one, whichever way the tie
        // bends. Such a cubic reaches three quarters of its control offset, so the middle is 0.15
        // spaces thick and the ends taper to points.
        const QPointF outer(0, t.bulge * space), inner(0, (t.bulge - (t.bulge > 0 ? 0.2 : -0.2)) * space);
        const QPointF c1 = a + (z - a) / 4, c2 = a + (z - a) * 3 / 4;
        QPainterPath path(a);
        path.cubicTo(c1 + outer, c2 + outer, z);
        path.cubicTo(c2 + inner, c1 + inner, a);
        p->setBrush(QColor::fromRgba(t.color));
        p->drawPath(path);
    }
    // Glyphs in one run per colour and size.
    std::map<std::pair<QRgb, float>, std::pair<QVector<quint32>, QVector<QPointF>>> runs;
    for (const EngravedGlyph &g : sys.glyphs) {
        const quint32 index = MusicFont::glyphIndex(g.glyph);
        // Index 0 is the font's missing-glyph slot; skipping it avoids drawing a placeholder.
        if (index == 0)
            continue;
        auto &run = runs[{g.color, g.scale}];
        run.first.append(index);
        run.second.append(toPage(QPointF(g.x, g.y), origin, space));
    }
    for (const auto &kv : runs) {
        QGlyphRun run;
        run.setRawFont(MusicFont::rawFont(4.0 * space * kv.first.second));
        run.setGlyphIndexes(kv.second.first);
        run.setPositions(kv.second.second);
        p->setPen(QColor::fromRgba(kv.first.first));
        p->drawGlyphRun(QPointF(0, 0), run);
    }
    // Braces: the brace symbol stretched to the staves it joins, drawn as its
    // outline (a stretched glyph would read as a tall text in the PDF).
    if (!sys.braces.empty()) {
        const quint32 index = MusicFont::glyphIndex(SmuflGlyph::Brace);
        const QRectF gb = MusicFont::bbox(SmuflGlyph::Brace);
        const QPainterPath outline =
            index != 0 ? MusicFont::rawFont(4.0 * space).pathForGlyph(index) : QPainterPath();
        for (const EngravedBrace &b : sys.braces) {
            if (outline.isEmpty() || gb.height() <= 0.0 || gb.width() <= 0.0)
                break;
            const double sy = (b.bottom - b.top) / gb.height();
            // Wider for taller braces, as engravers draw them.
            const double wantW = std::min(1.4, 0.35 + 0.1 * (b.bottom - b.top));
            const double sx = wantW / gb.width();
            QTransform t;
            // The transforms act on the outline in reverse order: its bottom right corner goes to
            // the origin, is scaled there, then moves to the brace's x and bottom. A span of 8
            // staff spaces gets a width of 1.15.
            t.translate(toPage(QPointF(b.x, b.bottom), origin, space).x(), toPage(QPointF(b.x, b.bottom), origin, space).y());
            t.scale(sx, sy);
            t.translate(-gb.right() * space, -gb.bottom() * space);
            p->setPen(Qt::NoPen);
            p->setBrush(Qt::black);
            p->drawPath(t.map(outline));
        }
    }
    // Texts.
    for (const EngravedText &t : sys.texts) {
        const QFont f = textFont(t.family, t.sizePt, t.bold ? 75 : 50);
        p->setFont(f);
        p->setPen(Qt::black);
        const QFontMetricsF fm(f);
        const QRectF box = textBox(t, origin, space);
        QString text = t.text;
        // The same cut as in textBox; a different one would move right-aligned or centred text off
        // its box.
        if (t.maxWidth > 0.0f)
            text = fm.elidedText(text, Qt::ElideRight, t.maxWidth * space);
        p->drawText(QPointF(box.left(), box.top() + fm.ascent()), text);
    }
    p->restore();
}

void StaviraPainter::paintPageTexts(QPainter *p, const std::vector<StaviraPageLayout::PageText> &texts)
{
    p->save();
    for (const StaviraPageLayout::PageText &t : texts) {
        const QFont f = textFont(t.family, t.sizePt, t.weight);
        p->setFont(f);
        p->setPen(Qt::black);
        const QRectF box = pageTextBox(t);
        p->drawText(QPointF(box.left(), box.top() + QFontMetricsF(f).ascent()), t.text);
    }
    p->restore();
}
