// Tests for the one-pass finishing placements: each gives the bytes of the separate steps it
// replaces, at every kernel level, with the source hanging over the destination's edges; a
// finished layer image ends transparent black, coverage as it was.
#include "framework/graphics/filters/imagefinish.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "framework/graphics/filters/imagealpha.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/images/pixelfill.h"
#include "tests/framework/graphics/kerneltestsupport.h"

namespace {

using test::Bgra;
using test::TestImage;

// Runs two routes from identical random pixels and compares the resulting bytes. The reference
// route takes a copy of the source through the separate steps into one destination; the other
// makes a single call into a twin destination. Case builds both sets for the first two tests, and
// a rising seed gives their combinations repeatable pixels of their own. The marked-pass test uses
// the whole-window pass as its reference, so it rests on those two tests holding. A
// KernelLevelScope sets the level for a route.
class ImageFinish : public test::ImageTest {};

// The loops run over the size of from, so to must be at least as large.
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
            // Columns 0 and 1 and the top row are cleared, which leaves the 1 by 1 placement
            // wholly transparent.
            if (x < 2 || y == 0)
                p = Bgra(0, 0, 0, 0);
            // The division rounds down, so no channel exceeds its alpha: 200 at alpha 128 gives
            // 25600 / 255 = 100, and 255 gives exactly 128.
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
// Against this size, 19 by 7 at 3, 2 covers columns 3 to 21 and rows 2 to 8; 45 by 20 at -6, -4
// reaches column 38 and row 15, past both far edges. The 9 by 3 source at column 40 lies beyond
// the last column, 32, so there the destination has to keep its bytes.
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
                    // Seeding per combination means the levels are not compared with each other;
                    // each is held to a scalar reference built from its own pixels.
                    Case c(place, ++seed, false);
                    TestImage &coverage = c.source, &expected = c.expected, &actual = c.actual, &steps = c.steps;
                    // Snapshot for the case where empty is false: the call must then leave the
                    // coverage bytes as they were.
                    TestImage untouched(place.width, place.height);
                    CopyPixels(coverage, untouched);
                    {
                        // The reference is pinned to scalar, so each level is measured against the
                        // same code; the braces end this scope before the next level is set.
                        test::KernelLevelScope scalar(KERNEL_SCALAR);
                        CoverageFromRed(steps.Buffer(), colour);
                        // Skipping 255 loses nothing, as (a * 255 + 127) / 255 is a.
                        if (colour.a < 255) {
                            for (int32_t y = 0; y < steps.Height(); ++y) {
                                for (int32_t x = 0; x < steps.Width(); ++x) {
                                    test::Pixel p = steps.Get(x, y);
                                    // Adding 127 rounds to nearest: coverage 200 at colour alpha
                                    // 160 gives 32127 / 255 = 125. At colour alpha 1, coverage 128
                                    // gives 1 and 127 gives 0.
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
                    // The source is checked even when the placement misses the destination, so
                    // emptying has to cover the whole source and not just the part that was drawn.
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
                        // The division needs the stored alpha, so it has to come before the fade
                        // changes it.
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
                    // Emptying has no switch here, unlike in the coverage call: the source must
                    // end clear at opacity 0 and for the placement that misses too.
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
            // The seed depends on opacity alone, so all three levels get the same pixels: opacity
            // 128 seeds with 628.
            std::mt19937 random(static_cast<uint32_t>(opacity) + 500);
            // Odd widths: every vector row ends in a tail.
            TestImage image(37, 5, 32, true);
            test::Randomise(image, random);
            TestImage expected(37, 5, 32, true);
            CopyPixels(image, expected);
            for (int32_t y = 0; y < expected.Height(); ++y) {
                for (int32_t x = 0; x < expected.Width(); ++x) {
                    test::Pixel p = expected.Get(x, y);
                    // The row is chosen by alpha and indexed by channel. These pixels are not
                    // premultiplied first, so channels above their alpha can be looked up as well.
                    const uint8_t* divide = AlphaDivideTable[p.a];
                    expected.Set(x, y, Bgra(divide[p.b], divide[p.g], divide[p.r], p.a));
                }
            }
            if (opacity < 255)
                RemapImageAlpha(expected.Buffer(), 0, 255, opacity);
            // Opened only after the reference is built, so the level under test does not affect
            // the remap above.
            test::KernelLevelScope scope(level);
            UnpremultiplyAndFadeImage(image.Buffer(), opacity);
            ASSERT_TRUE(test::SameBytes(expected, image)) << test::LevelName(level) << " opacity " << opacity;
        }
    }
}

// Pixels (coverage, or premultiplied layer pixels) only in marked blocks of a wider image: the
// marked passes give the bytes of the passes over the whole window, at every level, and empty
// the window; the coverage pass marks every destination pixel it changed.
TEST_F(ImageFinish, MarkedPassesGiveTheWholeWindowsBytes)
{
    constexpr int32_t kScratchWidth = 300, kScratchHeight = 14;
    struct Window {
        int32_t left, top, width, height, x, y;
    };
    // Block edges inside and at the window's sides; over each destination edge; missing it.
    const Window windows[] = { { 0, 0, 300, 14, 0, 0 },     { 60, 2, 140, 9, -70, 1 }, { 70, 1, 129, 12, 20, -3 },
                               { 127, 3, 67, 5, 100, 4 },   { 5, 0, 250, 14, -10, -2 }, { 10, 4, 50, 3, 400, 0 } };
    // The second window spans scratch columns 60 to 199 and lands at -70, so only columns 130 to
    // 199 show, at destination columns 0 to 69.
    constexpr int32_t kDestW = 180, kDestH = 11;
    const rgb_color colours[] = { { 200, 40, 90, 255 }, { 12, 250, 7, 160 } };
    const PixelFinish finishes[] = { MakePixelFinish(true, 255), MakePixelFinish(true, 97), MakePixelFinish(false, 30) };
    uint32_t seed = 40;
    for (const Window& w : windows) {
        for (int32_t kind = 0; kind < 5; ++kind) {
            const bool coverage = kind < 2;
            for (KernelLevel level : { KERNEL_SCALAR, KERNEL_SSE2, BestKernelLevel() }) {
                std::mt19937 random(++seed);
                TestImage scratch(kScratchWidth, kScratchHeight), copy(kScratchWidth, kScratchHeight);
                scratch.Fill(Bgra(0, 0, 0, 0));
                WrittenBlocks blocks;
                blocks.Start(scratch.Buffer());
                // Random runs of pixels, each marked; a few marks with nothing written.
                for (int32_t run = 0; run < 30; ++run) {
                    const int32_t y = static_cast<int32_t>(random() % kScratchHeight);
                    const int32_t x0 = static_cast<int32_t>(random() % kScratchWidth);
                    // Both ends are inclusive and the run is cut at column 299: start 280 plus 60
                    // becomes 299.
                    const int32_t x1 = std::min(kScratchWidth - 1, x0 + static_cast<int32_t>(random() % 90));
                    blocks.Mark(y, x0, x1);
                    // Runs 4, 9, 14, 19, 24 and 29 write nothing, so a mark can cover pixels that
                    // are clear.
                    if (run % 5 == 4)
                        continue;
                    for (int32_t x = x0; x <= x1; ++x) {
                        const uint8_t a = static_cast<uint8_t>(random());
                        // The modulus is a + 1, so it is never zero and v stays within 0 to a.
                        const uint8_t v = static_cast<uint8_t>(random() % (a + 1u));
                        // No channel goes above alpha, as premultiplied pixels need: a = 90 and v
                        // = 60 give 60, 30, 70. Coverage sits in red.
                        scratch.Set(x, y, coverage ? Bgra(0, 0, v, a) : Bgra(v, v / 2, a - v / 3, a));
                    }
                }
                CopyPixels(scratch, copy);
                TestImage expected(kDestW, kDestH), actual(kDestW, kDestH), before(kDestW, kDestH);
                test::Randomise(expected, random);
                CopyPixels(expected, actual);
                CopyPixels(expected, before);
                QV_PixelBuffer marked, whole;
                // The right and bottom arguments are inclusive, hence the - 1. The buffers are
                // views on the images' pixels, which is why emptying them shows up in scratch and
                // copy.
                ASSERT_EQ(0, PixelBufferRect(w.left, w.top, w.left + w.width - 1, w.top + w.height - 1, false,
                                             scratch.Buffer(), marked));
                ASSERT_EQ(0, PixelBufferRect(w.left, w.top, w.left + w.width - 1, w.top + w.height - 1, false,
                                             copy.Buffer(), whole));
                WrittenBlocks written;
                written.Start(actual.Buffer());
                {
                    test::KernelLevelScope scalar(KERNEL_SCALAR);
                    if (coverage)
                        CompositeCoverage(whole, expected.Buffer(), w.x, w.y, colours[kind], true);
                    else
                        CompositeFinished(whole, expected.Buffer(), w.x, w.y, finishes[kind - 2]);
                }
                {
                    test::KernelLevelScope vector(level);
                    // The marks are in scratch coordinates while the passes see a window, so
                    // w.left and w.top tie the two together: window column 0 is scratch column
                    // w.left.
                    if (coverage)
                        CompositeMarkedCoverage(marked, actual.Buffer(), w.x, w.y, colours[kind], blocks, w.left,
                                                w.top, &written);
                    else
                        CompositeMarkedFinished(marked, actual.Buffer(), w.x, w.y, finishes[kind - 2], blocks, w.left,
                                                w.top);
                }
                const std::string where = std::string(test::LevelName(level)) + " kind " + std::to_string(kind)
                    + " window at " + std::to_string(w.left);
                ASSERT_TRUE(test::SameBytes(expected, actual)) << where;
                // The window is emptied as the whole pass empties it; outside it nothing changes.
                ASSERT_TRUE(test::SameBytes(copy, scratch)) << where;
                if (!coverage)
                    continue;
                for (int32_t y = 0; y < kDestH; ++y) {
                    std::vector<bool> hit(kDestW, false);
                    written.ForEachRun(y, 0, kDestW - 1, [&](int32_t x0, int32_t x1) {
                        for (int32_t x = x0; x <= x1; ++x)
                            hit[static_cast<size_t>(x)] = true;
                    });
                    // The check goes one way: a marked pixel may be unchanged, since marks can be
                    // wider than the drawing, but an unmarked one must equal before.
                    for (int32_t x = 0; x < kDestW; ++x)
                        ASSERT_TRUE(hit[static_cast<size_t>(x)] || actual.Get(x, y) == before.Get(x, y)) << where;
                }
            }
        }
    }
}
