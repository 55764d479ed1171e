// The AVI compressor table and the chooser that answers at once until the dialogs exist.
#include "framework/media/moviefiles/avicompressor.h"

#include "framework/media/moviefiles/qv_aviwriter.h"
#include "tests/framework/media/moviefiles/movietestsupport.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class AviCompressorTest : public ::testing::Test {
protected:
    // The chooser and the saved options are globals, so they are set back before each test;
    // otherwise an export in one test would decide what the next one finds. A null chooser selects
    // the built-in answer that needs no dialog.
    AviCompressorTest()
    {
        SetAviCompressorChooser(nullptr);
        SavedAviOptions = AviCompressOptions();
        SavedAviOptionsHeld = false;
    }
    ~AviCompressorTest() override
    {
        SavedAviOptions = AviCompressOptions();
        SavedAviOptionsHeld = false;
    }
};

} // namespace

// Motion JPEG has to stay at index 0, because that is the compressor default options name.
TEST_F(AviCompressorTest, MotionJpegComesFirstAndEveryListedEncoderFitsAnAvi)
{
    ASSERT_GE(CountAviCompressors(), 1);
    EXPECT_STREQ(AviCompressorAt(0)->name, "Motion JPEG");
    EXPECT_STREQ(AviCompressorAt(0)->encoder, "mjpeg");
    EXPECT_EQ(FindAviCompressor("mjpeg", ""), 0);
    std::set<std::string> names;
    for (int32_t i = 0; i < CountAviCompressors(); ++i) {
        const AviCompressor* compressor = AviCompressorAt(i);
        ASSERT_NE(compressor, nullptr);
        EXPECT_TRUE(Platform::ContainerTakesEncoder("avi", compressor->encoder)) << compressor->name;
        // Looking up an entry's encoder and pixel format must lead back to the same index. Two
        // entries with the same pair would fail here, as one lookup cannot give both indices.
        EXPECT_EQ(FindAviCompressor(compressor->encoder, compressor->pixelFormat), i) << compressor->name;
        names.insert(compressor->name);
    }
    // A set drops duplicates, so equal counts mean that every name in the list is different.
    EXPECT_EQ(names.size(), static_cast<size_t>(CountAviCompressors()));
    EXPECT_EQ(AviCompressorAt(-1), nullptr);
    EXPECT_EQ(AviCompressorAt(CountAviCompressors()), nullptr);
    EXPECT_EQ(FindAviCompressor("no such encoder", ""), -1);
    EXPECT_EQ(FindAviCompressor(nullptr, nullptr), -1);
}

// The chooser offers the quality only where the encoder follows it.
TEST_F(AviCompressorTest, OnlyLossyCompressorsTakeAQuality)
{
    const struct {
        const char* encoder;
        bool takesQuality;
    } cases[] = { { "mjpeg", true }, { "mpeg4", true }, { "rawvideo", false }, { "huffyuv", false }, { "zlib", false } };
    for (const auto& c : cases) {
        const int32_t index = FindAviCompressor(c.encoder, "");
        ASSERT_GE(index, 0) << c.encoder;
        EXPECT_EQ(AviCompressorAt(index)->takesQuality, c.takesQuality) << c.encoder;
    }
}

// The chooser returns true, as if the user had agreed, and leaves the options as they came: first
// the defaults, 0 and -1, then values that differ from them, so that a chooser resetting to the
// defaults would be noticed.
TEST_F(AviCompressorTest, WithoutADialogTheChooserAnswersAtOnceKeepingWhatItWasOffered)
{
    AviCompressOptions options;
    EXPECT_TRUE(ChooseAviCompressor(options, nullptr));
    EXPECT_EQ(options.compressor, 0);
    EXPECT_EQ(options.quality, -1);
    options.compressor = FindAviCompressor("rawvideo", "");
    options.quality = 5000;
    EXPECT_TRUE(ChooseAviCompressor(options, nullptr));
    EXPECT_EQ(options.compressor, FindAviCompressor("rawvideo", ""));
    EXPECT_EQ(options.quality, 5000);
}

TEST_F(AviCompressorTest, AnExportThatShowsTheChooserWritesMotionJpegWithoutAsking)
{
    test::TempFolder folder;
    const std::string path = folder.Join("export.avi");
    QV_AviWriter writer;
    ASSERT_EQ(writer.Open(path.c_str(), 24, 2, AviFrameFormat{ 16, 8, 32 }, nullptr, false), 0);
    test::MovieTestImage image(16, 8, 32);
    EXPECT_TRUE(writer.AddFrame(image.buffer));
    EXPECT_TRUE(writer.AddFrame(image.buffer));
    EXPECT_TRUE(writer.Close());
    // The fixture set this to false, so the export itself must have saved the chooser's answer.
    EXPECT_TRUE(SavedAviOptionsHeld);
    EXPECT_EQ(SavedAviOptions.compressor, 0);
    // Read after Close, when the file is complete, so the codec comes from the written file and
    // not from the writer's settings.
    EXPECT_EQ(test::ReadVideoStreamFacts(path).codec, AV_CODEC_ID_MJPEG);
}
