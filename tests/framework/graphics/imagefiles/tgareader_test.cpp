// Tests for reading Targa files: raw and run-length, bottom-up and top-first, 8 to 32 bits.
#include "framework/graphics/imagefiles/tgareader.h"

#include <gtest/gtest.h>

#include "tests/framework/graphics/imagefiles/imagefilestestsupport.h"

namespace {

using test::Bgra;
using test::FixturePicture;
using test::Picture;

// Loads Targa fixtures through the general image loader and compares the decoded pixels, top row
// first whatever order the file stores. Other tests patch single header bytes and expect -6 for
// each variant the reader does not take. Every picture comes out with an alpha of 255.
class TgaReader : public test::ImageFileTest {};

TEST_F(TgaReader, ReadsBottomUpFilesTopRowFirst)
{
    // All three files hold the same picture, so one expected value covers raw, run-length and
    // colour-mapped data.
    for (const char* name : { "rgb24_raw_bottomup.tga", "rgb24_rle_bottomup.tga", "mapped8_topfirst.tga" })
        EXPECT_EQ(FixturePicture(), LoadFixture(name)) << name;
}

TEST_F(TgaReader, ReadsRunLengthPacketsThatCrossRowEnds)
{
    const Picture picture = LoadFixture("rgb24_rle_topfirst.tga");
    ASSERT_EQ(5, picture.width);
    ASSERT_EQ(2, picture.height);
    EXPECT_EQ(Bgra(3, 2, 1, 255), picture.At(0, 0));
    // Pixels 3 to 6 in reading order share one colour: two end the first row of five and two begin
    // the second.
    EXPECT_EQ(Bgra(9, 9, 9, 255), picture.At(3, 0));
    EXPECT_EQ(Bgra(9, 9, 9, 255), picture.At(4, 0));
    EXPECT_EQ(Bgra(9, 9, 9, 255), picture.At(0, 1));
    EXPECT_EQ(Bgra(9, 9, 9, 255), picture.At(1, 1));
    EXPECT_EQ(Bgra(12, 11, 10, 255), picture.At(2, 1));
    EXPECT_EQ(Bgra(15, 14, 13, 255), picture.At(4, 1));
}

TEST_F(TgaReader, WidensFifteenBitPixelsThroughTheScaleTable)
{
    // The values are i * 255 / 31 rounded: 3 gives 24.7 and so 25, where a plain shift by three
    // bits would give 24.
    const uint8_t table[] = { 0, 8, 16, 25, 33 };
    // The leading colons pick the reader class; without them the name would mean the fixture of
    // the same name.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(table[i], ::TgaReader::ScaleFiveBits(i));
    EXPECT_EQ(247, ::TgaReader::ScaleFiveBits(30));
    EXPECT_EQ(255, ::TgaReader::ScaleFiveBits(31));

    const Picture picture = LoadFixture("rgb15_topfirst.tga");
    EXPECT_EQ(Bgra(0, 0, 255, 255), picture.At(0, 0));
    EXPECT_EQ(Bgra(255, 255, 255, 255), picture.At(3, 0));  // every bit set
    // Dropping three bits turns 10, 20, 30 into 1, 2, 3, which widen to 8, 16, 25 for red, green,
    // blue.
    EXPECT_EQ(Bgra(25, 16, 8, 255), picture.At(1, 1));        // 10, 20, 30 kept in 5 bits
}

TEST_F(TgaReader, ReplacesTheAlphaOf32BitPixelsBySolid)
{
    EXPECT_EQ(FixturePicture(), LoadFixture("rgba32_topfirst.tga"));
}

TEST_F(TgaReader, ReadsGreyRunLengthFilesAsGrey)
{
    const Picture picture = LoadFixture("grey_rle_bottomup.tga");
    ASSERT_EQ(3, picture.width);
    EXPECT_EQ(Bgra(150, 150, 150, 255), picture.At(0, 0));
    EXPECT_EQ(Bgra(250, 250, 250, 255), picture.At(2, 0));
    EXPECT_EQ(Bgra(0, 0, 0, 255), picture.At(0, 1));
    EXPECT_EQ(Bgra(100, 100, 100, 255), picture.At(2, 1));
}

TEST_F(TgaReader, RefusesHeadersItDoesNotRead)
{
    // Offsets into the 18-byte header: 1 map type, 2 image type, 12 width, 16 pixel size, 17
    // descriptor.
    const test::BytePatch patches[] = {
        { "map type 2", 1, { 2 } },
        { "image type 4", 2, { 4 } },
        { "pixel size 7", 16, { 7 } },
        { "pixel size 12", 16, { 12 } },
        { "pixel size 40", 16, { 40 } },
        { "descriptor 64", 17, { 64 } },
        { "zero width", 12, { 0 } },
        { "grey at 24 bits", 2, { 3 } },
    };
    test::TempFolder folder;
    std::vector<uint8_t> original = test::ReadBytes(test::ImageFixture("rgb24_raw_bottomup.tga"));
    for (const test::BytePatch& patch : patches) {
        test::WriteBytes(folder.Join("patched.tga"), test::Patched(original, patch));
        EXPECT_EQ(-6, Load(folder.Join("patched.tga"))) << patch.what;
    }
    // Colour-mapped files need map type 1, a map of at most 256 entries from entry 0, 24-bit entries.
    original = test::ReadBytes(test::ImageFixture("mapped8_topfirst.tga"));
    // Byte 6 is the high half of the entry count, so writing 1 there adds 256 to the low byte.
    const test::BytePatch mapPatches[] = {
        { "no map type", 1, { 0 } }, { "first entry 1", 3, { 1 } }, { "16-bit entries", 7, { 16 } },
        { "257 entries", 6, { 1 } },
    };
    for (const test::BytePatch& patch : mapPatches) {
        test::WriteBytes(folder.Join("mapped.tga"), test::Patched(original, patch));
        EXPECT_EQ(-6, Load(folder.Join("mapped.tga"))) << patch.what;
    }
}

}  // namespace
