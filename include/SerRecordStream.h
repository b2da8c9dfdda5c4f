#pragma once
// The two stream operators of a record kept in a QVariant (a type T with
// serialize(SerArchive &)): written through the archive on the stream Qt gives;
// read into a fresh record that replaces data only when the whole record was read.
// A newer stored version is noted for serVariant (an exception must not cross Qt's
// variant code), which raises it once Qt has returned.
#include "SerArchive.h"

template <class T>
QDataStream &serRecordToStream(QDataStream &stream, const T &data)
{
    SerArchive ar(&stream, true, false);
    T copy = data;
    copy.serialize(ar);
    return stream;
}

template <class T>
QDataStream &serRecordFromStream(QDataStream &stream, T &data)
{
    SerArchive ar(&stream, false, false);
    T read;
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
