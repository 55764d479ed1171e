// Tests for brushes: settings from file names, the mask and tint images, the brush list.
#include "lib_kavo/styles/k_brush.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/streams/qv_path.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/pixelblend.h"
#include "tests/support/test_files.h"

namespace {

// Runs brushes on small picture files: the fixture writes given pixels into a temporary brushes
// folder, K_Brush or the folder scan loads them, and the tests compare single pixels of the
// resulting images. Colours are in blue, green, red, alpha order, in the literals as well as in
// the pixel buffers. SetUp prepares the alpha tables and the image codecs before a picture is
// written or read. The brush list is shared by the whole process, so TearDown frees it between
// tests.
struct Bgra {
    uint8_t b, g, r, a;
};

class Brushes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both calls run before each test, so they have to bear being repeated within one process.
        BuildAlphaTables();
        RegisterImageCodecs();
        // LoadBrushImages is given the program folder and looks in "brushes" below it, so the
        // folder is created under that name.
        QV_Path folder(fProgram.Path().c_str());
        folder.AppendComponent("brushes");
        folder.CreateFolder();
        fBrushes = folder.Buffer();
    }
    // Runs even when an ASSERT has ended the test early, so a failed test leaves no brushes behind
    // in the list.
    void TearDown() override { FreeBrushImages(); }

    // Writes a PNG (or a Targa file, by the name) of the given pixels (top row first) into the brushes folder.
    std::string WriteBrush(const std::string& name, int32_t width, int32_t height, const std::vector<Bgra>& pixels)
    {
        QV_BaseImage image;
        // EXPECT is used here because ASSERT needs a function that returns void.
        EXPECT_EQ(0, image.Allocate(width, height, 32));
        QV_PixelBuffer buffer;
        image.GetPixelBuffer(buffer);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                // Pixels are stored row by row: in a picture 3 wide, x = 2, y = 1 is entry 1 * 3 +
                // 2 = 5. The vector must hold width * height entries.
                const Bgra& pixel = pixels[static_cast<size_t>(y * width + x)];
                uint8_t* at = buffer.PixelAt(x, y);
                at[0] = pixel.b, at[1] = pixel.g, at[2] = pixel.r, at[3] = pixel.a;
            }
        }
        const std::string path = fBrushes + "/" + name;
        // An extension of exactly "tga" selects Targa; any other name is written as PNG.
        const bool targa = QV_Path(name.c_str()).Extension() == "tga";
        EXPECT_EQ(0, SaveImageFile(image, path.c_str(), targa ? TargaFormatIndex : PngFormatIndex, 0));
        return path;
    }

    // Black, white and one colour (blue 200, green 50, red 100), all with alpha 255, so the
    // picture counts as one without transparency.
    std::string WriteOpaqueBrush(const std::string& name)
    {
        return WriteBrush(name, 3, 1, { { 0, 0, 0, 255 }, { 255, 255, 255, 255 }, { 200, 50, 100, 255 } });
    }

    // Returns a copy of the four bytes, so a value taken earlier can be compared after the image
    // has been used again.
    static Bgra PixelOf(const QV_BaseImage& image, int32_t x, int32_t y)
    {
        QV_PixelBuffer buffer;
        image.GetPixelBuffer(buffer);
        const uint8_t* at = buffer.PixelAt(x, y);
        return Bgra{ at[0], at[1], at[2], at[3] };
    }

    test::TempFolder fProgram;
    std::string fBrushes;
};

void ExpectPixel(const Bgra& expected, const Bgra& actual)
{
    EXPECT_EQ(expected.b, actual.b);
    EXPECT_EQ(expected.g, actual.g);
    EXPECT_EQ(expected.r, actual.r);
    EXPECT_EQ(expected.a, actual.a);
}

