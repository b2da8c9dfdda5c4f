#pragma once
// One note object of a voice: a chord or rest, or one of the signs at the start
// of the first system (clef, key signature, time signature), which take no time.
// Every object carries its start in score ticks from the beginning of the score.
#include "Clef.h"
#include "Meter.h"
#include "ScoreChord.h"

#include <QColor>

struct StaviraNoteObj
{
    enum Kind : quint8 { CHORD = 0, CLEF = 1, KEY = 2, TIME = 3 };

    static StaviraNoteObj makeChord(int start, const ScoreChord &chord, const QColor &color = QColor())
    {
        StaviraNoteObj o;
        o.start = start;
        o.chord = chord;
        o.color = color;
        return o;
    }
    static StaviraNoteObj makeSign(Kind kind, int start, int value, const Meter &meter = Meter())
    {
        StaviraNoteObj o;
        o.kind = kind;
        o.start = start;
        o.value = value;
        o.meter = meter;
        return o;
    }

    // Ticks the object lasts; signs take none.
    int duration() const { return kind == CHORD ? chord.ticks() : 0; }
    int end() const { return start + duration(); }
    Clef clef() const { return Clef(quint8(value)); }

    bool operator==(const StaviraNoteObj &o) const
    {
        return kind == o.kind && start == o.start && value == o.value && meter == o.meter && chord == o.chord
               && color == o.color;
    }
    bool operator!=(const StaviraNoteObj &o) const { return !(*this == o); }

    Kind kind = CHORD;
    int start = 0;
    // CLEF: the clef code; KEY: the fifths.
    int value = 0;
    // TIME only.
    Meter meter;
    // CHORD only.
    ScoreChord chord;
    // CHORD: its own colour; invalid for the voice's.
    QColor color;
};
