#include "wave/COTProfileFormat.h"
#include "wave/OTMap.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

// Reference distances from a fundamental to its partials 1..16.
const std::array<int, 16> kOffsets10 = {0, 120, 190, 240, 279, 310, 337, 360,
                                        380, 399, 415, 430, 444, 457, 469, 480};
const std::array<int, 16> kOffsets3 = {0, 36, 57, 72, 84, 93, 101, 108,
                                       114, 120, 125, 129, 133, 137, 141, 144};

TEST(COTProfileFormat, DefaultAndDocumentGrids)
{
    COTProfileFormat def;
    EXPECT_EQ(def.startPitch, 60.0);
    EXPECT_EQ(def.pitchStep, 1.0);
    EXPECT_EQ(def.numSteps, 1);
    EXPECT_EQ(def.numExtSteps, 1);
    EXPECT_EQ(def.stdPitchFrq, 440.0);
    EXPECT_EQ(def.harmonicOffsets[1], 12);
    EXPECT_EQ(def.harmonicOffsets[15], 48);

    COTProfileFormat tone;
    tone.initExtToneScala(21, 108, 158, 10, 440.0);
    EXPECT_EQ(tone.startPitch, 20.5);
    EXPECT_DOUBLE_EQ(tone.pitchStep, 0.1);
    EXPECT_EQ(tone.numSteps, 880);
    EXPECT_EQ(tone.numExtSteps, 1380);
    EXPECT_EQ(tone.harmonicOffsets, kOffsets10);

    COTProfileFormat ot;
    ot.initExtToneScala(21, 108, 158, 3, 440.0);
    EXPECT_EQ(ot.numSteps, 264);
    EXPECT_EQ(ot.numExtSteps, 414);
    EXPECT_EQ(ot.harmonicOffsets, kOffsets3);
}

TEST(COTProfileFormat, StepsOfPitches)
{
    COTProfileFormat tone;
    tone.initExtToneScala(21, 108, 158, 10, 440.0);
    // A4 = 69 sits on the boundary between steps 484 and 485; a boundary belongs
    // to the upper step.
    EXPECT_EQ(tone.stepOfPitch(69.0), 485);
    EXPECT_EQ(tone.stepOfPitch(68.999), 484);
    EXPECT_EQ(tone.stepOfPitch(tone.centrePitch(484)), 484);
    EXPECT_EQ(tone.stepOfPitch(20.5), -1);  // lower edge of step 0 lies outside
    EXPECT_EQ(tone.stepOfPitch(20.55), 0);
    EXPECT_EQ(tone.stepOfPitch(-1e300), -1);
    EXPECT_EQ(tone.stepOfPitch(std::nan("")), -1);
    // Fundamental supplement bounds: pitch p >= minPitch lies at 10 (p - minPitch) + 5.
    EXPECT_EQ(tone.stepOfPitch(48.0), 275);
    EXPECT_EQ(tone.stepOfPitch(60.0), 395);

    COTProfileFormat ot;
    ot.initExtToneScala(21, 108, 158, 3, 440.0);
    EXPECT_EQ(ot.stepOfCentre(tone, 0), 0);
    EXPECT_EQ(ot.stepOfCentre(tone, 2), 0);   // centre 20.75 in [20.5, 20.833)
    EXPECT_EQ(ot.stepOfCentre(tone, 3), 1);   // centre 20.85 in [20.833, 21.167)
    EXPECT_EQ(ot.stepOfCentre(tone, 1379), 413);
}

TEST(COTProfileFormat, BadArgumentsEndTheProgram)
{
    COTProfileFormat f;
    EXPECT_EXIT(f.initExtToneScala(30, 29, 40, 10, 440.0), ::testing::ExitedWithCode(1),
                "COTProfileFormat::initExtToneScala - Invalid pitch area");
    EXPECT_EXIT(f.initExtToneScala(30, 40, 39, 10, 440.0), ::testing::ExitedWithCode(1),
                "COTProfileFormat::initExtToneScala - Invalid pitch area");
    EXPECT_EXIT(f.initExtToneScala(30, 40, 40, 0, 440.0), ::testing::ExitedWithCode(1),
                "COTProfileFormat::initExtToneScala - Invalid pitches-per-tone-value");
    EXPECT_EXIT(f.initExtToneScala(30, 40, 40, 3, 0.0), ::testing::ExitedWithCode(1),
                "COTProfileFormat::initExtToneScala - Invalid std-pitch-frequency");
}

TEST(OTMap, CandidatesOfTheCoarseAndFineGrid)
{
    COTProfileFormat tone;
    tone.initExtToneScala(21, 108, 158, 10, 440.0);
    COTProfileFormat ot;
    ot.initExtToneScala(21, 108, 158, 3, 440.0);

    const OTMap coarse = buildOTMap(ot, ot);
    ASSERT_EQ(int(coarse.size()), 414);
    // Step 0 can only be its own fundamental.
    ASSERT_EQ(coarse[0].size(), 1u);
    EXPECT_EQ(coarse[0][0].harmonic, 0);
    // Step 36 (an octave above step 0): fundamental of itself or partial 2 of step 0.
    ASSERT_EQ(coarse[36].size(), 2u);
    EXPECT_EQ(coarse[36][1].harmonic, 1);
    EXPECT_EQ(coarse[36][1].row, 0);
    // Steps above the pitch range are partials only; the top step only of high rows.
    for (const OTMapCandidateList &list : coarse) {
        int lastHarmonic = -1;
        for (const OTMapCandidate &c : list) {
            EXPECT_GT(c.harmonic, lastHarmonic);
            lastHarmonic = c.harmonic;
            EXPECT_EQ(c.row, c.plausRow);
            EXPECT_GE(c.row, 0);
            EXPECT_LT(c.row, 264);
        }
    }
    // The top step would be partial 16 of step 269, above the pitch range.
    EXPECT_EQ(coarse[413].size(), 0u);
    const OTMap fine = buildOTMap(tone, ot);
    ASSERT_EQ(int(fine.size()), 1380);
    for (int i = 0; i < 1380; ++i) {
        for (const OTMapCandidate &c : fine[i]) {
            EXPECT_EQ(c.row, i - tone.harmonicOffsets[c.harmonic]);
            EXPECT_EQ(c.plausRow, ot.stepOfCentre(tone, i) - ot.harmonicOffsets[c.harmonic]);
            EXPECT_GE(c.plausRow, 0);
            EXPECT_LT(c.plausRow, 264);
            EXPECT_LT(c.row, 880);
        }
    }
    EXPECT_EQ(fine[0].size(), 1u);
    EXPECT_EQ(fine[1379].size(), 0u);
}

} // namespace
