// Tests for straight, scaled and mirrored copies of pixel buffers.
#include "framework/graphics/filters/imagecopy.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "tests/framework/graphics/imagetestsupport.h"
#include "tests/framework/graphics/kerneltestsupport.h"

namespace {

using test::Bgra;
using test::Mul;
using test::Pixel;
using test::TestImage;

// Checks where each source pixel lands when an image is copied, scaled or mirrored, and that
// pixels outside the target stay as they were. Most sources store their own column and row in blue
// and green, so a destination pixel tells where it came from. The scaling tests pin down the
// stepping: 32-bit columns are mixed between neighbours, rows are mixed only when enlarging, and
// 8-bit and 16-bit images take the nearest pixel. The last test compares the bytes of every kernel
// level on targets that overhang the destination.
class ImageCopy : public test::ImageTest {};

// A source whose pixels all differ: blue is the column, green the row.
TestImage Numbered(int32_t width, int32_t height, bool bottomUp = false)
{
    TestImage image(width, height, 32, bottomUp);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            image.Set(x, y, Bgra(x, y, 7, 200));
    }
    return image;
}

} // namespace

// A source column lands 3 to the left, so only columns 3 and 4 arrive, in destination columns 0
// and 1. Source row 2 would land in row 4, below the image, and is dropped.
TEST_F(ImageCopy, CopyImageRectPlacesAnOverhangingSourceAndLeavesTheRestAlone)
{
    TestImage source = Numbered(5, 3);
    TestImage dest(4, 4);
    const Pixel background = Bgra(1, 2, 3, 4);
    dest.Fill(background);
    CopyImageRect(source.Buffer(), dest.Buffer(), -3, 2);
    // x = -3 starts at the source's fourth column in the destination's first column.
    EXPECT_EQ(dest.Get(0, 2), Bgra(3, 0, 7, 200));
    EXPECT_EQ(dest.Get(1, 3), Bgra(4, 1, 7, 200));
    EXPECT_EQ(dest.Get(2, 2), background);
    EXPECT_EQ(dest.Get(0, 1), background);
    EXPECT_TRUE(dest.GuardsIntact());
}

// A rowBytes of 0 stands for rows without padding, here 2 * 4 = 8 bytes. The descriptor only
// points at the vector's memory, so the vector must outlive the copy.
TEST_F(ImageCopy, CopyImageRectCompletesAPackedSourceDescriptor)
{
    TestImage source = Numbered(2, 2);
    std::vector<uint8_t> packed(2 * 2 * 4);
    QV_PixelBuffer packedBuffer = source.Buffer();
    packedBuffer.pixels = packed.data();
    packedBuffer.rowBytes = 0;
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 2; ++x)
            std::memcpy(&packed[(y * 2 + x) * 4], source.Buffer().PixelAt(x, y), 4);
    }
    TestImage dest(2, 2);
    CopyImageRect(packedBuffer, dest.Buffer(), 0, 0);
    EXPECT_TRUE(dest.SamePixels(source));
}

// Nothing is converted from 32 to 16 bits, and 24 bits are refused even between equal depths, so
// both destinations keep their zeros.
TEST_F(ImageCopy, CopyImageRectCopiesNothingBetweenDifferentOrUnsupportedPixelSizes)
{
    TestImage wide(2, 2, 32);
    wide.Fill(Bgra(9, 9, 9, 9));
    TestImage narrow(2, 2, 16);
    CopyImageRect(wide.Buffer(), narrow.Buffer(), 0, 0);
    EXPECT_EQ(narrow.Value(1, 1), 0u);

    TestImage source24(2, 2, 24);
    TestImage dest24(2, 2, 24);
    source24.SetValue(0, 0, 0xFFFFFF);
    CopyImageRect(source24.Buffer(), dest24.Buffer(), 0, 0);
    EXPECT_EQ(dest24.Value(0, 0), 0u);
}

// Columns step by (2 - 1) / 4 = 0.25 source pixels, so the white pixel weighs 0, 64, 128 and 192.
// The last column therefore stops short of 255.
TEST_F(ImageCopy, StretchCopyImageEnlargesATwoPixelRowIntoARampFromBlack)
{
    TestImage source(2, 1);
    source.Set(0, 0, Bgra(0, 0, 0, 255));
    source.Set(1, 0, Bgra(255, 255, 255, 255));
    TestImage dest(4, 1);
    StretchCopyImage(source.Buffer(), dest.Buffer(), 0, 0, 4, 1);
    const int expected[] = { 0, 64, 128, 192 };
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(dest.Get(x, 0), Bgra(expected[x], expected[x], expected[x], 255)) << "column " << x;
}

