// Tests for placing one 32-bit image over another: normal, faded, inside, behind, scaled and tiled.
#include "framework/graphics/filters/imagecomposite.h"

#include <gtest/gtest.h>

#include <random>

#include "framework/graphics/filters/imagecopy.h"
#include "tests/framework/graphics/imagetestsupport.h"
#include "tests/framework/graphics/kerneltestsupport.h"

namespace {

using test::Bgra;
using test::Mul;
using test::Pixel;
using test::TestImage;

// Checks how a source image is laid over a destination, mostly through single-pixel cases whose
// results can be worked out by hand. Small images with numbered columns then show clipping and
// tiling, where the position of a pixel can be read from its colour. Guard checks catch writes
// outside the destination. The closing tests run the same operations at the different kernel
// levels and demand identical bytes, and one uses part of the destination as its own source.
class ImageComposite : public test::ImageTest {};

// One source pixel over one destination pixel.
template <typename Operation>
Pixel OverOne(const Pixel& source, const Pixel& dest, Operation operation)
{
    TestImage sourceImage(1, 1);
    sourceImage.Set(0, 0, source);
    TestImage destImage(1, 1);
    destImage.Set(0, 0, dest);
    operation(sourceImage.Buffer(), destImage.Buffer());
    return destImage.Get(0, 0);
}

// One row of the blending table. The name is printed on failure, and keepCoverage is passed
// straight to CompositeImage, where it decides whether the destination alpha may grow.
struct PixelCase {
    const char* name;
    Pixel source, dest;
    bool keepCoverage;
    Pixel expected;
};

// A source whose column number is in blue, fully covered.
TestImage Columns(int32_t width, int32_t height)
{
    TestImage image(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            image.Set(x, y, Bgra(x + 1, y + 1, 0, 255));
    }
    return image;
}

} // namespace

TEST_F(ImageComposite, CompositeImageFollowsTheSourceAlpha)
{
    // A source alpha of 128 leaves weight 127 for the destination, and each product goes through
    // Mul before the two are added. With keepCoverage, the alpha gains the source's share of what
    // was missing: over alpha 100 that is 100 + Mul(128, 155). Without it, the destination alpha
    // stays as it was, 200 in the mixed case.
    const PixelCase cases[] = {
        { "solid source keeps the destination alpha", Bgra(10, 20, 30, 255), Bgra(1, 2, 3, 77), false,
          Bgra(10, 20, 30, 77) },
        { "solid source with keepCoverage makes it solid", Bgra(10, 20, 30, 255), Bgra(1, 2, 3, 77), true,
          Bgra(10, 20, 30, 255) },
        { "transparent source changes nothing", Bgra(10, 20, 30, 0), Bgra(1, 2, 3, 77), true, Bgra(1, 2, 3, 77) },
        { "half source mixes the colours", Bgra(200, 100, 50, 128), Bgra(0, 100, 250, 200), false,
          Bgra(Mul(128, 200), Mul(128, 100) + Mul(127, 100), Mul(128, 50) + Mul(127, 250), 200) },
        { "half source over transparent with keepCoverage gives its alpha", Bgra(0, 0, 0, 128),
          Bgra(0, 0, 0, 0), true, Bgra(0, 0, 0, Mul(128, 255)) },
        { "half source over half coverage adds what was missing", Bgra(0, 0, 0, 128), Bgra(0, 0, 0, 100), true,
          Bgra(0, 0, 0, 100 + Mul(128, 155)) },
    };
    for (const PixelCase& c : cases) {
        const Pixel result = OverOne(c.source, c.dest, [&](const QV_PixelBuffer& s, const QV_PixelBuffer& d) {
            CompositeImage(s, d, 0, 0, c.keepCoverage);
        });
        EXPECT_EQ(result, c.expected) << c.name;
    }
}

