// The image layer: shape from the picture, Photoshop placement, depths, the missing picture,
// movie timing, the movie's sound, channels, flatness, refreshing and gathering the file.
#include "lib_kavo/layers/image/imagelayer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "framework/core/application/printscripterror.h"
#include "framework/core/application/qv_framework.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/image/trackingpoint.h"
#include "tests/lib_kavo/layers/image/imagelayer_fixtures.h"
#include "tests/support/pipe_watchdog.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

// Loads small pictures and movies, written on the spot, into image layers and checks the shape,
// frame, channels and file paths that come out. The fixture hands its layers to one document,
// whose pixel height sets the scale and whose frame rate sets the movie timing. A typical test
// writes a file, gives it to SetSourceImage, moves the document with SetCurFrame and then reads
// the layer back. The icon lookup and the recorded script errors outlive a single layer, so the
// tests that use them reset them.
class ImageLayerTest : public ::testing::Test {
protected:
    ImageLayerTest()
    {
        // Two layer units span the document's height, so at 480 pixels one unit is 240 pixels. The
        // sizes expected below follow from this and from the 24 frames per second.
        fDoc.SetShape(640, 480);
        fDoc.SetFps(24.0f);
    }
    // A layer owned by the document.
    ImageLayer* AddLayer()
    {
        // The document takes ownership of the raw pointer, so tests use the layer freely but must
        // not delete it.
        auto* layer = new ImageLayer;
        fDoc.AddLayer(layer);
        return layer;
    }
    std::string Png(const char* name, int32_t width, int32_t height)
    {
        const std::string path = fFolder.Join(name);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // cannot stand in a function that returns a string.
        EXPECT_TRUE(test::WritePng(path, width, height, test::ColorOf(10, 20, 30)));
        return path;
    }
    std::string Movie(const char* name, int32_t frames, int32_t fps = 30)
    {
        const std::string path = fFolder.Join(name);
        EXPECT_TRUE(test::WriteNumberedAvi(path, frames, fps));
        return path;
    }

    // Declared before the document so that it is destroyed after it: the layers and the files they
    // use go first, then the folder.
    test::TempFolder fFolder{"velmo_imagelayer"};
    KavoDoc fDoc;
};

// The stand-in picture the windowing layer would hand out, 5 x 3.
QV_BaseImage gMissing;

// The lookup is a plain function pointer and can carry no state, which is why the picture is a
// global. The caller gets a borrowed pointer, and null for names other than the one it knows.
const QV_BaseImage* MissingPicture(const char* name)
{
    return std::string(name) == "missing_img" ? &gMissing : nullptr;
}

} // namespace

TEST_F(ImageLayerTest, APictureShowsAtItsPixelSizeAndAWholeNewLayerHasTheDefaults)
{
    ImageLayer* layer = AddLayer();
    EXPECT_EQ(layer->LayerType(), LT_IMAGE);
    EXPECT_EQ(layer->LayerParentBone(), ImageLayer::kWarpedByBones);
    // A pixel size of -1 means that no picture is loaded; the refresh test relies on the same
    // value.
    EXPECT_EQ(layer->PixelWidth(), -1);
    ASSERT_EQ(layer->SetSourceImage(Png("wide.png", 640, 480).c_str()), 0);
    // 640 pixels at 240 to the unit give 2.6667, and 480 give 2.
    EXPECT_NEAR(layer->ShapeWidth(), 2.6667f, 1e-4f);
    EXPECT_FLOAT_EQ(layer->ShapeHeight(), 2.0f);
    EXPECT_EQ(layer->PixelWidth(), 640);
    EXPECT_EQ(layer->PixelHeight(), 480);
    EXPECT_FALSE(layer->IsMovieLayer());
    EXPECT_FLOAT_EQ(layer->MovieFps(), 0.0f);
    EXPECT_GT(layer->ImageFileSize(), 0);
}

