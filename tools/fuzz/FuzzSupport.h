#pragma once
// What the libFuzzer targets of the readers share: a Qt application object, and
// the input as an archive stream or as a recording with the reader's suffix.
#include <QByteArray>
#include <QDataStream>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

struct SerArchive;

namespace fuzz {

// Once per process, before the first input (this library's LLVMFuzzerInitialize):
// a QCoreApplication and quiet Qt messages (the readers' debug lines would fill
// the log at every input), then targetSetUp.
void initProcess(int *argc, char ***argv);

// What a target sets up beyond that, as the program does before it reads (the
// search folders of LAME, say). Targets that need nothing leave it out.
void targetSetUp();

// The input, unchanged, as an archive that loads: a little-endian stream of the
// program's version over the bytes. The function may throw WrongVersionException,
// as a newer file makes it do; that is an answer, not a finding.
void loadArchive(const uint8_t *data, size_t size, const std::function<void(SerArchive &)> &load);

// Writes the input as this process's scratch file with the given suffix
// (".wav") and returns its path; the next call overwrites it.
QString inputFile(const uint8_t *data, size_t size, const QString &suffix);

// The audio readers: the input as a file with the reader's suffix, read through
// the dispatcher as the program reads a recording, once with separate channels
// and, when bothModes, once mixed to one pool. Traps when a reader breaks its
// contract (a success without samples, a failure that leaves pools).
void readRecording(const uint8_t *data, size_t size, const QString &suffix, bool bothModes);

} // namespace fuzz
