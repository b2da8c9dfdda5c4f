// A recording read by the MP3 reader through Debian's LAME, loaded from the
// folders the program searches.
#include "FuzzSupport.h"
#include "wave/QLame.h"

void fuzz::targetSetUp()
{
    VltHelper::QLame::setSearchFolders({VltHelper::QLame::developmentFolder()});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::readRecording(data, size, ".mp3", true);
    return 0;
}
