/*
 * Makes small movies with the platform writer, reads them back and judges each picture by the
 * frame number its colour carries. The fixture's tests mostly drive QV_AviReader directly; the
 * QV_Movie tests check which reader is chosen for a file, what a movie with nothing open answers,
 * and how damaged or unsuitable files are met. Some tests patch header fields in the written
 * bytes, so they depend on the fixed layout of AVI chunks. QuickTimeAvailable is shared global
 * state, changed through ScopedQuickTime, which puts the old value back.
 */
#include "framework/media/moviefiles/qv_avireader.h"

#include "framework/media/moviefiles/qv_movie.h"
#include "framework/graphics/images/qv_palette.h"
#include "tests/framework/media/moviefiles/movietestsupport.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

// Uncompressed frames keep PaintFrame's colours exact. With a time scale of 25 the reader reports
// 25 frames per second. Other tests take this setup and replace the encoder, container or pixel
// format.
Platform::MovieWriterSetup RawAvi(int width, int height)
{
    Platform::MovieWriterSetup setup;
    setup.encoder = "rawvideo";
    setup.width = width;
    setup.height = height;
    setup.timeScale = 25;
    return setup;
}

// Every test gets its own folder with a movie of 100 numbered frames, below PaintFrame's limit of
// 128. fTarget describes the pixels of fImage, so the image has to live as long as reads go to the
// target.
class QV_AviReaderTest : public ::testing::Test {
protected:
    QV_AviReaderTest()
    {
        fPath = fFolder.Join("hundred.avi");
        EXPECT_TRUE(test::WritePlatformMovie(fPath, RawAvi(4, 4), 100));
        fImage.Allocate(4, 4, 32);
        fImage.GetPixelBuffer(fTarget);
    }

    test::TempFolder fFolder;
    std::string fPath;
    QV_PlatformImage fImage;
    QV_PixelBuffer fTarget;
};

} // namespace

TEST_F(QV_AviReaderTest, FrameNumbersPastTheEndStartAgainAndNegativeOnesReadNothing)
{
    QV_AviReader reader;
    ASSERT_TRUE(reader.Open(fPath.c_str()));
    EXPECT_EQ(reader.fLength, 100);
    EXPECT_EQ(reader.fCurrentFrame, -1);
    EXPECT_FLOAT_EQ(reader.fFramesPerSecond, 25.0f);
    // 250 wraps twice round the 100 frames: 250 - 2 * 100 = 50. Frame 50 has blue 100 and green
    // 155, which FrameNumberOf turns back into (100 + 100 + 2) / 4 = 50.
    ASSERT_TRUE(reader.ReadFrame(250, fTarget));
    EXPECT_EQ(test::FrameNumberOf(fTarget.PixelAt(1, 1)), 50);
    EXPECT_EQ(reader.fCurrentFrame, 50);
    // Paints a known picture over the target first, so that a refused read that still touched the
    // pixels would show.
    test::PaintFrame(fTarget, 7);
    EXPECT_FALSE(reader.ReadFrame(-1, fTarget));
    EXPECT_EQ(test::FrameNumberOf(fTarget.PixelAt(1, 1)), 7);
    EXPECT_EQ(reader.fCurrentFrame, 50);
}

TEST_F(QV_AviReaderTest, AStreamThatStartsLateWrapsToItsOwnFirstFrame)
{
    // The stream header's start field (after type, handler, flags, priority, language,
    // initial frames, scale and rate) moved to frame 10.
    std::string file = test::ReadFile(fPath);
    // A chunk is a four-byte tag, a four-byte size and then its body, hence the + 8. The start
    // field lies 28 bytes into the body: five fields of four bytes, two of two bytes, then the
    // rate's four.
    size_t header = file.find("strh");
    ASSERT_NE(header, std::string::npos);
    ASSERT_EQ(file.compare(header + 8, 4, "vids"), 0);
    uint32_t start = 10;
    std::memcpy(&file[header + 8 + 28], &start, 4);
    std::string late = fFolder.Join("late.avi");
    test::WriteFile(late, file);

    QV_AviReader reader;
    ASSERT_TRUE(reader.Open(late.c_str()));
    // The late start must not shift the picture: 250 still gives 250 - 2 * 100 = 50, counted from
    // the stream's first frame, not 40 or 60.
    ASSERT_TRUE(reader.ReadFrame(250, fTarget));
    EXPECT_EQ(test::FrameNumberOf(fTarget.PixelAt(0, 0)), 50);
}

