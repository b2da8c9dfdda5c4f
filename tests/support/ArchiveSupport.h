#pragma once
// Storing a record into bytes and loading it back through the archive, as the
// project file does (little-endian, stream version 17), for the archive tests
// of records with a serialize(SerArchive&) routine. Header only: the tests
// that use it link the foundation.
#include "SerArchive.h"

#include <QByteArray>
#include <QDataStream>

namespace testing {
namespace marisco {

template <typename Record> QByteArray storeArchive(Record &record)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    initArchiveStream(s);
    SerArchive ar(&s, true, true);
    record.serialize(ar);
    return bytes;
}

// The stream's status after loading the record from the bytes.
template <typename Record> QDataStream::Status loadArchive(Record &record, const QByteArray &bytes)
{
    QDataStream s(bytes);
    initArchiveStream(s);
    SerArchive ar(&s, false, true);
    record.serialize(ar);
    return s.status();
}

} // namespace marisco
} // namespace testing
