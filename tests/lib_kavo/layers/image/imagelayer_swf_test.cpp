// The image layer in SWF output: one clip per layer built from its JPEG or PNG file, placed in
// every frame with the layer's scale, turn, mirroring, place and opacity.
#include "lib_kavo/layers/image/imagelayer.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "platform/swf/swf.h"
#include "tests/lib_kavo/layers/image/imagelayer_view_fixture.h"
#include "tests/lib_kavo/skeleton_fixtures.h"
#include "tests/support/pipe_watchdog.h"
#include "tests/platform/swf/swf_test_handles.h"
#include "tests/support/swf_dump.h"
#include "tests/support/swf_fixtures.h"

#include <gtest/gtest.h>

namespace {

using test::ColorOf;

QV_BaseImage gMissing;

const QV_BaseImage* MissingPicture(const char* name)
{
    return std::string(name) == "missing_img" ? &gMissing : nullptr;
}

// Gives each test a movie of the document's size, known to both the graphics context and the
// render settings. SwfFrame runs one frame and keeps a copy of its last placement, so tests can
// check numbers directly or save the movie and parse its tags.
class ImageSwfTest : public test::ImageViewTest {
protected:
    void SetUp() override
    {
        ImageViewTest::SetUp();
        SWFMovie_setDimension(fMovie, test::kDocWidth, test::kDocHeight);
        fGraphics->fSwfMovie = fMovie;
        fSettings.Reset();
        fSettings.fDocument = &fDoc;
        fSettings.fSwfMovie = fMovie;
    }
    void TearDown() override
    {
        destroySWFMovie(fMovie);
        ImageViewTest::TearDown();
    }

    // An 8 x 4 JPEG: the layer is 0.16 by 0.08 units, its pixels one to one with the movie's.
    ImageLayer* AddJpeg(const char* name = "picture.jpg")
    {
        const std::string path = fFolder.Join(name);
        EXPECT_TRUE(test::WriteJpegFile(path, 8, 4));
        ImageLayer* layer = AddImage(path);
        // The quotes are there on purpose: the clip's label is expected without them.
        layer->SetName("Photo \"one\"");
        return layer;
    }

    // The SWF pass of one frame: the layer's items, before the frame is closed as the render
    // manager closes it.
    int32_t SwfFrame(ImageLayer* layer)
    {
        int32_t mode = 5;
        int32_t editState = 0;
        layer->Draw(&fDoc, fGraphics.get(), fCanvas->buffer, &mode, nullptr, &editState, &fSettings);
        const int32_t added = fGraphics->fSwfItems.CountItems();
        // Each added item takes one depth, so the counter and the list must agree after a frame
        // that started with both at zero.
        EXPECT_EQ(fGraphics->fSwfDepth, added);
        // Copied by value, because the item is taken out of the movie a few lines further down
        // while the tests still want its numbers.
        if (added > 0)
            fLastItem = *static_cast<SWFDisplayItem>(fGraphics->fSwfItems.ItemAt(added - 1));
        // The frame is closed before the items are removed. The other way round they would be gone
        // before the frame showed them; this way each is visible for exactly one frame.
        SWFMovie_nextFrame(fMovie);
        for (int32_t i = 0; i < added; ++i)
            SWFMovie_remove(fMovie, static_cast<SWFDisplayItem>(fGraphics->fSwfItems.ItemAt(i)));
        // Emptying the list and the depth lets the next frame start afresh; otherwise its count
        // would include items already removed.
        fGraphics->fSwfItems.fCount = 0;
        fGraphics->fSwfDepth = 0;
        return added;
    }

    SWFMovie fMovie = newSWFMovie();
    RenderSettings fSettings;
    SWFDisplayItem_s fLastItem;
};

// Degrees brought into (-180, 180].
float Turn(float degrees)
{
    // fmod keeps the sign of its argument, so both ends need a correction: -190 becomes 170, 540
    // becomes 180, and -180 becomes 180 as well, which leaves one value for a half turn.
    float turn = std::fmod(degrees, 360.0f);
    if (turn <= -180.0f)
        turn += 360.0f;
    if (turn > 180.0f)
        turn -= 360.0f;
    return turn;
}

} // namespace

