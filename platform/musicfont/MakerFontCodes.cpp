#include "MakerFontCodes.h"

#include <iterator>

namespace {

// SMuFL clefs stand with their origin on the line they mark and one em is four
// staff spaces, which is how the maker's clef glyphs were placed as well.
const MakerFontCodes::Entry kEntries[] = {
    {MakerFontCodes::Veltrano3, 0xF041, "gClef", 0xE050},
    {MakerFontCodes::Veltrano3, 0xF043, "cClef", 0xE05C},
    {MakerFontCodes::Veltrano3, 0xF045, "fClef", 0xE062},
    {MakerFontCodes::Veltrano3, 0xF047, "unpitchedPercussionClef1", 0xE069},
    // The glyph of the octave buttons: the figure 8 that an octave clef carries,
    // followed on the button by an arrow for the direction.
    {MakerFontCodes::Veltrano3, 0xF048, "clef8", 0xE07D},
    // The octave-button figures: up and down.
    {MakerFontCodes::Veltrano3, 0xF07D, "arrowheadBlackUp", 0xEB78},
    {MakerFontCodes::Veltrano3, 0xF06D, "arrowheadBlackDown", 0xEB7C},
    // The staff clef's entry for octave buttons: the octave figure as well.
    {MakerFontCodes::Veltrano3, 0xF076, "clef8", 0xE07D},
    // The marker of a line button: an arrowhead pointing at the line. Its ink
    // stands on the baseline and is about one staff space tall, so with the
    // baseline half a space below the line it sits on the line.
    {MakerFontCodes::Veltrano3, 0xF0B0, "arrowheadBlackRight", 0xEB7A},
    {MakerFontCodes::Veltrano3, 0xF0E5, "noteheadBlack", 0xE0A4},
    // The octave figure that a staff clef carries above or below.
    {MakerFontCodes::Veltrano3, 0xF0FE, "clef8", 0xE07D},
};

} // namespace

const MakerFontCodes::Entry *MakerFontCodes::begin()
{
    return std::begin(kEntries);
}

const MakerFontCodes::Entry *MakerFontCodes::end()
{
    return std::end(kEntries);
}

char32_t MakerFontCodes::toSmufl(Family family, char32_t makerCode)
{
    for (const Entry &e : kEntries) {
        if (e.family == family && e.makerCode == makerCode)
            return e.smuflCode;
    }
    return 0;
}

QString MakerFontCodes::text(Family family, char32_t makerCode)
{
    const char32_t code = toSmufl(family, makerCode);
    return code ? QString::fromUcs4(&code, 1) : QString();
}

void MakerFontCodes::resolveSymbolCode(int code, Family &family, char32_t &makerCode)
{
    if (code <= 0x100) {
        family = Veltrano3;
        makerCode = char32_t(0xF000 + code);
    } else {
        family = code <= 0xE000 ? VltTune : Veltrano4;
        makerCode = char32_t(code);
    }
}

QString MakerFontCodes::symbolText(int code)
{
    if (code <= 0)
        return QString();
    Family family;
    char32_t makerCode;
    resolveSymbolCode(code, family, makerCode);
    return text(family, makerCode);
}
