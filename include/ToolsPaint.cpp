/*
 * Scope guards for QPainter attributes, plus two grey tables and a voice colour table. A guard
 * copies the painter's current value, sets the new one, and puts the copy back in restore(), which
 * the destructor also calls. The m_active flag makes that happen once per save, and the saveAndSet
 * methods arm it again. The painter is held by plain pointer and must outlive the guard. The grey
 * tables are filled during static initialisation, the voice colours on first request.
 */
#include "ToolsPaint.h"

#include <QPainter>

// The old pen is read in the initialiser list, before the body replaces it.
PainterPenSaver::PainterPenSaver(QPainter *painter, const QPen &pen)
    : m_painter(painter), m_saved(painter->pen()), m_active(true)
{
    m_painter->setPen(pen);
}

PainterPenSaver::PainterPenSaver(QPainter *painter, const QColor &colour, double width)
    : PainterPenSaver(painter, solidPen(colour, width))
{
}

PainterPenSaver::~PainterPenSaver()
{
    // Nested guards are destroyed in reverse order, so each one puts back the value it found.
    restore();
}

QPen PainterPenSaver::solidPen(const QColor &colour, double width)
{
    // Square caps extend a line by half the pen width past both ends: a width of 4 adds 2 on each
    // side.
    return QPen(QBrush(colour, Qt::SolidPattern), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

void PainterPenSaver::restore()
{
    // A second call must do nothing, or it would overwrite a pen that was set after the first
    // restore.
    if (!m_active)
        return;
    m_painter->setPen(m_saved);
    m_active = false;
}

void PainterPenSaver::saveAndSetPen(const QColor &colour, double width)
{
    // Call restore() first: while a save is still active this replaces the saved pen, and the one
    // found at construction is lost.
    m_saved = m_painter->pen();
    m_painter->setPen(solidPen(colour, width));
    m_active = true;
}

void PainterPenSaver::setPen(const QPen &pen)
{
    // m_active is not changed, so a pen set here after restore() stays on the painter when the
    // guard dies.
    m_painter->setPen(pen);
}

void PainterPenSaver::setPenColor(const QColor &colour, double width)
{
    m_painter->setPen(solidPen(colour, width));
}

PainterBrushSaver::PainterBrushSaver(QPainter *painter, const QBrush &brush)
    : m_painter(painter), m_saved(painter->brush()), m_active(true)
{
    m_painter->setBrush(brush);
}

PainterBrushSaver::~PainterBrushSaver()
{
    restore();
}

void PainterBrushSaver::restore()
{
    if (!m_active)
        return;
    m_painter->setBrush(m_saved);
    m_active = false;
}

void PainterBrushSaver::saveAndSetBrush(const QBrush &brush)
{
    m_saved = m_painter->brush();
    m_painter->setBrush(brush);
    m_active = true;
}

void PainterBrushSaver::setBrush(const QBrush &brush)
{
    m_painter->setBrush(brush);
}

PainterOpacitySaver::PainterOpacitySaver(QPainter *painter, double opacity)
    : m_painter(painter), m_saved(painter->opacity()), m_active(true)
{
    // QPainter's opacity is absolute: an inner guard with 0.5 replaces an outer 0.5 and does not
    // multiply to 0.25.
    m_painter->setOpacity(opacity);
}

PainterOpacitySaver::~PainterOpacitySaver()
{
    restore();
}

void PainterOpacitySaver::restore()
{
    if (!m_active)
        return;
    m_painter->setOpacity(m_saved);
    m_active = false;
}

void PainterOpacitySaver::saveAndSetOpacity(double opacity)
{
    m_saved = m_painter->opacity();
    m_painter->setOpacity(opacity);
    m_active = true;
}

void PainterOpacitySaver::setOpacity(double opacity)
{
    m_painter->setOpacity(opacity);
}

PainterFontSaver::PainterFontSaver(QPainter *painter, const QFont &font)
    : m_painter(painter), m_saved(painter->font()), m_active(true)
{
    m_painter->setFont(font);
}

PainterFontSaver::~PainterFontSaver()
{
    restore();
}

void PainterFontSaver::restore()
{
    if (!m_active)
        return;
    m_painter->setFont(m_saved);
    m_active = false;
}

void PainterFontSaver::setFont(const QFont &font)
{
    m_painter->setFont(font);
}

// Only the antialiasing hint is saved and changed; the painter's other render hints stay as they
// are.
PainterAntialiasSaver::PainterAntialiasSaver(QPainter *painter, bool on)
    : m_painter(painter), m_saved(painter->testRenderHint(QPainter::Antialiasing)), m_active(true)
{
    m_painter->setRenderHint(QPainter::Antialiasing, on);
}

PainterAntialiasSaver::~PainterAntialiasSaver()
{
    restore();
}

void PainterAntialiasSaver::restore()
{
    if (!m_active)
        return;
    m_painter->setRenderHint(QPainter::Antialiasing, m_saved);
    m_active = false;
}

QVector<QRgb> GRAY_COLOR_TABLE;
QVector<QRgb> GRAY_COLOR_TABLE_INV;

void initGrayColorTables()
{
    // Sized for every 8-bit index. All entries are assigned below, so another call yields the same
    // contents.
    GRAY_COLOR_TABLE.resize(256);
    GRAY_COLOR_TABLE_INV.resize(256);
    for (int i = 0; i < 256; ++i) {
        GRAY_COLOR_TABLE[i] = qRgba(i, i, i, 255);
        GRAY_COLOR_TABLE_INV[i] = qRgba(255 - i, 255 - i, 255 - i, 255);
    }
}

namespace {

// Defined after the tables above, so in this unit they are constructed first.
struct GrayColorTablesInit
{
    // The construction order between units is not defined, so static objects elsewhere must not
    // count on filled tables.
    GrayColorTablesInit() { initGrayColorTables(); }
} grayColorTablesInit;

QVector<QColor> initVoiceColorTable()
{
    return {QColor("#c00000"), QColor("#00b050"), QColor("#7030a0"), QColor("#cc6600"), QColor("#0070c0")};
}

} // namespace

const QVector<QColor> &voiceColorTable()
{
    // A function-local static: C++11 makes its construction thread-safe.
    static const QVector<QColor> table = initVoiceColorTable();
    // Callers share this one table by reference, and its valid indices are 0 to 4.
    return table;
}