// Rows step by source height / target height, here 2 / 4 = 0.5, without the minus 1 that columns
// use. The last rows can thus lie past the last source row, with nothing below to mix with.
TEST_F(ImageCopy, StretchCopyImageEnlargesRowsByMixingTheComputedRows)
{
    TestImage source(1, 2);
    source.Set(0, 0, Bgra(0, 100, 200, 255));
    source.Set(0, 1, Bgra(200, 100, 0, 55));
    TestImage dest(1, 4);
    StretchCopyImage(source.Buffer(), dest.Buffer(), 0, 0, 1, 4);
    EXPECT_EQ(dest.Get(0, 0), source.Get(0, 0));
    EXPECT_EQ(dest.Get(0, 2), source.Get(0, 1));
    // Row 1 is the half-way mix of rows 0 and 2, row 3 repeats row 2 (mixed with itself, so up
    // to truncation): no row follows it.
    EXPECT_EQ(dest.Get(0, 1), Bgra(Mul(127, 0) + Mul(128, 200), Mul(127, 100) + Mul(128, 100),
                                   Mul(127, 200) + Mul(128, 0), Mul(127, 255) + Mul(128, 55)));
    EXPECT_PRED3(test::Near, dest.Get(0, 3), dest.Get(0, 2), 1);

    // Five rows from two, a step of 26214 / 65536: rows 1 and 2 repeat source row 0 and mix
    // toward row 3, the next row that starts another source row, by 102 and 204; row 4 repeats
    // source row 1 with no row after it.
    const auto mix = [](test::Pixel a, test::Pixel b, int w) {
        return Bgra(Mul(255 - w, a.b) + Mul(w, b.b), Mul(255 - w, a.g) + Mul(w, b.g), Mul(255 - w, a.r) + Mul(w, b.r),
                    Mul(255 - w, a.a) + Mul(w, b.a));
    };
    TestImage five(1, 5);
    StretchCopyImage(source.Buffer(), five.Buffer(), 0, 0, 1, 5);
    EXPECT_EQ(five.Get(0, 0), source.Get(0, 0));
    // The weight is the top eight bits of the 16-bit fraction: 26214 / 256 gives 102, and two
    // steps, 52428 / 256, give 204.
    EXPECT_EQ(five.Get(0, 1), mix(source.Get(0, 0), source.Get(0, 1), 102));
    EXPECT_EQ(five.Get(0, 2), mix(source.Get(0, 0), source.Get(0, 1), 204));
    // Three steps reach 78642, which is 13106 past the start of source row 1, yet the row comes
    // out unmixed because it is the first to fall in that source row.
    EXPECT_EQ(five.Get(0, 3), source.Get(0, 1));
    // Four steps reach 104856, or 39320 past source row 1, and 39320 / 256 gives 153.
    EXPECT_EQ(five.Get(0, 4), mix(source.Get(0, 1), source.Get(0, 1), 153));
}

// Rows step by 4 / 2 = 2 and are not mixed when reducing, so target row 1 is source row 2, with
// green exactly 120.
TEST_F(ImageCopy, StretchCopyImageReducesRowsToTheNearestAndColumnsBetweenNeighbours)
{
    TestImage source = Numbered(4, 4);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x)
            source.Set(x, y, Bgra(x * 60, y * 60, 0, 255));
    }
    TestImage dest(2, 2);
    StretchCopyImage(source.Buffer(), dest.Buffer(), 0, 0, 2, 2);
    // Column step (4 - 1) / 2: position 1.5 mixes columns 1 and 2 half and half.
    EXPECT_EQ(dest.Get(0, 0), Bgra(0, 0, 0, 255));
    EXPECT_EQ(dest.Get(1, 0), Bgra(Mul(127, 60) + Mul(128, 120), 0, 0, 255));
    EXPECT_EQ(dest.Get(0, 1).g, 120);
}

// Columns step by 2 / 4 here, so each source pixel fills a 2 x 2 block. The (2 - 1) / 4 step of
// 32-bit images, used without mixing, would never leave source column 0.
TEST_F(ImageCopy, StretchCopyImageTakesTheNearestPixelAtEightAndSixteenBits)
{
    for (int32_t depth : { 8, 16 }) {
        TestImage source(2, 2, depth);
        source.SetValue(0, 0, 1), source.SetValue(1, 0, 2), source.SetValue(0, 1, 3), source.SetValue(1, 1, 4);
        TestImage dest(4, 4, depth);
        StretchCopyImage(source.Buffer(), dest.Buffer(), 0, 0, 4, 4);
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 4; ++x)
                EXPECT_EQ(dest.Value(x, y), source.Value(x / 2, y / 2)) << "depth " << depth << " at " << x << ", " << y;
        }
        EXPECT_TRUE(dest.GuardsIntact());
    }
}

