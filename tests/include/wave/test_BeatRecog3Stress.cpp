// Beat tracking fills its ticks on the thread pool, each step waiting for the
// predecessor tick it reads: the same result with one pool thread and with
// many, and no hang. Run under ThreadSanitizer.
#include "wave/BeatRecog3.h"

#include <QThreadPool>
#include <gtest/gtest.h>

#include <random>

namespace {

// Tracks one synthetic pulse with the global thread pool limited to one thread and then to eight,
// and compares the two outcomes field by field. SetUp builds the same inputs for each run from a
// fixed seed, and track sets the pool size and picks the tracker's entry point. The pool belongs
// to the whole process, so TearDown puts back the thread count that SetUp saved.
struct Outcome
{
    qint32 firstBarPos = -1;
    std::vector<qint32> beats;
    bool honoured = false;
};

class BeatRecog3Threads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedMax = QThreadPool::globalInstance()->maxThreadCount();
        const int n = 1000;
        par.sampleCount = n;
        par.timeNumerator = 3;
        onset.assign(n, 0.0);
        dist.assign(n, 0.1);
        constraint.assign(n, BeatRecog3::ConstrFree);
        barConstraint.assign(n, -1);
        // A wavering pulse with background onsets, fixed seed.
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int t = 0; t < n; ++t)
            onset[size_t(t)] = u(rng) < 0.1 ? 0.4 * u(rng) : 0.0;
        int beat = 0;
        // Beats lie 45 to 55 ticks apart, and each third one, starting with the first, gets the
        // stronger accent that suits the numerator of 3.
        for (double t = 17.0; t < n; t += 45.0 + 10.0 * u(rng), ++beat)
            onset[size_t(t)] += beat % 3 == 0 ? 2.0 : 1.0;
        constraint[400] = 0;
        // With numerator 3, the value 3 asks for a beat at any bar position and 4, used below, for
        // a beat that is no bar line.
        constraint[401] = 3;
        constraint[700] = BeatRecog3::ConstrNoBeat;
        constraint[600] = 4;
        barConstraint[800] = 0;
        barConstraint[940] = 1;
    }
    void TearDown() override { QThreadPool::globalInstance()->setMaxThreadCount(m_savedMax); }

    Outcome track(int threads, double newTickLength)
    {
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
        Outcome r;
        if (newTickLength > 0.0)
            BeatRecog3::trackBeatEff(newTickLength, par, onset, dist, constraint, barConstraint, r.firstBarPos,
                                     r.beats, &r.honoured);
        else
            BeatRecog3::trackBeat(par, onset, dist, constraint, barConstraint, r.firstBarPos, r.beats, &r.honoured);
        return r;
    }

    BeatRecog3::Params par;
    std::vector<double> onset;
    std::vector<double> dist;
    std::vector<qint32> constraint;
    std::vector<qint32> barConstraint;

private:
    int m_savedMax = 1;
};

TEST_F(BeatRecog3Threads, SameResultWithOneAndWithEightPoolThreads)
{
    // 0.0 runs trackBeat and 0.03 runs trackBeatEff.
    for (double block : {0.0, 0.03}) {
        const Outcome one = track(1, block);
        // Without this, two empty results would compare equal and prove nothing.
        ASSERT_GT(one.beats.size(), size_t(10));
        for (int round = 0; round < 2; ++round) {
            const Outcome many = track(8, block);
            EXPECT_EQ(many.beats, one.beats) << "block " << block << " round " << round;
            EXPECT_EQ(many.firstBarPos, one.firstBarPos);
            EXPECT_EQ(many.honoured, one.honoured);
        }
    }
}

} // namespace
