#include "kernel/recogDoc/VoiceValuesUserData.h"

#include "SerArchive.h"

void VoiceValuesUserData::serialize(SerArchive &ar)
{
    qint32 version = 1;
    serVersion32(ar, version);
    serBool(ar, expanded);
}

void VoiceValuesUserData::registerMetaType()
{
    static const bool registered = [] {
        qRegisterMetaType<VoiceValuesUserData>("VoiceValuesUserData");
        qRegisterMetaTypeStreamOperators<VoiceValuesUserData>("VoiceValuesUserData");
        return true;
    }();
    Q_UNUSED(registered);
}

QDataStream &operator<<(QDataStream &stream, const VoiceValuesUserData &data)
{
    SerArchive ar(&stream, true, false);
    VoiceValuesUserData copy = data;
    copy.serialize(ar);
    return stream;
}

QDataStream &operator>>(QDataStream &stream, VoiceValuesUserData &data)
{
    SerArchive ar(&stream, false, false);
    VoiceValuesUserData read;
    try {
        read.serialize(ar);
    } catch (const WrongVersionException &) {
        serNoteNewerVersion(stream);
        return stream;
    }
    if (ar.ok())
        data = read;
    return stream;
}