TEST_F(ImageComposite, CompositeImageProcessesOnlyTheOverlap)
{
    TestImage source = Columns(5, 3);
    TestImage dest(4, 4);
    // At x = -3 the first three source columns fall off the left, so destination column 0 shows
    // source column 3 with blue 4. At y = 2 the source's first row lands on row 2. Five columns
    // minus three leave two, so column 2 stays empty. Alpha remains 0 because keepCoverage is
    // false.
    CompositeImage(source.Buffer(), dest.Buffer(), -3, 2, false);
    EXPECT_EQ(dest.Get(0, 2), Bgra(4, 1, 0, 0));
    EXPECT_EQ(dest.Get(1, 3), Bgra(5, 2, 0, 0));
    EXPECT_EQ(dest.Get(2, 2), Bgra(0, 0, 0, 0));
    EXPECT_EQ(dest.Get(0, 1), Bgra(0, 0, 0, 0));
    // An offset equal to the destination width, or to minus the source width, puts the source
    // exactly past an edge. The overlap is then empty, and the guards must still be intact.
    CompositeImage(source.Buffer(), dest.Buffer(), 4, 0, false);
    CompositeImage(source.Buffer(), dest.Buffer(), -5, 0, false);
    EXPECT_TRUE(dest.GuardsIntact());
}

TEST_F(ImageComposite, CompositeImageCopiesBuffersOfTheSameSmallerDepth)
{
    TestImage source(2, 2, 16);
    // With both images at 16 bits there is no alpha to blend by, so the raw value is expected to
    // arrive unchanged.
    source.SetValue(1, 1, 0xF800);
    TestImage dest(2, 2, 16);
    CompositeImage(source.Buffer(), dest.Buffer(), 0, 0, false);
    EXPECT_EQ(dest.Value(1, 1), 0xF800u);

    // Mixed depths are the caller's to convert: nothing happens.
    TestImage wide(2, 2);
    CompositeImage(source.Buffer(), wide.Buffer(), 0, 0, false);
    EXPECT_EQ(wide.Get(1, 1), Bgra(0, 0, 0, 0));
}

TEST_F(ImageComposite, CompositeImageFadedRaisesOrLowersTheSourceWeight)
{
    const Pixel dest = Bgra(100, 100, 100, 33);
    auto faded = [&](const Pixel& source, int32_t amount) {
        return OverOne(source, dest, [&](const QV_PixelBuffer& s, const QV_PixelBuffer& d) {
            CompositeImageFaded(s, d, 0, 0, amount);
        });
    };
    // The amount is added to the source alpha and the sum is held to 0 to 255. With -128, alphas
    // up to 128 end at weight 0 and leave the destination as it was.
    for (int alpha : { 0, 1, 100, 128 })
        EXPECT_EQ(faded(Bgra(0, 0, 0, alpha), -128), dest) << "alpha " << alpha;
    EXPECT_EQ(faded(Bgra(0, 0, 0, 255), -128), Bgra(Mul(128, 100), Mul(128, 100), Mul(128, 100), 33));
    EXPECT_EQ(faded(Bgra(7, 8, 9, 200), 100), Bgra(7, 8, 9, 33));
}

TEST_F(ImageComposite, CompositeImageInsideBlendsOnlyOverCoveredPixels)
{
    auto inside = [](const Pixel& source, const Pixel& dest) {
        return OverOne(source, dest, [](const QV_PixelBuffer& s, const QV_PixelBuffer& d) {
            CompositeImageInside(s, d, 0, 0);
        });
    };
    // Destination alpha acts as a yes-or-no mask here. At 0 the pixel is left alone, but at 40 the
    // solid source replaces the colour in full instead of being weakened to 40, and the alpha
    // itself is kept.
    EXPECT_EQ(inside(Bgra(9, 9, 9, 255), Bgra(1, 2, 3, 0)), Bgra(1, 2, 3, 0));
    EXPECT_EQ(inside(Bgra(9, 9, 9, 255), Bgra(1, 2, 3, 40)), Bgra(9, 9, 9, 40));
    EXPECT_EQ(inside(Bgra(200, 0, 0, 64), Bgra(0, 0, 0, 40)), Bgra(Mul(64, 200), 0, 0, 40));
}