TEST_F(ImageSwfTest, AJpegPictureBuildsItsClipOnceAndPlacesItInEveryFrame)
{
    SKIP_WITHOUT_PYTHON();
    ImageLayer* layer = AddJpeg();
    layer->fAlpha.SetValue(0, 0.5f);
    ASSERT_EQ(SwfFrame(layer), 1);
    const SWFMovieClip clip = layer->SwfClip();
    ASSERT_NE(clip, nullptr);
    // The layer is 0.16 * 50 = 8 movie pixels wide, the same as its bitmap, hence a scale of 1.
    // Its centre falls on the frame's centre at (100, 50).
    EXPECT_NEAR(fLastItem.fScaleX, 1.0f, 1e-3f);
    EXPECT_NEAR(fLastItem.fScaleY, 1.0f, 1e-3f);
    EXPECT_NEAR(Turn(fLastItem.fDegrees), 0.0f, 1e-3f);
    EXPECT_NEAR(fLastItem.fX, 100.0f, 1e-2f);
    EXPECT_NEAR(fLastItem.fY, 50.0f, 1e-2f);
    EXPECT_FLOAT_EQ(fLastItem.fColor[3], 0.5f);
    EXPECT_FLOAT_EQ(fLastItem.fColor[0], 1.0f);
    // A second frame of the same layer must place the existing clip again, not define another
    // bitmap, shape and sprite; the tag counts below rely on this.
    ASSERT_EQ(SwfFrame(layer), 1);
    EXPECT_EQ(layer->SwfClip(), clip) << "built once";
    EXPECT_EQ(fCanvas->CountOthers(), 0) << "nothing drawn into pixels";

    test::SwfDump dump = test::SaveAndParse(fMovie, fFolder.Join("movie.swf"));
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    ASSERT_TRUE(dump.AllTagsDecoded());
    const std::vector<std::string> jpegs = dump.Tags("DefineBitsJPEG2");
    const std::vector<std::string> shapes = dump.Tags("DefineShape3");
    const std::vector<std::string> sprites = dump.Tags("DefineSprite");
    ASSERT_EQ(jpegs.size(), 1u);
    ASSERT_EQ(shapes.size(), 1u);
    ASSERT_EQ(sprites.size(), 1u);
    const std::string fill = shapes[0] + ".Shapes.FillStyles.FillStyles[0]";
    EXPECT_EQ(dump.Int(shapes[0] + ".Shapes.FillStyles.FillStyleCount"), 1);
    EXPECT_EQ(dump.Int(fill + ".FillStyleType"), 65);
    EXPECT_EQ(dump.Int(fill + ".BitmapId"), dump.Int(jpegs[0] + ".CharacterID"));
    // SWF measures in twentieths of a pixel, which is where the factor 20 comes from. Half of 8 x
    // 4 is 4 x 2, so the bitmap starts at (-80, -40) and the clip turns and scales about its
    // middle.
    EXPECT_EQ(dump.Int(fill + ".BitmapMatrix.TranslateX"), -4 * 20) << "moved to minus half the picture";
    EXPECT_EQ(dump.Int(fill + ".BitmapMatrix.TranslateY"), -2 * 20);
    EXPECT_EQ(dump.Int(shapes[0] + ".ShapeBounds.Xmin"), -4 * 20);
    EXPECT_EQ(dump.Int(shapes[0] + ".ShapeBounds.Ymax"), 2 * 20);

    const std::string control = sprites[0] + ".ControlTags";
    EXPECT_EQ(dump.Int(sprites[0] + ".FrameCount"), 1);
    EXPECT_EQ(dump.Names(control), (std::vector<std::string>{"FrameLabel", "PlaceObject2", "ShowFrame"}));
    EXPECT_EQ(dump.Get(control + "[0].Name"), "Photo one");
    EXPECT_EQ(dump.Int(control + "[1].CharacterId"), dump.Int(shapes[0] + ".ShapeId"));

    const std::vector<std::string> places = dump.Tags("PlaceObject2");
    // Two frames were written, so two placements are expected; the one inside the sprite is not
    // among them.
    ASSERT_EQ(places.size(), 2u) << "one per frame";
    EXPECT_EQ(dump.Tags("RemoveObject2").size(), 2u) << "each removed after its frame";
    for (const std::string& place : places) {
        EXPECT_EQ(dump.Int(place + ".CharacterId"), dump.Int(sprites[0] + ".CharacterID"));
        EXPECT_EQ(dump.Int(place + ".Matrix.TranslateX"), 100 * 20);
        EXPECT_EQ(dump.Int(place + ".Matrix.TranslateY"), 50 * 20);
        // The alpha factor is stored in 256ths, so an opacity of 0.5 becomes 128.
        EXPECT_EQ(dump.Int(place + ".ColorTransform.AlphaMultTerm"), 128);
    }
}

