// Tests for reading JPEG files: pixels as libjpeg decodes them, grey and CMYK, reduced decoding.
#include "framework/graphics/imagefiles/jpegreader.h"

#include <gtest/gtest.h>

#include "framework/graphics/imagefiles/imagecodecmodule.h"
#include "tests/framework/graphics/imagefiles/imagefilestestsupport.h"

namespace {

using test::Bgra;
using test::Picture;

class JpegReader : public test::ImageFileTest {};

// libjpeg's own samples as solid B, G, R, A pixels (grey replicated).
Picture ExpectedFrom(const test::JpegSamples& samples)
{
    Picture picture;
    picture.width = samples.width;
    picture.height = samples.height;
    for (size_t i = 0; i < samples.samples.size(); i += samples.components) {
        const uint8_t* s = &samples.samples[i];
        picture.pixels.push_back(samples.components == 1 ? Bgra(s[0], s[0], s[0], 255) : Bgra(s[2], s[1], s[0], 255));
    }
    return picture;
}

TEST_F(JpegReader, DecodesPixelForPixelAsLibjpegDoes)
{
    for (const char* name : { "rgb_16x8.jpg", "rgb_progressive_16x8.jpg", "grey_8x8.jpg", "gradient_1000x300.jpg" }) {
        const test::JpegSamples reference = test::DecodeWithLibjpeg(test::ImageFixture(name));
        ASSERT_GT(reference.width, 0) << name;
        EXPECT_EQ(ExpectedFrom(reference), LoadFixture(name)) << name;
    }
}

TEST_F(JpegReader, ConvertsCmykWithTheInkFactors)
{
    const Picture picture = LoadFixture("cmyk_16x16.jpg");
    ASSERT_EQ(16, picture.width);
    // All four samples 255: red clamps at 255, green 255 * 0.933 = 237.9, blue 255 * 0.921 = 234.8.
    EXPECT_EQ(Bgra(234, 237, 255, 255), picture.At(0, 0));
    EXPECT_EQ(Bgra(234, 237, 255, 255), picture.At(7, 7));

    const test::JpegSamples reference = test::DecodeWithLibjpeg(test::ImageFixture("cmyk_16x16.jpg"));
    ASSERT_EQ(4, reference.components);
    for (int32_t y = 8; y < 16; ++y) {
        for (int32_t x = 8; x < 16; ++x) {
            const uint8_t* s = &reference.samples[(static_cast<size_t>(y) * 16 + x) * 4];
            auto ink = [&](int sample, float factor) {
                const float value = sample * float(s[3]) * factor / 255.0f;
                return value > 255 ? 255 : int(value);
            };
            EXPECT_EQ(Bgra(ink(s[2], 0.921f), ink(s[1], 0.933f), ink(s[0], 1.17f), 255), picture.At(x, y));
        }
    }
}

TEST_F(JpegReader, ChoosesTheReductionFromHowFarTheLongerSideExceedsTheLimit)
{
    struct Case {
        uint32_t width, height;
        int maxSize, reduction;
    };
    const Case cases[] = {
        { 1000, 300, 100, 8 }, { 300, 1000, 100, 8 }, { 799, 300, 100, 4 }, { 500, 500, 100, 4 },
        { 399, 100, 100, 2 },  { 200, 10, 100, 2 },    { 199, 150, 100, 1 }, { 150, 150, 100, 1 },
        { 5000, 5000, 0, 1 },  { 100, 100, 100, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.reduction, JpegReductionFor(c.width, c.height, c.maxSize)) << c.width << " x " << c.height;
}

TEST_F(JpegReader, DecodesA1000By300FileAtAnEighthUnderALimitOf100)
{
    const ImageCodecModule* module = nullptr;
    int k = 0;
    ASSERT_TRUE(FindImageReader("image/jpeg", &module, &k));
    void* handle = nullptr;
    int width = 0, height = 0;
    bool hasAlpha = true;
    const std::string path = test::ImageFixture("gradient_1000x300.jpg");
    ASSERT_TRUE(module->BeginRead(k, path.c_str(), 100, &handle, &width, &height, &hasAlpha));
    EXPECT_EQ(125, width);
    EXPECT_EQ(38, height);
    EXPECT_FALSE(hasAlpha);
    ASSERT_EQ(0, fImage.Allocate(width, height, 32));
    QV_PixelBuffer buffer;
    fImage.GetPixelBuffer(buffer);
    ASSERT_TRUE(module->ReadPixels(k, handle, buffer));
    EXPECT_EQ(ExpectedFrom(test::DecodeWithLibjpeg(path, 8)), test::PictureOf(fImage));

    // The entry point then scales exactly to 100 x 30.
    ASSERT_EQ(0, Load(path, 100));
    EXPECT_EQ(100, fImage.Width());
    EXPECT_EQ(30, fImage.Height());
}

TEST_F(JpegReader, FailsOnATruncatedFileAndHandsOutNoPixels)
{
    test::TempFolder folder;
    std::vector<uint8_t> bytes = test::ReadBytes(test::ImageFixture("gradient_1000x300.jpg"));
    bytes.resize(bytes.size() / 2);
    test::WriteBytes(folder.Join("cut.jpg"), bytes);
    EXPECT_EQ(-5, Load(folder.Join("cut.jpg")));
    EXPECT_EQ(-1, fImage.Width());
}

TEST_F(JpegReader, RefusesFilesThatAreNotJpeg)
{
    test::TempFolder folder;
    test::WriteBytes(folder.Join("bitmap.jpg"), test::ReadBytes(test::ImageFixture("rgb24_3x2.bmp")));
    EXPECT_EQ(-6, Load(folder.Join("bitmap.jpg")));
    test::WriteFile(folder.Join("text.jpg"), "not a picture at all");
    EXPECT_EQ(-6, Load(folder.Join("text.jpg")));
}

}  // namespace
