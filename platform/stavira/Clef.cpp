#include "Clef.h"

Clef Clef::fromLayoutName(const QString &word)
{
    static const struct
    {
        const char *word;
        quint8 code;
    } table[] = {{"treble", TREBLE}, {"bass", BASS}, {"alto", ALTO}, {"G2-", TREBLE_OCTAVE_DOWN},
                 {"F4-", BASS_OCTAVE_DOWN}};
    for (const auto &e : table)
        if (word == QLatin1String(e.word))
            return Clef(e.code);
    return Clef(TREBLE);
}

int Clef::MidiBase() const
{
    if (form() > 2)
        return 60;
    // Diatonic steps from the C of MIDI pitch 0 (middle C 35) of the note each
    // form fixes on its line: G4, C4, F3. Lines count from the top (0) to the
    // bottom (4); the middle line is 2, each line two steps from the next.
    static const int referenceStep[] = {39, 35, 31};
    const int middleLine = referenceStep[form()] + 2 * (qMin(line(), 4) - 2);
    const int c = middleLine / 7 * 12;
    return octave() == 0 ? c + 12 : octave() == 2 ? c - 12 : c;
}