TEST_F(QV_AviReaderTest, PalettedFramesShowTheirOwnColours)
{
    Platform::MovieWriterSetup setup = RawAvi(2, 2);
    setup.pixelFormat = "pal8";
    setup.depth = 8;
    // Palette entries hold red, green and blue from the high bytes down, while pixels in memory
    // start with blue. So 0xFF123456 is expected back as the bytes 0x56, 0x34, 0x12.
    setup.palette[3] = 0xFF123456;
    std::string path = fFolder.Join("own palette.avi");
    Platform::MovieWriter writer;
    ASSERT_EQ(writer.Open(path.c_str(), setup), 0);
    const uint8_t indices[4] = { 3, 3, 3, 3 };
    ASSERT_TRUE(writer.AddFrame(indices, 2));
    ASSERT_TRUE(writer.Finish());

    QV_AviReader reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    ASSERT_TRUE(reader.ReadFrame(0, fTarget));
    const uint8_t* pixel = fTarget.PixelAt(1, 1);
    EXPECT_EQ(pixel[0], 0x56);
    EXPECT_EQ(pixel[1], 0x34);
    EXPECT_EQ(pixel[2], 0x12);
    EXPECT_EQ(pixel[3], 255);
}

TEST_F(QV_AviReaderTest, FramesAreConvertedToTheTargetsDepth)
{
    QV_AviReader reader;
    ASSERT_TRUE(reader.Open(fPath.c_str()));
    // Frame 20 has blue 40, green 215 and red 90. Only 24 bits can hold these exactly; the smaller
    // depths are compared with a tolerance.
    for (int depth : { 8, 15, 16, 24 }) {
        test::MovieTestImage image(4, 4, depth);
        const QV_PixelBuffer& target = image.buffer;
        ASSERT_TRUE(reader.ReadFrame(20, target)) << depth;
        const uint8_t* pixel = target.PixelAt(1, 1);
        switch (depth) {
        case 8: {
            uint32_t color = DefaultPalette().Colors()[pixel[0]];
            EXPECT_NEAR(color & 255, 40, 40);
            EXPECT_NEAR(color >> 16 & 255, 90, 40);
            break;
        }
        case 15:
        case 16: {
            uint16_t value = static_cast<uint16_t>(pixel[0] | pixel[1] << 8);
            // Blue is the low five bits at both 15 and 16 bits, so one check serves both. 40 is
            // stored as 5 and comes back as 5 << 3 = 40; the tolerance of 8 is one step of that
            // scale.
            int blue = (value & 31) << 3;
            EXPECT_NEAR(blue, 40, 8) << depth;
            break;
        }
        case 24:
            EXPECT_EQ(pixel[0], 40);
            EXPECT_EQ(pixel[1], 215);
            EXPECT_EQ(pixel[2], 90);
            break;
        }
    }
}

TEST_F(QV_AviReaderTest, OnlyAviFilesOpenAndQuickTimeTakesOverTheRest)
{
    Platform::MovieWriterSetup setup = RawAvi(4, 4);
    // The content is QuickTime and only the name says AVI, so the reader has to go by the bytes
    // and not by the extension.
    setup.container = "mov";
    setup.encoder = "qtrle";
    std::string disguised = fFolder.Join("really a quicktime movie.avi");
    ASSERT_TRUE(test::WritePlatformMovie(disguised, setup, 3));
    QV_AviReader reader;
    EXPECT_FALSE(reader.Open(disguised.c_str()));
    EXPECT_FALSE(reader.ReadFrame(0, fTarget));

    QV_Movie movie;
    {
        // The inner scope ends before QuickTime is switched on below, so each guard restores the
        // value it found. The same QV_Movie must open after its first attempt failed.
        test::ScopedQuickTime quickTime(false);
        EXPECT_FALSE(movie.Open(disguised.c_str()));
    }
    test::ScopedQuickTime quickTime(true);
    ASSERT_TRUE(movie.Open(disguised.c_str()));
    EXPECT_EQ(movie.fAviReader, nullptr);
    ASSERT_NE(movie.fQtReader, nullptr);
    EXPECT_EQ(movie.FrameCount(), 3);
    ASSERT_TRUE(movie.ReadFrame(fTarget, 2));
    EXPECT_EQ(test::FrameNumberOf(fTarget.PixelAt(3, 3)), 2);
}

TEST(QV_MovieTest, NothingOpenAnswersEightByEightAtThirtyFramesPerSecondAndOneFrame)
{
    QV_Movie movie;
    EXPECT_EQ(movie.Width(), 8);
    EXPECT_EQ(movie.Height(), 8);
    EXPECT_FLOAT_EQ(movie.FrameRate(), 30.0f);
    EXPECT_EQ(movie.FrameCount(), 1);
    EXPECT_FALSE(movie.ReadFrame(QV_PixelBuffer(), 0));

    test::TempFolder folder;
    std::string text = folder.Join("notes.avi");
    test::WriteFile(text, "RIFF\x20\0\0\0AVI LIST garbage garbage garbage");
    test::ScopedQuickTime quickTime(true);
    for (const std::string& path : { text, folder.Join("missing.mov"), folder.Join("picture.png"), std::string() })
        EXPECT_FALSE(movie.Open(path.c_str())) << path;
    // Failed opens must leave the answers of a movie with nothing open in place.
    EXPECT_EQ(movie.Width(), 8);
}