// The steps must come from the full 7 x 5 target, with the hidden 3 columns and 2 rows skipped in
// the source as well. Scaling to the visible 4 x 3 part would give another picture.
TEST_F(ImageCopy, StretchCopyImageClipsToTheDestinationWithoutShiftingThePicture)
{
    TestImage source = Numbered(3, 3);
    TestImage whole(7, 5);
    StretchCopyImage(source.Buffer(), whole.Buffer(), 0, 0, 7, 5);
    TestImage clipped(4, 3);
    StretchCopyImage(source.Buffer(), clipped.Buffer(), -3, -2, 7, 5);
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(clipped.Get(x, y), whole.Get(x + 3, y + 2)) << x << ", " << y;
    }
    EXPECT_TRUE(clipped.GuardsIntact());
}

TEST_F(ImageCopy, StretchCopyImageIgnoresAnEmptyTargetRectangle)
{
    TestImage source = Numbered(3, 3);
    TestImage dest(4, 4);
    StretchCopyImage(source.Buffer(), dest.Buffer(), 2, 2, 0, 3);
    StretchCopyImage(source.Buffer(), dest.Buffer(), 2, 2, 3, 0);
    StretchCopyImage(source.Buffer(), dest.Buffer(), 1, 1, -4, 2);
    EXPECT_EQ(dest.Get(2, 2), Bgra(0, 0, 0, 0));
}

// The pixel is its own right and lower neighbour; mixing it with itself may lose one step.
TEST_F(ImageCopy, StretchCopyImageOfAOnePixelSourceRepeatsThatPixel)
{
    TestImage source(1, 1);
    source.Set(0, 0, Bgra(10, 20, 30, 40));
    TestImage dest(3, 2);
    StretchCopyImage(source.Buffer(), dest.Buffer(), 0, 0, 3, 2);
    EXPECT_EQ(dest.Get(0, 0), Bgra(10, 20, 30, 40));
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_PRED3(test::Near, dest.Get(x, y), Bgra(10, 20, 30, 40), 1) << x << ", " << y;
    }
}

// Width 1 has nothing to swap, 4 swaps every column, and 5 leaves its middle column in place.
TEST_F(ImageCopy, FlipImageHorizontalMirrorsEachRow)
{
    for (int32_t width : { 1, 4, 5 }) {
        TestImage image = Numbered(width, 2);
        FlipImageHorizontal(image.Buffer());
        for (int32_t x = 0; x < width; ++x)
            EXPECT_EQ(image.Get(x, 1), Bgra(width - 1 - x, 1, 7, 200));
    }
}

TEST_F(ImageCopy, FlipImageVerticalSwapsRowsOfABottomUpImage)
{
    TestImage image = Numbered(2, 3, true);
    FlipImageVertical(image.Buffer());
    EXPECT_EQ(image.Get(1, 0), Bgra(1, 2, 7, 200));
    EXPECT_EQ(image.Get(1, 1), Bgra(1, 1, 7, 200));
    EXPECT_EQ(image.Get(0, 2), Bgra(0, 0, 7, 200));
}

// The window keeps the whole image's rowBytes, so its next row is still found one image row
// further on. Only the four pixels from (1, 1) to (2, 2) may change.
TEST_F(ImageCopy, FlipImageVerticalOfAWindowLeavesTheRestOfTheImageAlone)
{
    TestImage image = Numbered(4, 4);
    QV_PixelBuffer window = image.Buffer();
    window.pixels = image.Buffer().PixelAt(1, 1);
    window.width = 2;
    window.height = 2;
    FlipImageVertical(window);
    EXPECT_EQ(image.Get(1, 1), Bgra(1, 2, 7, 200));
    EXPECT_EQ(image.Get(2, 2), Bgra(2, 1, 7, 200));
    EXPECT_EQ(image.Get(3, 1), Bgra(3, 1, 7, 200));
    EXPECT_EQ(image.Get(0, 2), Bgra(0, 2, 7, 200));
    EXPECT_TRUE(image.GuardsIntact());
}

TEST_F(ImageCopy, StretchCopyImageGivesTheScalarBytesAtEveryKernelLevel)
{
    // Enlarged and reduced both ways, hanging over each edge of the destination.
    const struct {
        int32_t x, y, width, height;
    } targets[] = { { 0, 0, 45, 23 }, { -7, 2, 61, 40 }, { 5, -3, 9, 4 }, { 30, 10, 3, 30 }, { -2, -2, 1, 1 } };
    uint32_t seed = 300;
    for (const auto& target : targets) {
        for (int32_t sourceWidth : { 1, 2, 13, 70 }) {
            for (bool bottomUp : { false, true }) {
                test::ExpectSameBytesAtEveryLevel(sourceWidth, 7, 45, 23, bottomUp, ++seed,
                                                  [&](const QV_PixelBuffer& s, const QV_PixelBuffer& d) {
                                                      StretchCopyImage(s, d, target.x, target.y, target.width,
                                                                       target.height);
                                                  });
            }
        }
    }
}
