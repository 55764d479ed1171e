// Masking points and the toon effect of the image layer.
#include "lib_kavo/layers/image/imagelayer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/graphics/images/pixelfill.h"
#include "lib_kavo/document/kavodoc.h"
#include "tests/lib_kavo/layers/image/imagelayer_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

// Left half black; right half a ramp of grey in steps of 20 per column.
bool WriteHalves(const std::string& path)
{
    QV_BaseImage image;
    QV_PixelBuffer pixels;
    if (image.Allocate(20, 10, 32) != 0 || image.GetPixelBuffer(pixels) != 0)
        return false;
    for (int32_t y = 0; y < 10; y++) {
        for (int32_t x = 0; x < 20; x++) {
            // The ramp runs from 40 in column 10 to 220 in column 19. A fill from the black half
            // with tolerance 10 therefore stops at column 10, while tolerance 255 crosses the
            // whole picture.
            const uint8_t value = x < 10 ? 0 : static_cast<uint8_t>(40 + (x - 10) * 20);
            uint8_t* pixel = pixels.PixelAt(x, y);
            pixel[0] = pixel[1] = pixel[2] = value;
            pixel[3] = 255;
        }
    }
    return test::SavePng(image, path);
}

// Layers made here show one shared file, and the tests read the alpha of single pixels to see what
// a masking point has cleared.
class ImageEffectsTest : public ::testing::Test {
protected:
    ImageEffectsTest()
    {
        fDoc.SetShape(40, 20);
        fPath = fFolder.Join("halves.png");
        EXPECT_TRUE(WriteHalves(fPath));
    }
    ImageLayer* Layer()
    {
        auto* layer = new ImageLayer;
        fDoc.AddLayer(layer);
        EXPECT_EQ(layer->SetSourceImage(fPath.c_str()), 0);
        return layer;
    }
    // The layer position of pixel (x, y).
    static QV_Vector2 At(ImageLayer& layer, float x, float y)
    {
        QV_Vector2 point;
        // A quarter pixel inside, so that small errors on the way to layer space and back do not
        // land in the neighbour: 2.25 gives 2 whether it is cut or rounded.
        layer.ImageToLayer(QV_Vector2(x + 0.25f, y + 0.25f), point);
        return point;
    }
    static uint8_t Alpha(ImageLayer& layer, int32_t x, int32_t y)
    {
        QV_PixelBuffer pixels;
        EXPECT_EQ(layer.Picture().GetPixelBuffer(pixels), 0);
        // A picture without pixels reads as 0, the same as a masked pixel; the expectation above
        // is what tells the two apart.
        return pixels.pixels ? pixels.PixelAt(x, y)[3] : 0;
    }

    test::TempFolder fFolder{"velmo_imageeffects"};
    std::string fPath;
    KavoDoc fDoc;
};

// A uniform 32-bit picture of grey level g.
class GreyPicture {
public:
    // The buffer refers to the image's own memory, so Centre shows what an effect has since done
    // to the image.
    GreyPicture(uint8_t grey, int32_t size = 24)
    {
        image.Allocate(size, size, 32);
        image.GetPixelBuffer(pixels);
        FillImage(pixels, test::ColorOf(grey, grey, grey));
    }
    const uint8_t* Centre() const { return pixels.PixelAt(pixels.width / 2, pixels.height / 2); }
    QV_BaseImage image;
    QV_PixelBuffer pixels;
};

} // namespace

TEST_F(ImageEffectsTest, TheFirstMaskingPointReloadsAPrivatePictureWithThePointApplied)
{
    ImageLayer* layer = Layer();
    ImageLayer* other = Layer();
    ASSERT_EQ(layer->Picture().Master(), other->Picture().Master()) << "both share the cached file";
    layer->AddMaskingPoint(At(*layer, 2, 2), 10, false);
    EXPECT_EQ(layer->PixelWidth(), -1);
    ASSERT_EQ(layer->LoadSource(32, &fDoc), 0);
    // A picture with masking points has no master, so clearing its alpha cannot reach other layers
    // that use the file.
    EXPECT_EQ(layer->Picture().Master(), nullptr);
    EXPECT_EQ(Alpha(*layer, 2, 2), 0);
    EXPECT_EQ(Alpha(*layer, 8, 8), 0) << "the whole black half";
    // Column 15 has grey 140, far outside a tolerance of 10 from black.
    EXPECT_EQ(Alpha(*layer, 15, 5), 255);
    EXPECT_EQ(Alpha(*other, 2, 2), 255) << "the other user's picture is untouched";
}

