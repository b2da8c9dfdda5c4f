#pragma once
// Icons of note and rest values, and the note value nearest to a duration.
#include <QIcon>

// n: 1, 2, 4, 8, 16 or 32.
QIcon getMusicNoteIcon(int n);
// n: 0 (no rest at all), 1, 2, 4, 8, 16 or 32.
QIcon getMusicRestIcon(int n);
QIcon getMusicTripletIcon();

// The value a of 1, 2, 4, 8, 16, 32 whose 1/a lies nearest to x whole notes; on
// equal distance the longer value (smaller a).
int nearestNoteValue(double x);
