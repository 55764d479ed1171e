// Tests for writing 32-bit images as PNG files.
#include "framework/graphics/imagefiles/pngwriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/framework/graphics/imagefiles/imagefilestestsupport.h"

namespace {

using test::Picture;

// Writes 32-bit images as PNG and requires every pixel back unchanged, read both by libpng and by
// the loader under test, so that an error shared by writer and reader cannot pass unnoticed.
// Pictures come from VariedPicture or from Painted, which calls a function for each pixel. The
// last two tests call WritePngImage directly to compare its file and memory forms; the others save
// through SaveImageFile.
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
    // The 8-byte signature, the chunk's length and type, and the two 4-byte dimensions come to 24
    // bytes, so depth is at offset 24, colour type at 25 and interlacing at 28.
    ASSERT_GT(bytes.size(), 29u);
    EXPECT_EQ(8, bytes[24]);
    EXPECT_EQ(6, bytes[25]);
    EXPECT_EQ(0, bytes[28]);
}

// A picture whose pixel (x, y) comes from the function.
Picture Painted(int32_t width, int32_t height, const std::function<test::Pixel(int32_t, int32_t)>& paint)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            picture.pixels.push_back(paint(x, y));
    }
    return picture;
}

// Flat-colour frames and gradients or noise are packed differently; every kind, with clear,
// translucent and opaque pixels, reads back the same through libpng and through our reader.
TEST_F(PngWriter, EveryKindOfPictureReadsBackExactly)
{
    // A fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 random(5);
    auto noise = [&random](int32_t, int32_t) {
        // One 32-bit number supplies all four channels, so alpha is random too.
        const uint32_t bits = random();
        return test::Bgra(bits & 255, bits >> 8 & 255, bits >> 16 & 255, bits >> 24);
    };
    // Bands of ten rows, each row alike: clear, translucent and opaque blocks of colour.
    auto flat = [](int32_t x, int32_t y) {
        // Band 0 is clear but still coloured: pixel (0, 0) is blue 200, green 0, red 90, alpha 0.
        // The writer must therefore keep the colour under zero alpha.
        const int band = y / 10;
        return test::Bgra(x < 20 ? 200 : 10, 40 * band, 90, band == 0 ? 0 : (x < 30 ? 128 : 255));
    };
    // At 40 x 30 each channel stays within a byte: blue reaches 39 x 6 = 234 and alpha falls to
    // 255 - 232 = 23.
    auto gradient = [](int32_t x, int32_t y) { return test::Bgra(x * 6, y * 8, (x + y) * 3, 255 - y * 8); };
    const struct {
        const char* kind;
        Picture picture;
    } cases[] = {
        { "flat colour", Painted(48, 30, flat) },
        { "gradient", Painted(40, 30, gradient) },
        { "noise", Painted(33, 17, noise) },
        { "one row", Painted(50, 1, gradient) },
        { "one column", Painted(1, 20, flat) },
        { "one pixel", Painted(1, 1, noise) },
    };
    test::TempFolder folder;
    for (const auto& c : cases) {
        test::StorePicture(c.picture, fImage);
        // The same name serves every case, so each save after the first also has to replace an
        // existing file.
        const std::string path = folder.Join("kind.png");
        ASSERT_EQ(0, SaveImageFile(fImage, path.c_str(), PngFormatIndex, 0)) << c.kind;
        EXPECT_EQ(c.picture, test::DecodeWithLibpng(path)) << c.kind;
        ASSERT_EQ(0, Load(path)) << c.kind;
        EXPECT_EQ(c.picture, test::PictureOf(fImage)) << c.kind;
    }
}

TEST_F(PngWriter, WritesNothingForImagesThatAreNot32Bit)
{
    test::TempFolder folder;
    ASSERT_EQ(0, fImage.Allocate(3, 3, 15));
    EXPECT_EQ(-7, SaveImageFile(fImage, folder.Join("x.png").c_str(), PngFormatIndex, 0));
    EXPECT_TRUE(folder.Entries().empty());
}

}  // namespace

// The fixture class is in the unnamed namespace above, which stays visible to the rest of this
// translation unit.
TEST_F(PngWriter, WritesTheSameFileIntoMemory)
{
    test::TempFolder folder;
    const Picture picture = test::VariedPicture(9, 5);
    test::StorePicture(picture, fImage);
    QV_PixelBuffer buffer;
    fImage.GetPixelBuffer(buffer);
    // Starts with three stray bytes, so the comparison with the file fails if the writer appends
    // instead of replacing.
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
    // A refused write must also empty the vector, leaving no earlier bytes to be taken for a PNG.
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(WritePngImage(buffer, nullptr));
}
