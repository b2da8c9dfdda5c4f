/*
 * Works out the length of a written chord or rest, tidies and searches its notes, and converts it
 * to the score library's chord. removeDuplicateSteps changes the element itself; the conversion
 * does not call it and passes on whatever notes are there.
 */
#include "wave/QuantElem.h"

#include "wave/NoteSpelling.h"

#include "ScoreChord.h"
#include "Stavira.h"

static_assert(int(QuantElem::DOTTED) == ScoreChord::DOTTED && int(QuantElem::TRIPLET) == ScoreChord::TRIPLET &&
                  int(QuantElem::TIE_TO_NEXT) == ScoreChord::TIE_TO_NEXT &&
                  int(QuantElem::TIE_FROM_PREVIOUS) == ScoreChord::TIE_FROM_PREVIOUS &&
                  int(QuantElem::BRACKET_START) == ScoreChord::BRACKET_START &&
                  int(QuantElem::BRACKET_END) == ScoreChord::BRACKET_END,
              "the score library's chord flags carry the element's bits unchanged");

CFraction QuantElem::duration() const
{
    // A dotted quarter gives 1/4 * 3/2 = 3/8; with the triplet flag as well it is 1/4 again.
    CFraction d(1, durCode);
    if (flags & DOTTED)
        d *= CFraction(3, 2);
    if (flags & TRIPLET)
        d *= CFraction(2, 3);
    return d;
}

void QuantElem::removeDuplicateSteps()
{
    for (;;) {
        bool removed = false;
        for (size_t i = 0; i < notes.size() && !removed; ++i) {
            for (size_t j = i + 1; j < notes.size(); ++j) {
                if (notes[j].step == notes[i].step) {
                    // Erasing shifts the positions, so the search starts over. Steps 5, 7, 5
                    // become 7, 5.
                    notes.erase(notes.begin() + std::ptrdiff_t(i));
                    removed = true;
                    break;
                }
            }
        }
        if (!removed)
            return;
    }
}

int QuantElem::findTone(int toneIndex) const
{
    for (size_t i = 0; i < notes.size(); ++i) {
        if (notes[i].toneIndex == toneIndex)
            return int(i);
    }
    return -1;
}

void QuantElem::toScoreChord(ScoreChord &chord) const
{
    chord = ScoreChord();
    chord.durationStep = Stavira::intDurToStep(durCode);
    // The mask drops further bits; the six kept ones need no translation, as asserted above.
    chord.flags = int(flags & (DOTTED | TRIPLET | TIE_TO_NEXT | TIE_FROM_PREVIOUS | BRACKET_START | BRACKET_END));
    chord.notes.reserve(notes.size());
    for (const QuantNote &n : notes)
        chord.notes.push_back(ScoreNote{n.step - LOWEST_STEP, n.alteration});
}
