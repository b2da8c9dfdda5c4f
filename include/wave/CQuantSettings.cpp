/*
 * Holds quantisation settings and moves them through the binary archive and JSON. Both forms carry
 * the same four fields, but only the archive has a version.
 */
#include "wave/CQuantSettings.h"

#include "SerArchive.h"
#include "ToolsText.h"

#include <QJsonObject>

void CQuantSettings::setUndefined()
{
    raster = RASTER_UNDEFINED;
    // 0xff and -1 mark fields as undefined, outside their ordinary values.
    rest0 = 0xff;
    triplet = 0xff;
    minChordTimeMs = -1;
}

bool CQuantSettings::operator==(const CQuantSettings &o) const
{
    return raster == o.raster && rest0 == o.rest0 && triplet == o.triplet && minChordTimeMs == o.minChordTimeMs;
}

void CQuantSettings::serialize(SerArchive &ar)
{
    // A plain int32 rather than serVersion32: a newer record still loads the fields
    // this version knows.
    qint32 version = 2;
    serInt32(ar, version);
    // serBYTE works on a char, so the unsigned value takes a detour through it; 0xff survives the
    // round trip.
    char b = char(raster);
    serBYTE(ar, b);
    raster = quint8(b);
    b = char(rest0);
    serBYTE(ar, b);
    rest0 = quint8(b);
    // Version 1 records have no triplet byte. Reading one would shift the fields after it.
    if (version >= 2) {
        b = char(triplet);
        serBYTE(ar, b);
        triplet = quint8(b);
    } else {
        triplet = 0;
    }
    // The cast keeps the bits: -1 is stored as 65535 and comes back as -1.
    quint16 ms = quint16(minChordTimeMs);
    serUShort(ar, ms);
    minChordTimeMs = qint16(ms);
}

void CQuantSettings::readJson(const QJsonValue &value)
{
    *this = CQuantSettings();
    // The reset above drops earlier values. A value that is no object gives an empty one here.
    const QJsonObject obj = value.toObject();
    readJsonByte(obj, QStringLiteral("raster"), raster);
    readJsonByte(obj, QStringLiteral("rest0"), rest0);
    readJsonByte(obj, QStringLiteral("triplet"), triplet);
    readJsonShort(obj, QStringLiteral("minChordTimeMs"), minChordTimeMs);
}

QJsonValue CQuantSettings::writeJson() const
{
    QJsonObject obj;
    obj.insert(QStringLiteral("raster"), int(raster));
    obj.insert(QStringLiteral("rest0"), int(rest0));
    obj.insert(QStringLiteral("triplet"), int(triplet));
    obj.insert(QStringLiteral("minChordTimeMs"), int(minChordTimeMs));
    return obj;
}
