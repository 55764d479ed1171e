// Comparing a 32-bit test image with a golden PNG under tests/data/graphics; with the environment
// variable VELMO_UPDATE_GOLDEN set, the image is written as the new golden instead.
#pragma once

#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/framework/graphics/painttestsupport.h"

namespace test {

// Compares a painted image with a stored PNG as packed BGRA bytes and reports the first byte that
// differs. Names are looked up in the graphics folder of the test data. A run that rewrites the
// goldens succeeds without comparing anything.
inline std::string GoldenPath(const std::string& name)
{
    return std::string(VELMO_TEST_DATA) + "/graphics/" + name;
}

inline ::testing::AssertionResult MatchesGolden(const TestImage& image, const std::string& name)
{
    const std::string path = GoldenPath(name);
    std::vector<uint8_t> pixels = PackedBgra(image);
    png_image png = {};
    // libpng's simplified calls refuse an image structure whose version is not set; the other
    // fields must start as zero.
    png.version = PNG_IMAGE_VERSION;
    if (std::getenv("VELMO_UPDATE_GOLDEN") != nullptr) {
        png.width = static_cast<png_uint_32>(image.Width());
        png.height = static_cast<png_uint_32>(image.Height());
        png.format = PNG_FORMAT_BGRA;
        if (!png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr))
            return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess();
    }
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return ::testing::AssertionFailure() << "cannot read " << path;
    // Set after the header is read and before the buffer is sized: libpng then converts the file's
    // own format to four bytes per pixel.
    png.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> golden(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, golden.data(), 0, nullptr))
        return ::testing::AssertionFailure() << "cannot decode " << path;
    // The loop below indexes both buffers by the golden's length, so the sizes must agree first.
    if (static_cast<int32_t>(png.width) != image.Width() || static_cast<int32_t>(png.height) != image.Height())
        return ::testing::AssertionFailure() << path << " has another size";
    for (size_t i = 0; i < golden.size(); ++i) {
        if (golden[i] != pixels[i]) {
            // In an image 2 pixels wide, i = 10 is pixel 2, at (0, 1), byte 2, its red.
            const size_t pixel = i / 4;
            return ::testing::AssertionFailure()
                   << "pixel (" << pixel % image.Width() << ", " << pixel / image.Width() << ") byte " << i % 4
                   << " is " << int(pixels[i]) << ", golden " << int(golden[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace test
