/*
 * Checks that one recogniser gives identical results to a single reader and to six threads reading
 * at once. The main thread first reads the onset profiles of both channels and the combined
 * profiles, and keeps them as reference. The threads then fetch the same data in different orders,
 * compare it and count differences in a shared atomic counter. The reference vectors must be
 * complete before the first thread starts, because the threads read them without a lock.
 */
#include "SineSpectrum.h"
#include "wave/CToneCarpet.h"
#include "wave/ToneRecog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The carpet workers, the tone-area analysis and the carpet view read one
// recogniser at once: every thread must see the same profiles as a lone reader,
// also while the small windows of the caches keep moving under it.
TEST(ToneRecogThreads, ConcurrentProfileAndOnsetReaders)
{
    const int numSamples = 60;
    auto left = makeSineSpectrum({{441.2718, 0.5, 0.0}, {660.0, 0.3, 0.25}}, numSamples);
    auto right = makeSineSpectrum({{330.0, 0.4, 0.1}}, numSamples);
    CToneCarpet carpet;
    carpet.setNumChan(2);
    carpet.setNumSamples(numSamples);
    ToneRecog r;
    r.init(left.get(), right.get(), &carpet, 21, 108, 440.0);

    // Sample s of channel c is stored at s * 2 + c, so sample 3 of channel 1 is entry 7.
    std::vector<std::vector<double>> expected(numSamples * 2);
    for (int s = 0; s < numSamples; ++s) {
        for (int c = 0; c < 2; ++c)
            r.getOnsetProfile(s, c, expected[s * 2 + c]);
    }
    std::vector<std::vector<double>> mix(numSamples);
    for (int s = 0; s < numSamples; ++s) {
        CToneProfileCacheSample *p = r.getToneProfileCacheSample(s, -1, true, true);
        mix[s] = p->profile;
        r.unlockToneProfileCacheSample(p, -1, true, true);
    }

    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            std::vector<double> onset;
            unsigned seed = 77u + unsigned(t);
            // Threads 0 to 2 walk through the samples in order, two and a half times in 150
            // rounds. The others jump about by a pseudo-random sequence with a seed of their own,
            // so near and distant samples are wanted at the same time.
            for (int n = 0; n < 150; ++n) {
                seed = seed * 1103515245u + 12345u;
                const int s = (t < 3) ? n % numSamples : int((seed >> 8) % numSamples);
                const int c = int((seed >> 4) & 1);
                r.getOnsetProfile(s, c, onset);
                // The comparison is exact: a value recomputed after its cache entry was dropped
                // must have the same bits.
                if (onset != expected[s * 2 + c])
                    ++bad;
                CToneProfileCacheSample *p = r.getToneProfileCacheSample(s, -1, true, true);
                if (p->profile != mix[s])
                    ++bad;
                r.unlockToneProfileCacheSample(p, -1, true, true);
                CCarpetCacheSample *d = r.getCarpetEcoCacheSample(s);
                // 880 is ten steps for each of the 88 pitches from 21 to 108 given to init.
                if (d->ampl.size() != 880u)
                    ++bad;
                r.unlockCarpetEcoCacheSample(d);
            }
        });
    }
    // The counter is read after the joins, so it is final, and the recogniser and its spectra
    // outlive the threads.
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(bad, 0);
}

} // namespace
