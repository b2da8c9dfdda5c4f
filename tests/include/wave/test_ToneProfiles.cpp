/*
 * Checks how the tone carpet stores its samples and mixes channel codes, and how the profile
 * functions smooth a profile, average two channels and remove from a profile what earlier ones
 * already held. Smoothing and onset filtering overwrite the profile passed in, while the channel
 * mix writes to a separate vector. Invalid sizes must end the process with exit code 1 and a
 * message; EXPECT_EXIT runs such calls in a child process, so the objects in the test keep their
 * state. The onset filter is also compared with a slow direct computation on pseudo-random data.
 */
#include "ValueCodeTables.h"
#include "wave/CToneCarpet.h"
#include "wave/ToneProfiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CToneCarpet, NewCarpetAndSizes)
{
    CToneCarpet c;
    EXPECT_EQ(c.numChan(), 1);
    EXPECT_EQ(c.numSamples(), 1);
    ASSERT_EQ(c.samples().size(), 1u);
    EXPECT_TRUE(c.samples()[0].entries.empty());
    c.setNumChan(2);
    EXPECT_EQ(c.numChan(), 2);
    c.samples()[0].entries.resize(3);
    c.setNumSamples(4);
    EXPECT_EQ(c.numSamples(), 4);
    ASSERT_EQ(c.samples().size(), 4u);
    EXPECT_EQ(c.samples()[0].entries.size(), 3u);  // existing samples keep their tones
    EXPECT_TRUE(c.samples()[3].entries.empty());
    c.setNumSamples(0);
    EXPECT_TRUE(c.samples().empty());
    EXPECT_EXIT(c.setNumChan(3), ::testing::ExitedWithCode(1), "CToneCarpet::setNumChan - Invalid channel count");
    EXPECT_EXIT(c.setNumChan(0), ::testing::ExitedWithCode(1), "CToneCarpet::setNumChan - Invalid channel count");
}

TEST(CToneCarpetEntry, DefaultAndMixedCodes)
{
    CToneCarpetEntry e;
    EXPECT_EQ(e.amplCode[0], 0);
    EXPECT_EQ(e.amplCode[1], 0);
    EXPECT_EQ(e.onsetCode[0], 0);
    EXPECT_EQ(e.harmonicCodes[0], 254);
    for (int j = 1; j < 16; ++j)
        EXPECT_EQ(e.harmonicCodes[j], 127);
    EXPECT_EQ(e.toneStep, 0);

    // Mono: the right channel's code decodes to -1.0, the left codes pass through.
    e.amplCode[0] = 200;
    e.onsetCode[0] = 150;
    EXPECT_TRUE(e.isMono());
    EXPECT_EQ(e.mixAmplCode(), 200);
    EXPECT_EQ(e.mixOnsetCode(), 150);

    // Stereo: the mean of the channels.
    e.amplCode[1] = 180;
    // Until here both right-hand codes were still 0, the default that marks an entry as mono. 127
    // is the code of a real zero, so a stereo entry with no onset on the right holds 127 and not
    // 0.
    e.onsetCode[1] = 127;
    EXPECT_FALSE(e.isMono());
    EXPECT_EQ(e.mixAmplCode(), AMPL_CODE_MEAN[200][180]);
    EXPECT_EQ(e.mixOnsetCode(), AMPL_CODE_MEAN[150][127]);
    // A mean of exactly 0 stays a (tiny) tone in the amplitude, not in the onset.
    e.amplCode[0] = 127;
    e.amplCode[1] = 127;
    e.onsetCode[0] = 127;
    e.onsetCode[1] = 127;
    EXPECT_EQ(e.mixAmplCode(), 128);
    EXPECT_EQ(e.mixOnsetCode(), 127);
}

TEST(ToneProfiles, SmoothingWithTheCarpetWindow)
{
    std::vector<double> p(9, 0.0);
    p[4] = 1.0;
    smoothToneProfile(p, 2, 1, 2.0);
    // The weight at distance d is exp(-d*d/2) for these arguments: 1 at the centre, 0.607 one step
    // away and 0.135 two steps away. They are not scaled to sum to 1, so a lone peak keeps its
    // height.
    const double w[5] = {0.1353352832366127, 0.6065306597126334, 1.0, 0.6065306597126334,
                         0.1353352832366127};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(p[i], (i >= 2 && i <= 6) ? w[i - 2] : 0.0, 1e-15) << i;
    // No renormalisation at the edges.
    std::vector<double> q(4, 1.0);
    smoothToneProfile(q, 2, 1, 2.0);
    // Step 0 has no left neighbours and gets 1 + 0.607 + 0.135 = 1.742; step 1 has one and gets
    // 2.348. Missing neighbours count as nothing instead of being made up for.
    EXPECT_NEAR(q[0], 1.0 + w[3] + w[4], 1e-14);
    EXPECT_NEAR(q[1], w[1] + 1.0 + w[3] + w[4], 1e-14);
    // Size 0 and empty profiles stay unchanged.
    std::vector<double> r = {1.0, 2.0, 3.0};
    smoothToneProfile(r, 0, 1, 2.0);
    EXPECT_EQ(r, (std::vector<double>{1.0, 2.0, 3.0}));
    std::vector<double> empty;
    smoothToneProfile(empty, 2, 1, 2.0);
    EXPECT_TRUE(empty.empty());
    EXPECT_EXIT(smoothToneProfile(r, -1, 1, 2.0), ::testing::ExitedWithCode(1),
                "smoothToneProfile - Invalid smooth size");
}

