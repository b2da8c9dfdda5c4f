#pragma once
// The GUI state of one voice (whether its section of the voice panel is
// expanded), kept in the voice's values as a QVariant. The voice table only
// copies and stores it; it is defined here, below the GUI, so that everything
// that reads a voice table (the headless tool too) knows the type.
#include <QDataStream>
#include <QMetaType>

struct SerArchive;

struct VoiceValuesUserData
{
    bool expanded = false;

    bool operator==(const VoiceValuesUserData &o) const { return expanded == o.expanded; }
    bool operator!=(const VoiceValuesUserData &o) const { return !(*this == o); }

    // int32 version 1, then the flag as one byte.
    void serialize(SerArchive &ar);

    // Registers the meta type "VoiceValuesUserData" with its stream operators, so
    // that QVariants carrying it can be stored and read. Safe to call often.
    static void registerMetaType();
};

// Through the archive on the stream Qt hands over (its byte order as it is). A
// newer stored version marks the stream corrupt and is noted for serVariant,
// which raises WrongVersionException: the exception of the archive must not
// cross Qt's QVariant code.
QDataStream &operator<<(QDataStream &stream, const VoiceValuesUserData &data);
QDataStream &operator>>(QDataStream &stream, VoiceValuesUserData &data);

Q_DECLARE_METATYPE(VoiceValuesUserData)
