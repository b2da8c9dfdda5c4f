#pragma once
// What a new empty score is made of besides its staff layout: systems, the
// signs at the start, per staff its key and voice count, the page and its
// margins, system distances and what the page shows.
#include "Meter.h"

#include <QMargins>
#include <QSize>
#include <QVector>

struct ScoreLayoutTemplateParams
{
    // Systems of the new score (at least one is made).
    int systemCount = 1;
    // Every voice of the first system opens with clef, key signature and time
    // signature as note objects; without it the signs are drawn only.
    bool firstSystemSigns = false;
    // Per staff: fifths of its key (missing staves: no accidentals).
    QVector<int> staffKeys;
    Meter meter;
    // Per staff: its voices.
    QVector<int> voicesPerStaff;
    // The upright sheet in 1/100 mm.
    QSize pageSize = QSize(21000, 29700);
    bool landscape = false;
    // Margins of the page as printed, 1/100 mm.
    QMargins margins = QMargins(2000, 2000, 2000, 2000);
    // The last system of the score fills the width like the others.
    bool justifyLastSystem = false;
    int firstPageNumber = 1;
    // Space before the first system of a page and between systems, in staff-line
    // distances (the layout's normal distance).
    int systemDistTop = 0;
    int systemDistBetween = 0;
    // Indent of the first system, 1/100 mm.
    int firstSystemIndent = 0;
    bool hideStaffNames = false;
    bool hideStaffAbbrevs = false;
    // Added to every bar number.
    int barNumberOffset = 0;

    bool operator==(const ScoreLayoutTemplateParams &o) const;
    bool operator!=(const ScoreLayoutTemplateParams &o) const { return !(*this == o); }
};
