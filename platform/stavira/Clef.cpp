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
