// A recording read by the MP3 reader through Debian's LAME, loaded from the
// folders the program searches.
#include "FuzzSupport.h"
#include "wave/QLame.h"

void fuzz::targetSetUp()
{
    using VltHelper::QLame;
    QLame::setSearchFolders({QLame::developmentFolder()});
    // One instance held open keeps the library loaded, so that an input costs
    // its decoding and not a load and unload of the library; every read still
    // opens and closes an instance of its own.
    static QLame held;
    held.open();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::readRecording(data, size, ".mp3", true);
    return 0;
}
