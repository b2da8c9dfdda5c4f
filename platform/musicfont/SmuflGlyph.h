#pragma once
// The music symbols the program draws, by their SMuFL names and code points in
// the font Bravura. Every painter of music symbols goes through this one table,
// so a symbol the table lacks is never drawn from another font.
#include <QtGlobal>

enum class SmuflGlyph : quint16 {
    GClef,
    GClef8vb,
    GClef8va,
    CClef,
    FClef,
    FClef8vb,
    FClef8va,
    PercussionClef,
    Clef8,
    TimeSig0, // TimeSig0 + d for the digit d
    TimeSig1,
    TimeSig2,
    TimeSig3,
    TimeSig4,
    TimeSig5,
    TimeSig6,
    TimeSig7,
    TimeSig8,
    TimeSig9,
    NoteheadWhole,
    NoteheadHalf,
    NoteheadBlack,
    AugmentationDot,
    Flag8thUp, // Flag8thUp + 2 k for the k-th shorter value, the down flag 1 after each
    Flag8thDown,
    Flag16thUp,
    Flag16thDown,
    Flag32ndUp,
    Flag32ndDown,
    Flag64thUp,
    Flag64thDown,
    Flag128thUp,
    Flag128thDown,
    Flag256thUp,
    Flag256thDown,
    Flag512thUp,
    Flag512thDown,
    AccidentalDoubleFlat,
    AccidentalFlat,
    AccidentalNatural,
    AccidentalSharp,
    AccidentalDoubleSharp,
    RestWhole, // RestWhole + step for the duration step 0..9
    RestHalf,
    RestQuarter,
    Rest8th,
    Rest16th,
    Rest32nd,
    Rest64th,
    Rest128th,
    Rest256th,
    Rest512th,
    Tuplet0, // Tuplet0 + d for the digit d
    Tuplet1,
    Tuplet2,
    Tuplet3,
    Tuplet4,
    Tuplet5,
    Tuplet6,
    Tuplet7,
    Tuplet8,
    Tuplet9,
    MetNoteQuarterUp,
    RepeatDot,
    Brace,
    Count
};

inline SmuflGlyph smuflOffset(SmuflGlyph base, int offset)
{
    return SmuflGlyph(quint16(int(base) + offset));
}