TEST_F(ImageComposite, CompositeImageBehindFillsWhatTheDestinationLacks)
{
    auto behind = [](const Pixel& source, const Pixel& dest) {
        return OverOne(source, dest, [](const QV_PixelBuffer& s, const QV_PixelBuffer& d) {
            CompositeImageBehind(s, d, 0, 0);
        });
    };
    EXPECT_EQ(behind(Bgra(10, 20, 30, 90), Bgra(1, 2, 3, 0)), Bgra(10, 20, 30, 90));
    EXPECT_EQ(behind(Bgra(10, 20, 30, 90), Bgra(1, 2, 3, 255)), Bgra(1, 2, 3, 255));
    EXPECT_EQ(behind(Bgra(10, 20, 30, 0), Bgra(1, 2, 3, 100)), Bgra(1, 2, 3, 100));
    // The destination colours are weighted by their own alpha, 100, and the source colours by the
    // missing 155. The source alpha of 200 does not weight the colours; it enters through the new
    // alpha, 100 + Mul(155, 200). Green has no source term because the source green is 0.
    EXPECT_EQ(behind(Bgra(250, 0, 200, 200), Bgra(100, 250, 0, 100)),
              Bgra(Mul(100, 100) + Mul(155, 250), Mul(100, 250), Mul(155, 200), 100 + Mul(155, 200)));
}

TEST_F(ImageComposite, CopyImageMinAlphaTakesTheColourAndTheLowerAlpha)
{
    auto minimum = [](const Pixel& source, const Pixel& dest) {
        return OverOne(source, dest, [](const QV_PixelBuffer& s, const QV_PixelBuffer& d) {
            CopyImageMinAlpha(s, d, 0, 0);
        });
    };
    // The two cases put the lower alpha on either side in turn. The colour comes from the source
    // both times, even when the destination supplies the alpha.
    EXPECT_EQ(minimum(Bgra(1, 2, 3, 200), Bgra(9, 9, 9, 50)), Bgra(1, 2, 3, 50));
    EXPECT_EQ(minimum(Bgra(1, 2, 3, 20), Bgra(9, 9, 9, 50)), Bgra(1, 2, 3, 20));
}

TEST_F(ImageComposite, SubtractImageAlphaNeverRaisesAlphaNorTouchesTransparentPixels)
{
    auto subtract = [](const Pixel& source, const Pixel& dest) {
        return OverOne(source, dest, [](const QV_PixelBuffer& s, const QV_PixelBuffer& d) {
            SubtractImageAlpha(s, d, 0, 0);
        });
    };
    // 100 - 30 leaves 70, while 100 - 200 stops at 0 instead of wrapping round. The source colours
    // play no part.
    EXPECT_EQ(subtract(Bgra(0, 0, 0, 30), Bgra(5, 5, 5, 100)), Bgra(5, 5, 5, 70));
    EXPECT_EQ(subtract(Bgra(0, 0, 0, 200), Bgra(5, 5, 5, 100)), Bgra(5, 5, 5, 0));
    EXPECT_EQ(subtract(Bgra(0, 0, 0, 200), Bgra(5, 5, 5, 0)), Bgra(5, 5, 5, 0));

    // A 16-bit source gives no alpha to subtract, so a depth mismatch must leave the destination
    // at 100.
    TestImage narrow(1, 1, 16);
    TestImage dest(1, 1);
    dest.Set(0, 0, Bgra(5, 5, 5, 100));
    SubtractImageAlpha(narrow.Buffer(), dest.Buffer(), 0, 0);
    EXPECT_EQ(dest.Get(0, 0).a, 100);
}

