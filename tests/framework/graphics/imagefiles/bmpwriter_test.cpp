// Tests for writing 32-bit images as 24-bit BMP files.
#include "framework/graphics/imagefiles/bmpwriter.h"

#include <gtest/gtest.h>

#include "tests/framework/graphics/imagefiles/imagefilestestsupport.h"

namespace {

using test::Picture;

// Saves 32-bit pictures as BMP and checks the file byte by byte, by reading it back, or by its
// absence. The byte checks rely on the layout of a 3 x 2 image, the smallest part where padding
// and row order both show. Every save goes through SaveImageFile with the BMP format number.
class BmpWriter : public test::ImageFileTest {};

// Reads a little-endian value; offset + 3 must lie inside the vector. The top byte is widened
// first because shifting it as an int could reach the sign bit.
uint32_t Uint32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) | (uint32_t(bytes[offset + 3]) << 24);
}

TEST_F(BmpWriter, WritesA3By2ImageAs78BytesWhoseSizeFieldSaysSo)
{
    test::TempFolder folder;
    test::StorePicture(test::VariedPicture(3, 2), fImage);
    const std::string path = folder.Join("small.bmp");
    ASSERT_EQ(0, SaveImageFile(fImage, path.c_str(), BmpFormatIndex, 0));
    const std::vector<uint8_t> bytes = test::ReadBytes(path);
    // Three pixels take 9 bytes, padded to 12, so 54 + 2 * 12 = 78. Stopping here on a mismatch
    // protects the fixed indexes below.
    ASSERT_EQ(78u, bytes.size());
    EXPECT_EQ('B', bytes[0]);
    EXPECT_EQ('M', bytes[1]);
    EXPECT_EQ(78u, Uint32At(bytes, 2));
    EXPECT_EQ(54u, Uint32At(bytes, 10));
    EXPECT_EQ(40u, Uint32At(bytes, 14));
    EXPECT_EQ(24, bytes[28]);
    // Bottom row first: the first stored pixel is (0, 1) as blue, green, red.
    const test::Pixel bottomLeft = test::VariedPicture(3, 2).At(0, 1);
    EXPECT_EQ(bottomLeft.b, bytes[54]);
    EXPECT_EQ(bottomLeft.g, bytes[55]);
    EXPECT_EQ(bottomLeft.r, bytes[56]);
    // Row padding is zero.
    EXPECT_EQ(0, bytes[54 + 9]);
    EXPECT_EQ(0, bytes[54 + 11]);
}

TEST_F(BmpWriter, ReadsBackWhatItWroteWithSolidAlpha)
{
    test::TempFolder folder;
    const Picture picture = test::VariedPicture(7, 5);
    EXPECT_EQ(test::Solid(picture), test::SavedAndLoaded(picture, BmpFormatIndex, folder));
}

TEST_F(BmpWriter, WritesNothingForImagesThatAreNot32Bit)
{
    test::TempFolder folder;
    ASSERT_EQ(0, fImage.Allocate(2, 2, 16));
    const std::string path = folder.Join("deep.bmp");
    EXPECT_EQ(-7, SaveImageFile(fImage, path.c_str(), BmpFormatIndex, 0));
    EXPECT_TRUE(folder.Entries().empty());
}

}  // namespace