TEST(QV_MovieTest, MovieKindsHaveTheirExtensions)
{
    EXPECT_EQ(MovieFormatExtension(0), "avi");
    EXPECT_EQ(MovieFormatExtension(1), "mov");
    EXPECT_EQ(MovieFormatExtension(2), "");
    EXPECT_EQ(MovieFormatExtension(-1), "");
}

TEST(QV_MovieTest, DamagedMoviesOpenOrFailWithoutHarm)
{
    test::TempFolder folder;
    test::ScopedQuickTime quickTime(true);
    Platform::MovieWriterSetup avi = RawAvi(8, 8);
    avi.encoder = "mjpeg";
    Platform::MovieWriterSetup mov = RawAvi(8, 8);
    mov.container = "mov";
    mov.encoder = "qtrle";
    std::string sources[] = { folder.Join("source.avi"), folder.Join("source.mov") };
    ASSERT_TRUE(test::WritePlatformMovie(sources[0], avi, 6));
    ASSERT_TRUE(test::WritePlatformMovie(sources[1], mov, 6));
    test::MovieTestImage target(8, 8);
    // A fixed seed gives the same sequence of damage on every run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (const std::string& source : sources) {
        std::string whole = test::ReadFile(source);
        for (int round = 0; round < 40; ++round) {
            std::string damaged = whole;
            // Every fourth round also cuts the file at a random length. That may leave nothing at
            // all, which is why the loop below checks for an empty string before it takes a
            // remainder by the size.
            if (round % 4 == 3)
                damaged.resize(next() % damaged.size());
            for (int flip = 0; flip < 12 && !damaged.empty(); ++flip)
                damaged[next() % damaged.size()] = static_cast<char>(next() >> 16);
            std::string path = folder.Join(source.substr(source.size() - 4) == ".avi" ? "damaged.avi" : "damaged.mov");
            test::WriteFile(path, damaged);
            QV_Movie movie;
            if (!movie.Open(path.c_str()))
                continue;
            // Runs from one before the first frame to one past the last. The results are ignored,
            // since a damaged frame may read or fail; the test passes by getting to its end.
            for (int n = -1; n <= movie.FrameCount(); ++n)
                movie.ReadFrame(target.buffer, n);
        }
    }
    SUCCEED();
}

TEST_F(QV_AviReaderTest, AHeaderPromisingBillionsOfFramesStillGivesAPositiveCount)
{
    // The main header's total frames and the stream header's length both claim 0xFFFFFFF0.
    std::string file = test::ReadFile(fPath);
    // As a signed 32-bit number this would be -16. The count is expected to stop at INT32_MAX
    // instead.
    const uint32_t length = 0xFFFFFFF0u;
    size_t streamHeader = file.find("strh");
    size_t mainHeader = file.find("avih");
    ASSERT_NE(streamHeader, std::string::npos);
    ASSERT_NE(mainHeader, std::string::npos);
    std::memcpy(&file[streamHeader + 8 + 32], &length, 4);
    std::memcpy(&file[mainHeader + 8 + 16], &length, 4);
    std::string damaged = fFolder.Join("damaged.avi");
    test::WriteFile(damaged, file);

    QV_Movie movie;
    ASSERT_TRUE(movie.Open(damaged.c_str()));
    ASSERT_NE(movie.fAviReader, nullptr);
    EXPECT_EQ(movie.FrameCount(), INT32_MAX);
    ASSERT_TRUE(movie.ReadFrame(fTarget, 50));
    EXPECT_EQ(test::FrameNumberOf(fTarget.PixelAt(1, 1)), 50);
    // Frames the file does not hold read nothing.
    test::PaintFrame(fTarget, 7);
    // With the huge count 250 is within range, so it does not wrap to 50 as it does with a true
    // header, and the read fails for want of data.
    EXPECT_FALSE(movie.ReadFrame(fTarget, 250));
    EXPECT_EQ(test::FrameNumberOf(fTarget.PixelAt(1, 1)), 7);
}

// Image layers and material textures open movies named by documents.
TEST(QV_MovieTest, APipeOrADeviceNamedAsAMovieFailsAtOnce)
{
    test::TempFolder folder;
    std::string pipe = folder.Join("clip.avi");
    // Opening a pipe for reading normally waits until someone writes to it, so a plain open would
    // hang the test here. The device behind the link below never comes to an end.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string device = folder.Join("device.mov");
    ASSERT_EQ(symlink("/dev/zero", device.c_str()), 0);
    for (const std::string& path : {pipe, device}) {
        QV_Movie movie;
        EXPECT_FALSE(movie.Open(path.c_str())) << path;
        EXPECT_EQ(movie.FrameCount(), 1) << path;
    }
}
