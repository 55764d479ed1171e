// Tests for writing layered Photoshop files and reading them back layer by layer.
#include "framework/graphics/imagefiles/qv_psdwriter.h"

#include <cstring>

#include <gtest/gtest.h>

#include "framework/graphics/imagefiles/qv_psdfile.h"
#include "tests/framework/graphics/imagefiles/imagefilestestsupport.h"

namespace {

using test::Bgra;
using test::Picture;

// Writes layered Photoshop files, then checks them by reading the layers back and by comparing
// bytes at computed offsets. The calls go in a fixed order: Open, WriteHeader, every layer record,
// the pixels of each layer in the same order, then Finish. Header, record and pixel calls are made
// without checking a result; a mistake in them shows up as -7 from Finish. Until Finish succeeds,
// a file already at the path stays as it was.
class PsdWriter : public test::ImageFileTest {
protected:
    std::string Path() { return fFolder.Join("out.psd"); }

    void WritePixels(QV_PsdWriter& writer, const Picture& picture)
    {
        QV_BaseImage image;
        test::StorePicture(picture, image);
        QV_PixelBuffer buffer;
        // The buffer points into the local image, which therefore has to live until the writer has
        // taken the pixels.
        image.GetPixelBuffer(buffer);
        writer.WriteLayerPixels(buffer);
    }

    test::TempFolder fFolder;
};

uint32_t Uint32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    // Photoshop numbers are big-endian. The first byte is widened to unsigned before the shift,
    // because a plain int shifted by 24 could run into the sign bit.
    return (uint32_t(bytes[offset]) << 24) | (bytes[offset + 1] << 16) | (bytes[offset + 2] << 8) | bytes[offset + 3];
}

uint32_t Uint16At(const std::vector<uint8_t>& bytes, size_t offset)
{
    return (bytes[offset] << 8) | bytes[offset + 1];
}

TEST_F(PsdWriter, WritesLayersThatReadBackOneByOne)
{
    const Picture bottom = test::VariedPicture(6, 4);
    Picture top = test::VariedPicture(6, 4);
    // A constant green makes the top layer differ from the bottom one, so swapped or repeated
    // layers would be noticed.
    for (test::Pixel& pixel : top.pixels)
        pixel.g = 9;
    QV_PsdWriter writer;
    ASSERT_EQ(0, writer.Open(Path().c_str()));
    writer.WriteHeader(6, 4);
    writer.WriteLayerRecord("Bottom", "norm", 255);
    writer.WriteLayerRecord("Top layer", "mul ", 255);
    WritePixels(writer, bottom);
    WritePixels(writer, top);
    ASSERT_EQ(0, writer.Finish());

    QV_PsdFile file;
    ASSERT_EQ(0, file.Open(Path().c_str()));
    ASSERT_EQ(2, file.CountLayers());
    EXPECT_EQ(QV_Rect(0, 0, 6, 4), file.Bounds());
    EXPECT_STREQ("Bottom", file.Layer(0)->name);
    EXPECT_STREQ("Top layer", file.Layer(1)->name);
    EXPECT_EQ(0, std::memcmp("mul ", file.Layer(1)->blendKey, 4));
    ASSERT_EQ(0, file.ReadLayer(fImage, 0));
    EXPECT_EQ(bottom, test::PictureOf(fImage));
    ASSERT_EQ(0, file.ReadLayer(fImage, 1));
    EXPECT_EQ(top, test::PictureOf(fImage));

    // The same through the entry point's layer syntax.
    ASSERT_EQ(0, Load(Path() + "*1*"));
    // The layer number between the asterisks counts from 0 at the bottom, as ReadLayer does.
    EXPECT_EQ(top, test::PictureOf(fImage));
}