// The tile starts at x moved left by whole source widths until it is 0 or less, so column c of
// the destination shows source column (c - start) mod width.
TEST_F(ImageComposite, TileImageStartsFromTheOffsetMovedBackByWholeWidths)
{
    struct TileCase {
        int32_t x, start;
    };
    // Width 4 moves 5 back to 1 and then to -3, and 4 back to 0. Offsets of 0 or less stay as they
    // are, even one a million pixels to the left, which must still select the right source column.
    for (const TileCase& c : { TileCase{ 5, -3 }, TileCase{ -6, -6 }, TileCase{ 4, 0 }, TileCase{ 0, 0 },
                               TileCase{ -1000001, -1000001 } }) {
        TestImage source = Columns(4, 3);
        TestImage dest(11, 7);
        TileImage(source.Buffer(), dest.Buffer(), c.x);
        for (int32_t y = 0; y < 7; ++y) {
            for (int32_t column = 0; column < 11; ++column) {
                // The remainder of a negative number is negative in C++, so 4 is added and the
                // remainder taken again to keep the column in 0 to 3. With start -3, column 0
                // gives 3 % 4, the last source column.
                const int32_t sourceColumn = static_cast<int32_t>(((column - int64_t(c.start)) % 4 + 4) % 4);
                // The destination is 11 by 7 and the tile 4 by 3, so the last copies are cut both
                // ways. Rows repeat from the top with y % 3, and the destination alpha stays 0.
                ASSERT_EQ(dest.Get(column, y), Bgra(sourceColumn + 1, y % 3 + 1, 0, 0))
                    << "x " << c.x << " at " << column << ", " << y;
            }
        }
        EXPECT_TRUE(dest.GuardsIntact());
    }
}

TEST_F(ImageComposite, TileImageFadedPlacesHalfTransparentCopiesFromBothOffsets)
{
    TestImage source(2, 2);
    source.Fill(Bgra(200, 200, 200, 255));
    source.Set(1, 1, Bgra(0, 0, 0, 100));
    TestImage dest(5, 5);
    dest.Fill(Bgra(0, 0, 0, 255));
    // The tile is faded by half, so a solid pixel keeps weight 127 over the black destination and
    // gives Mul(127, 200). The pixel with alpha 100 drops to weight 0 and leaves its place black.
    // The destination alpha stays 255.
    TileImageFaded(source.Buffer(), dest.Buffer(), 3, 5);
    // x 3 starts at -1 and y 5 at -1, so the pale source pixel (1, 1) lands on even columns and rows.
    EXPECT_EQ(dest.Get(0, 0), Bgra(0, 0, 0, 255));
    EXPECT_EQ(dest.Get(2, 4), Bgra(0, 0, 0, 255));
    EXPECT_EQ(dest.Get(1, 1), Bgra(Mul(127, 200), Mul(127, 200), Mul(127, 200), 255));
    EXPECT_EQ(dest.Get(0, 1), Bgra(Mul(127, 200), Mul(127, 200), Mul(127, 200), 255));
}

TEST_F(ImageComposite, TilingWithAnEmptySourceDoesNothing)
{
    TestImage dest(3, 3);
    // The descriptor still points at the destination's pixels; just its size is changed. A zero
    // width or height gives no step to move the start back by or to advance to the next tile, so
    // the call has to return before tiling.
    QV_PixelBuffer empty = dest.Buffer();
    empty.width = 0;
    TileImage(empty, dest.Buffer(), 1);
    TileImageFaded(empty, dest.Buffer(), 1, 1);
    empty = dest.Buffer();
    empty.height = 0;
    TileImage(empty, dest.Buffer(), 1);
    EXPECT_EQ(dest.Get(0, 0), Bgra(0, 0, 0, 0));
}

