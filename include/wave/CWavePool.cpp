/*
 * Holds audio as float samples with a sample rate and archives it as 16-bit codes, so a stored
 * sample is rounded to a step of 1/32768. serialize works in both directions; loadFile and
 * saveFile wrap it in a file stream and report failures with the file name. resetToSilence
 * prepares a buffer and, for large ones on Linux, has its pages mapped in parallel before the
 * zeros are written.
 */
#include "wave/CWavePool.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "ParallelFor.h"

#include "Rounding.h"
#include "SerArchive.h"

namespace {

// Indexed by stereo mode, so the order must match the mode numbers. The texts are only marked here
// and translated at lookup.
const char *const stereoModeLabels[WAVEPOOL_ST_MODES] = {
    QT_TRANSLATE_NOOP("CWavePool", "linken und rechten Kanal mitteln"),
    QT_TRANSLATE_NOOP("CWavePool", "linken Kanal übernehmen"),
    QT_TRANSLATE_NOOP("CWavePool", "rechten Kanal übernehmen"),
    QT_TRANSLATE_NOOP("CWavePool", "linken und rechten Kanal subtrahieren"),
};

// Full scale 1.0 as a 16-bit code, halves away from zero, clamped. NaN stores
// silence: it has no nearest code, and a stored NaN would poison every reader.
qint16 sampleToShort(float sample)
{
    // 0.5 becomes 16384; 1.0 would give 32768 and is clamped to 32767.
    const double v = double(sample) * 32768.0;
    if (std::isnan(v))
        return 0;
    return qint16(roundHalfAway(std::clamp(v, -32768.0, 32767.0)));
}

} // namespace

CWavePool::CWavePool() : CWavePool(20000) {}

CWavePool::CWavePool(int numSamples) : sampleRate(10000), samples(size_t(std::max(0, numSamples)), 0.0f) {}

void CWavePool::setNumSamples(int n)
{
    samples.resize(size_t(std::max(0, n)), 0.0f);
}

void CWavePool::resetToSilence(int n)
{
    // Swapping with an empty vector releases the old buffer before the new one is reserved, so the
    // two are not held at once.
    std::vector<float>().swap(samples);
    const size_t count = size_t(std::max(0, n));
    samples.reserve(count);
#ifdef __linux__
    // Asks the kernel to map the reserved pages now, in slices on the thread
    // pool; the contents stay as they are (zero), and a kernel without the
    // request simply refuses it. Below a few megabytes it is not worth a thread.
    const int populateWrite = 23; // MADV_POPULATE_WRITE, Linux 5.14 on
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t bytes = count * sizeof(float);
    if (bytes >= (size_t(4) << 20) && page > 0) {
        // The range is rounded inwards to whole pages, because madvise needs an aligned start and
        // the edge pages may hold other data.
        const uintptr_t begin = (reinterpret_cast<uintptr_t>(samples.data()) + page - 1) / page * page;
        const uintptr_t end = (reinterpret_cast<uintptr_t>(samples.data()) + bytes) / page * page;
        // 1030 pages give slices of 64: 16 full ones and a last one of 6. When nothing remains,
        // the extra slice is empty and the from < to test skips it.
        const size_t slicePages = std::max<size_t>(1, (end - begin) / page / 16);
        const int slices = int((end - begin) / page / slicePages) + 1;
        parallelFor(0, slices - 1, [=](int i) {
            const uintptr_t from = begin + size_t(i) * slicePages * page;
            const uintptr_t to = std::min<uintptr_t>(end, from + slicePages * page);
            if (from < to)
                madvise(reinterpret_cast<void *>(from), to - from, populateWrite);
        });
    }
#endif
    // The capacity is already reserved, so filling does not move the buffer off the mapped pages.
    samples.resize(count, 0.0f);
}

void CWavePool::serialize(SerArchive &ar)
{
    serInt32(ar, sampleRate);
    qint32 count = numSamples();
    if (!serCount(ar, count, 2)) {
        samples.clear();
        return;
    }
    if (ar.isStoring()) {
        for (float s : samples)
            serSHORTO(ar, sampleToShort(s));
        return;
    }
    samples.assign(size_t(count), 0.0f);
    for (qint32 i = 0; i < count; ++i) {
        qint16 s = 0;
        serSHORT(ar, s);
        samples[size_t(i)] = float(double(s) / 32768.0);
    }
    // A truncated stream leaves an empty pool, not a partly filled one; the sample rate stays as
    // read.
    if (!ar.ok())
        samples.clear();
}

bool CWavePool::loadFile(const QString &fileName, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QString("%1: %2").arg(fileName, why);
        return false;
    };
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.errorString());
    QDataStream s(&f);
    initArchiveStream(s);
    SerArchive ar(&s, false, true);
    // Reading into a local pool keeps this one unchanged unless both checks pass.
    CWavePool pool(0);
    pool.serialize(ar);
    if (!ar.ok())
        return fail("sample count exceeds the file");
    if (pool.sampleRate < 1)
        return fail(QString("invalid sample rate %1").arg(pool.sampleRate));
    *this = std::move(pool);
    return true;
}

bool CWavePool::saveFile(const QString &fileName, QString *error) const
{
    // QSaveFile replaces the target only on commit, so an earlier file survives a failed write.
    QSaveFile f(fileName);
    if (f.open(QIODevice::WriteOnly)) {
        QDataStream s(&f);
        initArchiveStream(s);
        SerArchive ar(&s, true, true);
        const_cast<CWavePool *>(this)->serialize(ar);
        if (s.status() == QDataStream::Ok && f.commit())
            return true;
    }
    if (error)
        *error = QString("%1: %2").arg(fileName, f.errorString());
    return false;
}

QString wavePoolStereoModeLabel(int mode)
{
    if (mode < 0 || mode >= WAVEPOOL_ST_MODES)
        return QString();
    return QCoreApplication::translate("CWavePool", stereoModeLabels[mode]);
}

void wavePoolStToMoFail(const char *reason)
{
    ERR(QString("getWavePoolStToMoSample - %1").arg(reason));
}
