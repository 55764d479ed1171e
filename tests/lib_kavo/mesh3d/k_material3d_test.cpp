// Material pixels for a frame: still images through the cache or converted to the drawing depth,
// movie frames decoded once per change, a colour texture under a lone opacity map, and paths that
// name no regular file.
#include "lib_kavo/mesh3d/k_material3d.h"

#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/imagefiles/qv_imagecache.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_platformimage.h"
#include "tests/support/pipe_watchdog.h"
#include "tests/framework/media/moviefiles/movietestsupport.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// The image cache is shared by the whole process, so it is deleted both before and after each
// test. A test that counts masters then starts from none, whatever ran earlier.
class KMaterial3DTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests save and load PNG files, which needs the codecs registered first.
        RegisterImageCodecs();
        // Scaling a picture down to the texture limit mixes pixels through these.
        BuildAlphaTables();
        DeleteImageCache();
    }
    void TearDown() override { DeleteImageCache(); }

    // A solid picture of the colour written as PNG.
    std::string Picture(const char* name, int32_t width, int32_t height, rgb_color color)
    {
        QV_PlatformImage image;
        QV_PixelBuffer buffer;
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns a string.
        EXPECT_EQ(image.Allocate(width, height, 32), 0);
        // The buffer refers to the image's own pixels, so filling it changes the picture that is
        // saved below.
        image.GetPixelBuffer(buffer);
        FillImage(buffer, color);
        std::string path = fFolder.Join(name);
        EXPECT_EQ(SaveImageFile(image, path.c_str(), 3, 100), 0);
        return path;
    }

    // GoogleTest builds a new fixture object for each test, so each has its own folder and equal
    // file names do not clash.
    test::TempFolder fFolder;
};

// The result points into the image and holds no copy: writing through it changes the image, and a
// later UpdateImages may replace the pixels it refers to.
QV_PixelBuffer PixelsOf(const QV_BaseImage& image)
{
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    return buffer;
}

} // namespace

TEST_F(KMaterial3DTest, StillTexturesLoadAtTheDrawingDepthLimitedTo1024Pixels)
{
    K_Material3D material;
    // The width of 1500 is cut to 1024 and the height follows in proportion: 30 * 1024 / 1500 is
    // 20.48, which ends as 20.
    material.texturePath = Picture("red.png", 1500, 30, rgb_color{255, 0, 0, 255}).c_str();
    material.UpdateImages(0, 32);
    QV_PixelBuffer pixels = PixelsOf(material.textureImage);
    EXPECT_EQ(std::make_tuple(pixels.width, pixels.height, pixels.depth), std::make_tuple(1024, 20, 32));
    EXPECT_NE(material.textureImage.Master(), nullptr) << "32-bit textures share the cache's pixels";
    EXPECT_EQ(GetImageCache()->CountMasters(), 1);
    const uint8_t* shared = pixels.pixels;
    // A still picture has no frames, so asking for frame 7 instead of 0 must not cause a reload.
    material.UpdateImages(7, 32);
    EXPECT_EQ(PixelsOf(material.textureImage).pixels, shared) << "nothing is loaded again at the same depth";

    // At these depths the pixels must be converted, so the image holds its own and has no master
    // in the cache. Each round also changes the depth, which makes the same material load again.
    for (int32_t depth : {16, 15, 8}) {
        material.UpdateImages(0, depth);
        pixels = PixelsOf(material.textureImage);
        EXPECT_EQ(std::make_tuple(pixels.width, pixels.height, pixels.depth), std::make_tuple(1024, 20, depth));
        EXPECT_EQ(material.textureImage.Master(), nullptr) << depth;
        // Low depths cannot hold each colour exactly, so the middle pixel is tested for being
        // nearly pure red and not for 255, 0, 0.
        rgb_color seen = GetImagePixel(pixels, 512, 10);
        EXPECT_GE(seen.r, 240) << depth;
        EXPECT_LE(seen.g + seen.b, 16) << depth;
    }
    // No opacity path was set, so that image stays without pixels.
    EXPECT_EQ(PixelsOf(material.opacityImage).pixels, nullptr);
}

