/*
 * Stores a voice's GUI state as a versioned record and lets QVariant stream it through the
 * registered operators.
 */
#include "kernel/recogDoc/VoiceValuesUserData.h"

#include "SerRecordStream.h"

void VoiceValuesUserData::serialize(SerArchive &ar)
{
    qint32 version = 1;
    serVersion32(ar, version);
    serBool(ar, expanded);
}

void VoiceValuesUserData::registerMetaType()
{
    // The initialiser of a local static runs once, even when several threads call, so later calls
    // cost only a check.
    static const bool registered = [] {
        qRegisterMetaType<VoiceValuesUserData>("VoiceValuesUserData");
        qRegisterMetaTypeStreamOperators<VoiceValuesUserData>("VoiceValuesUserData");
        return true;
    }();
    Q_UNUSED(registered);
}

QDataStream &operator<<(QDataStream &stream, const VoiceValuesUserData &data)
{
    return serRecordToStream(stream, data);
}

QDataStream &operator>>(QDataStream &stream, VoiceValuesUserData &data)
{
    return serRecordFromStream(stream, data);
}
