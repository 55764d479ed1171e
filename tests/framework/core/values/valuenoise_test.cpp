// Value noise over a fixed 32 x 32 x 32 lattice, its turbulence sums and their vector forms.
#include "framework/core/values/valuenoise.h"

#include "framework/core/values/qv_crandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

namespace {

// One call of ValueNoise with its result. The expected value is compared for exact equality, so a
// change in the order of the float operations can fail a row even when the noise looks the same.
struct NoiseCase {
    float x, y, z, amplitude, frequency;
    float expected;
};

// Worked out independently from the C library sequence after srand(666) (first draws 2213,
// 22734, 23992, ...), so lattice entry 0 is 2213 / 32767 * 2 - 1 = -0.86492509, and the
// rounding steps of the lookup. They pin the noise that saved animations replay.
const NoiseCase kNoiseValues[] = {
    { 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, -0.8608666062355042f },
    { 2.5f, 7.25f, -3.75f, 1.0f, 1.0f, -0.11181922256946564f },
    { -3.25f, 100.5f, 0.5f, 2.0f, 1.0f, -0.31279605627059937f },
    { 15.0f, 22.0f, 5.090909f, 0.5f, 0.1f, 0.007578238844871521f },
    { 1000.3f, -2000.7f, 12345.6f, 1.0f, 0.05f, -0.2205486297607422f },
    // The x coordinate lands on -2 exactly: the cell below with fraction 1, so nearly
    // lattice entry (30, 0, 0) = 0.98461866.
    { -2.001209020614624f, 0.0f, 0.0f, 1.0f, 1.0f, 0.9808995723724365f },
};

TEST(ValueNoise, MatchesTheLatticeOfTheCLibrarySequence)
{
    for (const NoiseCase& c : kNoiseValues) {
        EXPECT_EQ(ValueNoise(c.x, c.y, c.z, c.amplitude, c.frequency), c.expected)
            << "(" << c.x << ", " << c.y << ", " << c.z << ") amplitude " << c.amplitude
            << " frequency " << c.frequency;
    }
}

TEST(ValueNoise, RepeatsOnEveryCall)
{
    for (int i = 0; i < 50; ++i) {
        // The points run from -10 up to about 25.8 in x and down to about -8.3 in z, so cells on
        // both sides of zero are covered.
        float x = i * 0.73f - 10.0f, y = i * 1.31f, z = -i * 0.17f;
        float first = ValueNoise(x, y, z, 3.0f, 0.4f);
        for (int repeat = 0; repeat < 3; ++repeat)
            ASSERT_EQ(ValueNoise(x, y, z, 3.0f, 0.4f), first);
    }
}

TEST(ValueNoise, RepeatsEvery32OverFrequencyUnits)
{
    const float frequencies[] = { 1.0f, 0.25f, 2.0f };
    for (float frequency : frequencies) {
        // The lattice has 32 cells a side and coordinates are multiplied by the frequency, so
        // frequency 0.25 repeats after 128 units and frequency 2 after 16.
        const float period = 32.0f / frequency;
        for (int i = 0; i < 20; ++i) {
            float x = i * 0.37f, y = 1.0f + i * 0.11f, z = 2.0f - i * 0.23f;
            float value = ValueNoise(x, y, z, 1.0f, frequency);
            // The comparison is approximate because adding the period to a float coordinate can
            // round away low bits, which shifts the position within the cell slightly.
            EXPECT_NEAR(ValueNoise(x + period, y, z, 1.0f, frequency), value, 1e-4f);
            EXPECT_NEAR(ValueNoise(x, y - period, z, 1.0f, frequency), value, 1e-4f);
            EXPECT_NEAR(ValueNoise(x, y, z + period, 1.0f, frequency), value, 1e-4f);
        }
    }
}

TEST(ValueNoise, StaysWithinTheAmplitude)
{
    // Both extremes start at 0, so the two checks after the loop need samples of each sign.
    float lowest = 0.0f, highest = 0.0f;
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 40; ++j) {
            float value = ValueNoise(i * 0.77f - 15.0f, j * 0.91f - 20.0f, 0.3f * j, 5.0f, 1.0f);
            ASSERT_LE(std::fabs(value), 5.0f);
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
    }
    // Not a flat field: the lattice spreads over most of -1 .. 1.
    EXPECT_LT(lowest, -2.5f);
    EXPECT_GT(highest, 2.5f);
}

