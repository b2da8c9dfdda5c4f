#pragma once
// The geometry of one engraved system, as the engraver computes it and the
// painter draws it: every length in staff spaces, x from the system's left edge,
// y downwards from the system's top (the top of its first staff's range).
// Nothing here depends on a font engine: symbol sizes come from the music
// font's metadata.
#include "SmuflGlyph.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>
#include <QtGui/qrgb.h>

#include <vector>

struct EngravedGlyph
{
    SmuflGlyph glyph = SmuflGlyph::NoteheadBlack;
    float x = 0.0f;
    float y = 0.0f;
    // 1 for the normal size (one em = four staff spaces).
    float scale = 1.0f;
    QRgb color = 0xff000000;
};

// A straight stroke of the given width (staff lines, stems, bar lines,
// ledger lines, tuplet brackets).
struct EngravedLine
{
    QPointF from;
    QPointF to;
    float width = 0.1f;
    QRgb color = 0xff000000;
};

// A beam: the parallelogram over the line from-to, thickness downwards.
struct EngravedBeam
{
    QPointF from;
    QPointF to;
    float thickness = 0.5f;
    QRgb color = 0xff000000;
};

// A tie: a curve from-to bowing by bulge (negative upwards).
struct EngravedTie
{
    QPointF from;
    QPointF to;
    float bulge = 0.5f;
    QRgb color = 0xff000000;
};

// A brace joining the staves of one instrument: its right edge at x, from top
// to bottom.
struct EngravedBrace
{
    float x = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
};

// A text in a text font: anchored at `at` by the alignment (Qt alignment bits;
// vertically: AlignTop or AlignBottom or AlignVCenter), size in points.
struct EngravedText
{
    enum Kind { STAFF_NAME, BAR_NUMBER, TEMPO };
    Kind kind = STAFF_NAME;
    QString text;
    QPointF at;
    QString family;
    float sizePt = 10.0f;
    bool bold = false;
    int alignment = 0;
    // STAFF_NAME: the width available left of the anchor (the text is cut to it).
    float maxWidth = 0.0f;
};

// One note object as drawn, for hit tests, the cursor and highlights.
struct EngravedObj
{
    enum Kind { CHORD, REST, SIGN };
    Kind kind = CHORD;
    int staff = 0;
    int voice = 0;
    // Index from 0 at the start of the system, as TPos counts.
    int index = 0;
    // Start within the system, ticks.
    int sysTime = 0;
    // The object's extent (heads, stem, accidentals; for signs their slot).
    QRectF box;
    // The note heads in the chord's note order (empty for rests and signs).
    QVector<QRectF> heads;
};

struct EngravedSystem
{
    int system = 0;
    // Start and end in score ticks.
    int start = 0;
    int end = 0;
    float width = 0.0f;
    float height = 0.0f;
    // How far the drawing reaches up and down (texts above the top staff, notes
    // far above or below it), y as above; extentTop is at most the first
    // staff's top line, extentBottom at least the last staff's bottom line.
    float extentTop = 0.0f;
    float extentBottom = 0.0f;
    // The y of each staff's top line.
    QVector<float> staffTop;
    // Where the notes begin after the signs at the start.
    float notesX = 0.0f;
    // Time within the system to x, ascending in both: the columns of the notes
    // and bar lines, and the system's end.
    std::vector<std::pair<int, float>> columns;

    std::vector<EngravedGlyph> glyphs;
    std::vector<EngravedLine> lines;
    std::vector<EngravedBeam> beams;
    std::vector<EngravedTie> ties;
    std::vector<EngravedBrace> braces;
    std::vector<EngravedText> texts;
    std::vector<EngravedObj> objs;

    // x of a time within the system (linear between columns, clamped to the
    // first and last column).
    float xOfTime(int sysTime) const;
    // The drawn object at (staff, voice, index); null when there is none.
    const EngravedObj *findObj(int staff, int voice, int index) const;
};