TEST_F(ImageLayerTest, WithoutADocumentTheShapeWaitsForOne)
{
    ImageLayer layer;
    ASSERT_EQ(layer.SetSourceImage(Png("small.png", 48, 24).c_str()), 0);
    // A negative width marks a shape that is not known yet: the scale comes from the document's
    // height, and there is no document here.
    EXPECT_LT(layer.ShapeWidth(), 0.0f);
    layer.SetDocument(&fDoc);
    EXPECT_EQ(layer.LoadSource(32, &fDoc), 0);
    // 24 x 2 / 480 = 0.1 and 48 x 2 / 480 = 0.2, so loading again with a document supplies the
    // shape that the first load left open.
    EXPECT_FLOAT_EQ(layer.ShapeHeight(), 0.1f);
    EXPECT_FLOAT_EQ(layer.ShapeWidth(), 0.2f);
    // This layer is a local that the document does not own, so it is detached before it goes out
    // of scope.
    layer.SetDocument(nullptr);
}

TEST_F(ImageLayerTest, PictureAndLayerCoordinatesAreInverse)
{
    ImageLayer* layer = AddLayer();
    // The sevens are a marker: with no picture the conversion must leave its output argument as it
    // was, so callers have to set it beforehand.
    QV_Vector2 untouched(7.0f, 7.0f);
    layer->LayerToImage(QV_Vector2(0, 0), untouched);
    EXPECT_EQ(untouched.x, 7.0f) << "no pixels, no answer";
    ASSERT_EQ(layer->SetSourceImage(Png("p.png", 64, 48).c_str()), 0);
    // The last point lies outside the picture on purpose; the mapping is linear and must not clamp
    // to the picture's edges.
    const QV_Vector2 points[] = {{0, 0}, {64, 48}, {10.5f, 3.25f}, {-20, 100}};
    for (const QV_Vector2& pixel : points) {
        QV_Vector2 inLayer;
        QV_Vector2 back;
        layer->ImageToLayer(pixel, inLayer);
        layer->LayerToImage(inLayer, back);
        EXPECT_NEAR(back.x, pixel.x, 1e-4f);
        EXPECT_NEAR(back.y, pixel.y, 1e-4f);
    }
    QV_Vector2 corner;
    layer->ImageToLayer(QV_Vector2(0, 0), corner);
    // Pixel (0, 0) is the top left corner, while the layer's origin is the picture's centre, hence
    // minus half the width and plus half the height.
    EXPECT_NEAR(corner.x, -layer->ShapeWidth() / 2, 1e-5f);
    EXPECT_NEAR(corner.y, layer->ShapeHeight() / 2, 1e-5f) << "y points up in the layer";
}

TEST_F(ImageLayerTest, APhotoshopLayerIsPlacedWhereItLiesAndMovesOnlyWhenItMovedInTheFile)
{
    const std::string psd = fFolder.Join("scene.psd");
    // Canvas 200 x 100; the block covers x 100..149, y 0..24.
    ASSERT_TRUE(test::WriteTwoLayerPsd(psd, 200, 100, 100, 0, 150, 25));
    KavoDoc doc;
    doc.SetShape(200, 100);
    auto* layer = new ImageLayer;
    doc.AddLayer(layer);
    // The number between the asterisks picks a layer inside the Photoshop file; it is part of the
    // path the layer keeps.
    ASSERT_EQ(layer->SetSourceImage((psd + "*1*").c_str()), 0);
    // The document is 100 pixels high, so one unit is 50 pixels: the 50 x 25 block measures 1 by
    // 0.5.
    EXPECT_FLOAT_EQ(layer->ShapeHeight(), 0.5f);
    EXPECT_FLOAT_EQ(layer->ShapeWidth(), 1.0f);
    QV_Vector3 place = layer->fTranslation.GetValue(0);
    // Canvas 4 x 2 units centred on the origin: the block's centre is at (0.5, 0.75).
    EXPECT_FLOAT_EQ(place.x, 0.5f);
    EXPECT_FLOAT_EQ(place.y, 0.75f);

    // The user's own placement stays while the layer keeps its bounds.
    layer->fTranslation.SetValue(0, QV_Vector3(-3, 0, 0));
    // Freeing the picture makes LoadSource go back to the file. The bounds it finds are the same
    // as before, so the translation of -3 set by hand must survive.
    layer->Picture().Free();
    ASSERT_EQ(layer->LoadSource(32, &doc), 0);
    EXPECT_FLOAT_EQ(layer->fTranslation.GetValue(0).x, -3.0f);

    // Now the block covers x 0..49 and y 50..99, so its centre is (25, 75). That gives (25 - 100)
    // / 50 = -1.5 and (50 - 75) / 50 = -0.5, and the changed bounds override the placement made by
    // hand.
    ASSERT_TRUE(test::WriteTwoLayerPsd(psd, 200, 100, 0, 50, 50, 100));
    layer->Picture().Free();
    ASSERT_EQ(layer->LoadSource(32, &doc), 0);
    place = layer->fTranslation.GetValue(0);
    EXPECT_FLOAT_EQ(place.x, -1.5f);
    EXPECT_FLOAT_EQ(place.y, -0.5f);
    EXPECT_EQ(layer->PsdLayerBounds(), QV_Rect(0, 50, 50, 100));
}

