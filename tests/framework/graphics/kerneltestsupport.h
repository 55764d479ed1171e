// Running pixel operations under each row-kernel level and comparing with the scalar reference.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "framework/graphics/images/pixelkernels.h"
#include "tests/framework/graphics/imagetestsupport.h"

namespace test {

// Sets a kernel level for a scope and puts the previous one back.
class KernelLevelScope {
public:
    explicit KernelLevelScope(KernelLevel level) : fPrevious(SetKernelLevel(level)) {}
    ~KernelLevelScope() { SetKernelLevel(fPrevious); }
    KernelLevelScope(const KernelLevelScope&) = delete;
    KernelLevelScope& operator=(const KernelLevelScope&) = delete;

private:
    KernelLevel fPrevious;
};

// The vector levels this processor runs (SSE2 always).
inline std::vector<KernelLevel> VectorLevels()
{
    std::vector<KernelLevel> levels;
    for (int level = KERNEL_SSE2; level <= BestKernelLevel(); ++level)
        levels.push_back(static_cast<KernelLevel>(level));
    return levels;
}

inline std::string LevelName(KernelLevel level)
{
    return level == KERNEL_AVX2 ? "AVX2" : level == KERNEL_SSE2 ? "SSE2" : "scalar";
}

// A byte as layers hold them: mostly the extremes 0 and 255 in runs, otherwise anything.
inline uint8_t RandomAlpha(std::mt19937& random)
{
    const uint32_t pick = random() % 8;
    return pick < 3 ? 0 : pick < 6 ? 255 : static_cast<uint8_t>(random());
}

// Random colours; the alpha holds for runs of up to 12 pixels, as in rendered layers.
inline void Randomise(TestImage& image, std::mt19937& random)
{
    uint8_t alpha = 0;
    for (int32_t y = 0; y < image.Height(); ++y) {
        for (int32_t x = 0; x < image.Width(); ++x) {
            if (random() % 12 == 0)
                alpha = RandomAlpha(random);
            const uint8_t a = random() % 4 == 0 ? static_cast<uint8_t>(random()) : alpha;
            image.Set(x, y, Bgra(random() & 0xFF, random() & 0xFF, random() & 0xFF, a));
        }
    }
}

// Both images' pixels equal and both sets of guard bytes untouched.
inline ::testing::AssertionResult SameBytes(const TestImage& expected, const TestImage& actual)
{
    if (!actual.GuardsIntact())
        return ::testing::AssertionFailure() << "guard bytes written";
    for (int32_t y = 0; y < expected.Height(); ++y) {
        for (int32_t x = 0; x < expected.Width(); ++x) {
            if (expected.Get(x, y) != actual.Get(x, y)) {
                ::testing::AssertionResult failure = ::testing::AssertionFailure();
                failure << "pixel (" << x << ", " << y << ") ";
                return failure << ::testing::PrintToString(actual.Get(x, y)) << " instead of "
                               << ::testing::PrintToString(expected.Get(x, y));
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Runs place(source, destination) on copies of one random pair, once with the scalar kernels
// and once at each vector level, and compares every byte.
template <typename Placement>
inline void ExpectSameBytesAtEveryLevel(int32_t sourceWidth, int32_t sourceHeight, int32_t destWidth, int32_t destHeight,
                                 bool bottomUp, uint32_t seed, Placement place)
{
    for (KernelLevel level : test::VectorLevels()) {
        std::mt19937 random(seed);
        TestImage source(sourceWidth, sourceHeight, 32, !bottomUp);
        test::Randomise(source, random);
        TestImage expected(destWidth, destHeight, 32, bottomUp);
        test::Randomise(expected, random);
        TestImage actual(destWidth, destHeight, 32, bottomUp);
        for (int32_t y = 0; y < destHeight; ++y) {
            for (int32_t x = 0; x < destWidth; ++x)
                actual.Set(x, y, expected.Get(x, y));
        }
        {
            test::KernelLevelScope scalar(KERNEL_SCALAR);
            place(source.Buffer(), expected.Buffer());
        }
        {
            test::KernelLevelScope vector(level);
            place(source.Buffer(), actual.Buffer());
        }
        EXPECT_TRUE(test::SameBytes(expected, actual))
            << test::LevelName(level) << " source " << sourceWidth << "x" << sourceHeight << " seed " << seed;
        EXPECT_TRUE(source.GuardsIntact());
    }
}

} // namespace test