TEST_F(PsdWriter, LaysOutRecordsChannelsAndLengthsAsTheFormatSays)
{
    QV_PsdWriter writer;
    ASSERT_EQ(0, writer.Open(Path().c_str()));
    writer.WriteHeader(1, 1);
    writer.WriteLayerRecord("Ab", "norm", 200);
    WritePixels(writer, test::VariedPicture(1, 1));
    ASSERT_EQ(0, writer.Finish());
    const std::vector<uint8_t> bytes = test::ReadBytes(Path());

    EXPECT_EQ(3u, Uint16At(bytes, 12));       // channels
    EXPECT_EQ(3u, Uint16At(bytes, 24));       // RGB
    // 26 bytes of header plus two empty sections of 4 length bytes each give 34.
    const size_t section = 34;                 // after header, colour data and resources
    const size_t info = section + 4;
    // The section length also counts the 4 bytes of the inner length field, so it is larger by
    // exactly 4 when nothing follows the layer info.
    EXPECT_EQ(Uint32At(bytes, section) - 4, Uint32At(bytes, info));
    EXPECT_EQ(1u, Uint16At(bytes, info + 4));  // layer count
    // Skips the 4-byte info length and the 2-byte layer count, which puts the first record at 44.
    size_t record = info + 6;
    EXPECT_EQ(1u, Uint32At(bytes, record + 8));   // bottom
    EXPECT_EQ(1u, Uint32At(bytes, record + 12));  // right
    EXPECT_EQ(4u, Uint16At(bytes, record + 16));
    // 0xFFFF is -1 in 16 bits, the transparency channel, written ahead of red, green and blue.
    const uint32_t ids[4] = { 0xFFFF, 0, 1, 2 };
    for (int c = 0; c < 4; ++c) {
        // Each channel entry is a 2-byte id and a 4-byte length, hence steps of 6 bytes.
        EXPECT_EQ(ids[c], Uint16At(bytes, record + 18 + c * 6));
        // Compression, one row count and a two-byte packed row.
        EXPECT_EQ(6u, Uint32At(bytes, record + 20 + c * 6));
    }
    // 18 bytes of rectangle and channel count, then four channel entries of 6 bytes.
    const size_t blend = record + 18 + 24;
    EXPECT_EQ(std::string("8BIMnorm"), std::string(bytes.begin() + blend, bytes.begin() + blend + 8));
    EXPECT_EQ(200, bytes[blend + 8]);
    // Extra data: mask length, blending ranges length, and the name padded to four bytes.
    EXPECT_EQ(12u, Uint32At(bytes, blend + 12));
    // The extra data is 12 bytes: two empty 4-byte lengths and a 4-byte name field. That field
    // holds the length 2, the two letters and one zero of padding.
    EXPECT_EQ((std::vector<uint8_t>{ 2, 'A', 'b', 0 }),
              std::vector<uint8_t>(bytes.begin() + blend + 24, bytes.begin() + blend + 28));

    // The merged image closes the file: compression 1, three counts of 2, three rows of white.
    const std::vector<uint8_t> merged = { 0, 1, 0, 2, 0, 2, 0, 2, 0, 255, 0, 255, 0, 255 };
    // Comparing from the end also proves that nothing follows the merged image. In each packed
    // row, 0 announces one literal byte and 255 is that byte.
    EXPECT_EQ(merged, std::vector<uint8_t>(bytes.end() - merged.size(), bytes.end()));
}

TEST_F(PsdWriter, PadsNamesToMultiplesOfFourAndCutsThemAt255Bytes)
{
    struct Case {
        std::string name;
        // Size of the whole name field, length byte included: "abcd" needs 1 + 4 = 5 bytes and is
        // padded to 8, while 300 letters are cut to 255 and fill 256 exactly.
        size_t field;
    };
    const Case cases[] = { { "", 4 }, { "abc", 4 }, { "abcd", 8 }, { std::string(300, 'n'), 256 } };
    for (const Case& c : cases) {
        QV_PsdWriter writer;
        ASSERT_EQ(0, writer.Open(Path().c_str()));
        writer.WriteHeader(1, 1);
        writer.WriteLayerRecord(c.name.c_str(), "norm", 255);
        WritePixels(writer, test::VariedPicture(1, 1));
        ASSERT_EQ(0, writer.Finish());
        const std::vector<uint8_t> bytes = test::ReadBytes(Path());
        // The record starts at 44; 18 fixed bytes, 24 of channel entries and 12 of blending data
        // lead to the extra data length at 98.
        const size_t extra = 44 + 18 + 24 + 12;
        // The 8 stands for the mask and blending range lengths, 4 bytes each, which come before
        // the name.
        EXPECT_EQ(8 + c.field, Uint32At(bytes, extra)) << c.name.size();
        QV_PsdFile file;
        ASSERT_EQ(0, file.Open(Path().c_str()));
        EXPECT_EQ(c.name.substr(0, 255), file.Layer(0)->name);
    }
}