TEST_F(ImageComposite, StretchCompositeImageScalesThenCompositesWithoutKeepingCoverage)
{
    TestImage source(1, 1);
    source.Set(0, 0, Bgra(0, 0, 255, 255));
    TestImage dest(5, 4);
    dest.Fill(Bgra(9, 9, 9, 50));
    // The 1 by 1 source is stretched over columns 1 to 3 and rows 1 to 2, so (0, 0) and (4, 3) lie
    // outside. The far corner may be off by 1, and the destination alpha stays 50 because coverage
    // is not kept.
    StretchCompositeImage(source.Buffer(), dest.Buffer(), 1, 1, 3, 2);
    EXPECT_EQ(dest.Get(0, 0), Bgra(9, 9, 9, 50));
    EXPECT_EQ(dest.Get(4, 3), Bgra(9, 9, 9, 50));
    EXPECT_EQ(dest.Get(1, 1), Bgra(0, 0, 255, 50));
    EXPECT_PRED3(test::Near, dest.Get(3, 2), Bgra(0, 0, 255, 50), 1);
    // A target width of 0 leaves nothing to draw; this call is checked through the guards alone.
    StretchCompositeImage(source.Buffer(), dest.Buffer(), 1, 1, 0, 2);
    EXPECT_TRUE(dest.GuardsIntact());
}

TEST_F(ImageComposite, StretchCompositeImageOfASourceItCannotScaleLeavesTheDestinationAlone)
{
    TestImage wide(2, 2);
    wide.Fill(Bgra(0, 0, 255, 255));
    TestImage narrow(4, 4, 16);
    narrow.SetValue(1, 1, 0x1234);
    // A 32-bit source cannot be scaled into a 16-bit destination. The preset value must survive
    // and the untouched pixels must stay 0, so that no half-finished result is composited.
    StretchCompositeImage(wide.Buffer(), narrow.Buffer(), 0, 0, 4, 4);
    EXPECT_EQ(narrow.Value(1, 1), 0x1234u);
    EXPECT_EQ(narrow.Value(3, 3), 0u);

    TestImage dest(4, 4);
    dest.Fill(Bgra(9, 9, 9, 50));
    QV_PixelBuffer empty = wide.Buffer();
    empty.width = 0;
    StretchCompositeImage(empty, dest.Buffer(), 0, 0, 4, 4);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(dest.Get(x, y), Bgra(9, 9, 9, 50)) << x << ", " << y;
    }
    EXPECT_TRUE(narrow.GuardsIntact());
    EXPECT_TRUE(dest.GuardsIntact());
}

TEST_F(ImageComposite, CompositeImageGivesTheScalarBytesAtEveryKernelLevel)
{
    uint32_t seed = 0;
    // The widths go from a single pixel to more than the 41 columns of the destination. With
    // offset -5 the sources of width 1 and 3 miss it completely, while the one of width 70 is cut
    // on both sides.
    for (int32_t width : { 1, 3, 7, 8, 17, 33, 70 }) {
        for (int32_t offset : { -5, 0, 3 }) {
            for (bool bottomUp : { false, true }) {
                for (bool keepCoverage : { false, true }) {
                    test::ExpectSameBytesAtEveryLevel(width, 9, 41, 11, bottomUp, ++seed,
                                                [&](const QV_PixelBuffer& s, const QV_PixelBuffer& d) {
                                                    // Integer division truncates towards zero, so
                                                    // offsets -5, 0 and 3 give vertical offsets -2, 0
                                                    // and 1. This clips the top row pairs as well as the
                                                    // left columns.
                                                    CompositeImage(s, d, offset, offset / 2, keepCoverage);
                                                });
                }
            }
        }
    }
}

