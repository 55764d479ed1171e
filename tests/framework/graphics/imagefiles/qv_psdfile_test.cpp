// Tests for reading single layers of layered Photoshop files.
#include "framework/graphics/imagefiles/qv_psdfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/framework/graphics/imagefiles/imagefilestestsupport.h"

namespace {

using test::Bgra;
using test::Picture;

// Opens layered Photoshop files, checks the index built from their layer records, and decodes
// single layers into the fixture's image. Open must succeed before layers can be read; SetUp does
// this for the shared four-layer file, while tests of other files open their own. Failures come
// back as codes: -2 for a layer index out of range, -5 for a file or layer that cannot be read.
class PsdFile : public test::ImageFileTest {
protected:
    void SetUp() override
    {
        test::ImageFileTest::SetUp();
        ASSERT_EQ(0, fFile.Open(test::ImageFixture("layers.psd").c_str()));
    }

    // A failed read is recorded with the layer number but does not stop the test; the picture then
    // shows whatever fImage holds.
    Picture ReadLayer(int n)
    {
        EXPECT_EQ(0, fFile.ReadLayer(fImage, n)) << n;
        return test::PictureOf(fImage);
    }

    QV_PsdFile fFile;
};

TEST_F(PsdFile, IndexesEveryLayerWithItsRectangleNamesAndSection)
{
    ASSERT_EQ(4, fFile.CountLayers());
    EXPECT_EQ(QV_Rect(0, 0, 4, 3), fFile.Bounds());
    EXPECT_EQ(QV_Rect(0, 0, 4, 3), fFile.LayerBounds(0));
    // The right and bottom edges are exclusive: from 1 to 3 makes the layer 2 pixels wide.
    EXPECT_EQ(QV_Rect(1, 1, 3, 3), fFile.LayerBounds(1));
    // Indexes on either side of 0 to 3 give an empty rectangle instead of failing.
    EXPECT_EQ(QV_Rect(), fFile.LayerBounds(-1));
    EXPECT_EQ(QV_Rect(), fFile.LayerBounds(4));
    EXPECT_STREQ("Background", fFile.Layer(0)->name);
    EXPECT_STREQ("Half", fFile.Layer(1)->name);
    // The Unicode name comes back as UTF-8 and is kept apart from the plain name, which may differ
    // from it.
    EXPECT_STREQ("H\xC3\xA4lfte \xE2\x9C\x93", fFile.Layer(1)->unicodeName);
    EXPECT_EQ(0u, fFile.Layer(1)->sectionType);
    EXPECT_EQ(3u, fFile.Layer(3)->sectionType);
    EXPECT_EQ(128, fFile.Layer(1)->opacity);
    EXPECT_EQ(0, std::memcmp("norm", fFile.Layer(1)->blendKey, 4));
    EXPECT_EQ(20u, fFile.Layer(2)->maskLength);
}

TEST_F(PsdFile, ReadsARawLayerWithoutTransparencyAsSolid)
{
    const Picture picture = ReadLayer(0);
    ASSERT_EQ(4, picture.width);
    ASSERT_EQ(3, picture.height);
    // Bgra takes blue, green, red, alpha. The layer stores no transparency, so alpha is filled in
    // as 255.
    EXPECT_EQ(Bgra(1, 5, 200, 255), picture.At(0, 0));
    EXPECT_EQ(Bgra(1, 6, 13, 255), picture.At(3, 1));
    EXPECT_EQ(Bgra(9, 7, 0, 255), picture.At(2, 2));
}

TEST_F(PsdFile, ReadsARunLengthLayerScaledByItsOpacity)
{
    const Picture picture = ReadLayer(1);
    ASSERT_EQ(2, picture.width);
    // The layer opacity of 128 scales alpha only: opaque pixels come out at 128, transparent ones
    // stay at 0, and red stays 100 in both.
    EXPECT_EQ(Bgra(50, 7, 100, 128), picture.At(0, 0));
    EXPECT_EQ(Bgra(60, 7, 100, 0), picture.At(1, 0));
    EXPECT_EQ(Bgra(80, 7, 100, 128), picture.At(1, 1));
}

TEST_F(PsdFile, StepsOverMaskChannelsByTheirRecordedLength)
{
    // The mask channel comes first and is smaller than the layer: the colour channels after it
    // still read from their own data.
    const Picture picture = ReadLayer(2);
    ASSERT_EQ(2, picture.width);
    EXPECT_EQ(Bgra(0, 5, 1, 255), picture.At(0, 0));
    EXPECT_EQ(Bgra(0, 8, 4, 255), picture.At(1, 1));
}

TEST_F(PsdFile, AnswersEmptyLayersAndMissingOnesWithTheirCodes)
{
    // Layer 3 is in the index but has no pixels, hence -5; 4 and -1 name no layer at all, hence
    // -2.
    EXPECT_EQ(-5, fFile.ReadLayer(fImage, 3));
    EXPECT_EQ(-2, fFile.ReadLayer(fImage, 4));
    EXPECT_EQ(-2, fFile.ReadLayer(fImage, -1));
}

TEST_F(PsdFile, ReadsIndexedFilesAndGzipCompressedOnes)
{
    QV_PsdFile indexed;
    ASSERT_EQ(0, indexed.Open(test::ImageFixture("indexed.psd").c_str()));
    ASSERT_EQ(0, indexed.ReadLayer(fImage, 0));
    EXPECT_EQ(Bgra(5, 7, 9, 255), test::PictureOf(fImage).At(0, 0));
    EXPECT_EQ(Bgra(4, 6, 8, 255), test::PictureOf(fImage).At(1, 0));

    test::TempFolder folder;
    // The packed copy keeps the .psd ending, so the compression has to be recognised from the
    // contents.
    const std::string packed = folder.Join("layers.psd");
    const std::string bytes = test::ReadFile(test::ImageFixture("layers.psd"));
    gzFile out = gzopen(packed.c_str(), "wb");
    ASSERT_NE(nullptr, out);
    ASSERT_EQ(int(bytes.size()), gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())));
    // Closing writes out the remaining compressed data, so it must come before the file is read
    // back.
    gzclose(out);
    // Makes sure the file on disk really differs from the plain one; otherwise the test would
    // prove nothing about gzip.
    ASSERT_NE(bytes, test::ReadFile(packed));
    QV_PsdFile compressed;
    ASSERT_EQ(0, compressed.Open(packed.c_str()));
    ASSERT_EQ(0, compressed.ReadLayer(fImage, 1));
    EXPECT_EQ(ReadLayer(1), test::PictureOf(fImage));
}

