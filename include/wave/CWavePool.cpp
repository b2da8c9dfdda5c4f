#include "wave/CWavePool.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

#include "Rounding.h"
#include "SerArchive.h"

namespace {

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
