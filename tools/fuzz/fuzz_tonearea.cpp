// The tone-area result's record, as the project file holds it; loading rebuilds
// the derived tables.
#include "FuzzSupport.h"
#include "SerArchive.h"
#include "wave/ToneAreaResult.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ToneAreaResult result;
    fuzz::loadArchive(data, size, [&](SerArchive &ar) { result.serialize(ar); });
    return 0;
}
