// The fixed-point and row steps of the polygon fillers against the plain library forms they
// stand for: floor, clamp and truncation.
#include "lib_kavo/draw/polygonsteps.h"

#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace {

using namespace polygonsteps;

int32_t PlainRow(float value)
{
    return static_cast<int32_t>(std::clamp(std::floor(value), -kRowLimit, kRowLimit));
}

int32_t PlainFixed(float value)
{
    return static_cast<int32_t>(std::clamp(value, -kFixedLimit, kFixedLimit) * kFixedOne);
}

const float kInfinity = std::numeric_limits<float>::infinity();

TEST(PolygonSteps, RowsAndFixedPointAgreeWithFloorClampAndTruncation)
{
    const float values[] = {0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.49999997f, -0.49999997f, 1.5f, -1.5f,
                            2.9999998f, -2.9999998f, 1e-30f, -1e-30f, 1e-45f, -1e-45f, 32759.99f, -32759.99f,
                            32760.0f, -32760.0f, 32761.0f, -32761.0f, 65535.5f, -65535.5f, 65536.0f, -65536.0f,
                            65537.0f, -65537.0f, 1e9f, -1e9f, 3e38f, -3e38f, kInfinity, -kInfinity};
    for (float value : values) {
        EXPECT_EQ(RowOf(value), PlainRow(value)) << value;
        EXPECT_EQ(ToFixed(value), PlainFixed(value)) << value;
    }
    std::mt19937 random(11);
    std::uniform_real_distribution<float> near(-70000.0f, 70000.0f);
    std::uniform_real_distribution<float> small(-4.0f, 4.0f);
    for (int32_t i = 0; i < 200000; ++i) {
        const float value = i % 2 ? near(random) : small(random);
        ASSERT_EQ(RowOf(value), PlainRow(value)) << value;
        ASSERT_EQ(ToFixed(value), PlainFixed(value)) << value;
    }
    // A value that is not a number gives INT32_MIN, as the x86 conversion does.
    EXPECT_EQ(RowOf(std::nanf("")), INT32_MIN);
    EXPECT_EQ(ToFixed(std::nanf("")), INT32_MIN);
}

} // namespace