TEST_F(ImageLayerTest, LowDepthsLoadThroughTheDitheredConversions)
{
    const std::string png = Png("depth.png", 8, 4);
    for (int32_t depth : {8, 15, 16, 32}) {
        ImageLayer* layer = AddLayer();
        // Setting the path directly loads nothing, so the LoadSource call below is the first load
        // and its depth argument decides the format.
        layer->imagePath.Set(png.c_str());
        ASSERT_EQ(layer->LoadSource(depth, &fDoc), 0) << depth;
        QV_PixelBuffer pixels;
        ASSERT_EQ(layer->Picture().GetPixelBuffer(pixels), 0);
        EXPECT_EQ(pixels.depth, depth);
        EXPECT_EQ(pixels.width, 8);
    }
}

TEST_F(ImageLayerTest, AFileThatIsNeitherMovieNorPictureShowsTheMissingPictureAndKeepsItsPath)
{
    // The odd size of 5 x 3 makes the substitute recognisable: a width of 5 can only come from
    // this picture.
    ASSERT_EQ(gMissing.Allocate(5, 3, 32), 0);
    QV_PixelBuffer pixels;
    gMissing.GetPixelBuffer(pixels);
    FillImage(pixels, test::ColorOf(255, 0, 255));
    KavoLayerChannel::LookupIcon = MissingPicture;
    const std::string junk = fFolder.Join("junk.png");
    test::WriteFile(junk, "not a picture at all");
    ImageLayer* layer = AddLayer();
    // The load reports failure and still leaves a usable layer: it shows the substitute and keeps
    // the path, so the file name is not lost when a file is damaged.
    EXPECT_NE(layer->SetSourceImage(junk.c_str()), 0);
    EXPECT_EQ(layer->PixelWidth(), 5);
    EXPECT_EQ(std::string(layer->SourceImage().Buffer()), junk);
    // The shape comes from the substitute's own 3 rows, by the same scale as a real picture.
    EXPECT_FLOAT_EQ(layer->ShapeHeight(), 3.0f * 2 / 480);
    // The pointer is static and would otherwise still lead to the freed picture in later tests.
    KavoLayerChannel::LookupIcon = nullptr;
    gMissing.Free();
}

