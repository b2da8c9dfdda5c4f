// A recording read by the WAVE reader.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::readRecording(data, size, ".wav", true);
    return 0;
}
