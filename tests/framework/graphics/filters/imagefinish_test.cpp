// Tests for the one-pass finishing placements: each gives the bytes of the separate steps it
// replaces, at every kernel level, with the source hanging over the destination's edges; a
// finished layer image ends transparent black, coverage as it was.
#include "framework/graphics/filters/imagefinish.h"

#include <gtest/gtest.h>

#include <random>

#include "framework/graphics/filters/imagealpha.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/images/pixelfill.h"
#include "tests/framework/graphics/kerneltestsupport.h"

namespace {

using test::Bgra;
using test::TestImage;

class ImageFinish : public test::ImageTest {};

void CopyPixels(const TestImage& from, TestImage& to)
{
    for (int32_t y = 0; y < from.Height(); ++y) {
        for (int32_t x = 0; x < from.Width(); ++x)
            to.Set(x, y, from.Get(x, y));
    }
}

bool AllClear(const TestImage& image)
{
    for (int32_t y = 0; y < image.Height(); ++y) {
        for (int32_t x = 0; x < image.Width(); ++x) {
            if (image.Get(x, y) != Bgra(0, 0, 0, 0))
                return false;
        }
    }
    return image.GuardsIntact();
}

// Premultiplied pixels as a layer image holds them, with transparent margins.
void RandomisePremultiplied(TestImage& image, std::mt19937& random)
{
    test::Randomise(image, random);
    for (int32_t y = 0; y < image.Height(); ++y) {
        for (int32_t x = 0; x < image.Width(); ++x) {
            test::Pixel p = image.Get(x, y);
            if (x < 2 || y == 0)
                p = Bgra(0, 0, 0, 0);
            image.Set(x, y, Bgra(p.b * p.a / 255, p.g * p.a / 255, p.r * p.a / 255, p.a));
        }
    }
}

struct Placement {
    int32_t width, height, x, y;
};

// Inside, over each edge, larger than the destination on every side, and missing it.
const Placement kPlacements[] = { { 19, 7, 3, 2 }, { 23, 9, -5, -3 }, { 17, 5, 20, 8 }, { 45, 20, -6, -4 },
                                  { 9, 3, 40, 1 }, { 1, 1, 0, 0 } };
constexpr int32_t kDestWidth = 33, kDestHeight = 13;

// One case: a random source placed over a random destination, the destination twice (for the
// separate steps and for the one pass) and a copy of the source for the steps to work on.
struct Case {
    std::mt19937 random;
    TestImage source, expected, actual, steps;

    Case(const Placement& place, uint32_t seed, bool premultiplied)
        : random(seed), source(place.width, place.height), expected(kDestWidth, kDestHeight),
          actual(kDestWidth, kDestHeight), steps(place.width, place.height)
    {
        if (premultiplied)
            RandomisePremultiplied(source, random);
        else
            test::Randomise(source, random);
        test::Randomise(expected, random);
        CopyPixels(expected, actual);
        CopyPixels(source, steps);
    }
};

} // namespace

TEST_F(ImageFinish, CompositeCoverageGivesTheStepsItReplacesAtEveryLevel)
{
    const rgb_color colours[] = { { 200, 40, 90, 255 }, { 12, 250, 7, 160 }, { 255, 255, 255, 1 }, { 3, 4, 5, 0 } };
    uint32_t seed = 7;
    for (const Placement& place : kPlacements) {
        for (const rgb_color& colour : colours) {
            for (bool empty : { false, true }) {
                for (KernelLevel level : { KERNEL_SCALAR, KERNEL_SSE2, BestKernelLevel() }) {
                    Case c(place, ++seed, false);
                    TestImage &coverage = c.source, &expected = c.expected, &actual = c.actual, &steps = c.steps;
                    TestImage untouched(place.width, place.height);
                    CopyPixels(coverage, untouched);
                    {
                        test::KernelLevelScope scalar(KERNEL_SCALAR);
                        CoverageFromRed(steps.Buffer(), colour);
                        if (colour.a < 255) {
                            for (int32_t y = 0; y < steps.Height(); ++y) {
                                for (int32_t x = 0; x < steps.Width(); ++x) {
                                    test::Pixel p = steps.Get(x, y);
                                    p.a = static_cast<uint8_t>((p.a * colour.a + 127) / 255);
                                    steps.Set(x, y, p);
                                }
                            }
                        }
                        CompositeImage(steps.Buffer(), expected.Buffer(), place.x, place.y, true);
                    }
                    {
                        test::KernelLevelScope vector(level);
                        CompositeCoverage(coverage.Buffer(), actual.Buffer(), place.x, place.y, colour, empty);
                    }
                    ASSERT_TRUE(test::SameBytes(expected, actual))
                        << test::LevelName(level) << " at " << place.x << ", " << place.y << " alpha " << int(colour.a);
                    ASSERT_TRUE(empty ? AllClear(coverage) : test::SameBytes(untouched, coverage));
                }
            }
        }
    }
}

TEST_F(ImageFinish, CompositeFinishedGivesTheStepsItReplacesAtEveryLevel)
{
    uint32_t seed = 70;
    for (const Placement& place : kPlacements) {
        for (bool divide : { true, false }) {
            for (int32_t opacity : { 255, 128, 0, 77 }) {
                for (KernelLevel level : { KERNEL_SCALAR, KERNEL_SSE2, BestKernelLevel() }) {
                    Case c(place, ++seed, true);
                    TestImage &source = c.source, &expected = c.expected, &actual = c.actual, &steps = c.steps;
                    {
                        test::KernelLevelScope scalar(KERNEL_SCALAR);
                        if (divide)
                            UnpremultiplyImage(steps.Buffer());
                        if (opacity < 255)
                            RemapImageAlpha(steps.Buffer(), 0, 255, opacity);
                        CompositeImage(steps.Buffer(), expected.Buffer(), place.x, place.y, true);
                    }
                    {
                        test::KernelLevelScope vector(level);
                        CompositeFinished(source.Buffer(), actual.Buffer(), place.x, place.y,
                                          MakePixelFinish(divide, opacity));
                    }
                    ASSERT_TRUE(test::SameBytes(expected, actual)) << test::LevelName(level) << " at " << place.x
                                                                   << ", " << place.y << " opacity " << opacity;
                    ASSERT_TRUE(AllClear(source));
                }
            }
        }
    }
}

TEST_F(ImageFinish, UnpremultiplyAndFadeIsUnpremultiplyThenRemapAtEveryLevel)
{
    for (int32_t opacity : { 255, 254, 128, 1, 0 }) {
        for (KernelLevel level : { KERNEL_SCALAR, KERNEL_SSE2, BestKernelLevel() }) {
            std::mt19937 random(static_cast<uint32_t>(opacity) + 500);
            // Odd widths: every vector row ends in a tail.
            TestImage image(37, 5, 32, true);
            test::Randomise(image, random);
            TestImage expected(37, 5, 32, true);
            CopyPixels(image, expected);
            for (int32_t y = 0; y < expected.Height(); ++y) {
                for (int32_t x = 0; x < expected.Width(); ++x) {
                    test::Pixel p = expected.Get(x, y);
                    const uint8_t* divide = AlphaDivideTable[p.a];
                    expected.Set(x, y, Bgra(divide[p.b], divide[p.g], divide[p.r], p.a));
                }
            }
            if (opacity < 255)
                RemapImageAlpha(expected.Buffer(), 0, 255, opacity);
            test::KernelLevelScope scope(level);
            UnpremultiplyAndFadeImage(image.Buffer(), opacity);
            ASSERT_TRUE(test::SameBytes(expected, image)) << test::LevelName(level) << " opacity " << opacity;
        }
    }
}