TEST(ValueNoise, IsContinuousAcrossCellBoundaries)
{
    // Just below and at -1 (negative side) and 1 (positive side) after the lattice offset.
    const float xs[] = { -1.001209f, 0.998791f };
    // The two samples lie 0.0002 apart on either side of a boundary. The limit of 0.001 leaves
    // room for the slope of the noise over that distance, but not for a jump to an unrelated
    // lattice value.
    for (float x : xs) {
        float below = ValueNoise(x - 0.0001f, 0.5f, 0.5f, 1.0f, 1.0f);
        float above = ValueNoise(x + 0.0001f, 0.5f, 0.5f, 1.0f, 1.0f);
        EXPECT_NEAR(below, above, 0.001f) << x;
    }
}

TEST(ValueNoise, TinyOrInvalidInputsGiveZero)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An amplitude of zero, one just under 1e-6, a negative one and NaN all give exactly 0, so a
    // negative amplitude does not mirror the noise. The remaining rows put the bad value into a
    // coordinate or the frequency.
    EXPECT_EQ(ValueNoise(1.5f, 2.5f, 3.5f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(ValueNoise(1.5f, 2.5f, 3.5f, 0.0000009f, 1.0f), 0.0f);
    EXPECT_EQ(ValueNoise(1.5f, 2.5f, 3.5f, -4.0f, 1.0f), 0.0f);
    EXPECT_EQ(ValueNoise(1.5f, 2.5f, 3.5f, nan, 1.0f), 0.0f);
    EXPECT_EQ(ValueNoise(nan, 2.5f, 3.5f, 1.0f, 1.0f), 0.0f);
    EXPECT_EQ(ValueNoise(1.5f, -infinity, 3.5f, 1.0f, 1.0f), 0.0f);
    EXPECT_EQ(ValueNoise(1.5f, 2.5f, 3.5f, 1.0f, infinity), 0.0f);
    EXPECT_EQ(ValueNoise(3e38f, 2.5f, 3.5f, 1.0f, 10.0f), 0.0f);  // overflows to infinity
    // Huge but finite coordinates still find their cell.
    EXPECT_LE(std::fabs(ValueNoise(-1e30f, 1e20f, 3.5f, 1.0f, 1.0f)), 1.0f);
}

// The lattice is built once per process, so these run in a fresh child process.
TEST(ValueNoiseDeathTest, BuildsTheLatticeOnFirstRealUseWithoutReseedingRand)
{
    // The threadsafe style starts the test binary again for the child instead of merely forking. A
    // forked child would inherit a lattice already built by earlier tests, and the first check
    // below would fail.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Expectations that fail inside the child would not reach the parent, so each check sets its
    // own bit and the sum becomes the exit code. An exit code of 12, for instance, means that
    // checks 4 and 8 failed.
    EXPECT_EXIT(
        {
            int failures = 0;
            if (NoiseLatticeBuilt())
                failures |= 1;
            if (ValueNoise(1.0f, 2.0f, 3.0f, 0.0f, 1.0f) != 0.0f || NoiseLatticeBuilt())
                failures |= 2;
            QV_Srand(77u);
            QV_CRandom reference(77u);
            if (QV_Rand() != reference.Next())
                failures |= 4;
            if (ValueNoise(0.0f, 0.0f, 0.0f, 1.0f, 1.0f) != -0.8608666062355042f || !NoiseLatticeBuilt())
                failures |= 8;
            for (int i = 0; i < 10; ++i) {
                // The reference generator has the same seed and has made the same number of draws.
                // If building the lattice had reseeded the shared generator or drawn from it, the
                // two sequences would part here.
                if (QV_Rand() != reference.Next())
                    failures |= 16;
            }
            std::exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ValueNoiseDeathTest, ThreadsEvaluatingNoiseFirstTogetherAgree)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The vector gets its full size before the threads start, so its elements do not move, and
    // each thread writes one element of its own. Joining them all before the results are read
    // makes a lock unnecessary.
    EXPECT_EXIT(
        {
            std::vector<float> results(8, 0.0f);
            std::vector<std::thread> threads;
            for (size_t i = 0; i < results.size(); ++i)
                threads.emplace_back([&results, i] { results[i] = ValueNoise(2.5f, 7.25f, -3.75f, 1.0f, 1.0f); });
            for (std::thread& thread : threads)
                thread.join();
            int failures = 0;
            for (float result : results) {
                // A thread that read a half-built lattice would be likely to return another
                // number, so each result is compared with the known value and not just with its
                // neighbours.
                if (result != -0.11181922256946564f)
                    failures = 1;
            }
            std::exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(TurbulenceNoise, SumsHalvingOctavesWhileTheFrequencyIsAbove0_001)
{
    const QV_Vector3 point(1.5f, 2.5f, 3.5f);
    // The limit is strict: a frequency of exactly 0.001 adds no octave. Halving 0.002f gives
    // exactly 0.001f, so 0.002 adds a single octave and the sum equals one absolute noise value.
    EXPECT_EQ(TurbulenceNoise(point, 1.0f, 0.001f), 0.0f);
    EXPECT_EQ(TurbulenceNoise(point, 1.0f, 0.0005f), 0.0f);
    EXPECT_EQ(TurbulenceNoise(point, 1.0f, 0.002f),
              std::fabs(ValueNoise(1.5f, 2.5f, 3.5f, 1.0f, 0.002f)));
    EXPECT_EQ(TurbulenceNoise(point, 1.0f, 0.002f), 0.8462116718292236f);

    // Frequency 1 gives ten octaves, down to 1/512.
    float sum = 0.0f, amplitude = 3.0f, frequency = 1.0f;
    // The tenth octave has frequency 1/512, about 0.00195; the next, 1/1024, is about 0.00098 and
    // falls under the limit. The loop adds from the largest octave down, as the order of float
    // additions can change the last bits and the comparison is exact.
    for (int octave = 0; octave < 10; ++octave) {
        sum += std::fabs(ValueNoise(1.5f, 2.5f, 3.5f, amplitude, frequency));
        amplitude *= 0.5f;
        frequency *= 0.5f;
    }
    EXPECT_EQ(TurbulenceNoise(point, 3.0f, 1.0f), sum);
}

TEST(TurbulenceNoise, MatchesFixedValues)
{
    EXPECT_EQ(TurbulenceNoise(QV_Vector3(0.3f, 0.6f, 0.9f), 1.0f, 1.0f), 0.4764985740184784f);
    // Frequency 1/32 gives five octaves with amplitudes 8, 4, 2, 1 and 0.5. The sum can therefore
    // reach up to 15.5, and a result above the amplitude of 8 is in order.
    EXPECT_EQ(TurbulenceNoise(QV_Vector3(5.0f, 6.0f, 7.0f), 8.0f, 1.0f / 32.0f), 8.593557357788086f);
}

TEST(TurbulenceNoise, IsNeverNegativeAndZeroForTinyAmplitudes)
{
    for (int i = 0; i < 100; ++i) {
        QV_Vector3 point(i * 1.7f - 80.0f, i * 0.3f, -i * 2.1f);
        ASSERT_GE(TurbulenceNoise(point, 2.0f, 0.5f), 0.0f);
    }
    EXPECT_EQ(TurbulenceNoise(QV_Vector3(1.5f, 2.5f, 3.5f), 0.0000009f, 1.0f), 0.0f);
}

TEST(TurbulenceNoise, EndsForInfiniteOrNanFrequencies)
{
    const QV_Vector3 point(1.5f, 2.5f, 3.5f);
    // Infinity stays infinite however often it is halved, so a loop that waits for the frequency
    // to drop would never end. NaN fails the comparison with the limit at once.
    EXPECT_EQ(TurbulenceNoise(point, 1.0f, std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(TurbulenceNoise(point, 1.0f, std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_GE(TurbulenceNoise(point, 1.0f, 3e38f), 0.0f);  // about 138 octaves, then done
}

TEST(NoiseVectors, SampleTheScalarNoiseAtShiftedPoints)
{
    const float x = 3.3f, y = -4.4f, z = 5.5f, amplitude = 2.0f, frequency = 0.7f;

    // The components are the same scalar noise read at three points: y is shifted by 16 in x, and
    // z by 16 in both x and z. The shift is added before the frequency is applied, so at 0.7 it
    // spans 11.2 cells.
    QV_Vector3 value = ValueNoiseVector(x, y, z, amplitude, frequency);
    EXPECT_EQ(value.x, ValueNoise(x, y, z, amplitude, frequency));
    EXPECT_EQ(value.y, ValueNoise(x + 16.0f, y, z, amplitude, frequency));
    EXPECT_EQ(value.z, ValueNoise(x + 16.0f, y, z + 16.0f, amplitude, frequency));

    QV_Vector3 turbulence = TurbulenceVector(x, y, z, amplitude, frequency);
    EXPECT_EQ(turbulence.x, TurbulenceNoise(QV_Vector3(x, y, z), amplitude, frequency));
    EXPECT_EQ(turbulence.y, TurbulenceNoise(QV_Vector3(x + 16.0f, y, z), amplitude, frequency));
    EXPECT_EQ(turbulence.z, TurbulenceNoise(QV_Vector3(x + 16.0f, y, z + 16.0f), amplitude, frequency));

    // The flat form reads the plane z = 0 and uses the first two of those sample points.
    QV_Vector2 flat = ValueNoiseVector2(QV_Vector2(x, y), amplitude, frequency);
    EXPECT_EQ(flat.x, ValueNoise(x, y, 0.0f, amplitude, frequency));
    EXPECT_EQ(flat.y, ValueNoise(x + 16.0f, y, 0.0f, amplitude, frequency));
}

TEST(NoiseVectors, ZeroFrequencyGivesFiniteValues)
{
    QV_Vector2 flat = ValueNoiseVector2(QV_Vector2(3.0f, 4.0f), 1.0f, 0.0f);
    EXPECT_TRUE(std::isfinite(flat.x) && std::isfinite(flat.y));
    // At frequency 0 all points fall on the same lattice position, so two distant points must give
    // the same value.
    EXPECT_EQ(flat.x, ValueNoiseVector2(QV_Vector2(-50.0f, 9.0f), 1.0f, 0.0f).x);

    // No octave lies above the frequency limit, so the turbulence is 0 and what remains is minus
    // half the amplitude: 0 - 8 / 2 = -4. The seed's plane is found by dividing by the frequency,
    // which must not leak an infinity or NaN into the result.
    QV_Vector2 offset = TurbulenceOffset2(QV_Vector2(3.0f, 4.0f), 8.0f, 0.0f, 5);
    EXPECT_EQ(offset.x, -4.0f);
    EXPECT_EQ(offset.y, -4.0f);
}

TEST(TurbulenceOffset2, CentresTwoTurbulenceSamplesInTheSeedsPlane)
{
    const QV_Vector2 point(3.5f, 4.5f);
    const float frequency = 1.0f / 32.0f;

    // Seed 3 selects the plane z = 3 * 1.3 / frequency = 124.8.
    QV_Vector2 offset = TurbulenceOffset2(point, 8.0f, frequency, 3);
    EXPECT_EQ(offset.x, 2.52980899810791f);
    EXPECT_EQ(offset.y, -2.326864719390869f);

    QV_Vector2 seedZero = TurbulenceOffset2(point, 8.0f, frequency, 0);
    // Turbulence is never negative, so half the amplitude is subtracted to let the offset go both
    // ways. The second sample lies 16 further along x, at 3.5 + 16 = 19.5, and seed 0 gives the
    // plane z = 0.
    EXPECT_EQ(seedZero.x, TurbulenceNoise(QV_Vector3(3.5f, 4.5f, 0.0f), 8.0f, frequency) - 4.0f);
    EXPECT_EQ(seedZero.y, TurbulenceNoise(QV_Vector3(19.5f, 4.5f, 0.0f), 8.0f, frequency) - 4.0f);

    // With amplitude 0 both the turbulence and the half taken from it are 0, so the point is not
    // displaced.
    QV_Vector2 silent = TurbulenceOffset2(point, 0.0f, frequency, 3);
    EXPECT_EQ(silent.x, 0.0f);
    EXPECT_EQ(silent.y, 0.0f);
}

} // namespace
