#pragma once
// Painting aids: scope guards that set one attribute of a QPainter and put the old
// value back, the grey colour tables of 8-bit pictures and the voice colours.
// The guards are for the GUI thread's paint code.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>
#include <QRgb>
#include <QVector>

class QPainter;

class PainterPenSaver
{
public:
    PainterPenSaver(QPainter *painter, const QPen &pen);
    // A solid pen of the colour and width (square caps, bevel joins).
    PainterPenSaver(QPainter *painter, const QColor &colour, double width);
    ~PainterPenSaver();
    PainterPenSaver(const PainterPenSaver &) = delete;
    PainterPenSaver &operator=(const PainterPenSaver &) = delete;

    void restore();
    // Starts a second save after restore().
    void saveAndSetPen(const QColor &colour, double width);
    // Sets a pen without touching what the destructor puts back.
    void setPen(const QPen &pen);
    void setPenColor(const QColor &colour, double width);

    static QPen solidPen(const QColor &colour, double width);

private:
    QPainter *m_painter;
    QPen m_saved;
    bool m_active;
};

class PainterBrushSaver
{
public:
    PainterBrushSaver(QPainter *painter, const QBrush &brush);
    ~PainterBrushSaver();
    PainterBrushSaver(const PainterBrushSaver &) = delete;
    PainterBrushSaver &operator=(const PainterBrushSaver &) = delete;

    void restore();
    void saveAndSetBrush(const QBrush &brush);
    void setBrush(const QBrush &brush);

private:
    QPainter *m_painter;
    QBrush m_saved;
    bool m_active;
};

class PainterOpacitySaver
{
public:
    PainterOpacitySaver(QPainter *painter, double opacity);
    ~PainterOpacitySaver();
    PainterOpacitySaver(const PainterOpacitySaver &) = delete;
    PainterOpacitySaver &operator=(const PainterOpacitySaver &) = delete;

    void restore();
    void saveAndSetOpacity(double opacity);
    void setOpacity(double opacity);

private:
    QPainter *m_painter;
    double m_saved;
    bool m_active;
};

class PainterFontSaver
{
public:
    PainterFontSaver(QPainter *painter, const QFont &font);
    ~PainterFontSaver();
    PainterFontSaver(const PainterFontSaver &) = delete;
    PainterFontSaver &operator=(const PainterFontSaver &) = delete;

    void restore();
    // Sets a font without touching what the destructor puts back.
    void setFont(const QFont &font);

private:
    QPainter *m_painter;
    QFont m_saved;
    bool m_active;
};

class PainterAntialiasSaver
{
public:
    PainterAntialiasSaver(QPainter *painter, bool on);
    ~PainterAntialiasSaver();
    PainterAntialiasSaver(const PainterAntialiasSaver &) = delete;
    PainterAntialiasSaver &operator=(const PainterAntialiasSaver &) = delete;

    void restore();

private:
    QPainter *m_painter;
    bool m_saved;
    bool m_active;
};

// Entry i is the opaque grey i (0 black .. 255 white).
extern QVector<QRgb> GRAY_COLOR_TABLE;
// Entry i is the opaque grey 255 - i (0 white .. 255 black): the spectrum view's
// intensity scale, dark where the signal is strong.
extern QVector<QRgb> GRAY_COLOR_TABLE_INV;

// Fills both tables; called once by the painting unit during start-up.
void initGrayColorTables();

// The five default voice colours. Any thread; built on the first call.
const QVector<QColor> &voiceColorTable();