TEST(ToneProfiles, ChannelMix)
{
    std::vector<double> out;
    getMonoToneProfile({1.0, 2.0}, {3.0, 0.0}, out);
    EXPECT_EQ(out, (std::vector<double>{2.0, 1.0}));
    EXPECT_EXIT(getMonoToneProfile({1.0}, {1.0, 2.0}, out), ::testing::ExitedWithCode(1),
                "getMonoToneProfile - Invalid profile size");
}

TEST(ToneProfiles, OnsetFilterKeepsOnlyWhatIsNew)
{
    // One wind: each step loses the wind's largest value within 5 steps.
    std::vector<double> wind(30, 0.0);
    wind[10] = 2.0;
    std::vector<double> p(30, 1.0);
    p[10] = 3.0;
    p[20] = 5.0;
    // Steps 5 to 15 lose 2.0: the ones there would become -1 and are cut to 0, and the peak at 10
    // keeps 3 - 2 = 1. The peak at 20 is out of reach and stays 5.
    filterOnsetToneProfile({&wind}, p, 5);
    for (int k = 0; k < 30; ++k) {
        double expect = (k >= 5 && k <= 15) ? 0.0 : 1.0;
        if (k == 10)
            expect = 1.0;
        if (k == 20)
            expect = 5.0;
        EXPECT_DOUBLE_EQ(p[k], expect) << k;
    }
    // Several winds: the mean of their maxima; negative wind values count as 0.
    std::vector<double> a(5, 0.0), b(5, -4.0);
    a[2] = 4.0;
    std::vector<double> q(5, 3.0);
    // At step 2 the maxima are 4 and -4; with the negative one taken as 0 the mean is 2, so 3 - 2
    // = 1 remains. Without that cut, b would cancel a and would even raise the other steps.
    filterOnsetToneProfile({&a, &b}, q, 0);
    EXPECT_EQ(q, (std::vector<double>{3.0, 3.0, 1.0, 3.0, 3.0}));
    // Against the plain definition on random data, for several radii and sizes.
    unsigned seed = 5;
    auto rnd = [&seed] {
        // Unsigned overflow wraps, so the sequence is the same on every run. The values lie
        // between -0.4 and 1.6, which brings negative winds and negative profile values into the
        // comparison.
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) % 1000) / 500.0 - 0.4;
    };
    // The sizes lie below, at and just above the 11 steps that radius 5 spans, and radius 30
    // reaches past both ends of the small profiles at once.
    for (int n : {1, 7, 11, 12, 40, 1380}) {
        for (int radius : {0, 1, 5, 30}) {
            std::vector<std::vector<double>> w(3, std::vector<double>(size_t(n)));
            std::vector<double> prof(static_cast<size_t>(n));
            for (auto &v : w)
                for (double &x : v)
                    x = rnd();
            for (double &x : prof)
                x = rnd();
            std::vector<double> expect(prof);
            for (int k = 0; k < n; ++k) {
                double acc = 0.0;
                for (const auto &v : w) {
                    double m = -1e300;
                    for (int j = std::max(0, k - radius); j <= std::min(k + radius, n - 1); ++j)
                        m = std::max(m, v[j]);
                    // ASSERT_EQ compares the doubles exactly, so adding the winds in another order
                    // or replacing the division by 3.0 here could break the match through rounding
                    // alone.
                    acc += std::max(0.0, m);
                }
                expect[k] = std::max(0.0, prof[k] - acc / 3.0);
            }
            // Winds spread once and filtered from their spreads give the same bits.
            std::vector<double> fromSpread(prof);
            std::vector<std::vector<double>> spread(3, std::vector<double>(size_t(n)));
            const double *spreadWinds[3];
            for (int i = 0; i < 3; ++i) {
                spreadOnsetWind(w[size_t(i)].data(), n, radius, spread[size_t(i)].data());
                spreadWinds[i] = spread[size_t(i)].data();
            }
            filterOnsetToneProfileSpread(spreadWinds, 3, fromSpread);
            filterOnsetToneProfile({&w[0], &w[1], &w[2]}, prof, radius);
            ASSERT_EQ(prof, expect) << n << " " << radius;
            ASSERT_EQ(fromSpread, expect) << n << " " << radius;
        }
    }
    // Without winds nothing changes.
    std::vector<double> r = {1.0, 2.0};
    // An empty wind list has no mean to subtract, so this case must not end in a division by zero.
    filterOnsetToneProfile({}, r, 5);
    EXPECT_EQ(r, (std::vector<double>{1.0, 2.0}));
    std::vector<double> shortWind(3, 0.0);
    EXPECT_EXIT(filterOnsetToneProfile({&shortWind}, r, 5), ::testing::ExitedWithCode(1),
                "filterOnsetToneProfile - Invalid wind profile size");
}

} // namespace
