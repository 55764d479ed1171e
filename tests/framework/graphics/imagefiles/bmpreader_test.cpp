// Tests for reading 8- and 24-bit BMP files.
#include "framework/graphics/imagefiles/bmpreader.h"

#include <gtest/gtest.h>

#include "tests/framework/graphics/imagefiles/imagefilestestsupport.h"

namespace {

using test::Bgra;
using test::FixturePicture;
using test::Picture;

// Loads BMP files through the shared image fixture and checks the pixels or the result code. Files
// that should be read are compared pixel by pixel, with Bgra giving blue, green, red and alpha in
// that order. Files that should be refused are made by changing a few header bytes of a good
// fixture, writing the copy to a temporary folder and expecting -6 from Load.
class BmpReader : public test::ImageFileTest {};

TEST_F(BmpReader, ReadsA24BitFileWithPaddedRowsTopRowFirst)
{
    const Picture picture = LoadFixture("rgb24_3x2.bmp");
    ASSERT_EQ(3, picture.width);
    ASSERT_EQ(2, picture.height);
    EXPECT_EQ(Bgra(0, 0, 255, 255), picture.At(0, 0));
    EXPECT_EQ(Bgra(0, 255, 0, 255), picture.At(1, 0));
    EXPECT_EQ(Bgra(255, 0, 0, 255), picture.At(2, 0));
    EXPECT_EQ(Bgra(30, 20, 10, 255), picture.At(0, 1));
    EXPECT_EQ(Bgra(90, 80, 70, 255), picture.At(2, 1));
}

TEST_F(BmpReader, ReadsEveryFormOf8BitFileThroughItsColourMap)
{
    // No colour count (a 256-entry map), an exact count, and the 3-byte entries of OS/2 files.
    for (const char* name : { "palette8_4x3.bmp", "palette8_used12.bmp", "palette8_os2.bmp" })
        EXPECT_EQ(FixturePicture(), LoadFixture(name)) << name;
}

TEST_F(BmpReader, RefusesHeadersItDoesNotRead)
{
    // Header fields patched into the 24-bit fixture.
    const test::BytePatch patches[] = {
        { "not BM", 0, { 'B', 'A' } },
        { "info size 8", 14, { 8, 0, 0, 0 } },
        { "info size 65", 14, { 65, 0, 0, 0 } },
        { "info size 52", 14, { 52, 0, 0, 0 } },
        { "two planes", 26, { 2, 0 } },
        { "16 bits", 28, { 16, 0 } },
        { "compression 1", 30, { 1, 0, 0, 0 } },
        { "zero width", 18, { 0, 0, 0, 0 } },
        { "negative height", 22, { 0xFE, 0xFF, 0xFF, 0xFF } },
        { "data offset inside the header", 10, { 20, 0, 0, 0 } },
    };
    test::TempFolder folder;
    const std::vector<uint8_t> original = test::ReadBytes(test::ImageFixture("rgb24_3x2.bmp"));
    // Each patch is applied to the untouched original, so a refusal comes from that one field and
    // not from an earlier patch.
    for (const test::BytePatch& patch : patches) {
        const std::string path = folder.Join("patched.bmp");
        test::WriteBytes(path, test::Patched(original, patch));
        EXPECT_EQ(-6, Load(path)) << patch.what;
    }
}

TEST_F(BmpReader, Refuses8BitFilesWithMoreThan256Colours)
{
    test::TempFolder folder;
    std::vector<uint8_t> bytes = test::ReadBytes(test::ImageFixture("palette8_used12.bmp"));
    // The count is little-endian at offset 46: 1 + 1 * 256 = 257, one more than an 8-bit index can
    // address.
    bytes[46] = 1;
    bytes[47] = 1;  // 257 colours
    test::WriteBytes(folder.Join("many.bmp"), bytes);
    EXPECT_EQ(-6, Load(folder.Join("many.bmp")));
}

TEST_F(BmpReader, Reads24BitFilesWhateverTheirColourCountSays)
{
    // The count of a 24-bit file only describes an optional table that the pixel offset skips.
    test::TempFolder folder;
    const Picture expected = LoadFixture("rgb24_3x2.bmp");
    std::vector<uint8_t> bytes = test::ReadBytes(test::ImageFixture("rgb24_3x2.bmp"));
    // 0x2C + 1 * 256 = 44 + 256 = 300, a count that would be refused in an 8-bit file.
    bytes[46] = 0x2C;
    bytes[47] = 1;  // 300 colours
    test::WriteBytes(folder.Join("counted.bmp"), bytes);
    ASSERT_EQ(0, Load(folder.Join("counted.bmp")));
    EXPECT_EQ(expected, test::PictureOf(fImage));
}

}  // namespace
