#pragma once
// Quantisation settings of a voice or of the whole recognition: the start grid,
// the smallest rest, whether triplets may be used, and how close real starts must
// lie to make a chord.
#include <QJsonValue>
#include <QtGlobal>

struct SerArchive;

class CQuantSettings
{
public:
    CQuantSettings() = default;

    // Marks the record as unset: a voice then uses the global settings. The
    // raster alone decides (RASTER_UNDEFINED).
    void setUndefined();
    bool isUndefined() const { return raster == RASTER_UNDEFINED; }

    bool operator==(const CQuantSettings &o) const;
    bool operator!=(const CQuantSettings &o) const { return !(*this == o); }

    // Version 2; a record of version 1 has no triplet byte and loads triplet 0.
    void serialize(SerArchive &ar);

    // Starts from the defaults (not from undefined); each present key replaces its field.
    void readJson(const QJsonValue &value);
    QJsonValue writeJson() const;

    static constexpr quint8 RASTER_UNDEFINED = 0xff;

    // The start grid step is 1/raster of a whole note (8 = eighths).
    quint8 raster = 8;
    // A gap shorter than 1/rest0 of a whole note goes to the note before; 0 = no rests.
    quint8 rest0 = 8;
    // 1 allows triplets; any other value forbids them.
    quint8 triplet = 1;
    // Tones starting on one grid point form a chord only when their real starts lie
    // at most this far apart.
    qint16 minChordTimeMs = 10000;
};
