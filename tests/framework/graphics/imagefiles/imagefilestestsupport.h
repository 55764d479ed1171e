// Shared helpers of the image file tests: the fixture folder, registered codecs, loaded pictures
// read as pixels, and decodings by libpng and libjpeg themselves to compare against.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "tests/framework/graphics/imagetestsupport.h"
#include "tests/support/test_files.h"

namespace test {

inline std::string ImageFixture(const std::string& name)
{
    return std::string(VELMO_TEST_DATA) + "/images/" + name;
}

// A picture as rows of pixels, top row first.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Pixel> pixels;

    Pixel At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool operator==(const Picture& other) const
    {
        return width == other.width && height == other.height && pixels == other.pixels;
    }
};

inline void PrintTo(const Picture& picture, std::ostream* out)
{
    *out << picture.width << " x " << picture.height;
    for (size_t i = 0; i < picture.pixels.size() && i < 16; ++i) {
        *out << (i % picture.width == 0 ? "\n  " : " ");
        PrintTo(picture.pixels[i], out);
    }
}

inline Picture PictureOf(const QV_PixelBuffer& buffer)
{
    Picture picture;
    picture.width = buffer.width;
    picture.height = buffer.height;
    for (int32_t y = 0; y < buffer.height; ++y) {
        for (int32_t x = 0; x < buffer.width; ++x) {
            const uint8_t* at = buffer.PixelAt(x, y);
            picture.pixels.push_back(Bgra(at[0], at[1], at[2], at[3]));
        }
    }
    return picture;
}

inline Picture PictureOf(const QV_BaseImage& image)
{
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    return PictureOf(buffer);
}

// The image is kept in the fixture so a test can look at it after a failure too.
class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildAlphaTables();
        RegisterImageCodecs();
    }

    int Load(const std::string& path, int maxSize = 0, bool alphaBleed = false)
    {
        return LoadImageFile(path.c_str(), fImage, maxSize, alphaBleed);
    }
    // Loads a fixture that must read; an empty picture otherwise.
    Picture LoadFixture(const std::string& name, int maxSize = 0)
    {
        const int result = Load(ImageFixture(name), maxSize);
        EXPECT_EQ(0, result) << name;
        return result == 0 ? PictureOf(fImage) : Picture();
    }

    QV_BaseImage fImage;
};

// The fixture decoded by libpng's simplified interface as B, G, R, A (8-bit files only: it
// treats 16-bit samples as linear light).
inline Picture DecodeWithLibpng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
        return picture;
    picture.width = static_cast<int32_t>(image.width);
    picture.height = static_cast<int32_t>(image.height);
    for (size_t i = 0; i < bytes.size(); i += 4)
        picture.pixels.push_back(Bgra(bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]));
    return picture;
}

// The file decoded by libjpeg with its defaults and the given reduction: the samples of every
// row, and the component count.
struct JpegSamples {
    int32_t width = 0;
    int32_t height = 0;
    int components = 0;
    std::vector<uint8_t> samples;
};

inline JpegSamples DecodeWithLibjpeg(const std::string& path, unsigned reduction = 1)
{
    JpegSamples result;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return result;
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = reduction;
    jpeg_start_decompress(&info);
    result.width = static_cast<int32_t>(info.output_width);
    result.height = static_cast<int32_t>(info.output_height);
    result.components = info.output_components;
    std::vector<uint8_t> row(static_cast<size_t>(info.output_width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = { row.data() };
        jpeg_read_scanlines(&info, rows, 1);
        result.samples.insert(result.samples.end(), row.begin(), row.end());
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return result;
}

// A picture of width x height whose pixels all differ, alpha included.
inline Picture VariedPicture(int32_t width, int32_t height)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            picture.pixels.push_back(Bgra(x * 37 + y, y * 53 + 7, (x * y * 11) & 255, 255 - ((x + y) * 13 & 255)));
    }
    return picture;
}

// The 4 x 3 picture the fixture generator draws in the BMP and Targa files, solid.
inline Picture FixturePicture()
{
    const int rgb[3][4][3] = {
        { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 255 } },
        { { 0, 0, 0 }, { 10, 20, 30 }, { 200, 100, 50 }, { 255, 255, 0 } },
        { { 0, 0, 1 }, { 128, 128, 128 }, { 1, 2, 3 }, { 0, 255, 255 } },
    };
    Picture picture;
    picture.width = 4;
    picture.height = 3;
    for (const auto& row : rgb) {
        for (const auto& pixel : row)
            picture.pixels.push_back(Bgra(pixel[2], pixel[1], pixel[0], 255));
    }
    return picture;
}

inline Picture Solid(Picture picture)
{
    for (Pixel& pixel : picture.pixels)
        pixel.a = 255;
    return picture;
}

// Fills a 32-bit image with the picture.
inline void StorePicture(const Picture& picture, QV_BaseImage& image)
{
    ASSERT_EQ(0, image.Allocate(picture.width, picture.height, 32));
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    for (int32_t y = 0; y < picture.height; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) {
            const Pixel pixel = picture.At(x, y);
            uint8_t* at = buffer.PixelAt(x, y);
            at[0] = pixel.b, at[1] = pixel.g, at[2] = pixel.r, at[3] = pixel.a;
        }
    }
}

// The picture saved in a write format into folder and loaded back; empty when either fails.
inline Picture SavedAndLoaded(const Picture& picture, int format, const TempFolder& folder)
{
    QV_BaseImage image;
    StorePicture(picture, image);
    const std::string path = folder.Join(std::string("round.") + ImageWriteFormatExtension(format));
    QV_BaseImage read;
    if (SaveImageFile(image, path.c_str(), format, 100) != 0 || LoadImageFile(path.c_str(), read, 0, false) != 0)
        return Picture();
    return PictureOf(read);
}

// Bytes written over a file's own at an offset: a header field changed for a refusal test.
struct BytePatch {
    const char* what;
    size_t offset;
    std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, const BytePatch& patch)
{
    std::copy(patch.bytes.begin(), patch.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(patch.offset));
    return bytes;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    const std::string text = ReadFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace test
