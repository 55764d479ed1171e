// Tests for writing 32-bit images as PNG files.
#include "framework/graphics/imagefiles/pngwriter.h"

#include <gtest/gtest.h>

#include "tests/framework/graphics/imagefiles/imagefilestestsupport.h"

namespace {

using test::Picture;

class PngWriter : public test::ImageFileTest {};

TEST_F(PngWriter, WritesEightBitRgbaThatReadsBackExactly)
{
    test::TempFolder folder;
    const Picture picture = test::VariedPicture(13, 7);
    test::StorePicture(picture, fImage);
    const std::string path = folder.Join("round.png");
    ASSERT_EQ(0, SaveImageFile(fImage, path.c_str(), PngFormatIndex, 3));
    EXPECT_EQ(picture, test::DecodeWithLibpng(path));
    ASSERT_EQ(0, Load(path));
    EXPECT_EQ(picture, test::PictureOf(fImage));

    // IHDR: bit depth 8, colour type 6 (RGBA), not interlaced, whatever the quality.
    const std::vector<uint8_t> bytes = test::ReadBytes(path);
    ASSERT_GT(bytes.size(), 29u);
    EXPECT_EQ(8, bytes[24]);
    EXPECT_EQ(6, bytes[25]);
    EXPECT_EQ(0, bytes[28]);
}

TEST_F(PngWriter, WritesNothingForImagesThatAreNot32Bit)
{
    test::TempFolder folder;
    ASSERT_EQ(0, fImage.Allocate(3, 3, 15));
    EXPECT_EQ(-7, SaveImageFile(fImage, folder.Join("x.png").c_str(), PngFormatIndex, 0));
    EXPECT_TRUE(folder.Entries().empty());
}

}  // namespace

TEST_F(PngWriter, WritesTheSameFileIntoMemory)
{
    test::TempFolder folder;
    const Picture picture = test::VariedPicture(9, 5);
    test::StorePicture(picture, fImage);
    QV_PixelBuffer buffer;
    fImage.GetPixelBuffer(buffer);
    std::vector<uint8_t> bytes { 1, 2, 3 };
    ASSERT_TRUE(WritePngImage(buffer, &bytes));
    const std::string path = folder.Join("file.png");
    ASSERT_TRUE(WritePngImage(path.c_str(), buffer));
    EXPECT_EQ(bytes, test::ReadBytes(path));
    const std::string copy = folder.Join("memory.png");
    test::WriteBytes(copy, bytes);
    EXPECT_EQ(picture, test::DecodeWithLibpng(copy));
}

TEST_F(PngWriter, WritesNothingIntoMemoryForImagesThatAreNot32Bit)
{
    ASSERT_EQ(0, fImage.Allocate(3, 3, 16));
    QV_PixelBuffer buffer;
    fImage.GetPixelBuffer(buffer);
    std::vector<uint8_t> bytes { 1, 2, 3 };
    EXPECT_FALSE(WritePngImage(buffer, &bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(WritePngImage(buffer, nullptr));
}