TEST_F(PsdFile, RefusesOtherColourModesVersionsAndBrokenStructure)
{
    const std::vector<uint8_t> original = test::ReadBytes(test::ImageFixture("layers.psd"));
    // Each patch overwrites bytes at one offset in a fresh copy. The header takes 26 bytes, then
    // come the colour data length at 26 and the resources length at 30; with no colour data, the
    // first resource block starts at 34.
    const test::BytePatch patches[] = {
        { "signature", 0, { '8', 'B', 'P', 'X' } },
        { "version 2", 4, { 0, 2 } },
        { "colour mode 4 (CMYK)", 24, { 0, 4 } },
        { "colour data of 100 bytes", 26, { 0, 0, 0, 100 } },
        { "resource block without 8BIM", 34, { 'x' } },
        { "resources longer than their blocks", 30, { 0, 0, 0, 13 } },
    };
    test::TempFolder folder;
    for (const test::BytePatch& patch : patches) {
        test::WriteBytes(folder.Join("bad.psd"), test::Patched(original, patch));
        QV_PsdFile file;
        EXPECT_EQ(-5, file.Open(folder.Join("bad.psd").c_str())) << patch.what;
        EXPECT_EQ(0, file.CountLayers()) << patch.what;
        // A failed Open leaves no layers, so even index 0 is out of range.
        EXPECT_EQ(-2, file.ReadLayer(fImage, 0)) << patch.what;
    }
    QV_PsdFile missing;
    EXPECT_EQ(-5, missing.Open(folder.Join("none.psd").c_str()));

    // Paths named by documents: a pipe or a device fails at once.
    std::string pipe = folder.Join("pipe.psd");
    // Nobody writes to this pipe, so an ordinary blocking open for reading would hang the test;
    // /dev/zero would never reach an end.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : { pipe, std::string("/dev/zero"), folder.Path() }) {
        QV_PsdFile other;
        EXPECT_EQ(-5, other.Open(path.c_str())) << path;
    }
}

TEST_F(PsdFile, RefusesLayersOfMoreThanFourChannels)
{
    QV_PsdFile file;
    ASSERT_EQ(0, file.Open(test::ImageFixture("five_channels.psd").c_str()));
    // Opening still indexes all five channels; only reading the pixels is refused.
    ASSERT_EQ(5, file.Layer(0)->ChannelCount());
    EXPECT_EQ(-5, file.ReadLayer(fImage, 0));
}

}  // namespace