TEST_F(KMaterial3DTest, ALoneOpacityMapGetsATextureOfTheColour)
{
    const std::string mask = Picture("mask.png", 6, 4, rgb_color{128, 128, 128, 255});
    struct Case {
        rgb_color color;
        rgb_color expected;
    };
    // A colour with some alpha fills the texture unchanged, alpha included. With alpha 0 the
    // texture becomes opaque black instead.
    for (const Case& c : {Case{{10, 20, 30, 200}, {10, 20, 30, 200}}, Case{{10, 20, 30, 0}, {0, 0, 0, 255}}}) {
        K_Material3D material;
        material.color = c.color;
        material.opacityPath = mask.c_str();
        material.UpdateImages(0, 32);
        QV_PixelBuffer texture = PixelsOf(material.textureImage);
        // The texture takes the size of the mask, since there is no picture of its own to give
        // one.
        ASSERT_EQ(std::make_tuple(texture.width, texture.height, texture.depth), std::make_tuple(6, 4, 32));
        // This is the last pixel of the 6 by 4 texture, so the fill has to reach the far corner.
        rgb_color seen = GetImagePixel(texture, 5, 3);
        EXPECT_EQ(std::make_tuple(seen.r, seen.g, seen.b, seen.a),
                  std::make_tuple(c.expected.r, c.expected.g, c.expected.b, c.expected.a));
    }
    // With no opacity map there is nothing to make a texture for, so a picture that cannot be
    // found leaves the image empty.
    K_Material3D missing;
    missing.texturePath = fFolder.Join("none.png").c_str();
    missing.UpdateImages(0, 32);
    EXPECT_EQ(PixelsOf(missing.textureImage).pixels, nullptr);
}

TEST_F(KMaterial3DTest, AMovieTextureDecodesTheWantedFrameOncePerChange)
{
    Platform::MovieWriterSetup setup;
    // This encoder stores frames uncompressed, so the frame number painted into the pixels can be
    // read back reliably.
    setup.encoder = "rawvideo";
    setup.width = 4;
    setup.height = 4;
    setup.timeScale = 25;
    const std::string path = fFolder.Join("clip.avi");
    ASSERT_TRUE(test::WritePlatformMovie(path, setup, 10));

    K_Material3D material;
    material.texturePath = path.c_str();
    material.UpdateImages(3, 32);
    ASSERT_TRUE(material.textureIsMovie);
    EXPECT_EQ(material.textureMovieFrame, 3);
    QV_PixelBuffer pixels = PixelsOf(material.textureImage);
    ASSERT_EQ(std::make_tuple(pixels.width, pixels.height), std::make_tuple(4, 4));
    EXPECT_EQ(test::FrameNumberOf(pixels.PixelAt(1, 1)), 3);

    // The same frame is not decoded again: a mark in the pixels survives.
    pixels.PixelAt(0, 0)[1] = 7;
    material.UpdateImages(3, 32);
    EXPECT_EQ(PixelsOf(material.textureImage).PixelAt(0, 0)[1], 7);
    // A negative frame is taken as 0. The material held frame 3 before, so this also shows that a
    // change of frame decodes anew.
    material.UpdateImages(-4, 32);
    EXPECT_EQ(material.textureMovieFrame, 0);
    EXPECT_EQ(test::FrameNumberOf(PixelsOf(material.textureImage).PixelAt(0, 0)), 0);
    // The frame number is still 0 and only the depth differs, so comparing frame numbers alone
    // would leave the old pixels in place.
    material.UpdateImages(0, 16);
    EXPECT_EQ(PixelsOf(material.textureImage).depth, 16) << "a new depth takes the frame again";

    // Reading the material forgets the movie and its pixels.
    QV_MemStream stream;
    test::FillStream(stream, "\"m\" false 1 2 3 4 true 0 0 0 255 0.5 \"\" \"\"");
    ASSERT_TRUE(material.Load(stream));
    EXPECT_FALSE(material.textureIsMovie);
    // No real frame has the number -1, so a later request for frame 0 cannot be mistaken for one
    // already decoded.
    EXPECT_EQ(material.textureMovieFrame, -1);
    EXPECT_EQ(material.textureMovie.fAviReader, nullptr);
    EXPECT_EQ(PixelsOf(material.textureImage).pixels, nullptr);
}

// A pipe would keep the movie library or an image reader waiting for a writer for good.
TEST_F(KMaterial3DTest, PathsNamingPipesAreNeverOpened)
{
    // The two extensions send one path towards the movie reader and the other towards the picture
    // reader, so both routes are tried.
    const std::string moviePipe = fFolder.Join("pipe.avi");
    const std::string picturePipe = fFolder.Join("pipe.png");
    ASSERT_EQ(mkfifo(moviePipe.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(picturePipe.c_str(), 0600), 0);
    // Set up before UpdateImages, since that is the call that would block if it opened a pipe.
    test::PipeWatchdog watchdog({ moviePipe, picturePipe });
    K_Material3D material;
    material.texturePath = moviePipe.c_str();
    material.opacityPath = picturePipe.c_str();
    material.UpdateImages(0, 32);
    // A rescue would mean that a pipe had been opened and the watchdog had to free the reader, so
    // the test fails even though the call came back.
    EXPECT_FALSE(watchdog.Rescued());
    EXPECT_FALSE(material.textureIsMovie);
    EXPECT_EQ(PixelsOf(material.textureImage).pixels, nullptr);
    EXPECT_EQ(PixelsOf(material.opacityImage).pixels, nullptr);
}
