// The spectrum computation's parallel parts: the result does not depend on the
// split, and a cancel stops every part. Runs under ThreadSanitizer too.
#include "wave/WaveSpectrumCalc.h"

#include "CBackgrWorkProt.h"
#include "SerArchive.h"
#include "wave/CWavePool.h"
#include "wave/CWaveSpectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

using SpecPtr = std::unique_ptr<CWaveSpectrum>;

// The generator starts from the given seed, so a call with the same arguments repeats its samples
// and a failing run can be reproduced.
CWavePool noisePool(int rate, int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    CWavePool p(n);
    p.setSampleRate(rate);
    for (float &v : p.samples)
        v = float(u(rng));
    return p;
}

// Each phase is worked out from the sample index in double, so no rounding error builds up along
// the pool.
CWavePool sinePool(int rate, int n, double hz)
{
    CWavePool p(n);
    p.setSampleRate(rate);
    for (int i = 0; i < n; ++i)
        p.samples[size_t(i)] = float(0.3 * std::sin(2 * M_PI * hz * i / rate));
    return p;
}

// The document's settings: 4096 points at 44.1 kHz, 100 samples/s, Gaussian
// window, deviations and regrouping, 10 kHz.
SpecPtr compute(const CWavePool *left, const CWavePool *right, int mode, int parts, QString *error = nullptr,
                CBackgrWorkProt *prot = nullptr)
{
    // At least one pool must be given. With both, the left one sets the end of the range, so the
    // right one should be as long.
    const CWavePool *any = left ? left : right;
    QString err;
    SpecPtr r(Wave_createFFTSpectrumFromPool(left, right, mode, 0, any->numSamples() - 1, 4096, 100.0, 1, 2.0, true,
                                             true, 10000.0, &err, prot, parts));
    if (error)
        *error = err;
    return r;
}

// The archived form stands for the whole spectrum: two results count as equal when serialize()
// writes the same bytes, with no tolerance for rounding.
QByteArray specBytes(CWaveSpectrum &s)
{
    QByteArray bytes;
    QDataStream st(&bytes, QIODevice::WriteOnly);
    initArchiveStream(st);
    SerArchive ar(&st, true, true);
    s.serialize(ar, true, nullptr);
    return bytes;
}

// The single-part run is the reference. The channels carry different signals, noise and a tone, so
// mixing them up could not go unnoticed as it might with equal ones.
TEST(SpectrumCalc, ResultDoesNotDependOnTheSplit)
{
    const CWavePool left = noisePool(44100, 44100, 1);
    const CWavePool right = sinePool(44100, 44100, 523.25);
    SpecPtr one = compute(&left, &right, 0, 1);
    SpecPtr eight = compute(&left, &right, 0, 8);
    SpecPtr seven = compute(&left, &right, 0, 7);
    ASSERT_TRUE(one && eight && seven);
    const QByteArray ref = specBytes(*one);
    EXPECT_EQ(ref, specBytes(*eight));
    EXPECT_EQ(ref, specBytes(*seven));
}

class CancelAtOnce : public CBackgrWorkProt
{
public:
    bool report(double) override
    {
        ++reports;
        return false;
    }
    // A plain int without a lock: report() calls that overlapped on several threads would be a
    // data race.
    int reports = 0;
};

class Counting : public CBackgrWorkProt
{
public:
    bool report(double v) override
    {
        last = v;
        ++reports;
        return true;
    }
    // Starts outside 0..1, so the lower bound checked in ReportsProgressWithinRange also fails
    // when no report came at all.
    double last = -1;
    int reports = 0;
};

TEST(SpectrumCalc, CancelReturnsNullWithCancelText)
{
    const CWavePool pool = noisePool(44100, 44100 * 20, 2);
    CancelAtOnce prot;
    QString err;
    SpecPtr spec = compute(&pool, nullptr, 1, 0, &err, &prot);
    EXPECT_FALSE(spec);
    EXPECT_EQ(err, "CANCEL");
    // At least one report shows that the protocol was really asked before the computation gave up.
    EXPECT_GE(prot.reports, 1);
}

TEST(SpectrumCalc, ReportsProgressWithinRange)
{
    const CWavePool pool = noisePool(44100, 44100 * 3, 3);
    Counting prot;
    SpecPtr spec = compute(&pool, nullptr, 1, 0, nullptr, &prot);
    ASSERT_TRUE(spec);
    // Each report overwrites the one before, so these bounds apply to the final value only.
    EXPECT_GE(prot.last, 0.0);
    EXPECT_LE(prot.last, 1.0);
}

} // namespace
