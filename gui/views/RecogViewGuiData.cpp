/*
 * Compares, streams and registers the stored state of a recognition view, so that a QVariant can
 * carry it. One routine fixes the field order for both stream directions, and the registration
 * hands the stream operators and the equality test to Qt.
 */
#include "RecogViewGuiData.h"

#include "SerRecordStream.h"

bool RecogViewGuiData::operator==(const RecogViewGuiData &o) const
{
    return valid == o.valid && full == o.full && displayMode == o.displayMode && audioEditMode == o.audioEditMode &&
           zooms == o.zooms && intensities == o.intensities && viewSettings == o.viewSettings &&
           soundSettings == o.soundSettings && selection == o.selection && toneEditSettings == o.toneEditSettings &&
           splitterState == o.splitterState && splitTop == o.splitTop && splitBottom == o.splitBottom &&
           scrollPos == o.scrollPos;
}

void RecogViewGuiData::serialize(SerArchive &ar)
{
    qint32 version = 1;
    // The order of the calls below is the stored format; moving a field breaks the reading of
    // existing data.
    serVersion32(ar, version);
    serBool(ar, valid);
    serBool(ar, full);
    serInt32(ar, displayMode);
    serInt32(ar, audioEditMode);
    serQVectorDouble(ar, zooms);
    if (ar.ok())
        serQVectorDouble(ar, intensities);
    if (ar.ok())
        viewSettings.serialize(ar);
    if (ar.ok())
        soundSettings.serialize(ar);
    if (ar.ok())
        selection.serialize(ar);
    if (ar.ok())
        toneEditSettings.serialize(ar);
    // A failed read leaves a mix: earlier fields may be overwritten, the four below keep their
    // values.
    if (!ar.ok())
        return;
    serByteArray(ar, splitterState);
    serInt32(ar, splitTop);
    serInt32(ar, splitBottom);
    serQVectorDouble(ar, scrollPos);
}

void RecogViewGuiData::registerMetaType()
{
    // The static initialiser registers once, however often this is called.
    static const bool registered = [] {
        qRegisterMetaType<RecogViewGuiData>("RecogViewGuiData");
        qRegisterMetaTypeStreamOperators<RecogViewGuiData>("RecogViewGuiData");
        // Without the comparator QVariant would compare two states by address, not with
        // operator==.
        QMetaType::registerEqualsComparator<RecogViewGuiData>();
        return true;
    }();
    Q_UNUSED(registered);
}

QDataStream &operator<<(QDataStream &stream, const RecogViewGuiData &data)
{
    return serRecordToStream(stream, data);
}

QDataStream &operator>>(QDataStream &stream, RecogViewGuiData &data)
{
    return serRecordFromStream(stream, data);
}
