// A ".carpet" file: the tone carpet's archive.
#include "FuzzSupport.h"
#include "SerArchive.h"
#include "wave/CToneCarpet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CToneCarpet carpet;
    fuzz::loadArchive(data, size, [&](SerArchive &ar) { carpet.serialize(ar, nullptr); });
    return 0;
}
