// The example program, run as a user runs it: it builds, saves and renders a document without any
// set-up call, and its frames show the bone's turn and the keyed fade.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "tests/support/test_files.h"

namespace {

struct Pixel {
    int red, green, blue, alpha;
};

Pixel At(const std::string& path, int x, int y)
{
    QV_BaseImage image;
    EXPECT_EQ(0, LoadImageFile(path.c_str(), image, 0, false)) << path;
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    if (buffer.width != 160 || buffer.height != 120)
        return { -1, -1, -1, -1 };
    const uint8_t* pixel = buffer.pixels + y * buffer.rowBytes + x * 4;
    return { pixel[2], pixel[1], pixel[0], pixel[3] };
}

TEST(RenderDocumentExample, SavesTheDocumentAndRendersEveryFrameWithTheBoneAndTheFade)
{
    test::TempFolder folder("velmo_example");
    const std::string command = std::string(RENDER_DOCUMENT_PROGRAM) + " " + folder.Path();
    ASSERT_EQ(0, std::system(command.c_str()));
    EXPECT_GT(test::ReadFile(folder.Join("document.kavo")).size(), 100u);

    // Frame 1: the red square whole, left of the bone's root.
    const Pixel first = At(folder.Join("frame00001.png"), 55, 60);
    EXPECT_GT(first.red, 150);
    EXPECT_LT(first.green, 80);
    EXPECT_EQ(255, first.alpha);
    // Frame 24: turned a quarter round, so that place shows the background, and the square below
    // the root is a quarter opaque over it.
    const Pixel emptied = At(folder.Join("frame00024.png"), 55, 60);
    EXPECT_EQ(240, emptied.red);
    EXPECT_EQ(240, emptied.green);
    const Pixel faded = At(folder.Join("frame00024.png"), 80, 85);
    EXPECT_GT(faded.red - faded.green, 25);
    EXPECT_GT(faded.green, 150);

    // The saved document renders the same frames again.
    test::TempFolder again("velmo_example_again");
    const std::string reload =
        std::string(RENDER_DOCUMENT_PROGRAM) + " " + again.Path() + " " + folder.Join("document.kavo");
    ASSERT_EQ(0, std::system(reload.c_str()));
    EXPECT_EQ(test::ReadFile(folder.Join("frame00012.png")), test::ReadFile(again.Join("frame00012.png")));
}

}  // namespace