TEST_F(ImageSwfTest, ThePlacementFollowsTheLayersScaleTurnMirroringAndPlace)
{
    ImageLayer* layer = AddJpeg();
    // The layer's settings first, then the placement expected from them in movie pixels and
    // degrees.
    struct Case {
        const char* what;
        QV_Vector3 translation;
        QV_Vector3 scale;
        float rotation;
        bool flipH;
        bool flipV;
        float scaleX, scaleY, degrees, x, y;
    };
    // One unit is 50 pixels and y points up in the document but down in the movie: (1, 0.5) moves
    // the centre to (150, 25). A turn of 0.5 radians is 28.64789 degrees. Two mirrorings together
    // equal a half turn, so the last case has a positive scale.
    const Case cases[] = {
        {"plain", {0, 0, 0}, {1, 1, 1}, 0.0f, false, false, 1, 1, 0, 100, 50},
        {"moved", {1, 0.5f, 0}, {1, 1, 1}, 0.0f, false, false, 1, 1, 0, 150, 25},
        {"scaled", {0, 0, 0}, {2, 3, 1}, 0.0f, false, false, 2, 3, 0, 100, 50},
        {"turned", {0, 0, 0}, {1, 1, 1}, 0.5f, false, false, 1, 1, 28.64789f, 100, 50},
        // Mirrored left to right: a negative x scale, no turn.
        {"flipped horizontally", {0, 0, 0}, {1, 1, 1}, 0.0f, true, false, -1, 1, 0, 100, 50},
        // Mirrored top to bottom: the same negative x scale turned half round.
        {"flipped vertically", {0, 0, 0}, {1, 1, 1}, 0.0f, false, true, -1, 1, 180, 100, 50},
        {"flipped both ways", {0, 0, 0}, {1, 1, 1}, 0.0f, true, true, 1, 1, 180, 100, 50},
    };
    // The same layer serves all cases, so each one sets every value again and nothing is left over
    // from the case before.
    for (const Case& c : cases) {
        layer->fTranslation.SetValue(0, c.translation);
        layer->fScale.SetValue(0, c.scale);
        layer->fRotationZ.SetValue(0, c.rotation);
        layer->fFlipH.SetValue(0, c.flipH);
        layer->fFlipV.SetValue(0, c.flipV);
        layer->SetCurFrame(0);
        ASSERT_EQ(SwfFrame(layer), 1) << c.what;
        EXPECT_NEAR(fLastItem.fScaleX, c.scaleX, 1e-3f) << c.what;
        EXPECT_NEAR(fLastItem.fScaleY, c.scaleY, 1e-3f) << c.what;
        // The difference is normalised, not the two angles, so turns that are whole circles apart
        // count as equal and 180 matches -180.
        EXPECT_NEAR(Turn(fLastItem.fDegrees - c.degrees), 0.0f, 1e-3f) << c.what << ": " << fLastItem.fDegrees;
        EXPECT_NEAR(fLastItem.fX, c.x, 1e-2f) << c.what;
        EXPECT_NEAR(fLastItem.fY, c.y, 1e-2f) << c.what;
    }
}

TEST_F(ImageSwfTest, PngFilesBecomeLosslessBitmapsAndOtherFilesGetNoBitmap)
{
    SKIP_WITHOUT_PYTHON();
    ImageLayer* png = AddImage(PictureFile("picture.png", 6, 2, ColorOf(255, 0, 0)));
    QV_BaseImage image;
    ASSERT_EQ(image.Allocate(6, 2, 32), 0);
    QV_PixelBuffer pixels;
    image.GetPixelBuffer(pixels);
    FillImage(pixels, ColorOf(0, 0, 255));
    const std::string bmpPath = fFolder.Join("picture.bmp");
    ASSERT_EQ(SaveImageFile(image, bmpPath.c_str(), BmpFormatIndex, 0), 0);
    ImageLayer* bmp = AddImage(bmpPath);
    // The BMP did load, so the bitmap absent from the movie is due to its file type and not to a
    // failed read.
    ASSERT_GT(bmp->PixelWidth(), 0);
    EXPECT_EQ(SwfFrame(png), 1);
    EXPECT_EQ(SwfFrame(bmp), 1);
    EXPECT_NE(bmp->SwfClip(), nullptr) << "a clip with the outline only";

    test::SwfDump dump = test::SaveAndParse(fMovie, fFolder.Join("movie.swf"));
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    EXPECT_EQ(dump.Tags("DefineBitsLossless2").size(), 1u);
    EXPECT_EQ(dump.Tags("DefineBitsJPEG2").size(), 0u);
    const std::vector<std::string> shapes = dump.Tags("DefineShape3");
    ASSERT_EQ(shapes.size(), 2u);
    // Shapes appear in the order the layers were drawn: the PNG's has one bitmap fill, the BMP's
    // none.
    EXPECT_EQ(dump.Int(shapes[0] + ".Shapes.FillStyles.FillStyleCount"), 1);
    EXPECT_EQ(dump.Int(shapes[1] + ".Shapes.FillStyles.FillStyleCount"), 0);
}

