// Tests for reading JPEG files: pixels as libjpeg decodes them, grey and CMYK, reduced decoding.
#include "framework/graphics/imagefiles/jpegreader.h"

#include <array>

#include <gtest/gtest.h>

#include "framework/graphics/imagefiles/imagecodecmodule.h"
#include "tests/framework/graphics/imagefiles/imagefilestestsupport.h"

namespace {

using test::Bgra;
using test::Picture;

// Loads JPEG files through the image file entry point and compares the pixels with libjpeg's own
// decoding of the same file, or with CMYK values worked out by hand. ExpectedFrom turns libjpeg's
// grey or RGB samples into pixels; the CMYK tests do their own conversion from the raw four
// samples. One test calls the codec module directly, because the entry point scales the reduced
// picture further and would hide the size that was decoded. The last tests tell a damaged JPEG
// (-5) from a file that is no JPEG (-6).
class JpegReader : public test::ImageFileTest {};

// libjpeg's own samples as solid B, G, R, A pixels (grey replicated).
Picture ExpectedFrom(const test::JpegSamples& samples)
{
    Picture picture;
    picture.width = samples.width;
    picture.height = samples.height;
    // One step is one pixel: 1 sample for grey, 3 for RGB.
    for (size_t i = 0; i < samples.samples.size(); i += samples.components) {
        const uint8_t* s = &samples.samples[i];
        // libjpeg delivers R, G, B while Bgra takes blue first, hence the reversed indexes.
        picture.pixels.push_back(samples.components == 1 ? Bgra(s[0], s[0], s[0], 255) : Bgra(s[2], s[1], s[0], 255));
    }
    return picture;
}

TEST_F(JpegReader, DecodesPixelForPixelAsLibjpegDoes)
{
    for (const char* name : { "rgb_16x8.jpg", "rgb_progressive_16x8.jpg", "grey_8x8.jpg", "gradient_1000x300.jpg" }) {
        const test::JpegSamples reference = test::DecodeWithLibjpeg(test::ImageFixture(name));
        // The helper returns width 0 when it cannot open the file, so this stops before an empty
        // reference is compared.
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
    // The last pixel of the first 8 x 8 block, which must be as flat as its first pixel.
    EXPECT_EQ(Bgra(234, 237, 255, 255), picture.At(7, 7));

    const test::JpegSamples reference = test::DecodeWithLibjpeg(test::ImageFixture("cmyk_16x16.jpg"));
    ASSERT_EQ(4, reference.components);
    // Only the bottom right 8 x 8 block is compared here, against the four samples libjpeg returns
    // for each pixel.
    for (int32_t y = 8; y < 16; ++y) {
        for (int32_t x = 8; x < 16; ++x) {
            const uint8_t* s = &reference.samples[(static_cast<size_t>(y) * 16 + x) * 4];
            // The exact product, truncated: the factors in thousandths.
            auto ink = [&](int sample, int thousandths) {
                // Integers keep the product exact until the one truncating division. The largest
                // case, 255 x 255 x 1170 = 76079250, still fits 32 bits and gives 298, which the
                // next line clamps to 255.
                const int value = sample * s[3] * thousandths / (255 * 1000);
                return value > 255 ? 255 : value;
            };
            EXPECT_EQ(Bgra(ink(s[2], 921), ink(s[1], 933), ink(s[0], 1170), 255), picture.At(x, y));
        }
    }
}

// Writes a CMYK file of flat 8 x 8 blocks side by side at the highest quality, which keeps
// flat blocks exact.
void WriteFlatCmykJpeg(const std::string& path, const std::vector<std::array<uint8_t, 4>>& blocks)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(8 * blocks.size());
    info.image_height = 8;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // Picks the file's colour space from in_color_space, so that field must be set first; the
    // quality call then adjusts the tables set up here.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Every row of the file is the same, so one row is built and written eight times.
    std::vector<uint8_t> row;
    for (const std::array<uint8_t, 4>& block : blocks) {
        for (int x = 0; x < 8; ++x)
            row.insert(row.end(), block.begin(), block.end());
    }
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

TEST_F(JpegReader, ConvertsCmykProductsThatComeOutWholeWithoutLosingOne)
{
    // 100 x 255 x 1.17 / 255 is exactly 117, and 231 x 239 x 0.933 / 255 just below 202.
    test::TempFolder folder;
    const std::string path = folder.Join("flat_cmyk.jpg");
    WriteFlatCmykJpeg(path, { { 100, 0, 0, 255 }, { 0, 231, 0, 239 }, { 0, 0, 200, 255 } });
    const test::JpegSamples reference = test::DecodeWithLibjpeg(path);
    ASSERT_EQ(4, reference.components);
    // These three checks confirm that compression kept the samples exact; otherwise the expected
    // colours below would rest on other inputs. Index 8 * 4 + 1 is the second sample of the second
    // block's first pixel, and + 3 is its fourth.
    ASSERT_EQ(100, reference.samples[0]);
    ASSERT_EQ(231, reference.samples[8 * 4 + 1]);
    ASSERT_EQ(239, reference.samples[8 * 4 + 3]);
    ASSERT_EQ(0, Load(path));
    const Picture picture = test::PictureOf(fImage);
    ASSERT_EQ(24, picture.width);
    // Columns 3, 11 and 19 lie inside the first, second and third block.
    EXPECT_EQ(Bgra(0, 0, 117, 255), picture.At(3, 3));
    // 231 x 239 x 933 = 51509997, and divided by 255000 that is 201.99999, so truncation gives 201
    // where rounding would give 202.
    EXPECT_EQ(Bgra(0, 201, 0, 255), picture.At(11, 3));
    EXPECT_EQ(Bgra(184, 0, 0, 255), picture.At(19, 3));  // 200 x 0.921 = 184.2
}

TEST_F(JpegReader, ChoosesTheReductionFromHowFarTheLongerSideExceedsTheLimit)
{
    struct Case {
        uint32_t width, height;
        int maxSize, reduction;
    };
    // With a limit above 0, each expected reduction is the largest of 1, 2, 4 and 8 that does not
    // exceed the longer side divided by the limit: 799 / 100 = 7.99 gives 4, and 199 / 100 = 1.99
    // gives 1. A limit of 0 means no reduction, however large the picture.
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
    // BeginRead reports the reduced size before any pixel is decoded, so the caller can allocate
    // an image of that size and pass its buffer to ReadPixels with the same handle.
    ASSERT_TRUE(module->BeginRead(k, path.c_str(), 100, &handle, &width, &height, &hasAlpha));
    EXPECT_EQ(125, width);
    // 300 / 8 = 37.5, which libjpeg rounds up.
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
    // libjpeg by itself only warns when data ends early and fills in the rest, so the reader has
    // to turn this into a failure. The start of the file is intact, hence -5 and not the -6 of an
    // unrecognised file.
    bytes.resize(bytes.size() / 2);
    test::WriteBytes(folder.Join("cut.jpg"), bytes);
    EXPECT_EQ(-5, Load(folder.Join("cut.jpg")));
    EXPECT_EQ(-1, fImage.Width());
}

TEST_F(JpegReader, RefusesFilesThatAreNotJpeg)
{
    test::TempFolder folder;
    // The name ends in .jpg but the content is a bitmap, so the refusal must come from the
    // content.
    test::WriteBytes(folder.Join("bitmap.jpg"), test::ReadBytes(test::ImageFixture("rgb24_3x2.bmp")));
    EXPECT_EQ(-6, Load(folder.Join("bitmap.jpg")));
    test::WriteFile(folder.Join("text.jpg"), "not a picture at all");
    EXPECT_EQ(-6, Load(folder.Join("text.jpg")));
}

}  // namespace
