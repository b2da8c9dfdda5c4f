/*
 * Stores or loads one versioned record of recognition parameters; both branches must handle the
 * fields in the same order, since that order is the file format.
 */
#include "wave/RecogParams.h"

#include "SerArchive.h"

void RecogParams::serialize(SerArchive &ar)
{
    if (ar.isStoring()) {
        qint32 version = 1;
        serVersion32(ar, version);
        serDouble(ar, volThreshF);
        serInt32(ar, sharpness);
        return;
    }
    qint32 version = 1;
    serVersion32(ar, version);
    RecogParams r;
    serDouble(ar, r.volThreshF);
    serInt32(ar, r.sharpness);
    if (!ar.ok())
        return;
    // Note recognition indexes its level tables with the level.
    if (r.sharpness < 0 || r.sharpness >= RECOG_SHARPNESS_LEVELS) {
        // Makes an invalid level show up as a stream error.
        ar.stream->setStatus(QDataStream::ReadCorruptData);
        return;
    }
    *this = r;
}