TEST_F(ImageSwfTest, AClipKeepsTheFilesSizeWhereTheToonEffectShrankThePicture)
{
    SKIP_WITHOUT_PYTHON();
    const std::string path = fFolder.Join("wide.jpg");
    ASSERT_TRUE(test::WriteJpegFile(path, 1100, 10));
    ImageLayer* layer = AddImage(path);
    // Taken before the effect is switched on, to show that shrinking the pixels from 1100 to 1024
    // leaves the layer's size alone.
    const float shapeWidth = layer->ShapeWidth();
    layer->SetToonEffect(true, 216, 220, 96, 32, 60, 0, 6);
    ASSERT_EQ(SwfFrame(layer), 1);
    ASSERT_EQ(layer->PixelWidth(), 1024) << "the toon effect works on a smaller picture";
    EXPECT_FLOAT_EQ(layer->ShapeWidth(), shapeWidth);
    // The layer spans shapeWidth * 50 movie pixels, which the 1100 bitmap pixels must fill.
    EXPECT_NEAR(fLastItem.fScaleX, shapeWidth * 50.0f / 1100.0f, 1e-3f);
    test::SwfDump dump = test::SaveAndParse(fMovie, fFolder.Join("movie.swf"));
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    const std::vector<std::string> shapes = dump.Tags("DefineShape3");
    ASSERT_EQ(shapes.size(), 1u);
    // Half of the file's 1100 pixels on each side, in twentieths: bounds built from the shrunken
    // picture would be 512 * 20 instead.
    EXPECT_EQ(dump.Int(shapes[0] + ".ShapeBounds.Xmin"), -550 * 20);
    EXPECT_EQ(dump.Int(shapes[0] + ".ShapeBounds.Xmax"), 550 * 20);
}

TEST_F(ImageSwfTest, ABitmapThatCannotBeMadeIsTriedAgainAtTheNextFrameAndPipesAreNotOpened)
{
    ASSERT_EQ(gMissing.Allocate(5, 3, 32), 0);
    KavoLayerChannel::LookupIcon = MissingPicture;
    const std::string path = fFolder.Join("later.jpg");
    ImageLayer* layer = AddImage(path);
    ASSERT_GT(layer->PixelWidth(), 0) << "the stand-in picture";
    EXPECT_EQ(SwfFrame(layer), 0);
    EXPECT_EQ(layer->SwfClip(), nullptr);
    // The file appears between two frames and the layer is not told. The next frame succeeds only
    // if the earlier failure was not remembered.
    ASSERT_TRUE(test::WriteJpegFile(path, 8, 4));
    EXPECT_EQ(SwfFrame(layer), 1);
    EXPECT_NE(layer->SwfClip(), nullptr);

    const std::string pipe = fFolder.Join("stuck.jpg");
    // Opening a named pipe for reading normally blocks until someone opens it for writing, so an
    // export that tried it would hang. The watchdog is there to free such a reader, and Rescued
    // staying false shows that it never had to.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    test::PipeWatchdog watchdog({pipe});
    ImageLayer* piped = AddImage(pipe);
    EXPECT_EQ(SwfFrame(piped), 0);
    EXPECT_EQ(piped->SwfClip(), nullptr);
    EXPECT_FALSE(watchdog.Rescued());
    // The hook is shared by all layers, so it is cleared before the picture behind it is freed.
    KavoLayerChannel::LookupIcon = nullptr;
    gMissing.Free();
}

TEST_F(ImageSwfTest, APictureBentByBonesIsLeftOutOfTheMovie)
{
    BoneLayer* bones = new BoneLayer;
    fDoc.AddLayer(bones);
    test::MakeChain(bones->fSkeleton, 1);
    const std::string path = fFolder.Join("bent.jpg");
    ASSERT_TRUE(test::WriteJpegFile(path, 8, 4));
    ImageLayer* layer = AddImage(path, bones);
    // Guards the premise: were the bones not bending the picture, the empty frame below would
    // prove nothing.
    ASSERT_FALSE(layer->IsFlat());
    EXPECT_EQ(SwfFrame(layer), 0);
    EXPECT_EQ(layer->SwfClip(), nullptr);
    // While a movie is being written such a layer draws nothing at all.
    int32_t mode = 1;
    int32_t editState = 0;
    // Drawn in mode 1 this time, not in the mode 5 that SwfFrame uses, but with the movie still
    // set in the context and the settings. The canvas must stay untouched.
    layer->Draw(&fDoc, fGraphics.get(), fCanvas->buffer, &mode, layer, &editState, &fSettings);
    EXPECT_EQ(fCanvas->CountOthers(), 0);
}
