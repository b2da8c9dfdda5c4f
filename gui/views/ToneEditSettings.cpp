/*
 * Passes the version, then the flag, through the archive; that order is the stored format.
 */
#include "ToneEditSettings.h"

#include "SerArchive.h"

void ToneEditSettings::serialize(SerArchive &ar)
{
    qint32 version = 1;
    serVersion32(ar, version);
    serBool(ar, sync);
}
