/*
 * Writes small movies with MovieWriter and mostly reads them back with MovieReader, so a round
 * trip checks both sides at once. WriteMovie runs the needed order of Open, AddFrame for each
 * frame and Finish, with SolidFrame giving every frame a colour that tells its number. Other tests
 * cover which encoders, depths and containers go together, which paths the reader refuses, and
 * that the number of threads does not change the bytes. The files go into a temporary folder made
 * by each test.
 */
#include "platform/media/platform_moviewriter.h"

#include "platform/media/platform_moviereader.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

// Frame k of a test movie: every pixel B = 20 k, G = 255 - 20 k, R = 100, A = alpha.
std::vector<uint8_t> SolidFrame(int width, int height, int k, uint8_t alpha = 255)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        // Frame 9 gets blue 180 and green 75. The value fits a byte up to k = 12, which gives 240;
        // 13 would wrap round, so longer movies need a smaller step.
        pixels[i] = static_cast<uint8_t>(20 * k);
        pixels[i + 1] = static_cast<uint8_t>(255 - 20 * k);
        pixels[i + 2] = 100;
        pixels[i + 3] = alpha;
    }
    return pixels;
}

bool WriteMovie(const std::string& path, Platform::MovieWriterSetup setup, int frames, uint8_t alpha = 255)
{
    Platform::MovieWriter writer;
    // Open returns 0 on success and a negative code otherwise, unlike AddFrame and Finish, which
    // return true on success.
    if (writer.Open(path.c_str(), setup) != 0)
        return false;
    for (int k = 0; k < frames; ++k) {
        std::vector<uint8_t> pixels = SolidFrame(setup.width, setup.height, k, alpha);
        if (!writer.AddFrame(pixels.data(), setup.width * 4))
            return false;
    }
    // The movie counts as written only if finishing works too, since frames may still be held back
    // until then.
    return writer.Finish();
}

void ExpectPixelNear(const uint8_t* pixel, int blue, int green, int red, int alpha, int tolerance)
{
    EXPECT_NEAR(pixel[0], blue, tolerance);
    EXPECT_NEAR(pixel[1], green, tolerance);
    EXPECT_NEAR(pixel[2], red, tolerance);
    // Alpha has to match exactly even where the colours get a tolerance.
    EXPECT_EQ(pixel[3], alpha);
}

} // namespace

