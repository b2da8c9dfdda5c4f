// A recording read by the Windows Media reader over FFmpeg. Its reading thread
// polls the decoder's thread; short polls keep an input from taking 100 ms.
#include "FuzzSupport.h"
#include "wave/CMediaRead.h"

void fuzz::targetSetUp()
{
    CMediaRead::setPollPeriods(1, 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::readRecording(data, size, ".wma", false);
    return 0;
}
