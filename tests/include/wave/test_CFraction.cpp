/*
 * Checks that fractions come out reduced with the sign in the numerator, whether built directly or
 * by arithmetic, and that comparison, rounding to a raster and archiving follow from that form.
 * Most results go through one helper that looks at the stored parts, so an equal but unreduced
 * value fails. Division by zero is a value here, not an error. The archive test writes a fraction
 * to bytes and reads it back.
 */
#include "wave/CFraction.h"

#include "SerArchive.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <cmath>

namespace {

void expectFrac(const CFraction &f, int n, int d)
{
    EXPECT_EQ(f.numerator(), n);
    EXPECT_EQ(f.denominator(), d);
}

TEST(CFraction, ConstructorNormalises)
{
    expectFrac(CFraction(2, -4), -1, 2);
    expectFrac(CFraction(0, 5), 0, 1);
    expectFrac(CFraction(6, 3), 2, 1);
    expectFrac(CFraction(-3, -9), 1, 3);
    expectFrac(CFraction(), 0, 1);
}

TEST(CFraction, Arithmetic)
{
    expectFrac(CFraction(1, 4) + CFraction(1, 12), 1, 3);
    expectFrac(CFraction(1, 3) - CFraction(1, 2), -1, 6);
    expectFrac(CFraction(2, 3) * CFraction(3, 4), 1, 2);
    expectFrac(CFraction(1, 2) / CFraction(-3, 4), -2, 3);
    CFraction a(1, 8);
    // Each line works on the value the line before left in a: 1/4, then 1/2, then 3/2. The
    // operators also return the updated value.
    expectFrac(a += CFraction(1, 8), 1, 4);
    expectFrac(a *= CFraction(2, 1), 1, 2);
    expectFrac(a /= CFraction(1, 3), 3, 2);
    expectFrac(a, 3, 2);
}

TEST(CFraction, Comparison)
{
    EXPECT_LT(CFraction(1, 3), CFraction(1, 2));
    EXPECT_EQ(CFraction(2, 4), CFraction(1, 2));
    EXPECT_LT(CFraction(-1, 6), CFraction(0, 1));
    EXPECT_GE(CFraction(1, 2), CFraction(2, 4));
    EXPECT_GT(CFraction(1, 1), CFraction(11, 12));
    EXPECT_NE(CFraction(-1, 1), CFraction(0, 1));
    // Far apart: the difference does not fit 32 bits (a damaged file's times).
    const CFraction huge(2000000000, 1), low(-2000000000, 1);
    EXPECT_LT(low, huge);
    EXPECT_GT(huge, low);
    EXPECT_LE(low, huge);
    EXPECT_FALSE(huge < low);
    // Neighbouring values at the top of the 32-bit range: the cross products 2147483646 and
    // 2147483647 differ by just 1.
    EXPECT_LT(CFraction(1, 2147483647), CFraction(1, 2147483646));
}

TEST(CFraction, RasterAndSign)
{
    expectFrac(CFraction::floorToRaster(CFraction(7, 8), CFraction(1, 4)), 3, 4);
    // Rounding goes down, not towards zero, so -1/8 lands on -1/4. The remainder is then -1/8 +
    // 1/4 = 1/8, which is not negative.
    expectFrac(CFraction::floorToRaster(CFraction(-1, 8), CFraction(1, 4)), -1, 4);
    expectFrac(CFraction::rasterRemainder(CFraction(7, 8), CFraction(1, 4)), 1, 8);
    expectFrac(CFraction::rasterRemainder(CFraction(-1, 8), CFraction(1, 4)), 1, 8);
    expectFrac(CFraction(-3, 4).abs(), 3, 4);
    expectFrac(CFraction(0, 1).negate(), 0, 1);
}

TEST(CFraction, DivisionByZeroGivesInfinityOrNaN)
{
    const CFraction inf = CFraction(1, 2) / CFraction(0, 1);
    expectFrac(inf, 1, 0);
    EXPECT_TRUE(std::isinf(inf.toDouble()));
    EXPECT_TRUE(std::isnan((CFraction(0, 1) / CFraction(0, 1)).toDouble()));
}

TEST(CFraction, LargeIntermediateProductsStillReduce)
{
    // The cross products exceed int32, the reduced result does not.
    expectFrac(CFraction(65536, 3) * CFraction(3, 65536), 1, 1);
}

TEST(CFraction, ArchiveIsTwoInt32)
{
    QByteArray bytes;
    {
        QDataStream s(&bytes, QIODevice::WriteOnly);
        SerArchive ar(&s, true, true);
        CFraction f(3, 8);
        serializeIntPair(f, ar);
    }
    // The numerator comes first, each number as four bytes with the lowest byte in front.
    EXPECT_EQ(bytes.toHex(), QByteArray("0300000008000000"));
    QDataStream s(bytes);
    SerArchive ar(&s, false, true);
    CFraction back;
    serializeIntPair(back, ar);
    expectFrac(back, 3, 8);
}

} // namespace