TEST(PlatformMovieWriterTest, EncodersTakeTheDepthsTheyListOrConvertFromAll)
{
    // The same encoder can give different answers by pixel format and depth: rawvideo with pal8
    // takes 8 bits but not 32, and zlib takes 24 but not 32.
    struct Case {
        const char* encoder;
        const char* format;
        int depth;
        bool takes;
    } cases[] = {
        { "mjpeg", "", 32, true },      { "mjpeg", "", 8, true },       { "rawvideo", "", 8, true },
        { "zlib", "", 32, false },      { "zlib", "", 24, true },       { "smc", "", 24, false },
        { "smc", "", 8, true },         { "huffyuv", "", 32, true },    { "huffyuv", "", 8, false },
        { "rawvideo", "pal8", 32, false }, { "rawvideo", "pal8", 8, true }, { "msvideo1", "", 32, true },
        { "qtrle", "", 32, true },      { "mjpeg", "", 16, false },     { "no such encoder", "", 32, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::EncoderTakesDepth(c.encoder, c.format, c.depth), c.takes) << c.encoder << " " << c.depth;
    EXPECT_TRUE(Platform::ContainerTakesEncoder("avi", "mjpeg"));
    // The encoder is the same in this line and the next, so the container alone decides.
    EXPECT_FALSE(Platform::ContainerTakesEncoder("avi", "qtrle"));
    EXPECT_TRUE(Platform::ContainerTakesEncoder("mov", "qtrle"));
}

TEST(PlatformMovieWriterTest, AnAviOfMotionJpegFramesReadsBackFrameByFrame)
{
    test::TempFolder folder;
    std::string path = folder.Join("out.avi");
    Platform::MovieWriterSetup setup;
    setup.width = 32;
    setup.height = 16;
    // The frame duration keeps its default, and the rate of 24 read back below shows that this is
    // one unit of the time scale.
    setup.timeScale = 24;
    setup.quality = 95;
    ASSERT_TRUE(WriteMovie(path, setup, 10));

    Platform::MovieReader reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    EXPECT_EQ(reader.Width(), 32);
    EXPECT_EQ(reader.Height(), 16);
    EXPECT_EQ(reader.FrameCount(), 10);
    EXPECT_DOUBLE_EQ(reader.FrameRate(), 24.0);
    // Out of order, then on in order.
    for (int k : { 7, 2, 3, 4, 9, 0 }) {
        ASSERT_TRUE(reader.ReadFrame(k)) << k;
        // The offset picks row 5, column 7, at four bytes a pixel. JPEG loses some precision,
        // hence the tolerance of 6; it stays well below the 20 between neighbouring frames, so a
        // wrong frame is still noticed.
        ExpectPixelNear(reader.FramePixels() + 4 * (5 * 32 + 7), 20 * k, 255 - 20 * k, 100, 255, 6);
    }
    // Ten frames are numbered 0 to 9, so 10 is the first one past the end.
    EXPECT_FALSE(reader.ReadFrame(10));
    EXPECT_FALSE(reader.ReadFrame(-1));
}

TEST(PlatformMovieWriterTest, AMovieNamedInTheLibrarysProtocolFormDoesNotOpen)
{
    test::TempFolder folder;
    std::string path = folder.Join("out.avi");
    Platform::MovieWriterSetup setup;
    setup.width = 16;
    setup.height = 16;
    setup.timeScale = 24;
    ASSERT_TRUE(WriteMovie(path, setup, 2));
    Platform::MovieReader reader;
    // The plain path opens first, which shows that the file is good and that the form of the names
    // below is what gets refused. The concat and subfile names even point at this valid movie.
    ASSERT_TRUE(reader.Open(path.c_str()));
    // Names from documents must not reach the library's other protocols or the network.
    for (const std::string& name : { "concat:" + path + "|" + path, "subfile,,start,0,end,0,,:" + path,
                                     std::string("http://127.0.0.1:9/x.avi") }) {
        Platform::MovieReader other;
        EXPECT_FALSE(other.Open(name.c_str())) << name;
    }
}

TEST(PlatformMovieWriterTest, QuickTimeAnimationKeepsEveryPixelAndItsAlpha)
{
    test::TempFolder folder;
    std::string path = folder.Join("out.mov");
    Platform::MovieWriterSetup setup;
    setup.container = "mov";
    setup.encoder = "qtrle";
    setup.width = 8;
    setup.height = 8;
    setup.timeScale = 600;
    // A time scale of 600 with 25 units per frame gives 600 / 25 = 24 frames a second.
    setup.frameDuration = 25;
    setup.title = "Created in Kavo";
    ASSERT_TRUE(WriteMovie(path, setup, 4, 128));

    Platform::MovieReader reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    EXPECT_TRUE(reader.HasAlpha());
    EXPECT_EQ(reader.FrameCount(), 4);
    EXPECT_DOUBLE_EQ(reader.FrameRate(), 24.0);
    ASSERT_TRUE(reader.ReadFrame(3));
    // Pixel 63 is the last of the 8 by 8 frame, and frame 3 has blue 60 and green 195. QuickTime
    // Animation is lossless here, so the tolerance is 0.
    ExpectPixelNear(reader.FramePixels() + 4 * 63, 60, 195, 100, 128, 0);
}

TEST(PlatformMovieWriterTest, PalettedFramesReadBackInTheirOwnColours)
{
    test::TempFolder folder;
    std::string path = folder.Join("paletted.avi");
    Platform::MovieWriterSetup setup;
    setup.encoder = "rawvideo";
    setup.pixelFormat = "pal8";
    setup.depth = 8;
    setup.width = 4;
    setup.height = 2;
    // Palette entries hold alpha, red, green and blue from the highest byte down, while pixels are
    // read back with blue first. 0xFF102030 therefore becomes 0x30, 0x20, 0x10 with alpha 255.
    setup.palette[0] = 0xFF102030;
    setup.palette[7] = 0xFFC0B0A0;
    Platform::MovieWriter writer;
    ASSERT_EQ(writer.Open(path.c_str(), setup), 0);
    // At depth 8 a pixel is one byte, an index into the palette, so a row of four pixels takes 4
    // bytes.
    const uint8_t indices[8] = { 0, 7, 0, 7, 7, 7, 0, 0 };
    ASSERT_TRUE(writer.AddFrame(indices, 4));
    ASSERT_TRUE(writer.Finish());

    Platform::MovieReader reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    ASSERT_TRUE(reader.ReadFrame(0));
    ExpectPixelNear(reader.FramePixels(), 0x30, 0x20, 0x10, 255, 0);
    ExpectPixelNear(reader.FramePixels() + 4, 0xA0, 0xB0, 0xC0, 255, 0);
    // This is the last pixel of the second row, with index 0. The pixel above it has index 7, so
    // mixed up rows would show here.
    ExpectPixelNear(reader.FramePixels() + reader.FrameRowBytes() + 12, 0x30, 0x20, 0x10, 255, 0);
}

TEST(PlatformMovieWriterTest, RefusedDepthsAndBadSetupsLeaveNoFile)
{
    test::TempFolder folder;
    std::string path = folder.Join("refused.avi");
    Platform::MovieWriterSetup setup;
    setup.width = 8;
    setup.height = 8;
    setup.encoder = "zlib";
    Platform::MovieWriter writer;
    // A depth the encoder does not take has its own code, -2, apart from the -1 of the other
    // failures. The same writer can be tried again after each refusal.
    EXPECT_EQ(writer.Open(path.c_str(), setup), -2);
    setup.encoder = "no such encoder";
    EXPECT_EQ(writer.Open(path.c_str(), setup), -1);
    setup.encoder = "qtrle";
    EXPECT_EQ(writer.Open(path.c_str(), setup), -1) << "AVI cannot carry QuickTime Animation";
    setup.encoder = "mjpeg";
    setup.width = 0;
    EXPECT_EQ(writer.Open(path.c_str(), setup), -1);
    // Checked after four refusals of a path that could have been written, so none of them may
    // leave even an empty file behind.
    EXPECT_TRUE(folder.Entries().empty());
    // The width is valid again, so the missing folder is the only thing wrong with the next call.
    setup.width = 8;
    EXPECT_EQ(writer.Open(folder.Join("missing/out.avi").c_str(), setup), -1);
    // No Open has succeeded on this writer, so it has no movie to add to or to finish.
    EXPECT_FALSE(writer.AddFrame(SolidFrame(8, 8, 0).data(), 32));
    EXPECT_FALSE(writer.Finish());
}

TEST(PlatformMovieWriterTest, OnlyRegularFilesReachTheLibrary)
{
    test::TempFolder folder;
    Platform::MovieWriterSetup setup;
    setup.width = 16;
    setup.height = 16;
    setup.timeScale = 24;
    // A colon in the name is part of the name, not a protocol.
    std::string movie = folder.Join("take:1.avi");
    ASSERT_TRUE(WriteMovie(movie, setup, 2));
    std::string link = folder.Join("link.avi");
    // A link is judged by what it points to: this one leads to a regular file and opens, while the
    // link to the pipe below does not.
    ASSERT_EQ(symlink(movie.c_str(), link.c_str()), 0);
    for (const std::string& path : { movie, link }) {
        Platform::MovieReader reader;
        EXPECT_TRUE(reader.Open(path.c_str())) << path;
    }

    // Each of these would keep the library waiting or reading for good.
    std::string pipe = folder.Join("pipe.avi");
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does here. The reader has to notice the kind of file before it gets that far.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string pipeLink = folder.Join("pipe-link.avi");
    ASSERT_EQ(symlink(pipe.c_str(), pipeLink.c_str()), 0);
    for (const std::string& path : { pipe, pipeLink, std::string("/dev/zero"), std::string("/dev/urandom"),
                                     folder.Path() }) {
        Platform::MovieReader reader;
        EXPECT_FALSE(reader.Open(path.c_str())) << path;
    }
}

// Encoders that code each frame on its own may code on the library's threads: the bytes are those
// of one thread, and the frames the threads still hold come out when the movie is finished,
// however few were added.
TEST(PlatformMovieWriterTest, TheLibrarysOwnThreadsWriteTheBytesOfOneThreadAndEveryFrame)
{
    const struct {
        const char* container;
        const char* encoder;
        const char* pixelFormat;
        // PNG keeps every value, so its frames must match exactly; Motion JPEG gets the same
        // tolerance of 6 as above.
        int tolerance;
    } encoders[] = { { "mov", "png", "rgb24", 0 }, { "avi", "mjpeg", "", 6 } };
    test::TempFolder folder;
    for (const auto& e : encoders) {
        // One frame is fewer than the three threads asked for below, three is one for each, and
        // twelve keeps them busy for several rounds.
        for (int frames : { 1, 3, 12 }) {
            Platform::MovieWriterSetup setup;
            setup.container = e.container;
            setup.encoder = e.encoder;
            setup.pixelFormat = e.pixelFormat;
            // The frames are handed over as 32 bit pixels, while the PNG encoder is set to rgb24
            // and has to have them converted.
            setup.convertAnyDepth = true;
            setup.width = 24;
            setup.height = 16;
            setup.timeScale = 24;
            std::vector<std::string> files;
            // One thread comes first because its file is the reference, files[0]. Zero leaves the
            // number to the library and becomes files[1]; three becomes files[2].
            for (int threads : { 1, 0, 3 }) {
                setup.threads = threads;
                const std::string path = folder.Join(std::to_string(threads) + "." + e.container);
                ASSERT_TRUE(WriteMovie(path, setup, frames)) << e.encoder << " " << threads;
                // The bytes are taken right after writing, because the next frame count uses the
                // same path and overwrites the file.
                files.push_back(test::ReadFile(path));
                Platform::MovieReader reader;
                ASSERT_TRUE(reader.Open(path.c_str())) << e.encoder << " " << threads;
                EXPECT_EQ(reader.FrameCount(), frames) << e.encoder << " " << threads;
                for (int k = 0; k < frames; ++k) {
                    ASSERT_TRUE(reader.ReadFrame(k)) << e.encoder << " " << threads << " frame " << k;
                    ExpectPixelNear(reader.FramePixels() + 4 * (3 * 24 + 5), 20 * k, 255 - 20 * k, 100, 255,
                                    e.tolerance);
                }
            }
            // Compared inside EXPECT_TRUE so that a mismatch does not print two whole movies into
            // the test log.
            EXPECT_TRUE(files[0] == files[1]) << e.encoder << ", " << frames << " frames: automatic";
            EXPECT_TRUE(files[0] == files[2]) << e.encoder << ", " << frames << " frames: three";
        }
    }
}
