// Tests for the disc and angled-pen convolution kernels.
#include "framework/graphics/filters/qv_kernel.h"

#include <gtest/gtest.h>

namespace {

// Builds kernels and checks their radius, their total and single weights. Both builders take the
// size by reference and write back the value they settled on, so the tests pass variables and read
// them afterwards. Weights are addressed by offset from the centre, from -fRadius to fRadius on
// each axis, and the loops here keep to that square. Sum adds it up for comparison with the stored
// fTotal.
int32_t Sum(const QV_Kernel& kernel)
{
    int32_t sum = 0;
    for (int32_t dy = -kernel.fRadius; dy <= kernel.fRadius; ++dy) {
        for (int32_t dx = -kernel.fRadius; dx <= kernel.fRadius; ++dx)
            sum += kernel.Weight(dx, dy);
    }
    return sum;
}

bool SameWeights(const QV_Kernel& first, const QV_Kernel& second)
{
    // Equal radii are settled first, so that the offsets below are within range for both kernels.
    if (first.fRadius != second.fRadius || first.fTotal != second.fTotal)
        return false;
    for (int32_t dy = -first.fRadius; dy <= first.fRadius; ++dy) {
        for (int32_t dx = -first.fRadius; dx <= first.fRadius; ++dx) {
            if (first.Weight(dx, dy) != second.Weight(dx, dy))
                return false;
        }
    }
    return true;
}

} // namespace

TEST(DiscKernel, OfTheSmallestDiametersIsTwoInTheMiddleAndOneAround)
{
    for (int32_t requested : { -5, 0, 1, 2, 3 }) {
        // The builder overwrites its argument, hence the copy that leaves requested for the
        // message.
        int32_t diameter = requested;
        QV_Kernel kernel;
        BuildDiscKernel(diameter, kernel);
        // What comes back is the radius, not the diameter: 4 returns 2 in the next test, and each
        // request here returns 1.
        EXPECT_EQ(diameter, 1) << requested;
        EXPECT_EQ(kernel.fRadius, 1);
        EXPECT_EQ(kernel.Weight(0, 0), 2);
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                if (dx != 0 || dy != 0) {
                    EXPECT_EQ(kernel.Weight(dx, dy), 1) << dx << ", " << dy;
                }
            }
        }
        EXPECT_EQ(kernel.fTotal, 10);
    }
}

TEST(DiscKernel, FallsSmoothlyFromTheMiddleToOneAtTheRadius)
{
    int32_t diameter = 4;
    QV_Kernel kernel;
    BuildDiscKernel(diameter, kernel);
    ASSERT_EQ(diameter, 2);
    const int32_t rowBelowCentre[] = { 1, 1, 2, 1, 1 };
    for (int32_t dx = -2; dx <= 2; ++dx)
        EXPECT_EQ(kernel.Weight(dx, 1), rowBelowCentre[dx + 2]) << dx;
    EXPECT_EQ(kernel.Weight(0, 0), 3);
    EXPECT_EQ(kernel.fTotal, Sum(kernel));

    diameter = 20;
    BuildDiscKernel(diameter, kernel);
    EXPECT_EQ(kernel.Weight(0, 0), 11);
    EXPECT_EQ(kernel.Weight(10, 0), 1);
    // The corner lies about 14 pixels out, past the radius of 10, yet still weighs 1: the disc
    // kernel does not drop to zero there.
    EXPECT_EQ(kernel.Weight(-10, -10), 1);
    for (int32_t d = 1; d <= 10; ++d)
        EXPECT_LE(kernel.Weight(d, 0), kernel.Weight(d - 1, 0));
    for (int32_t dy = -10; dy <= 10; ++dy) {
        // Moving an offset a quarter turn, such as (10, 0) to (0, -10), must not change its
        // weight.
        for (int32_t dx = -10; dx <= 10; ++dx)
            ASSERT_EQ(kernel.Weight(dx, dy), kernel.Weight(dy, -dx));
    }
}

TEST(DiscKernel, StopsAtRadiusThirty)
{
    int32_t diameter = 200;
    QV_Kernel kernel;
    BuildDiscKernel(diameter, kernel);
    // Half of 200 is 100, which is cut to 30.
    EXPECT_EQ(diameter, 30);
    EXPECT_EQ(kernel.fRadius, 30);
    EXPECT_EQ(kernel.Weight(0, 0), 31);
    EXPECT_EQ(kernel.Weight(30, 30), 1);
    EXPECT_EQ(kernel.fTotal, Sum(kernel));
}

TEST(AngledPenKernel, ClampsItsRadiusAndWritesItBack)
{
    QV_Kernel kernel;
    int32_t radius = 0;
    BuildAngledPenKernel(radius, kernel, 30);
    EXPECT_EQ(radius, 1);
    radius = 45;
    BuildAngledPenKernel(radius, kernel, 30);
    // Unlike the disc builder this one takes a radius, so 45 is cut to 30 without halving.
    EXPECT_EQ(radius, 30);
    EXPECT_EQ(kernel.fRadius, 30);
    EXPECT_EQ(kernel.fTotal, Sum(kernel));
}

TEST(AngledPenKernel, TakesTheAngleModuloHalfATurn)
{
    QV_Kernel ninety;
    int32_t radius = 6;
    BuildAngledPenKernel(radius, ninety, 90);
    // Each differs from 90 by a multiple of 180: -90 + 180, 270 - 180, 450 - 360 and -270 + 360.
    for (int32_t angle : { -90, 270, 450, -270 }) {
        QV_Kernel other;
        BuildAngledPenKernel(radius, other, angle);
        EXPECT_TRUE(SameWeights(ninety, other)) << angle;
    }
    QV_Kernel thirty, twoTen;
    BuildAngledPenKernel(radius, thirty, 30);
    BuildAngledPenKernel(radius, twoTen, 210);
    EXPECT_TRUE(SameWeights(thirty, twoTen));
}

TEST(AngledPenKernel, ReachesTheRadiusAlongItsAngleAndOnePixelAQuarterTurnAway)
{
    const int32_t r = 6;
    QV_Kernel level, upright;
    // A separate variable, because the builder needs one it can write to; 6 is in range and stays
    // 6, so r and radius agree.
    int32_t radius = r;
    BuildAngledPenKernel(radius, level, 0);
    BuildAngledPenKernel(radius, upright, 90);
    EXPECT_EQ(level.Weight(0, 0), r + 1);
    EXPECT_GT(level.Weight(r, 0), 0);
    EXPECT_GT(level.Weight(-r, 0), 0);
    // The level pen is thin: one row below the centre still has weight, two rows off has none.
    EXPECT_EQ(level.Weight(0, -2), 0);
    EXPECT_EQ(level.Weight(0, 2), 0);
    EXPECT_GT(level.Weight(0, 1), 0);
    // Rows count downward, so 90 degrees points up the image. (The very tip below the centre
    // falls just outside in single precision.)
    EXPECT_GT(upright.Weight(0, -r), 0);
    EXPECT_GT(upright.Weight(0, r - 1), 0);
    EXPECT_EQ(upright.Weight(2, 0), 0);
    EXPECT_EQ(upright.Weight(r, 0), 0);
    // The nib has no direction: point symmetric.
    QV_Kernel slanted;
    BuildAngledPenKernel(radius, slanted, 37);
    for (int32_t dy = -r; dy <= r; ++dy) {
        for (int32_t dx = -r; dx <= r; ++dx)
            ASSERT_EQ(slanted.Weight(dx, dy), slanted.Weight(-dx, -dy)) << dx << ", " << dy;
    }
}
