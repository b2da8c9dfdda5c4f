/*
 * Exercises integer helpers that round toward negative infinity or up, where C++ division
 * truncates toward zero, and the NoteLib pitch functions that must hold for negative pitches too.
 */
#include "vltHelper/NoteLib.h"
#include "vltHelper/VltIntHelpers.h"

#include <gtest/gtest.h>

using namespace VltHelper;

TEST(VltIntHelpers, ModPositiveStaysInRange)
{
    EXPECT_EQ(modPositive(-1, 12), 11);
    EXPECT_EQ(modPositive(-12, 12), 0);
    EXPECT_EQ(modPositive(-13, 12), 11);
    EXPECT_EQ(modPositive(25, 12), 1);
    EXPECT_EQ(modPositive(-8, 7), 6);
    EXPECT_EQ(modPositive(5, 1), 0);
    for (int a = -50; a <= 50; ++a)
        EXPECT_EQ(modPositive(a, 7), ((a % 7) + 7) % 7) << a;
}

TEST(VltIntHelpers, FloorDivAndRoundUp)
{
    EXPECT_EQ(floorDiv(-1, 12), -1);
    EXPECT_EQ(floorDiv(-12, 12), -1);
    EXPECT_EQ(floorDiv(-13, 12), -2);
    EXPECT_EQ(floorDiv(13, 12), 1);
    EXPECT_EQ(roundUpToMultiple(5, 4), 8);
    EXPECT_EQ(roundUpToMultiple(4, 4), 4);
    EXPECT_EQ(roundUpToMultiple(0, 4), 0);
    // Up means toward positive infinity, not away from zero: -5 lies between -8 and -4 and gives
    // -4.
    EXPECT_EQ(roundUpToMultiple(-5, 4), -4);
    EXPECT_EQ(roundUpToMultiple(-7, 4), -4);
}

TEST(NoteLib, BlackKeysAndOctaves)
{
    const bool black[12] = {false, true, false, true, false, false,
                            true, false, true, false, true, false};
    for (int pitch = -24; pitch < 132; ++pitch)
        EXPECT_EQ(NoteLib::isBlackKey(pitch), black[modPositive(pitch, 12)]) << pitch;
    EXPECT_FALSE(NoteLib::isBlackKey(-1));
    EXPECT_TRUE(NoteLib::isBlackKey(-2));
    EXPECT_EQ(NoteLib::octaveOfPitch(60), 4);
    EXPECT_EQ(NoteLib::octaveOfPitch(0), -1);
    // Pitch -1 lies just below octave -1, so it must give -2; truncating -1 / 12 to 0 would leave
    // it at -1.
    EXPECT_EQ(NoteLib::octaveOfPitch(-1), -2);
}
