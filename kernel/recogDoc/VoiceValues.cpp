#include "kernel/recogDoc/VoiceValues.h"

#include "SerArchive.h"
#include "kernel/recogDoc/VoiceValuesUserData.h"

void VoiceValues::serialize(SerArchive &ar)
{
    VoiceValuesUserData::registerMetaType();
    // Loading stops at the first failure, so no later field is read from
    // misplaced bytes.
    qint32 version = 1;
    serVersion32(ar, version);
    if (ar.ok())
        recog.serialize(ar);
    if (ar.ok())
        quant.serialize(ar);
    if (ar.ok())
        serVariant(ar, userData);
}

QJsonObject VoiceValues::writeJson() const
{
    QJsonObject obj;
    obj.insert(QStringLiteral("recog"), recog.writeJson(true));
    obj.insert(QStringLiteral("quant"), quant.writeJson());
    return obj;
}

void VoiceValues::readJson(const QJsonValue &value)
{
    *this = VoiceValues();
    const QJsonObject obj = value.toObject();
    if (obj.contains(QStringLiteral("recog")))
        recog.readJson(obj.value(QStringLiteral("recog")));
    // Without the key the voice keeps no settings of its own: the global ones apply.
    if (obj.contains(QStringLiteral("quant")))
        quant.readJson(obj.value(QStringLiteral("quant")));
}
