// Tests for reading PNG files of every colour type, depth and interlacing.
#include "framework/graphics/imagefiles/pngreader.h"

#include <gtest/gtest.h>

#include "tests/framework/graphics/imagefiles/imagefilestestsupport.h"

namespace {

using test::Bgra;
using test::Picture;

// Loads PNG fixtures and compares them with libpng's simplified decoding, with pixels written out
// by hand, or with each other for plain against interlaced storage. The fixture base registers the
// codecs before each test, and its fImage receives each loaded picture. The final test cuts a file
// at several lengths and checks that a failed load leaves no image, not even the one held before.
class PngReader : public test::ImageFileTest {};

TEST_F(PngReader, DecodesPixelForPixelAsLibpngDoes)
{
    for (const char* name : { "palette_trns.png", "grey4.png", "grey_alpha8.png", "rgba_interlaced.png",
                              "rgba_plain.png" }) {
        const Picture reference = test::DecodeWithLibpng(test::ImageFixture(name));
        ASSERT_GT(reference.width, 0) << name;
        EXPECT_EQ(reference, LoadFixture(name)) << name;
    }
}

TEST_F(PngReader, GivesAPaletteWithATransparencyChunkPerPixelAlpha)
{
    const Picture picture = LoadFixture("palette_trns.png");
    EXPECT_EQ(Bgra(0, 0, 255, 0), picture.At(0, 0));
    EXPECT_EQ(Bgra(0, 255, 0, 128), picture.At(1, 0));
    EXPECT_EQ(Bgra(255, 0, 0, 255), picture.At(2, 0));
    // Entries past the chunk's end are solid.
    EXPECT_EQ(Bgra(30, 20, 10, 255), picture.At(3, 0));
}

TEST_F(PngReader, KeepsTheHighByteOf16BitSamplesAndMakesThemSolid)
{
    // The libpng helper handles only 8-bit files, so the expected pixels are spelled out here.
    const Picture picture = LoadFixture("rgb16.png");
    ASSERT_EQ(3, picture.width);
    EXPECT_EQ(Bgra(0, 0, 255, 255), picture.At(0, 0));
    EXPECT_EQ(Bgra(0x9A, 0x56, 0x12, 255), picture.At(1, 0));
    EXPECT_EQ(Bgra(0x80, 0xFF, 0x00, 255), picture.At(2, 0));
    EXPECT_EQ(Bgra(0x01, 0x80, 0x7F, 255), picture.At(2, 1));
}

TEST_F(PngReader, ReadsInterlacedFilesLikePlainOnes)
{
    EXPECT_EQ(LoadFixture("rgba_plain.png"), LoadFixture("rgba_interlaced.png"));
}

TEST_F(PngReader, ReportsATruncatedFileAsUndecodableAndHandsOutNoPixels)
{
    test::TempFolder folder;
    const std::vector<uint8_t> bytes = test::ReadBytes(test::ImageFixture("rgba_plain.png"));
    // Cut inside the image data, after the header chunk.
    for (size_t length : { size_t(60), bytes.size() / 2, bytes.size() - 20 }) {
        // The signature and header chunk take 8 + 25 = 33 bytes, so a cut at 60 keeps them.
        // Dropping 20 bytes removes the 12-byte end chunk and 8 bytes before it.
        test::WriteBytes(folder.Join("cut.png"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + length));
        // The image starts out filled with a known pattern, 11 pixels x 4 bytes = 44 per row, so
        // the load has an earlier picture to discard; width -1 afterwards shows that it is gone.
        ASSERT_EQ(0, fImage.Allocate(11, 9, 32));
        QV_PixelBuffer buffer;
        fImage.GetPixelBuffer(buffer);
        for (int32_t y = 0; y < 9; ++y)
            std::fill(buffer.Row(y), buffer.Row(y) + 44, uint8_t(0xA5));
        EXPECT_EQ(-5, Load(folder.Join("cut.png"))) << length;
        EXPECT_EQ(-1, fImage.Width()) << length;
    }
}

}  // namespace
