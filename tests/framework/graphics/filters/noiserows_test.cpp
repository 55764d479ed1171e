// Noise rows: each level gives the bits of the per-point noise, over ordinary coordinates and
// over those the vector form hands back to the scalar one.
#include "framework/graphics/filters/noiserows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "framework/core/values/qv_crandom.h"
#include "framework/core/values/qv_vector3.h"
#include "framework/core/values/valuenoise.h"

namespace {

// Holds the row forms of the noise to the point-by-point functions, comparing raw bits instead of
// allowing a tolerance. Coordinates draws seeded input that mixes ordinary and extreme values; a
// row function fills output arrays from it, the per-point call fills reference arrays, and
// SameBits compares the two. The fixture fetches the AVX2 rows and skips its tests where there are
// none. A turbulence plan must be placed before lines are asked of it. The last test runs without
// AVX2 and puts the kernel level back.
float Uniform(QV_CRandom& random, float low, float high)
{
    return low + (high - low) * static_cast<float>(random.Next()) / static_cast<float>(QV_RAND_MAX);
}

// Coordinates of every kind: pixel positions, negatives, whole numbers (which land at a cell's far
// end when negative), sizes past the vector form's exact range, and values that are not finite.
std::vector<float> Coordinates(QV_CRandom& random, int32_t count)
{
    // 8388608 is 2 to the 23rd, from which a float has no fraction bits left; 3.0e9 is past the
    // range of int32_t.
    const float special[] = {0.0f, -0.0f, -1.0f, -32.0f, 31.0f, 8388607.0f, 8388608.0f, -9.0e6f, 3.0e9f, 1.0e30f,
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    std::vector<float> values(static_cast<size_t>(count));
    for (float& value : values) {
        // About one value in ten is special and one in ten a whole number from -2000 to 1999; the
        // rest are spread over -3000 to 3000.
        const uint32_t kind = random.Next() % 10;
        if (kind == 0)
            value = special[random.Next() % (sizeof(special) / sizeof(special[0]))];
        else if (kind == 1)
            value = static_cast<float>(static_cast<int32_t>(random.Next() % 4000) - 2000);
        else
            value = Uniform(random, -3000.0f, 3000.0f);
    }
    return values;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    // Comparing bytes tells -0.0 from 0.0 and lets a NaN match an identical NaN, neither of which
    // == would do.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

struct Setting {
    float amplitude, frequency;
};
const Setting kSettings[] = {{24.0f, 1.0f / 144.0f}, {1.0f, 0.5f}, {300.0f, 3.7f}, {5.0f, 0.0f},
                             {5.0f, -0.02f},          {0.0000001f, 0.1f}, {7.0f, 1.0e20f}};

class NoiseRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fRows = NoiseRowsAt(KERNEL_AVX2);
        // A skip in SetUp keeps the test body from running, so the tests can use fRows without a
        // null check.
        if (!fRows)
            GTEST_SKIP() << "no AVX2 on this processor";
    }
    const NoiseRows* fRows = nullptr;
};

TEST_F(NoiseRowsTest, VectorRowsGiveTheBitsOfValueNoiseVectorAtEveryCount)
{
    QV_CRandom random(9u);
    for (const Setting& setting : kSettings) {
        // AVX2 takes eight floats at a time: 1 and 7 are below one vector, 8 fills it, 9 leaves
        // one over and 37 leaves five.
        for (int32_t count : {1, 7, 8, 9, 37, 200}) {
            const std::vector<float> x = Coordinates(random, count), y = Coordinates(random, count),
                                     z = Coordinates(random, count);
            for (bool three : {true, false}) {
                std::vector<float> ox(x.size()), oy(x.size()), oz(x.size());
                fRows->vectorRow(x.data(), y.data(), z.data(), count, setting.amplitude, setting.frequency, ox.data(),
                                 oy.data(), three ? oz.data() : nullptr);
                std::vector<float> rx(x.size()), ry(x.size()), rz(x.size());
                for (size_t i = 0; i < x.size(); ++i) {
                    const QV_Vector3 noise = ValueNoiseVector(x[i], y[i], z[i], setting.amplitude, setting.frequency);
                    rx[i] = noise.x;
                    ry[i] = noise.y;
                    // Without a z output, oz keeps the zeros it was created with, so the reference
                    // is 0 as well.
                    rz[i] = three ? noise.z : 0.0f;
                }
                EXPECT_TRUE(SameBits(ox, rx) && SameBits(oy, ry) && SameBits(oz, rz))
                    << "amplitude " << setting.amplitude << " frequency " << setting.frequency << " count " << count;
            }
        }
    }
}

TEST_F(NoiseRowsTest, TurbulenceLinesGiveTheBitsOfTurbulenceNoise)
{
    QV_CRandom random(31u);
    const float planes[][2] = {{0.0f, 0.0f}, {17.0f, 16.0f}, {-3.5f, -40.0f}, {1.0e30f, 0.0f},
                               {std::numeric_limits<float>::quiet_NaN(), 2.0f}};
    const float frequencies[] = {1.0f / 144.0f, 0.5f, 3.7f, 0.0f, -0.02f, 1.0e20f,
                                 std::numeric_limits<float>::infinity()};
    for (float frequency : frequencies) {
        // 45 is five vectors of eight and five points over; starting at point 5 leaves 40, which
        // has no tail.
        const int32_t count = 45;
        const std::vector<float> x = Coordinates(random, count);
        TurbulencePlan plan;
        // The plan is given x and frequency alone, so one placing serves all amplitudes, planes
        // and starts below.
        plan.Place(x.data(), count, frequency);
        for (float amplitude : {24.0f, 300.0f, 0.0000001f}) {
            for (const auto& plane : planes) {
                // The whole line, and a part of it from an odd first point.
                for (int32_t first : {0, 5}) {
                    const int32_t length = count - first;
                    std::vector<float> work(x.size()), line(static_cast<size_t>(length)),
                        reference(static_cast<size_t>(length));
                    TurbulenceLine(*fRows, plan, first, length, plane[0], plane[1], amplitude, work.data(),
                                   line.data());
                    // The output starts at index 0 whatever first is: with first 5, line[0]
                    // belongs to x[5].
                    for (int32_t i = 0; i < length; ++i)
                        reference[static_cast<size_t>(i)] =
                            TurbulenceNoise(QV_Vector3(x[static_cast<size_t>(first + i)], plane[0], plane[1]),
                                            amplitude, frequency);
                    EXPECT_TRUE(SameBits(line, reference))
                        << "amplitude " << amplitude << " frequency " << frequency << " y " << plane[0] << " first "
                        << first;
                }
            }
        }
    }
}

TEST(NoiseRows, TheActiveRowsFollowTheKernelLevel)
{
    const KernelLevel previous = SetKernelLevel(KERNEL_SCALAR);
    EXPECT_EQ(&ActiveNoiseRows(), NoiseRowsAt(KERNEL_SCALAR));
    // Asking for a level by name does not depend on the active one, which is scalar here; null
    // stands for a level above the best.
    EXPECT_EQ(NoiseRowsAt(KERNEL_SSE2) == nullptr, BestKernelLevel() < KERNEL_SSE2);
    // EXPECT lets the test carry on after a failure, so the old level is restored either way.
    SetKernelLevel(previous);
}

} // namespace
