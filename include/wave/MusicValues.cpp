/*
 * Builds icon names from note values and rounds durations to plain note values by linear distance.
 */
#include "wave/MusicValues.h"

#include "IncludeIcon.h"

#include <cmath>

QIcon getMusicNoteIcon(int n)
{
    return includeIcon(QStringLiteral("musicNote%1").arg(n));
}

QIcon getMusicRestIcon(int n)
{
    return includeIcon(QStringLiteral("musicRest%1").arg(n));
}

QIcon getMusicTripletIcon()
{
    return includeIcon(QStringLiteral("musicTriplet"));
}

int nearestNoteValue(double x)
{
    int best = 1;
    double bestDistance = std::fabs(1.0 - x);
    for (int a : {2, 4, 8, 16, 32}) {
        const double distance = std::fabs(1.0 / a - x);
        // At x = 0.75, 1 and 1/2 are equally near and 1 stays; x = 0 gives 32.
        if (distance < bestDistance) {
            best = a;
            bestDistance = distance;
        }
    }
    return best;
}
