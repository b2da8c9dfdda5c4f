/*
 * Compares one voice's recognition settings and converts them to and from two forms: a versioned
 * binary record and a JSON object. The binary form relies on a fixed field order and rejects a bad
 * instrument group, while the JSON form finds members by key and falls back to defaults. Both
 * loading paths replace the whole record, but only the binary one can leave the old values
 * standing.
 */
#include "wave/VoiceRecogSettings.h"

#include "SerArchive.h"
#include "ToolsText.h"
#include "wave/RecogInstr.h"

#include <QJsonObject>

namespace {

void readJsonInt(const QJsonObject &obj, const QString &key, qint32 &out)
{
    // The signed value passes through the unsigned reader with its bits unchanged: -1 goes in as
    // 4294967295 and comes back as -1. Starting from out lets the current value survive when the
    // reader assigns nothing.
    quint32 u = quint32(out);
    readJsonUInt(obj, key, u);
    out = qint32(u);
}

} // namespace

bool VoiceRecogSettings::operator==(const VoiceRecogSettings &o) const
{
    // The factor is compared exactly, without a tolerance.
    return active == o.active && instrGroup == o.instrGroup && minPitch == o.minPitch && maxPitch == o.maxPitch
           && volThreshF == o.volThreshF && chords == o.chords && chordsMaxTones == o.chordsMaxTones
           && chordsMaxInterval == o.chordsMaxInterval && chordsOnlyLongDur == o.chordsOnlyLongDur
           && chordsOnlyDurMin == o.chordsOnlyDurMin;
}

void VoiceRecogSettings::serialize(SerArchive &ar)
{
    qint32 version = 1;
    serVersion32(ar, version);
    // The copy serves both directions: storing writes its values, loading overwrites them while
    // this record stays untouched.
    VoiceRecogSettings s = *this;
    serBool(ar, s.active);
    if (ar.isStoring())
        serInt32O(ar, s.instrGroup);
    else
        serInt32(ar, s.instrGroup);
    // The sequence of these calls is the layout of the record, so reordering them would put stored
    // values into the wrong fields.
    serInt32(ar, s.minPitch);
    serInt32(ar, s.maxPitch);
    serDouble(ar, s.volThreshF);
    serBool(ar, s.chords);
    serInt32(ar, s.chordsMaxTones);
    serInt32(ar, s.chordsMaxInterval);
    serBool(ar, s.chordsOnlyLongDur);
    serInt32(ar, s.chordsOnlyDurMin);
    // Storing has nothing to take over, and after a failed read the copy may be only partly
    // filled.
    if (ar.isStoring() || !ar.ok())
        return;
    // Note recognition indexes its group tables with the group.
    if (s.instrGroup < 0 || s.instrGroup >= INSTR_GROUP_COUNT) {
        ar.stream->setStatus(QDataStream::ReadCorruptData);
        return;
    }
    *this = s;
}

void VoiceRecogSettings::readJson(const QJsonValue &value)
{
    *this = VoiceRecogSettings();
    // A value that is no object becomes an empty one here, so the reads below find no members.
    const QJsonObject obj = value.toObject();
    readJsonBool(obj, QStringLiteral("active"), active);
    QString group;
    readJsonString(obj, QStringLiteral("instrGroup"), group);
    // A missing or empty name skips the lookup and leaves the default group 2.
    if (!group.isEmpty())
        instrGroup = instrGroupFromName(group);
    readJsonInt(obj, QStringLiteral("minPitch"), minPitch);
    readJsonInt(obj, QStringLiteral("maxPitch"), maxPitch);
    readJsonDouble(obj, QStringLiteral("volThreshF"), volThreshF);
    readJsonBool(obj, QStringLiteral("chords"), chords);
    readJsonInt(obj, QStringLiteral("chordsMaxTones"), chordsMaxTones);
    readJsonInt(obj, QStringLiteral("chordsMaxInterval"), chordsMaxInterval);
    readJsonBool(obj, QStringLiteral("chordsOnlyLongDur"), chordsOnlyLongDur);
    readJsonInt(obj, QStringLiteral("chordsOnlyDurMin"), chordsOnlyDurMin);
}

QJsonValue VoiceRecogSettings::writeJson(bool withActive) const
{
    QJsonObject obj;
    // When the member is left out, readJson on the result yields active = true, whatever this
    // record holds.
    if (withActive)
        obj.insert(QStringLiteral("active"), active);
    obj.insert(QStringLiteral("instrGroup"), instrGroupName(instrGroup));
    obj.insert(QStringLiteral("minPitch"), minPitch);
    obj.insert(QStringLiteral("maxPitch"), maxPitch);
    obj.insert(QStringLiteral("volThreshF"), volThreshF);
    obj.insert(QStringLiteral("chords"), chords);
    obj.insert(QStringLiteral("chordsMaxTones"), chordsMaxTones);
    obj.insert(QStringLiteral("chordsMaxInterval"), chordsMaxInterval);
    obj.insert(QStringLiteral("chordsOnlyLongDur"), chordsOnlyLongDur);
    obj.insert(QStringLiteral("chordsOnlyDurMin"), chordsOnlyDurMin);
    return obj;
}
