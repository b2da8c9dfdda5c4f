#include "vltHelper/NoteLib.h"

#include "vltHelper/VltIntHelpers.h"

namespace VltHelper {

bool NoteLib::isBlackKey(int pitch)
{
    switch (modPositive(pitch, 12)) {
    case 1: case 3: case 6: case 8: case 10:
        return true;
    default:
        return false;
    }
}

int NoteLib::octaveOfPitch(int pitch)
{
    return floorDiv(pitch, 12) - 1;
}

} // namespace VltHelper
