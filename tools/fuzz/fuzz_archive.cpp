// The archive's counted reads and variants: the first byte chooses the routine,
// the rest is its archive.
#include "ArchiveCases.h"
#include "FuzzSupport.h"

void fuzz::targetSetUp()
{
    fuzz::archiveCases();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const auto &cases = fuzz::archiveCases();
    fuzz::loadArchive(data + 1, size - 1, cases[data[0] % cases.size()].ser);
    return 0;
}
