/*
 * One routine both stores and loads the settings, flag by flag in a fixed order, and gives up
 * before the raster once the archive has failed.
 */
#include "RecogViewSettings.h"

#include "SerArchive.h"

void RecogViewSettings::serialize(SerArchive &ar)
{
    qint32 version = 1;
    serVersion32(ar, version);
    for (bool *flag : {&showBackgr, &backgrColored, &showOnsets, &showBeat, &showBarNumbers, &showBarLines,
                       &showBeatLines, &showTones, &showBlobs, &showMusicAccents, &showTempoCurve})
        serBool(ar, *flag);
    if (!ar.ok())
        return;
    workRaster.serialize(ar);
    serBool(ar, voicesAlways);
    serBool(ar, barlinesAlways);
}