TEST_F(ImageComposite, StretchCompositeImageGivesTheScalarBytesAtEveryKernelLevel)
{
    uint32_t seed = 100;
    // From a 13 by 7 source these sizes shrink and enlarge. At x = -2 the 2 by 1 result ends just
    // left of the image, and the one 64 wide runs past the right edge of the 45 columns.
    const int32_t sizes[][2] = { { 5, 3 }, { 37, 19 }, { 2, 1 }, { 64, 9 } };
    for (const auto& size : sizes) {
        for (bool bottomUp : { false, true }) {
            test::ExpectSameBytesAtEveryLevel(13, 7, 45, 23, bottomUp, ++seed,
                                        [&](const QV_PixelBuffer& s, const QV_PixelBuffer& d) {
                                            StretchCompositeImage(s, d, -2, 3, size[0], size[1]);
                                        });
        }
    }
}

TEST_F(ImageComposite, OtherPlacementsGiveTheScalarBytesAtEveryKernelLevel)
{
    using Placement = void (*)(const QV_PixelBuffer&, const QV_PixelBuffer&, int32_t, int32_t);
    const struct {
        const char* name;
        Placement place;
    } placements[] = {
        { "faded up", [](const QV_PixelBuffer& s, const QV_PixelBuffer& d, int32_t x, int32_t y) {
              CompositeImageFaded(s, d, x, y, 90);
          } },
        { "faded down", [](const QV_PixelBuffer& s, const QV_PixelBuffer& d, int32_t x, int32_t y) {
              CompositeImageFaded(s, d, x, y, -128);
          } },
        { "inside", CompositeImageInside },
        { "behind", CompositeImageBehind },
        { "min alpha", CopyImageMinAlpha },
        { "subtract alpha", SubtractImageAlpha },
    };
    uint32_t seed = 500;
    for (const auto& placement : placements) {
        for (int32_t width : { 1, 3, 7, 8, 17, 33, 70 }) {
            for (int32_t offset : { -5, 0, 3 }) {
                for (bool bottomUp : { false, true }) {
                    SCOPED_TRACE(placement.name);
                    test::ExpectSameBytesAtEveryLevel(width, 9, 41, 11, bottomUp, ++seed,
                                                      [&](const QV_PixelBuffer& s, const QV_PixelBuffer& d) {
                                                          placement.place(s, d, offset, offset / 2);
                                                      });
                }
            }
        }
    }
}

// The source is a window inside the image being written, and the target rectangle covers that
// window completely. Writing pixels before they had been read would feed blended values back into
// the scaling.
TEST_F(ImageComposite, StretchCompositeImageOfAPartOfTheDestinationScalesItBeforeOverwritingIt)
{
    std::mt19937 random(78);
    for (bool bottomUp : { false, true }) {
        TestImage expected(30, 20, 32, bottomUp);
        test::Randomise(expected, random);
        TestImage actual(30, 20, 32, bottomUp);
        TestImage part(10, 6);
        for (int32_t y = 0; y < 20; ++y) {
            for (int32_t x = 0; x < 30; ++x)
                actual.Set(x, y, expected.Get(x, y));
        }
        // The part is copied out of the expected image before the composite below changes it, so
        // the reference scales the original pixels from separate storage.
        for (int32_t y = 0; y < 6; ++y) {
            for (int32_t x = 0; x < 10; ++x)
                part.Set(x, y, expected.Get(4 + x, 3 + y));
        }
        // The window's pixels as they were before, scaled whole, then composited.
        TestImage scaled(25, 15);
        StretchCopyImage(part.Buffer(), scaled.Buffer(), 0, 0, 25, 15);
        CompositeImage(scaled.Buffer(), expected.Buffer(), 1, 2, false);
        // Moving the pixel pointer to (4, 3) and shrinking the size makes a view into the same
        // memory. The other fields of the descriptor are kept, so the view steps between rows just
        // as the full image does, in either row order.
        QV_PixelBuffer window = actual.Buffer();
        window.pixels = window.PixelAt(4, 3);
        window.width = 10;
        window.height = 6;
        StretchCompositeImage(window, actual.Buffer(), 1, 2, 25, 15);
        EXPECT_TRUE(test::SameBytes(expected, actual)) << (bottomUp ? "bottom-up" : "top-down");
    }
}