TEST_F(ImageLayerTest, NamedPipesAreNeverOpenedAsPicturesOrMovies)
{
    const std::string movie = fFolder.Join("stuck.avi");
    const std::string picture = fFolder.Join("stuck.png");
    ASSERT_EQ(mkfifo(movie.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(picture.c_str(), 0600), 0);
    // Opening a pipe for reading blocks until a writer appears, so a layer that opened one would
    // hang the test. The watchdog has to be in place before the first SetSourceImage, and Rescued
    // tells whether it had to step in.
    test::PipeWatchdog watchdog({movie, picture});
    ImageLayer* layer = AddLayer();
    EXPECT_NE(layer->SetSourceImage(movie.c_str()), 0);
    EXPECT_NE(layer->SetSourceImage(picture.c_str()), 0);
    EXPECT_FALSE(watchdog.Rescued());
}

TEST_F(ImageLayerTest, MovieFramesFollowTheRatesDirectionAndLooping)
{
    const std::string hundred = Movie("hundred.avi", 100);
    const std::string twenty = Movie("twenty.avi", 20);
    struct Case {
        const char* what;
        const std::string* movie;
        // A value of zero or below means the movie keeps its own rate of 30.
        float interpreted;
        bool reversed;
        bool looping;
        int32_t offset;
        int32_t documentFrame;
        int32_t expected;
    };
    // Document frames count from 1 and movie frames from 0. Frame 25 is 24 frames or one second
    // in, which is movie frame 30 at 30 fps and 15 at 15 fps. Reversing gives 99 - 30 = 69 and
    // looping gives 30 mod 20 = 10. With an offset of 5, frame 0 gives (0 + 5 - 1) x 30 / 24 = 5.
    // Reversed and looping gives 19 - 30 = -11, which wraps to 9. Without looping, a frame past
    // the end is not clamped: 48 x 30 / 24 = 60 in a movie of 20 frames.
    const Case cases[] = {
        {"native rate", &hundred, -1, false, false, 0, 25, 30},
        {"interpreted at 15 fps", &hundred, 15, false, false, 0, 25, 15},
        {"reversed", &hundred, -1, true, false, 0, 25, 69},
        {"looping", &twenty, -1, false, true, 0, 25, 10},
        {"frame 0", &hundred, -1, false, false, 0, 0, 0},
        {"frame 0 reversed", &hundred, -1, true, false, 0, 0, 99},
        {"frame 0 with an offset", &hundred, -1, false, false, 5, 0, 5},
        {"past the end", &twenty, -1, false, false, 0, 49, 60},
        {"reversed and looping before the start", &twenty, -1, true, true, 0, 25, 9},
    };
    for (const Case& c : cases) {
        ImageLayer* layer = AddLayer();
        layer->SetTimingOffset(c.offset);
        layer->SetReverseMovie(c.reversed);
        layer->SetMovieLooping(c.looping);
        ASSERT_EQ(layer->SetSourceImage(c.movie->c_str()), 0) << c.what;
        if (c.interpreted > 0)
            layer->SetMovieFps(c.interpreted);
        // The rates and switches are set before the document moves, so the frame is worked out
        // with all of them in force.
        fDoc.SetCurFrame(c.documentFrame);
        EXPECT_EQ(layer->MovieFrame(), c.expected) << c.what;
    }
}

TEST_F(ImageLayerTest, TheShownFrameIsReadIntoThePictureWithSolidAlpha)
{
    ImageLayer* layer = AddLayer();
    ASSERT_EQ(layer->SetSourceImage(Movie("shown.avi", 40).c_str()), 0);
    EXPECT_TRUE(layer->IsMovieLayer());
    EXPECT_FLOAT_EQ(layer->MovieFps(), 30.0f);
    EXPECT_EQ(std::string(layer->AudioFile().Buffer()), layer->SourceImage().Buffer())
        << "the movie brings its own sound track";
    // Document frame 9 is 8 frames in, and 8 x 30 / 24 = 10, the number painted into the movie
    // frame.
    fDoc.SetCurFrame(9);
    QV_PixelBuffer pixels;
    ASSERT_EQ(layer->Picture().GetPixelBuffer(pixels), 0);
    EXPECT_EQ(test::MovieFrameNumber(pixels.PixelAt(1, 1)), 10);
    EXPECT_EQ(pixels.PixelAt(1, 1)[3], 255) << "an AVI without avi_alpha is solid";
}

TEST_F(ImageLayerTest, DurationsAndPlaybackRateFollowTheInterpretedRate)
{
    ImageLayer* still = AddLayer();
    ASSERT_EQ(still->SetSourceImage(Png("still.png", 4, 4).c_str()), 0);
    // A layer duration of -1 means no end of its own. The movie duration of a still is 0 instead,
    // so the two must not be used for each other.
    EXPECT_EQ(still->LayerDuration(), -1);
    EXPECT_EQ(still->MovieDuration(), 0);
    EXPECT_FLOAT_EQ(still->PlaybackRate(), 1.0f);

    ImageLayer* movie = AddLayer();
    ASSERT_EQ(movie->SetSourceImage(Movie("len.avi", 30).c_str()), 0);
    EXPECT_EQ(movie->MovieDuration(), 24) << "30 frames at 30 fps last 24 document frames";
    EXPECT_EQ(movie->LayerDuration(), 24);
    EXPECT_FLOAT_EQ(movie->PlaybackRate(), 1.0f);
    // Half the rate doubles the length: 30 frames at 15 fps last two seconds, or 48 document
    // frames. The playback rate is 15 / 30.
    movie->SetMovieFps(15.0f);
    EXPECT_EQ(movie->MovieDuration(), 48);
    EXPECT_FLOAT_EQ(movie->PlaybackRate(), 0.5f);
    movie->SetMovieLooping(true);
    // A looping movie has no end, so it reports -1 just like a still.
    EXPECT_EQ(movie->LayerDuration(), -1);
    movie->SetMovieFps(1e-30f);
    EXPECT_EQ(movie->MovieDuration(), INT32_MAX) << "a rate from a document cannot overflow the length";
    fDoc.SetCurFrame(5);
    // Nothing is checked after this; the move to frame 6 only has to get through. Five document
    // frames at this rate come to about 2e29 movie frames, far beyond a 32-bit integer.
    movie->SetMovieFps(1e30f);
    fDoc.SetCurFrame(6);
}

TEST_F(ImageLayerTest, TheChannelTablePutsTrackingFirstThenAudioThenTheBase)
{
    ImageLayer* layer = AddLayer();
    AudioLayer audio;
    KavoLayer base;
    EXPECT_EQ(layer->NumChannels(), 30);
    // The image layer's own four entries come first, so a base channel's index here is its base
    // index plus 4. Adding an entry in front shifts them all.
    EXPECT_EQ(layer->NumChannels(), base.NumChannels() + 4);
    KavoLayerChannel info;
    layer->GetChannelInfo(0, info);
    EXPECT_EQ(info.channelID, 10090);
    EXPECT_EQ(info.subChannelCount, 0);
    EXPECT_FALSE(info.displayFlagD);
    layer->GetChannelInfo(1, info);
    EXPECT_EQ(info.channelID, 10091);
    EXPECT_TRUE(info.selectionBased);
    // Entries 2 and 3 resolve to the layer's own audio members by address, so a change through the
    // channel is a change to the layer.
    EXPECT_EQ(layer->Channel(2, 0, &fDoc), &layer->fAudioLevel);
    EXPECT_EQ(layer->Channel(3, 0, &fDoc), &layer->fJumpToFrame);
    for (int32_t i = 0; i < base.NumChannels(); i++) {
        KavoLayerChannel mine;
        KavoLayerChannel theirs;
        layer->GetChannelInfo(i + 4, mine);
        base.GetChannelInfo(i, theirs);
        EXPECT_EQ(mine.channelID, theirs.channelID) << i;
    }
    // Channels 0 and 1 hold one subchannel per tracking point, and there are no points yet, so
    // even subchannel 0 is null.
    EXPECT_EQ(layer->Channel(0, 0, &fDoc), nullptr);
    EXPECT_EQ(layer->Channel(1, 0, &fDoc), nullptr);
}

TEST_F(ImageLayerTest, APictureUnderABoneLayerIsNotFlat)
{
    auto* bones = new BoneLayer;
    fDoc.AddLayer(bones);
    auto* image = new ImageLayer;
    bones->AddLayer(image);
    // A new layer is set to be warped by bones, and with a bone layer as its parent it can no
    // longer be drawn as a flat picture.
    EXPECT_FALSE(image->IsFlat());
    // With -1 the bones above no longer warp the layer, so it is flat although its parent has not
    // changed.
    image->SetLayerParentBone(-1);
    EXPECT_TRUE(image->IsFlat());

    auto* group = new GroupLayer;
    fDoc.AddLayer(group);
    auto* grouped = new ImageLayer;
    group->AddLayer(grouped);
    // The setting is still the default one here; without a bone layer above it has no effect.
    EXPECT_TRUE(grouped->IsFlat());
}

TEST_F(ImageLayerTest, RefreshingFreesThePictureOnlyWhenTheFileGrew)
{
    const std::string path = Png("grow.png", 4, 4);
    ImageLayer* layer = AddLayer();
    ASSERT_EQ(layer->SetSourceImage(path.c_str()), 0);
    // The file has not changed, so the picture stays loaded.
    layer->RefreshMedia();
    EXPECT_EQ(layer->PixelWidth(), 4);
    ASSERT_TRUE(test::WritePng(path, 64, 64, test::ColorOf(1, 2, 3), 5, 5));
    layer->RefreshMedia();
    // The refresh only frees the picture and does not read the new one: the size is -1, not 64.
    EXPECT_EQ(layer->PixelWidth(), -1);
}

TEST_F(ImageLayerTest, GatheringCopiesIntoImagesOrMoviesAndKeepsTheLayerSuffix)
{
    const std::string psd = fFolder.Join("art.psd");
    ASSERT_TRUE(test::WriteTwoLayerPsd(psd, 20, 10, 0, 0, 5, 5));
    const std::string movie = Movie("clip.avi", 3);
    test::TempFolder target{"velmo_gathered"};

    ImageLayer* picture = AddLayer();
    // Only the path is set and no picture is loaded, since gathering works from the path alone.
    picture->imagePath.Set((psd + "*1*").c_str());
    picture->GatherMedia(target.Path().c_str());
    // The suffix is cut off to find and copy the file, then put back on the new path, which is
    // relative to the target folder.
    EXPECT_EQ(std::string(picture->SourceImage().Buffer()), "Images/art.psd*1*");
    EXPECT_TRUE(std::filesystem::is_regular_file(target.Join("Images/art.psd")));

    ImageLayer* clip = AddLayer();
    ASSERT_EQ(clip->SetSourceImage(movie.c_str()), 0);
    clip->GatherMedia(target.Path().c_str());
    EXPECT_EQ(std::string(clip->SourceImage().Buffer()), "Movies/clip.avi");
    // The sound path named the same movie, so it must move along with the source path.
    EXPECT_EQ(std::string(clip->AudioFile().Buffer()), "Movies/clip.avi");
    EXPECT_TRUE(std::filesystem::is_regular_file(target.Join("Movies/clip.avi")));
}

TEST_F(ImageLayerTest, TrackingPointsAreNamedCountedAndAtMostThree)
{
    ImageLayer* layer = AddLayer();
    EXPECT_EQ(layer->AddTrackingPoint(QV_Vector2(1, 1), 1), nullptr) << "no picture yet";
    ASSERT_EQ(layer->SetSourceImage(Png("track.png", 32, 32).c_str()), 0);
    // Points are added at frame 1, so with this offset they start at layer frame 5.
    layer->SetTimingOffset(4);
    for (int32_t i = 0; i < 3; i++)
        ASSERT_NE(layer->AddTrackingPoint(QV_Vector2(static_cast<float>(i), 2), 1), nullptr);
    EXPECT_EQ(layer->AddTrackingPoint(QV_Vector2(5, 5), 1), nullptr);
    EXPECT_EQ(layer->CountTrackingPoints(), 3);
    TrackingPoint* second = layer->GetTrackingPoint(1);
    ASSERT_NE(second, nullptr);
    // Names count from 1 while indexes count from 0.
    EXPECT_EQ(std::string(second->Name().Buffer()), "TrackPoint 2");
    EXPECT_EQ(second->StartFrame(), 5) << "the frame plus the timing offset";
    EXPECT_TRUE(second->fAnimPos.HasKey(5));
    // Frame 0 lies before the point's first key at 5, and the channel answers with that key's
    // value.
    EXPECT_FLOAT_EQ(second->fAnimPos.GetValue(0).x, 1.0f);
    // The record is shared, so it is emptied first to make the count of 2 belong to the two calls
    // below.
    ClearRecordedScriptErrors();
    EXPECT_EQ(layer->GetTrackingPoint(3), nullptr);
    EXPECT_EQ(layer->GetTrackingPoint(-1), nullptr);
    ASSERT_EQ(RecordedScriptErrorCount(), 2) << "reported on the script console";
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "ImageLayer:GetTrackingPoint - out of range");
    EXPECT_STREQ(RecordedScriptError(1).Buffer(), "ImageLayer:GetTrackingPoint - out of range");
    ClearRecordedScriptErrors();

    KavoLayerChannel info;
    layer->GetChannelInfo(0, info);
    EXPECT_EQ(info.subChannelCount, 3);
    // Subchannels of channel 0 are plain point indexes.
    EXPECT_EQ(layer->Channel(0, 2, &fDoc), &layer->GetTrackingPoint(2)->fAnimPos);
    EXPECT_EQ(layer->Channel(0, 3, &fDoc), nullptr);
    layer->GetTrackingPoint(0)->fSelected = true;
    layer->GetTrackingPoint(2)->fSelected = true;
    layer->GetChannelInfo(1, info);
    EXPECT_EQ(info.subChannelCount, 2);
    // Channel 1 counts the selected points only: with points 0 and 2 selected, subchannel 1 is
    // point 2.
    EXPECT_EQ(layer->Channel(1, 1, &fDoc), &layer->GetTrackingPoint(2)->fAnimPos);
    EXPECT_EQ(layer->Channel(1, 2, &fDoc), nullptr);

    layer->DeleteSelectedTrackingPoints();
    ASSERT_EQ(layer->CountTrackingPoints(), 1);
    // Deleting moves the remaining point down to index 0 but keeps the object itself, so the
    // earlier pointer is still good.
    EXPECT_EQ(layer->GetTrackingPoint(0), second);
}

