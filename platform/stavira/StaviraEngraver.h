#pragma once
// The engraver: turns the systems of a score document into geometry in staff
// spaces (EngravedSystem) without painting. One engraver reads one state of a
// document; make a new one after the document changed.
//
// Horizontally every system is a row of columns, one per time at which a note
// object starts or a bar begins; each column is as wide as its heads,
// accidentals, dots and flags need, and the distance to the next column grows
// with the square root of the time between them. A system is laid out at its
// natural width or spread (or, when too full, squeezed) to a given width.
// Vertically the staves lie as the staff layout's distances say: a staff's
// middle line lies `top` staff spaces below the start of its range, which is
// top + bottom (+ group) spaces high.
//
// GUI thread or any thread that owns the document; reads only.
#include "EngravedSystem.h"

#include <QVector>

#include <vector>

class StaviraDoc;

class StaviraEngraver
{
public:
    // How one system is laid out.
    struct Frame
    {
        // Target width in staff spaces; 0 or less: the natural width.
        float width = 0.0f;
        // Spread the columns to the width (otherwise the natural width is kept
        // when it is smaller than two thirds of the width; a system that fills
        // more is spread all the same).
        bool justify = true;
        // Clef and key at the start of the system (and the time signature at the
        // start of the first) even where they are no note objects.
        bool startSigns = true;
        // Staff names left of the staves, cut to this width (0: none).
        float namesWidth = 0.0f;
        // The line joining the staves at the system's start.
        bool systemBar = true;
        // Objects without their own colour in a colour per voice.
        bool voiceColors = false;
        // Staves further apart than the layout's distances where their notes
        // would meet (off for strips, whose systems stand side by side and
        // keep their staves in line).
        bool spreadStaves = true;
        // A brace at the system's start before the staves of one instrument.
        bool braces = true;
    };

    explicit StaviraEngraver(const StaviraDoc &doc);
    // The staff space drawn for a layout's staff-line distance in mm: that
    // distance in 1/100 mm, or 1.8 mm for a distance below 0.1 mm or above 50 mm.
    static double effectiveSpaceHmm(double staffLineDistMm);
    ~StaviraEngraver();
    StaviraEngraver(const StaviraEngraver &) = delete;
    StaviraEngraver &operator=(const StaviraEngraver &) = delete;

    const StaviraDoc &doc() const { return m_doc; }
    // The staff space in 1/100 mm (the layout's normal staff-line distance, or
    // 1.8 mm where the layout has none that can be used).
    double spaceHmm() const { return m_spaceHmm; }
    // The top line of each staff and the system's height, in staff spaces.
    const QVector<float> &staffTops() const { return m_staffTop; }
    float systemHeight() const { return m_height; }
    // Bar starts of the score (the document's bar grid).
    const std::vector<int> &barStarts() const { return m_barStarts; }

    // One system. Its staves lie at least as far apart as the layout's
    // distances say, and further where the notes of one staff would reach the
    // lines of the next (high or low notes, long stems, beams): no item of one
    // staff then enters another staff's lines (the result's staffTop and height
    // show where they lie; see Frame::spreadStaves).
    EngravedSystem engrave(int system, const Frame &frame) const;

    // The natural width of each bar of the grid (the columns from its start to
    // the next bar's start), in staff spaces; used to fill systems.
    std::vector<float> barWidths() const;
    // The width of the signs at the start of a system beginning at a time
    // (with the time signature when asked), in staff spaces.
    float startSignsWidth(int time, bool withTime) const;

    // The colour of a voice without colours of its own when voice colours are on.
    static QRgb voiceColor(int flatVoice);

    // What the engraver reads of the document once (clef and key changes).
    struct Impl;

private:
    EngravedSystem engraveAt(int system, const Frame &frame, const QVector<float> &staffTop, float height) const;

    const StaviraDoc &m_doc;
    double m_spaceHmm = 180.0;
    QVector<float> m_staffTop;
    float m_height = 0.0f;
    std::vector<int> m_barStarts;
    Impl *d;
};
