#pragma once
// The property records of a score document that callers read and write: per
// system, for the whole score, tempo changes, fixed bar lines, the division into
// systems and the hints that come with inserted chords.
#include <QString>

// Properties of one system.
struct ScorePropsSys
{
    // Tempo in quarter notes per minute shown at the system; 0: none.
    int tempo = 0;

    bool operator==(const ScorePropsSys &o) const { return tempo == o.tempo; }
    bool operator!=(const ScorePropsSys &o) const { return !(*this == o); }
};

// Properties of the whole score.
struct ScorePropsScore
{
    // BAR_NUMBERS_SYSTEMS: the first bar of every system after the first carries
    // its number (the interval does not count); BAR_NUMBERS_INTERVAL: every
    // barNumberInterval-th bar does.
    enum BarNumberMode { BAR_NUMBERS_NONE = 0, BAR_NUMBERS_SYSTEMS = 1, BAR_NUMBERS_INTERVAL = 2 };
    int barNumberMode = BAR_NUMBERS_NONE;
    int barNumberInterval = 1;
    QString barNumberFontFamily = QStringLiteral("Times New Roman");
    // Points.
    int barNumberFontSize = 10;

    bool operator==(const ScorePropsScore &o) const
    {
        return barNumberMode == o.barNumberMode && barNumberInterval == o.barNumberInterval
               && barNumberFontFamily == o.barNumberFontFamily && barNumberFontSize == o.barNumberFontSize;
    }
    bool operator!=(const ScorePropsScore &o) const { return !(*this == o); }
};

// A tempo from a point of the score on: the time given within a system. The
// document keeps every record by its absolute time (system 0).
struct ScoreTempoRecord
{
    int system = 0;
    int sysTime = 0;
    int flags = 0;
    // Quarter notes per minute.
    double tempo = 120.0;

    bool operator==(const ScoreTempoRecord &o) const
    {
        return system == o.system && sysTime == o.sysTime && flags == o.flags && tempo == o.tempo;
    }
    bool operator!=(const ScoreTempoRecord &o) const { return !(*this == o); }
};

// How the score is divided into systems.
struct ScoreDivisionParams
{
    // 1: every system gets barsPerSystem bars after the pickup bar (the pickup
    // does not count among them); 0: as many whole bars as fit on a line.
    int uniformFill = 0;
    int barsPerSystem = 4;
    // Hints for the layout: stretch the last system to the full width, start
    // systems only at fixed bar lines where there are any, keep the pickup bar
    // on a system of its own.
    quint8 justifyLastSystem = 0;
    quint8 breakAtFixedBarlines = 1;
    quint8 pickupApart = 0;

    bool operator==(const ScoreDivisionParams &o) const
    {
        return uniformFill == o.uniformFill && barsPerSystem == o.barsPerSystem
               && justifyLastSystem == o.justifyLastSystem && breakAtFixedBarlines == o.breakAtFixedBarlines
               && pickupApart == o.pickupApart;
    }
    bool operator!=(const ScoreDivisionParams &o) const { return !(*this == o); }
};

// Hints that come with a sequence of inserted chords: beam the chords by the
// meter, and draw brackets over triplets from the chords' bracket flags.
struct ScorePropsChordsTupletsMeta
{
    bool beamByMeter = false;
    bool tupletBrackets = false;
};

// A bar line fixed at a point of the score.
struct ScorePropsFixedBarline
{
    enum Kind { SINGLE = 0, DOUBLE = 1, FINAL = 2, REPEAT_START = 3, REPEAT_END = 4 };
    int kind = SINGLE;
    // Kind-dependent: the number of times a repeat is played (0: twice).
    int value = 0;

    bool operator==(const ScorePropsFixedBarline &o) const { return kind == o.kind && value == o.value; }
    bool operator!=(const ScorePropsFixedBarline &o) const { return !(*this == o); }
};
