// Tests for writing 32-bit images as Targa files.
#include "framework/graphics/imagefiles/tgawriter.h"

#include <gtest/gtest.h>

#include "tests/framework/graphics/imagefiles/imagefilestestsupport.h"

namespace {

using test::Picture;

// Saves images as Targa files through the general save function and checks the exact bytes, the
// round trip through the reader, and the refusal with -7 of images the writer does not take.
class TgaWriter : public test::ImageFileTest {};

TEST_F(TgaWriter, WritesTopFirst32BitPixelsAsTheyLieInMemory)
{
    test::TempFolder folder;
    const Picture picture = test::VariedPicture(3, 2);
    test::StorePicture(picture, fImage);
    const std::string path = folder.Join("small.tga");
    ASSERT_EQ(0, SaveImageFile(fImage, path.c_str(), TargaFormatIndex, 0));
    const std::vector<uint8_t> bytes = test::ReadBytes(path);
    ASSERT_EQ(18u + 3 * 2 * 4, bytes.size());
    const std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 18);
    // Image type 2, width 3 and height 2 as little-endian 16-bit numbers, 32 bits per pixel, and
    // 0x20 for the top row first.
    EXPECT_EQ((std::vector<uint8_t>{ 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 32, 0x20 }), header);
    const test::Pixel first = picture.At(0, 0);
    EXPECT_EQ((std::vector<uint8_t>{ first.b, first.g, first.r, first.a }),
              std::vector<uint8_t>(bytes.begin() + 18, bytes.begin() + 22));
}

TEST_F(TgaWriter, ReadsBackWhatItWroteWithSolidAlpha)
{
    test::TempFolder folder;
    const Picture picture = test::VariedPicture(9, 4);
    // The writer stores alpha but the reader replaces it by 255, so the expected picture is the
    // solid one.
    EXPECT_EQ(test::Solid(picture), test::SavedAndLoaded(picture, TargaFormatIndex, folder));
}

TEST_F(TgaWriter, RefusesImagesItCannotDescribe)
{
    test::TempFolder folder;
    ASSERT_EQ(0, fImage.Allocate(2, 2, 24));
    EXPECT_EQ(-7, SaveImageFile(fImage, folder.Join("deep.tga").c_str(), TargaFormatIndex, 0));
    // Width is a 16-bit field that ends at 65535, so 65536 is the first width that does not fit.
    ASSERT_EQ(0, fImage.Allocate(65536, 1, 32));
    EXPECT_EQ(-7, SaveImageFile(fImage, folder.Join("wide.tga").c_str(), TargaFormatIndex, 0));
    // A refused save must not leave even an empty file.
    EXPECT_TRUE(folder.Entries().empty());
}

}  // namespace
