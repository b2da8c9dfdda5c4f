#pragma once
// Small layouts and chords shared by the score-library tests.
#include "ScoreChord.h"
#include "ScoreLayoutTemplateParams.h"

#include <QString>

#include <initializer_list>

namespace staviratest {

// Two staves: "Oben" (treble, one sound) and "Baß" (F4-, two sounds), staff
// lines 1.8 mm apart. Surrounded by a line feed each side, as the voice table
// writes it.
inline QString twoStaffLayout()
{
    return QString::fromUtf8("\n<layout>\n <distances>\n  <staffLines normal=\"1.8\"/>\n </distances>\n <staves>\n"
                             "  <staffLayout description=\"Oben\">\n   <notation defaultClef=\"treble\"/>\n"
                             "   <sound instr=\"1\"/>\n  </staffLayout>\n"
                             "  <staffLayout description=\"Baß\">\n   <notation defaultClef=\"F4-\"/>\n"
                             "   <sound instr=\"1\"/>\n   <sound instr=\"1\"/>\n  </staffLayout>\n"
                             " </staves>\n</layout>\n");
}

inline ScoreChord chord(int step, std::initializer_list<int> notes, int flags = 0)
{
    ScoreChord c;
    c.durationStep = step;
    c.flags = flags;
    for (int n : notes)
        c.notes.push_back(ScoreNote{n, 0});
    return c;
}

inline ScoreChord rest(int step)
{
    ScoreChord c;
    c.durationStep = step;
    return c;
}

} // namespace staviratest
