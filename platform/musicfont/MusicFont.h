#pragma once
// The embedded music font Bravura (SMuFL) and the metrics of its symbols.
//
// Metrics come from the font's own metadata (bounding boxes, advance widths,
// anchors and engraving defaults) and count in staff spaces with y downwards;
// one em is four staff spaces. They need no font engine, so layouts computed
// from them are the same on every machine. Drawing goes through QRawFont or a
// QFont with font merging off: a code point the font lacks draws nothing.
//
// Metrics: any thread (read-only after the first call). Font objects: GUI
// thread, with a QGuiApplication.
#include "SmuflGlyph.h"

#include <QByteArray>
#include <QFont>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QString>

class MusicFont
{
public:
    // The SMuFL name and code point of a symbol.
    static const char *name(SmuflGlyph g);
    static char32_t codePoint(SmuflGlyph g);

    // Bounding box in staff spaces, y downwards, from the symbol's origin; an
    // empty rectangle for a symbol the metadata does not know.
    static QRectF bbox(SmuflGlyph g);
    // Advance width in staff spaces (0 when unknown).
    static qreal advance(SmuflGlyph g);
    // A named anchor ("stemUpSE", "stemDownNW", ...) in staff spaces, y
    // downwards; false when the symbol has no such anchor.
    static bool anchor(SmuflGlyph g, const char *anchorName, QPointF &at);
    // An engraving default ("stemThickness", "beamThickness", ...) in staff
    // spaces; fallback when the metadata lacks it.
    static qreal engravingDefault(const char *key, qreal fallback);

    // The font file as embedded, and its metadata file.
    static QByteArray fontData();
    static QByteArray metadataJson();
    // The family name under which the font is registered with the application
    // (registered on the first call); empty when it could not be registered.
    static QString family();
    // The font at a pixel size (staff space = pixelSize / 4) with font merging
    // off, for callers that draw text items.
    static QFont font(qreal pixelSize);
    // The font as a raw font at a pixel size; glyph indexes through glyphIndex.
    static QRawFont rawFont(qreal pixelSize);
    // The glyph index of a symbol in the font; 0 when the font lacks it.
    static quint32 glyphIndex(SmuflGlyph g);
};