TEST_F(ImageLayerTest, TheFrameUpdateLetsPointsFollowAMovingFeature)
{
    // Frame k: grey with a white 3 x 3 spot centred on (30 + k, 32).
    const std::string path = fFolder.Join("spot.avi");
    // The movie runs at the document's 24 fps, so document frame n shows movie frame n - 1 and no
    // frame is skipped or repeated.
    ASSERT_TRUE(test::WriteRawAvi(path, 64, 64, 6, 24, [](const QV_PixelBuffer& frame, int32_t k) {
        FillImage(frame, test::ColorOf(60, 60, 60));
        for (int32_t dy = -1; dy <= 1; dy++) {
            for (int32_t dx = -1; dx <= 1; dx++)
                std::fill_n(frame.PixelAt(30 + k + dx, 32 + dy), 3, static_cast<uint8_t>(250));
        }
    }));
    ImageLayer* layer = AddLayer();
    ASSERT_EQ(layer->SetSourceImage(path.c_str()), 0);
    fDoc.SetCurFrame(1);
    TrackingPoint* point = layer->AddTrackingPoint(QV_Vector2(30, 32), 1);
    ASSERT_NE(point, nullptr);
    // Six movie frames at equal rates end at document frame 6.
    EXPECT_EQ(point->fLastFrame, 6) << "a movie's point stops at its end";
    // The frames are stepped one by one because a point tracks only from one frame to the next and
    // pauses on a jump.
    for (int32_t frame = 2; frame <= 4; frame++)
        fDoc.SetCurFrame(frame);
    // The layer keeps the earlier frame's picture, since tracking compares the new frame with it.
    EXPECT_EQ(layer->PreviousMovieFrame().Width(), 64);
    // Document frame 4 shows k = 3, with the spot at 30 + 3 = 33; the key at frame 3 holds 30 + 2
    // = 32.
    EXPECT_EQ(point->CurrentX(), 33);
    EXPECT_FLOAT_EQ(point->fAnimPos.GetValue(3).x, 32.0f);
    EXPECT_FLOAT_EQ(point->fAnimPos.Value().x, 33.0f) << "the channel is at the layer's frame";
}
