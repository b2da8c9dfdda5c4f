// The beat table's record, as the project file holds it; loading derives the
// tempo map and the tempo curve, and the views then ask it for times.
#include "FuzzSupport.h"
#include "SerArchive.h"
#include "wave/BeatTab.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    BeatTab tab;
    fuzz::loadArchive(data, size, [&](SerArchive &ar) {
        tab.serialize(ar);
        if (!ar.ok())
            return;
        tab.rhythmTToTime(1.0);
        tab.timeToRhythmT(tab.duration() * 0.5);
        tab.tempoCurve().value(tab.duration() * 0.5);
        tab.medianBpm();
    });
    return 0;
}
