// The view's work raster: its grid step in a time signature (triplets,
// halving until a bar holds whole steps, and an end for bars no step fits),
// its archive form against hand-written bytes, and damaged stored rasters.
#include "kernel/recogDoc/RhythmRaster.h"

#include "wave/CMusicTime.h"

#include <gtest/gtest.h>

#include "ArchiveSupport.h"
#include "TestSupport.h"

using namespace testing::marisco;

namespace {

// Exercises RhythmRaster in two ways: the grid step it works out for a bar, and the archive bytes
// it writes and reads. A parameterised test feeds calcRhythmGridStep a denominator, a time
// signature and a triplet flag, and a second test gives it values at the edge of what int holds.
// The archive tests load hand-written bytes and check that a load which marks the stream as failed
// leaves the raster as it was.
struct GridCase
{
    qint32 denominator;
    int num;
    int den;
    bool triplet;
    CFraction step;
};

void PrintTo(const GridCase &c, std::ostream *os)
{
    *os << "1/" << c.denominator << (c.triplet ? " triplets" : "") << " in " << c.num << "/" << c.den;
}

class RhythmRasterGridTest : public ::testing::TestWithParam<GridCase>
{
};

TEST_P(RhythmRasterGridTest, StepFitsTheBar)
{
    const GridCase &c = GetParam();
    RhythmRaster r;
    r.denominator = c.denominator;
    const CFraction step = r.calcRhythmGridStep(CMusicTime(c.num, c.den), c.triplet);
    EXPECT_EQ(step, c.step) << step.numerator() << "/" << step.denominator();
}

// In 4/4, eighth triplets give 1/12, which is two thirds of 1/8, and the bar holds 12 steps. The
// last case starts at a whole note: 7/16 holds 3.5 eighths, so the step is halved a fourth time,
// to 1/16, and 7 steps fit.
INSTANTIATE_TEST_SUITE_P(Steps, RhythmRasterGridTest,
                         ::testing::Values(GridCase{8, 4, 4, false, CFraction(1, 8)},
                                           GridCase{8, 5, 8, false, CFraction(1, 8)},
                                           GridCase{8, 4, 4, true, CFraction(1, 12)},
                                           GridCase{8, 3, 4, true, CFraction(1, 12)},
                                           // 3/8 holds one and a half quarters: halved to eighths.
                                           GridCase{4, 3, 8, false, CFraction(1, 8)},
                                           // Half-note triplets in 3/8: halved three times.
                                           GridCase{2, 3, 8, true, CFraction(1, 24)},
                                           GridCase{1, 7, 16, false, CFraction(1, 16)}));

TEST(RhythmRasterGrid, EndsForBarsNoStepFits)
{
    // Time signatures a damaged project could carry: the halving stops, and
    // nothing overflows on the way.
    RhythmRaster r;
    // For 7/3 the straight eighth gives 56/3 steps, and halving never removes the 3, while the
    // triplet step 1/12 already gives 28.
    for (const CMusicTime &t : {CMusicTime(7, 3), CMusicTime(1, 1000003), CMusicTime(2147483647, 5)}) {
        for (bool triplet : {false, true}) {
            const CFraction step = r.calcRhythmGridStep(t, triplet);
            EXPECT_GT(step.numerator(), 0);
            EXPECT_LE(step, CFraction(1, 8));
        }
    }
    // A triplet step from this denominator would need 3 * 2147483647 below the line, which is more
    // than 32 bits hold.
    r.denominator = 2147483647;
    EXPECT_GT(r.calcRhythmGridStep(CMusicTime(4, 4), true).numerator(), 0);
}

TEST(RhythmRasterArchive, DefaultRasterBytes)
{
    RhythmRaster r;
    EXPECT_EQ(storeArchive(r), hexBytes("01000000 08000000 00"));
    RhythmRaster loaded;
    // A value unlike both the default 8 and the stored 16 shows that the load really writes the
    // field.
    loaded.denominator = 3;
    ASSERT_EQ(loadArchive(loaded, hexBytes("01000000 10000000 01")), QDataStream::Ok);
    EXPECT_EQ(loaded.denominator, 16);
    EXPECT_TRUE(loaded.triplet);
}

struct DamagedRaster
{
    const char *name;
    const char *hex;
    QDataStream::Status status;
};

void PrintTo(const DamagedRaster &c, std::ostream *os)
{
    *os << c.name;
}

class RhythmRasterDamagedTest : public ::testing::TestWithParam<DamagedRaster>
{
};

TEST_P(RhythmRasterDamagedTest, KeepsItsValues)
{
    RhythmRaster r;
    // 16 differs from the default 8, so a failed load that reset the raster would be noticed too.
    r.denominator = 16;
    EXPECT_EQ(loadArchive(r, hexBytes(GetParam().hex)), GetParam().status);
    EXPECT_EQ(r, (RhythmRaster{16, false}));
}

// Stored little-endian, f8ffffff is -8. In the case without a flag the denominator 8 is readable,
// yet the raster keeps 16: nothing is taken over until everything has been read.
INSTANTIATE_TEST_SUITE_P(
    Damaged, RhythmRasterDamagedTest,
    ::testing::Values(DamagedRaster{"denominator zero", "01000000 00000000 00", QDataStream::ReadCorruptData},
                      DamagedRaster{"denominator negative", "01000000 f8ffffff 01", QDataStream::ReadCorruptData},
                      DamagedRaster{"no triplet flag", "01000000 08000000", QDataStream::ReadPastEnd},
                      DamagedRaster{"half a denominator", "01000000 0800", QDataStream::ReadPastEnd}));

TEST(RhythmRasterArchive, NewerVersionIsRefused)
{
    RhythmRaster r;
    EXPECT_THROW(loadArchive(r, hexBytes("02000000 08000000 00")), WrongVersionException);
}

} // namespace
