#pragma once
// The maker's music-symbol fonts ("veltrano3", "veltrano4" and the sound module's
// "vlttune") are not on this system. Callers keep the maker's character codes;
// this one table turns them into SMuFL code points of the embedded Bravura, and
// every painter of such codes goes through it. A code without an entry (all of
// "vlttune" among them) has no text: it draws nothing and measures 0, and since
// the music font is used with font merging off, no other font steps in.
//
// Any thread for the look-ups; the font itself is MusicFont's (GUI thread).
#include <QString>

class MakerFontCodes
{
public:
    enum Family { Veltrano3, Veltrano4, VltTune };

    struct Entry
    {
        Family family;
        char32_t makerCode;
        const char *smuflName; // the glyph's name in the font's metadata
        char32_t smuflCode;
    };

    // Every entry of the table.
    static const Entry *begin();
    static const Entry *end();

    // The SMuFL code point for a character of a maker font; 0 when there is none.
    static char32_t toSmufl(Family family, char32_t makerCode);
    // The SMuFL character as a string to draw with MusicFont::font; empty when
    // the table has no entry.
    static QString text(Family family, char32_t makerCode);

    // The symbol painter's codes: up to 0x100 a character of "veltrano3" at
    // U+F000 + code, up to 0xE000 one of "vlttune", higher codes one of
    // "veltrano4", each of the code itself. Sets the family and the character.
    static void resolveSymbolCode(int code, Family &family, char32_t &makerCode);
    // The text of a symbol painter's code (empty for 0, negative codes and codes
    // without an entry).
    static QString symbolText(int code);
};