TEST_F(ImageEffectsTest, AdjustingALaterPointRefillsFromTheUnmaskedCopy)
{
    ImageLayer* layer = Layer();
    layer->AddMaskingPoint(At(*layer, 2, 2), 10, false);
    ASSERT_EQ(layer->LoadSource(32, &fDoc), 0);
    // With a picture loaded, a later point is applied at once and needs no reload. Its fill starts
    // at grey 40 and reaches 220 in column 19.
    layer->AddMaskingPoint(At(*layer, 10, 5), 255, false);
    EXPECT_EQ(Alpha(*layer, 19, 5), 0);
    // Works on the point added last. With tolerance 0 the fill keeps to column 10, since column 11
    // is already 60.
    layer->AdjustMaskingPointTolerance(0);
    EXPECT_EQ(Alpha(*layer, 19, 5), 255) << "restored before the smaller fill";
    EXPECT_EQ(Alpha(*layer, 10, 5), 0);
    EXPECT_EQ(Alpha(*layer, 2, 2), 0) << "the first point's fill is in the copy";
    EXPECT_EQ(layer->MaskingPointAt(1).tolerance, 0);

    // Ends the adjusting, after which a new tolerance changes neither the point nor the picture.
    layer->FinalizeMaskingPoint();
    layer->AdjustMaskingPointTolerance(255);
    EXPECT_EQ(layer->MaskingPointAt(1).tolerance, 0) << "no point is being adjusted any more";
    EXPECT_EQ(Alpha(*layer, 19, 5), 255);

    layer->ClearMaskingPoints();
    // The cleared alpha comes back by loading the file again.
    ASSERT_EQ(layer->LoadSource(32, &fDoc), 0);
    EXPECT_EQ(Alpha(*layer, 2, 2), 255);
}

TEST_F(ImageEffectsTest, APointOutsideThePictureFloodsNothing)
{
    ImageLayer* layer = Layer();
    // Both positions are worked out before the first point drops the picture. Column 25 lies
    // beyond the width of 20, and row -3 above the top.
    const QV_Vector2 right = At(*layer, 25, 5);
    const QV_Vector2 above = At(*layer, 5, -3);
    layer->AddMaskingPoint(right, 255, false);
    layer->AddMaskingPoint(above, 255, false);
    ASSERT_EQ(layer->LoadSource(32, &fDoc), 0);
    // If either point were moved to the nearest pixel, its tolerance of 255 would clear all four
    // of these columns.
    for (int32_t x : {0, 9, 10, 19})
        EXPECT_EQ(Alpha(*layer, x, 5), 255) << x;
}

TEST(ImageToonTest, ZeroEdgeThresholdsDrawNoLinesFromEdges)
{
    ImageLayer layer;
    QV_BaseImage picture;
    QV_PixelBuffer pixels;
    ASSERT_EQ(picture.Allocate(24, 24, 32), 0);
    picture.GetPixelBuffer(pixels);
    FillImage(pixels, test::ColorOf(255, 255, 255));
    for (int32_t y = 0; y < 24; y++) {
        // Three bytes per pixel are written, which leaves the alpha as it was.
        for (int32_t x = 0; x < 12; x++)
            std::fill_n(pixels.PixelAt(x, y), 3, static_cast<uint8_t>(0));
    }
    layer.SetToonEffect(true, 0, 0, 0, 0, 0, 0, 0);
    layer.ApplyToonEffect(picture);
    EXPECT_EQ(pixels.PixelAt(12, 12)[0], 255) << "white beside the edge stays white";
    EXPECT_EQ(pixels.PixelAt(11, 12)[0], 0);

    layer.SetToonEffect(true, 216, 220, 0, 0, 0, 0, 0);
    // The effect changes the picture in place, so the black and white halves are painted again
    // before the second run.
    FillImage(pixels, test::ColorOf(255, 255, 255));
    for (int32_t y = 0; y < 24; y++) {
        for (int32_t x = 0; x < 12; x++)
            std::fill_n(pixels.PixelAt(x, y), 3, static_cast<uint8_t>(0));
    }
    layer.ApplyToonEffect(picture);
    EXPECT_EQ(pixels.PixelAt(12, 12)[0], 0) << "with thresholds the edge draws a line";
    EXPECT_EQ(pixels.PixelAt(20, 12)[0], 255) << "away from the edge nothing changes";
}

