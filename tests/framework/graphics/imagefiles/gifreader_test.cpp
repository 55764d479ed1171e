// Tests for reading GIF files: LZW decoding, interlacing and the transparent colour.
#include "framework/graphics/imagefiles/gifreader.h"

#include <gtest/gtest.h>

#include "tests/framework/graphics/imagefiles/imagefilestestsupport.h"

namespace {

using test::Bgra;
using test::Picture;

class GifReader : public test::ImageFileTest {};

TEST_F(GifReader, ReadsAnInterlacedPictureWithItsTransparentColour)
{
    const Picture picture = LoadFixture("interlaced_transparent.gif");
    ASSERT_EQ(5, picture.width);
    ASSERT_EQ(10, picture.height);
    // Index (x + y) % 4: red, green, a real (0, 0, 1) that reads as black, and the transparent one.
    const test::Pixel expected[4] = { Bgra(0, 0, 255, 255), Bgra(0, 255, 0, 255), Bgra(0, 0, 0, 255),
                                      Bgra(1, 0, 0, 0) };
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(expected[(x + y) % 4], picture.At(x, y)) << x << ", " << y;
    }
}

TEST_F(GifReader, MapsInterlacedRowsThroughTheFourPasses)
{
    // Height 10: pass starts 0, 2, 3 and 5 in the stored order.
    const JDIMENSION stored[10] = { 0, 5, 3, 6, 2, 7, 4, 8, 1, 9 };
    for (JDIMENSION row = 0; row < 10; ++row)
        EXPECT_EQ(stored[row], ::GifReader::InterlacedSourceRow(row, 10)) << row;
    // Every stored row is used exactly once, whatever the height.
    for (JDIMENSION height = 1; height < 40; ++height) {
        std::vector<int> uses(height, 0);
        for (JDIMENSION row = 0; row < height; ++row) {
            const JDIMENSION source = ::GifReader::InterlacedSourceRow(row, height);
            ASSERT_LT(source, height);
            uses[source]++;
        }
        EXPECT_EQ(std::vector<int>(height, 1), uses) << height;
    }
}

TEST_F(GifReader, DecodesCodesThatGrowToTwelveBitsAndTableResets)
{
    const Picture picture = LoadFixture("codes_grow.gif");
    ASSERT_EQ(100, picture.width);
    ASSERT_EQ(80, picture.height);
    for (int32_t y = 0; y < 80; ++y) {
        for (int32_t x = 0; x < 100; ++x) {
            // Palette entry i is red i, green 255 - i, blue 7i.
            const int i = (x * x * 7 + y * 13 + x * y) & 255;
            ASSERT_EQ(Bgra((i * 7) & 255, 255 - i, i, 255), picture.At(x, y)) << x << ", " << y;
        }
    }
}

TEST_F(GifReader, KeepsTheTransparentIndexWhenALocalColourTableFollows)
{
    const Picture picture = LoadFixture("local_table_transparent.gif");
    ASSERT_EQ(4, picture.width);
    EXPECT_EQ(Bgra(70, 60, 50, 255), picture.At(0, 0));
    EXPECT_EQ(Bgra(1, 0, 0, 0), picture.At(1, 0));
    EXPECT_EQ(Bgra(1, 0, 0, 0), picture.At(3, 1));
}

TEST_F(GifReader, RefusesMinimumCodeSizesOutside2To11AndFilesWithoutAPicture)
{
    test::TempFolder folder;
    std::vector<uint8_t> bytes = test::ReadBytes(test::ImageFixture("interlaced_transparent.gif"));
    // Header 13 + table 12 + control block 8 + descriptor 10, then the code size byte.
    const size_t codeSize = 13 + 12 + 8 + 10;
    for (uint8_t size : { uint8_t(1), uint8_t(12) }) {
        std::vector<uint8_t> patched = bytes;
        patched[codeSize] = size;
        test::WriteBytes(folder.Join("size.gif"), patched);
        EXPECT_EQ(-6, Load(folder.Join("size.gif"))) << int(size);
    }
    std::vector<uint8_t> empty(bytes.begin(), bytes.begin() + 13 + 12);
    empty.push_back(';');
    test::WriteBytes(folder.Join("empty.gif"), empty);
    EXPECT_EQ(-6, Load(folder.Join("empty.gif")));
}

TEST_F(GifReader, DecodesTheMissingPartOfACutPictureAsIndexZero)
{
    test::TempFolder folder;
    std::vector<uint8_t> bytes = test::ReadBytes(test::ImageFixture("codes_grow.gif"));
    // Keep the first data sub-block only and end the data there.
    const size_t data = 13 + 768 + 10 + 1;
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + data + 1 + bytes[data]);
    cut.push_back(0);
    cut.push_back(';');
    test::WriteBytes(folder.Join("cut.gif"), cut);
    ASSERT_EQ(0, Load(folder.Join("cut.gif")));
    const Picture picture = test::PictureOf(fImage);
    EXPECT_EQ(Bgra(0, 255, 0, 255), picture.At(99, 79));  // palette entry 0: (0, 255, 0)
}

}  // namespace