TEST_F(PsdWriter, WritesAnEmptyLayerWhenGivenNone)
{
    QV_PsdWriter writer;
    ASSERT_EQ(0, writer.Open(Path().c_str()));
    writer.WriteHeader(3, 2);
    // No record was written, so Finish itself adds one transparent layer of the full 3 by 2 size.
    ASSERT_EQ(0, writer.Finish());
    QV_PsdFile file;
    ASSERT_EQ(0, file.Open(Path().c_str()));
    ASSERT_EQ(1, file.CountLayers());
    EXPECT_STREQ("Empty Layer", file.Layer(0)->name);
    ASSERT_EQ(0, file.ReadLayer(fImage, 0));
    for (const test::Pixel& pixel : test::PictureOf(fImage).pixels)
        EXPECT_EQ(Bgra(0, 0, 0, 0), pixel);
}

TEST_F(PsdWriter, GrowsPastTwoHundredFiftySixLayers)
{
    QV_PsdWriter writer;
    ASSERT_EQ(0, writer.Open(Path().c_str()));
    writer.WriteHeader(1, 1);
    const int layers = 300;
    for (int i = 0; i < layers; ++i)
        writer.WriteLayerRecord(std::to_string(i).c_str(), "norm", 255);
    for (int i = 0; i < layers; ++i) {
        Picture picture = test::VariedPicture(1, 1);
        // The index is spread over blue and green so that each layer is unique: 255 gives (255, 0)
        // and 256 gives (0, 1).
        picture.pixels[0] = Bgra(i & 255, i >> 8, 7, 255);
        WritePixels(writer, picture);
    }
    ASSERT_EQ(0, writer.Finish());
    QV_PsdFile file;
    ASSERT_EQ(0, file.Open(Path().c_str()));
    ASSERT_EQ(layers, file.CountLayers());
    for (int i : { 0, 255, 256, 299 }) {
        ASSERT_EQ(0, file.ReadLayer(fImage, i));
        EXPECT_EQ(Bgra(i & 255, i >> 8, 7, 255), test::PictureOf(fImage).At(0, 0)) << i;
    }
}

TEST_F(PsdWriter, ReportsBrokenCallsAndLeavesTheOldFileInPlace)
{
    test::WriteFile(Path(), "old");
    {
        QV_PsdWriter writer;
        ASSERT_EQ(0, writer.Open(Path().c_str()));
        writer.WriteHeader(4, 4);
        writer.WriteLayerRecord("wrong size", "norm", 255);
        // The header promised 4 by 4, so a picture 3 pixels wide does not fit.
        WritePixels(writer, test::VariedPicture(3, 4));
        EXPECT_EQ(-7, writer.Finish());
    }
    {
        // A record without pixels.
        QV_PsdWriter writer;
        ASSERT_EQ(0, writer.Open(Path().c_str()));
        writer.WriteHeader(4, 4);
        writer.WriteLayerRecord("no pixels", "norm", 255);
        EXPECT_EQ(-7, writer.Finish());
    }
    {
        // Dropped before Finish.
        QV_PsdWriter writer;
        ASSERT_EQ(0, writer.Open(Path().c_str()));
        writer.WriteHeader(4, 4);
    }
    EXPECT_EQ("old", test::ReadFile(Path()));
    // Only out.psd is left, so none of the three abandoned writers leaves a temporary file behind.
    EXPECT_EQ(1u, fFolder.Entries().size());

    QV_PsdWriter writer;
    EXPECT_EQ(-5, writer.Open(fFolder.Join("missing/out.psd").c_str()));
    // Calls after a failed Open must be harmless, and Finish still has to report the failure.
    writer.WriteHeader(1, 1);
    EXPECT_EQ(-7, writer.Finish());
}

}  // namespace
