// A ".spec" file: the spectrum archive, read with and without frequency
// deviations (the reader must be told which).
#include "FuzzSupport.h"
#include "SerArchive.h"
#include "wave/CWaveSpectrum.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (bool withDevs : {true, false}) {
        CWaveSpectrum spectrum;
        fuzz::loadArchive(data, size, [&](SerArchive &ar) { spectrum.serialize(ar, withDevs, nullptr); });
    }
    return 0;
}
