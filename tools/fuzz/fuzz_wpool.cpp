// A ".wpool" file loaded as the program loads a wave pool.
#include "FuzzSupport.h"
#include "wave/CWavePool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CWavePool pool(3);
    QString error;
    if (!pool.loadFile(fuzz::inputFile(data, size, ".wpool"), &error) && pool.numSamples() != 3)
        __builtin_trap(); // a failed load leaves the pool as it was
    return 0;
}
