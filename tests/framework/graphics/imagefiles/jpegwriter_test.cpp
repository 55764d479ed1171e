// Tests for writing 32-bit images as JPEG files.
#include "framework/graphics/imagefiles/jpegwriter.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/framework/graphics/imagefiles/imagefilestestsupport.h"

namespace {

using test::Picture;

// Saves 32-bit images as JPEG through SaveImageFile and judges the files by reading them back, by
// their component count and by their bytes. SmoothPicture supplies input that loses little in
// compression, so a small tolerance is enough. The remaining tests cover quality values at and
// beyond the ends of the range, and images the writer has to refuse without creating a file.
class JpegWriter : public test::ImageFileTest {};

// A smooth picture that JPEG keeps close at high quality.
Picture SmoothPicture(int32_t width, int32_t height)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    // Alpha alternates between 255 and 0 by column, which shows that clear pixels keep their
    // colour when saved. At 24 x 16 the channels stay between 40 and 200, so none wraps.
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            picture.pixels.push_back(test::Bgra(200 - x * 2, 40 + y * 3, 60 + x + y, x & 1 ? 0 : 255));
    }
    return picture;
}

TEST_F(JpegWriter, WritesRgbThatReadsBackCloseAndSolid)
{
    test::TempFolder folder;
    const Picture picture = SmoothPicture(24, 16);
    test::StorePicture(picture, fImage);
    const std::string path = folder.Join("smooth.jpg");
    ASSERT_EQ(0, SaveImageFile(fImage, path.c_str(), JpegFormatIndex, 95));
    const test::JpegSamples samples = test::DecodeWithLibjpeg(path);
    EXPECT_EQ(3, samples.components);
    ASSERT_EQ(0, Load(path));
    const Picture read = test::PictureOf(fImage);
    ASSERT_EQ(24, read.width);
    ASSERT_EQ(16, read.height);
    for (size_t i = 0; i < read.pixels.size(); ++i) {
        test::Pixel expected = picture.pixels[i];
        // JPEG stores no alpha, so even the pixels that were clear read back as 255.
        expected.a = 255;
        ASSERT_TRUE(test::Near(expected, read.pixels[i], 6)) << i;
    }
}

TEST_F(JpegWriter, ClampsQualityToTheLibrarysRange)
{
    test::TempFolder folder;
    test::StorePicture(SmoothPicture(16, 16), fImage);
    const std::string low = folder.Join("low.jpg");
    const std::string high = folder.Join("high.jpg");
    const std::string highest = folder.Join("highest.jpg");
    ASSERT_EQ(0, SaveImageFile(fImage, low.c_str(), JpegFormatIndex, 0));
    ASSERT_EQ(0, SaveImageFile(fImage, high.c_str(), JpegFormatIndex, 150));
    ASSERT_EQ(0, SaveImageFile(fImage, highest.c_str(), JpegFormatIndex, 100));
    // Quality 0 must succeed and give the smaller file, while 150 must give the same bytes as 100.
    EXPECT_LT(test::ReadFile(low).size(), test::ReadFile(high).size());
    EXPECT_EQ(test::ReadFile(highest), test::ReadFile(high));
}

TEST_F(JpegWriter, WritesNothingForImagesThatAreNot32Bit)
{
    test::TempFolder folder;
    ASSERT_EQ(0, fImage.Allocate(4, 4, 8));
    EXPECT_EQ(-7, SaveImageFile(fImage, folder.Join("x.jpg").c_str(), JpegFormatIndex, 90));
    // An image that was never allocated is refused with the same code as an 8-bit one.
    QV_BaseImage empty;
    EXPECT_EQ(-7, SaveImageFile(empty, folder.Join("y.jpg").c_str(), JpegFormatIndex, 90));
    EXPECT_TRUE(folder.Entries().empty());
}

}  // namespace
