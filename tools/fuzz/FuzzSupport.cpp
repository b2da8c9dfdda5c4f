/*
 * Gives the fuzz targets their process setup and two ways to use an input: as an archive in
 * memory, or as a recording read from a scratch file. libFuzzer calls LLVMFuzzerInitialize before
 * the first input, which creates the Qt application, silences its messages and then runs
 * targetSetUp. A rejected input just returns, while a broken reader promise traps and so counts as
 * a crash.
 */
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtGlobal>

#include "SerArchive.h"
#include "wave/CAudioFileIO.h"
#include "wave/CWavePool.h"

namespace fuzz {

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// The process id in the name keeps parallel fuzz processes from overwriting each other's input.
QString scratchDir()
{
    static const QString dir = [] {
        const QString d = QDir::temp().filePath(QString("marisco-fuzz-%1").arg(QCoreApplication::applicationPid()));
        QDir().mkpath(d);
        return d;
    }();
    return dir;
}

} // namespace

void initProcess(int *argc, char ***argv)
{
    // Never destroyed: at exit it would outlive Qt's own globals.
    static QCoreApplication *app = nullptr;
    if (app)
        return;
    app = new QCoreApplication(*argc, *argv);
    qInstallMessageHandler(quiet);
    targetSetUp();
}

// Weak, so a target's own definition replaces this empty one at link time.
__attribute__((weak)) void targetSetUp() {}

void loadArchive(const uint8_t *data, size_t size, const std::function<void(SerArchive &)> &load)
{
    // Wraps the input without copying; data must stay valid until load returns.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QDataStream s(bytes);
    initArchiveStream(s);
    SerArchive ar(&s, false, true);
    try {
        load(ar);
    } catch (const WrongVersionException &) {
    }
}

QString inputFile(const uint8_t *data, size_t size, const QString &suffix)
{
    const QString path = scratchDir() + "/input" + suffix;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

void readRecording(const uint8_t *data, size_t size, const QString &suffix, bool bothModes)
{
    const QString path = inputFile(data, size, suffix);
    for (bool separate : {true, false}) {
        if (!separate && !bothModes)
            break;
        CWavePool *pool1 = nullptr;
        CWavePool *pool2 = nullptr;
        QString msg;
        if (CAudioFileIO::createWavePoolFromAudioFile(path, separate, pool1, pool2, msg, nullptr)) {
            // What the readers promise on success.
            if (!pool1 || pool1->numSamples() < 1 || pool1->getSampleRate() < 1
                || (pool2 && pool2->numSamples() != pool1->numSamples()))
                __builtin_trap();
        } else if (pool1 || pool2) {
            __builtin_trap();
        }
        // The pools belong to the caller after success; after a failure both are null and delete
        // does nothing.
        delete pool1;
        delete pool2;
    }
}

} // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initProcess(argc, argv);
    return 0;
}