TEST_F(Brushes, ReadTheirSettingsFromTheFileName)
{
    struct Case {
        const char* name;
        bool align;
        float jitter, spacing;
    };
    // The three numbers after the name are align, jitter in degrees and spacing in percent: 30
    // degrees gives 0.5236 radians and 50 gives 0.5. A nonzero align such as 7 means true. With a
    // number missing or not numeric, all three settings fall back to false, a full turn (6.2832)
    // and 0.25.
    const Case cases[] = {
        { "Brush002_1_30_50.png", true, 0.5235988f, 0.5f },
        { "Pencil_0_90_25.png", false, 1.5707964f, 0.25f },
        { "Chalk_7_45_100.tga", true, 0.7853982f, 1.0f },
        { "Plain.png", false, 6.2831855f, 0.25f },
        { "Two_1_30.png", false, 6.2831855f, 0.25f },
        { "Words_a_b_c.png", false, 6.2831855f, 0.25f },
    };
    for (const Case& c : cases) {
        const std::string path = WriteOpaqueBrush(c.name);
        K_Brush brush;
        ASSERT_TRUE(brush.Load(path.c_str())) << c.name;
        EXPECT_STREQ(c.name, brush.fName.Buffer());
        EXPECT_EQ(c.align, brush.fAlign) << c.name;
        EXPECT_FLOAT_EQ(c.jitter, brush.fJitter) << c.name;
        EXPECT_FLOAT_EQ(c.spacing, brush.fSpacing) << c.name;
    }
}

// The mask is white throughout and its alpha is 255 minus the grey value: black gives 255, white
// gives 0, and grey 100 gives 155.
TEST_F(Brushes, MakeDarkPartsOfAnOpaquePictureTheSolidPartOfTheMask)
{
    K_Brush brush;
    ASSERT_TRUE(brush.Load(WriteOpaqueBrush("Opaque.png").c_str()));
    EXPECT_FALSE(brush.fIsColor);
    ExpectPixel({ 255, 255, 255, 255 }, PixelOf(brush.fMaskImage, 0, 0));  // black
    ExpectPixel({ 255, 255, 255, 0 }, PixelOf(brush.fMaskImage, 1, 0));    // white
    // Red 100, green 50, blue 200: grey (200 + 2 * 150) / 5 = 100.
    ExpectPixel({ 255, 255, 255, 155 }, PixelOf(brush.fMaskImage, 2, 0));
    // The picture itself keeps its own colours; the grey conversion affects the mask.
    ExpectPixel({ 200, 50, 100, 255 }, PixelOf(brush.fImage, 2, 0));
    for (int32_t x = 0; x < 3; ++x)
        ExpectPixel(PixelOf(brush.fMaskImage, x, 0), PixelOf(brush.fTintImage, x, 0));
}

// A pixel with alpha 0 becomes white on the white ground, grey 255, hence mask alpha 0, whatever
// its stored colour: {0, 0, 0, 0} and {9, 9, 9, 0} come out alike. Opaque black stays black and
// gives 255. The transparency also makes the brush a colour brush.
TEST_F(Brushes, FlattenAPictureWithTransparencyOnWhite)
{
    K_Brush brush;
    const std::string path =
        WriteBrush("Dot.png", 3, 1, { { 0, 0, 0, 0 }, { 0, 0, 0, 255 }, { 9, 9, 9, 0 } });
    ASSERT_TRUE(brush.Load(path.c_str()));
    EXPECT_TRUE(brush.fIsColor);
    ExpectPixel({ 255, 255, 255, 0 }, PixelOf(brush.fMaskImage, 0, 0));
    ExpectPixel({ 255, 255, 255, 255 }, PixelOf(brush.fMaskImage, 1, 0));
    ExpectPixel({ 255, 255, 255, 0 }, PixelOf(brush.fMaskImage, 2, 0));
}

// Well-formed settings in the name do not rescue unreadable contents, and a brush whose load
// failed can be asked to load again.
TEST_F(Brushes, FailToLoadPicturesThatCannotBeRead)
{
    test::WriteFile(fBrushes + "/Broken_1_2_3.png", "not a picture");
    K_Brush brush;
    EXPECT_FALSE(brush.Load((fBrushes + "/Broken_1_2_3.png").c_str()));
    EXPECT_FALSE(brush.Load((fBrushes + "/Missing.png").c_str()));
}

