#pragma once
// A clef as one byte: bits 0-2 the form (0 G, 1 C, 2 F, 3 percussion, 4 none),
// bits 3-5 the line (0 top line ... 4 bottom line), bits 6-7 the octave shift
// (0 octave up, 1 none, 2 octave down). 255 stands for several different clefs.
#include <QString>
#include <QtGlobal>

class Clef
{
public:
    static constexpr quint8 TREBLE = 88;
    static constexpr quint8 BASS = 74;
    static constexpr quint8 ALTO = 81;
    static constexpr quint8 TREBLE_OCTAVE_DOWN = 152;
    static constexpr quint8 BASS_OCTAVE_DOWN = 138;
    static constexpr quint8 NONE = 92;

    constexpr Clef() = default;
    constexpr explicit Clef(quint8 code) : m_code(code) {}

    // The clef of a staff layout's defaultClef word: "treble", "bass", "alto",
    // "G2-" (treble an octave down), "F4-" (bass an octave down); any other word
    // gives the treble clef.
    static Clef fromLayoutName(const QString &word);

    constexpr quint8 code() const { return m_code; }
    constexpr int form() const { return m_code & 7; }
    constexpr int line() const { return (m_code >> 3) & 7; }
    constexpr int octave() const { return (m_code >> 6) & 3; }

    // The MIDI pitch of the staff's middle octave: the C at or below the pitch
    // of the clef's middle line, moved by the octave bits (treble 60, bass 48,
    // alto 60, tenor 48). Percussion, no clef and codes without a form (several
    // clefs) count as the treble clef.
    int MidiBase() const;

    constexpr bool operator==(const Clef &o) const { return m_code == o.m_code; }
    constexpr bool operator!=(const Clef &o) const { return m_code != o.m_code; }

private:
    quint8 m_code = TREBLE;
};