TEST(ImageToonTest, ThresholdsDarkenAsTheRampAndTheBlackAndGreyLevelsSay)
{
    // A flat picture has no edge: v = 1275 * 20 / 100 = 255 in its middle.
    struct Case {
        const char* what;
        int32_t low, high, grey, black;
        uint8_t level;
        int32_t expected;
    };
    // The edge value v is 255, and with equal thresholds it has to lie above them to keep the
    // colour: 255 against 255 gives black, 255 against 254 leaves 200. With 250 and 10 the maximum
    // is ignored, and 255 passes 250. The last two rows set one level just above or well above the
    // grey: 200 is below 201 and turns black, 100 is below 201 and darkens to 75. A level of 0
    // does nothing, as no grey is below it.
    const Case cases[] = {
        {"equal thresholds at v give 0", 255, 255, 0, 0, 200, 0},
        {"equal thresholds below v give 255", 254, 254, 0, 0, 200, 200},
        {"minimum above maximum steps at the minimum", 250, 10, 0, 0, 200, 200},
        {"below the black threshold", 0, 0, 0, 201, 200, 0},
        {"below the grey threshold", 0, 0, 201, 0, 100, 75},
    };
    for (const Case& c : cases) {
        ImageLayer layer;
        layer.SetToonEffect(true, c.low, c.high, c.grey, c.black, 0, 0, 0);
        GreyPicture picture(c.level);
        layer.ApplyToonEffect(picture.image);
        EXPECT_NEAR(picture.Centre()[1], c.expected, 1) << c.what;
        EXPECT_EQ(picture.Centre()[3], 255) << c.what;
    }
}

TEST(ImageToonTest, ThePreviewCacheSkipsTheFiltersOnLaterRuns)
{
    ImageLayer layer;
    // Switched on before the first run, so that the run on the dark picture fills the cache.
    layer.SetToonPreviewCache(true);
    layer.SetToonEffect(true, 0, 0, 0, 0, 0, 0, 0);
    GreyPicture dark(40);
    layer.ApplyToonEffect(dark.image);
    GreyPicture light(220);
    layer.ApplyToonEffect(light.image);
    // The cache is not tied to the picture it came from: 220 goes in and 40 comes out. The layer
    // without a cache below returns 220 for the same input.
    EXPECT_NEAR(light.Centre()[1], 40, 1) << "the stored filter results stand in for the new picture";

    ImageLayer plain;
    plain.SetToonEffect(true, 0, 0, 0, 0, 0, 0, 0);
    GreyPicture again(220);
    plain.ApplyToonEffect(again.image);
    EXPECT_NEAR(again.Centre()[1], 220, 1);
}

TEST(ImageToonTest, QuantizeCutsTheColoursToAFewLevels)
{
    ImageLayer layer;
    layer.SetToonEffect(true, 0, 0, 0, 0, 0, 0, 2);
    QV_BaseImage picture;
    QV_PixelBuffer pixels;
    ASSERT_EQ(picture.Allocate(32, 32, 32), 0);
    picture.GetPixelBuffer(pixels);
    for (int32_t y = 0; y < 32; y++) {
        for (int32_t x = 0; x < 32; x++) {
            uint8_t* pixel = pixels.PixelAt(x, y);
            // The 32 columns hold 32 different greys, from 0 to 248, so a small count afterwards
            // is the work of the effect.
            pixel[0] = pixel[1] = pixel[2] = static_cast<uint8_t>(x * 8);
            pixel[3] = 255;
        }
    }
    layer.ApplyToonEffect(picture);
    // One flag for each possible green value. A single row is enough, because the rows are alike.
    std::vector<int> seen(256, 0);
    for (int32_t x = 0; x < 32; x++)
        seen[pixels.PixelAt(x, 16)[1]] = 1;
    int levels = 0;
    for (int used : seen)
        levels += used;
    EXPECT_LE(levels, 6) << "black, white and at most three more";
    // The lower bound catches a result flattened to one colour, which the upper bound alone would
    // accept.
    EXPECT_GE(levels, 2);
}