TEST_F(Brushes, AreListedFromTheBrushesFolderAndFoundByExactName)
{
    WriteOpaqueBrush("Brush002_1_30_50.png");
    WriteOpaqueBrush("Round.png");
    test::WriteFile(fBrushes + "/notes.txt", "not a brush");
    test::WriteFile(fBrushes + "/Broken.png", "not a picture");
    LoadBrushImages(QV_Path(fProgram.Path().c_str()));
    // Four files are in the folder, but the text file and the unreadable picture are skipped
    // without stopping the scan.
    EXPECT_EQ(2, BrushList().CountItems());
    K_Brush* brush = FindBrush("Brush002_1_30_50.png");
    ASSERT_NE(nullptr, brush);
    EXPECT_TRUE(brush->fAlign);
    EXPECT_NE(nullptr, FindBrush("Round.png"));
    EXPECT_EQ(nullptr, FindBrush("round.png"));
    EXPECT_EQ(nullptr, FindBrush("Round"));
    EXPECT_EQ(nullptr, FindBrush(""));
    EXPECT_EQ(nullptr, FindBrush("notes.txt"));

    FreeBrushImages();
    EXPECT_EQ(0, BrushList().CountItems());
    EXPECT_EQ(nullptr, FindBrush("Round.png"));
}

// A style of an open document keeps pointing at its brush across a reload of the list; the
// sanitizer's leak check sees the cleared brushes freed at the end.
TEST_F(Brushes, ClearingTheListKeepsItsBrushesAliveUntilTheyAreFreed)
{
    WriteOpaqueBrush("Round.png");
    LoadBrushImages(QV_Path(fProgram.Path().c_str()));
    K_Brush* inUse = FindBrush("Round.png");
    ASSERT_NE(nullptr, inUse);

    // Clearing takes the brushes off the list, so lookups fail at once, but pointers to them stay
    // valid until FreeBrushImages.
    ClearBrushList();
    EXPECT_EQ(0, BrushList().CountItems());
    EXPECT_EQ(nullptr, FindBrush("Round.png"));
    EXPECT_EQ(inUse->fName, "Round.png") << "the cleared brush is still whole";

    LoadBrushImages(QV_Path(fProgram.Path().c_str()));
    ASSERT_EQ(1, BrushList().CountItems());
    // Comparing addresses proves something here because the cleared brush still occupies its
    // memory; had it been freed, the new one could have landed at the same address.
    EXPECT_NE(FindBrush("Round.png"), inUse) << "a reload makes new brushes";
    ClearBrushList();
    FreeBrushImages();
    EXPECT_EQ(0, BrushList().CountItems());
}

// Two threads tint one shared brush at the same time. MakeTint writes into the image the caller
// supplies, so neither thread may see the other's colour.
TEST_F(Brushes, GiveEachRenderItsOwnTint)
{
    K_Brush brush;
    ASSERT_TRUE(brush.Load(WriteOpaqueBrush("Shared.png").c_str()));
    const Bgra before = PixelOf(brush.fTintImage, 2, 0);
    // Each thread counts errors in its own variable, which is read after the joins, so the
    // counters need no lock and the assertions run on the main thread.
    auto render = [&brush](rgb_color color, int* wrong) {
        QV_BaseImage tint;
        for (int round = 0; round < 200; ++round) {
            if (!brush.MakeTint(color, tint)) {
                (*wrong)++;
                continue;
            }
            const Bgra pixel = PixelOf(tint, 2, 0);
            // The tint takes the requested colour but keeps the mask's alpha, 155 for this pixel,
            // not the 255 of the requested colour.
            if (pixel.r != color.r || pixel.g != color.g || pixel.b != color.b || pixel.a != 155)
                (*wrong)++;
        }
    };
    int wrongRed = 0, wrongBlue = 0;
    rgb_color red, blue;
    red.r = 255, red.a = 255;
    blue.b = 255, blue.a = 255;
    std::thread first(render, red, &wrongRed);
    std::thread second(render, blue, &wrongBlue);
    first.join();
    second.join();
    EXPECT_EQ(0, wrongRed);
    EXPECT_EQ(0, wrongBlue);
    ExpectPixel(before, PixelOf(brush.fTintImage, 2, 0));
}

}  // namespace
