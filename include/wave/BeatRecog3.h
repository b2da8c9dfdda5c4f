#pragma once
// Beat tracking on a grid of equally spaced ticks: dynamic programming over the
// bar position, the distance to the previous beat and the tick, maximising one
// score of onset strength, regular beat distances and met user marks.
#include <QtGlobal>

#include <functional>
#include <limits>
#include <vector>

class BeatRecog3
{
public:
    // Weight of the ratio x of a beat distance to the previous one, for
    // lo <= x <= hi.
    using DistFunc = std::function<double(double x, double lo, double hi)>;

    struct Params
    {
        Params();

        qint32 sampleCount;   // ticks N
        double tickLength;    // seconds per tick
        qint32 timeNumerator; // beats per bar
        double beat1Weight;   // factor on the onset score of a bar line
        double beatMidWeight; // factor on the onset halfway between two beats
        DistFunc distFunc;
        double minTempo; // beats per minute
        double maxTempo;
        double minDistRel; // smallest ratio of a beat distance to the previous one
        double maxDistRel; // largest ratio
    };

    // Constraint values per tick; values 0 .. numerator - 1 want a beat of that
    // bar position, numerator any beat, numerator + 1 a beat that is no bar line.
    static constexpr qint32 ConstrFree = std::numeric_limits<qint32>::min();
    static constexpr qint32 ConstrNoBeat = -1;
    static constexpr qint32 ConstrNoBarLine = -2;

    // exp(-4.5 y^2) with y running from -1 at lo through 0 at 1 to +1 at hi.
    // Ends the program for x outside [lo, hi].
    static double distFunc1(double x, double lo, double hi);

    // The best beat sequence for the measures and marks. beats receives ascending
    // ticks, firstBarPos the bar position of the first beat; *constraintsHonoured
    // (when given) whether every constrained tick and tapped bar line was met.
    // Runs its ticks on Qt's global thread pool; call from any thread that is not
    // itself a worker of that pool.
    static void trackBeat(const Params &par, const std::vector<double> &onsetMeasure,
                          const std::vector<double> &distMeasure, const std::vector<qint32> &constraint,
                          const std::vector<qint32> &barConstraint, qint32 &firstBarPos,
                          std::vector<qint32> &beats, bool *constraintsHonoured = nullptr);

    // trackBeat on blocks of about newTickLength seconds, then each beat placed on
    // the best tick of its block.
    static void trackBeatEff(double newTickLength, const Params &par, const std::vector<double> &onsetMeasure,
                             const std::vector<double> &distMeasure, const std::vector<qint32> &constraint,
                             const std::vector<qint32> &barConstraint, qint32 &firstBarPos,
                             std::vector<qint32> &beats, bool *constraintsHonoured = nullptr);
};
