// The audio layer in the editing view (its origin marker and picture, nothing in the other modes)
// and in SWF output (its MP3 file as the movie's sound stream, from the first frame it plays).
#include "lib_kavo/layers/audio/audiolayer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/draw/xgraphics.h"
#include "platform/swf/swf_movie.h"
#include "platform/swf/swf_soundstream.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/swf_fixtures.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

#include <gtest/gtest.h>

namespace {

using test::ColorOf;

// Drives AudioLayer::Draw through its modes and looks at what arrives. Mode 2 puts the origin
// marker and picture on a raster image, mode 5 hands an MP3 file to an SWF movie as its sound
// stream, and modes 8 and 9 just move the layer to the document's frame. The raster fixture
// replaces shared static state (the icon lookup and two KavoGlobals values) and puts it back or
// clears it in TearDown. The SWF fixture owns a movie whose sound position moves on when a frame
// is closed, so tests read that position before closing it.
constexpr uint32_t kRed = 0xFFFF0000u;
const QV_PixelBuffer kNoScratch{};

// A 3 x 3 red picture stands for "audio_type"; every other name has none.
QV_BaseImage* gPicture = nullptr;
std::vector<std::string> gAsked;

// Records the name before answering, so a test can check that the layer asked, whatever it got
// back. The picture and the list are globals because the lookup receives nothing but the name.
const QV_BaseImage* LookupPicture(const char* name)
{
    gAsked.push_back(name);
    return std::string(name) == "audio_type" ? gPicture : nullptr;
}

class AudioDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildAlphaTables();
        fPicture.Allocate(3, 3, 32);
        QV_PixelBuffer pixels;
        fPicture.GetPixelBuffer(pixels);
        FillImage(pixels, ColorOf(255, 0, 0));
        gPicture = &fPicture;
        gAsked.clear();
        // Must be installed before the layer is made: the layer asks for its picture while it is
        // constructed, and a later lookup would leave it without one.
        KavoLayerChannel::LookupIcon = LookupPicture;
        fLayer = std::make_unique<AudioLayer>();
        // With 100 pixels to the unit, this origin falls on pixel 50, 50, the centre of the
        // target.
        fLayer->SetOrigin(QV_Vector2(0.5f, 0.5f));
        fSavedFlags = KavoGlobals::QualityFlags;
        fSavedInactive = KavoGlobals::InacCol;
        // Bit 0x2 is set here; the overlay test later clears it with 0x7FC to switch the marker
        // off.
        KavoGlobals::QualityFlags = 0x7FE;
        // Blue for the marker against red for the picture, so the two can be told apart by colour
        // byte.
        KavoGlobals::InacCol = ColorOf(0, 0, 255);
    }
    void TearDown() override
    {
        // The statics outlive the fixture, and gPicture points at one of its members, so both
        // pointers are cleared before that member is destroyed.
        KavoLayerChannel::LookupIcon = nullptr;
        gPicture = nullptr;
        KavoGlobals::QualityFlags = fSavedFlags;
        KavoGlobals::InacCol = fSavedInactive;
    }

    // A fresh 100 x 100 target where one world unit is 100 pixels, the layer drawn on it.
    void DrawInMode(int32_t mode, KavoLayer* current)
    {
        fImage = std::make_unique<test::FilledImage>(100, 100, 32);
        fGraphics = std::make_unique<XGraphics>();
        ASSERT_EQ(fGraphics->SetTarget(&fImage->buffer), 0);
        fGraphics->BeginDraw();
        fGraphics->Scale(100.0f, 100.0f);
        // Draw takes the mode by pointer. A local copy lets the check afterwards show that it was
        // not changed.
        int32_t drawMode = mode;
        fLayer->Draw(nullptr, fGraphics.get(), kNoScratch, &drawMode, current, nullptr, nullptr);
        EXPECT_EQ(drawMode, mode) << "the mode is the caller's";
    }

    QV_BaseImage fPicture;
    std::unique_ptr<AudioLayer> fLayer;
    std::unique_ptr<test::FilledImage> fImage;
    std::unique_ptr<XGraphics> fGraphics;
    int32_t fSavedFlags = 0;
    rgb_color fSavedInactive;
};

} // namespace

TEST_F(AudioDrawingTest, TheOverlayPassShowsTheOriginMarkerAndThePictureCentredOnTheOrigin)
{
    EXPECT_NE(std::find(gAsked.begin(), gAsked.end(), "audio_type"), gAsked.end()) << "asked for at construction";

    DrawInMode(2, fLayer.get());
    for (int y = 49; y <= 51; ++y) {
        // Three pixels centred on 50 cover 49 to 51 in both directions.
        for (int x = 49; x <= 51; ++x)
            EXPECT_EQ(fImage->Pixel32(x, y), kRed) << x << ", " << y;
    }
    // A diagonal neighbour, so it lies outside the picture and also off the marker's horizontal
    // and vertical arms.
    EXPECT_EQ(fImage->Pixel32(48, 48), 0u) << "the picture is 3 pixels across";
    // The marker's arms reach 0.1 units (10 pixels) from the origin, in the inactive colour.
    for (const QV_Point& arm : {QV_Point(45, 50), QV_Point(58, 50), QV_Point(50, 45), QV_Point(50, 58)}) {
        // These points lie 5 or 8 pixels from the origin: beyond the picture's edge but within the
        // arms' 10. The check asks for some blue and no red instead of an exact colour, so a
        // partly covered pixel passes too.
        const uint32_t pixel = fImage->Pixel32(arm.x, arm.y);
        EXPECT_NE(pixel & 0xFFu, 0u) << arm.x << ", " << arm.y;
        EXPECT_EQ(pixel & 0xFF0000u, 0u) << arm.x << ", " << arm.y;
    }
    EXPECT_EQ(fGraphics->CurrentTransform()[0], 100.0f) << "the context's matrix is as it was";
    EXPECT_FALSE(fGraphics->fSmoothing) << "and so is its smoothing";

    // The layer's own transform moves both.
    fLayer->fTranslation.SetValue(0, QV_Vector3(0.2f, 0.0f, 0.0f));
    DrawInMode(2, fLayer.get());
    // A shift of 0.2 units is 20 pixels, so the centre moves from 50 to 70. The marker's arms then
    // start near 60, which leaves the old centre empty.
    EXPECT_EQ(fImage->Pixel32(70, 50), kRed);
    EXPECT_EQ(fImage->Pixel32(50, 50), 0u);

    // Without the editing overlay only the picture is drawn.
    KavoGlobals::QualityFlags = 0x7FC;
    fLayer->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.0f, 0.0f));
    DrawInMode(2, fLayer.get());
    EXPECT_EQ(fImage->Pixel32(50, 50), kRed);
    // Nine pixels are exactly the 3 x 3 picture, so no trace of the marker is left.
    EXPECT_EQ(fImage->CountOthers(), 9);
}

TEST_F(AudioDrawingTest, OtherModesAndOtherCurrentLayersDrawNothing)
{
    AudioLayer other;
    DrawInMode(2, &other);
    EXPECT_EQ(fImage->CountOthers(), 0) << "mode 2 draws only the current layer";
    for (int32_t mode : {0, 1, 3, 4, 5, 8, 9}) {
        // The layer itself is passed as the current one, so the mode alone has to keep it from
        // drawing.
        DrawInMode(mode, fLayer.get());
        EXPECT_EQ(fImage->CountOthers(), 0) << mode;
    }
}

TEST_F(AudioDrawingTest, TheOnionSkinModesOnlyBringTheLayerToTheDocumentsFrame)
{
    KavoDoc doc;
    doc.fCurFrame = 7;
    // This context has no target, which these two modes must not need.
    XGraphics graphics;
    for (int32_t mode : {8, 9}) {
        // Set back for each mode; otherwise the frame reached in mode 8 would let mode 9 pass
        // without doing anything.
        fLayer->SetCurFrame(0);
        int32_t drawMode = mode;
        fLayer->Draw(&doc, &graphics, kNoScratch, &drawMode, fLayer.get(), nullptr, nullptr);
        EXPECT_EQ(fLayer->CurFrame(), 7) << mode;
    }
    // No context, no mode: nothing to draw into, and nothing breaks.
    fLayer->Draw(&doc, nullptr, kNoScratch, nullptr, fLayer.get(), nullptr, nullptr);
}

namespace {

// Owns the movie that fGraphics merely points to, and destroys it in TearDown. The document is
// declared before the layer that refers to it, so the layer is destroyed first.
class AudioSwfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fMp3 = fFolder.Join("music.mp3");
        ASSERT_TRUE(test::WriteMp3File(fMp3, 22050, 1, 3.0));
        fDoc.SetFps(24.0f);
        fLayer.SetDocument(&fDoc);
        fGraphics.fSwfMovie = fMovie;
    }
    void TearDown() override { destroySWFMovie(fMovie); }

    // The SWF pass at a document frame; the movie closes the frame as the render manager does,
    // which moves the sound on. Gives where the sound stood before that.
    SwfSoundCursor DrawFrame(int32_t frame)
    {
        fDoc.fCurFrame = frame;
        int32_t mode = 5;
        // No current layer is passed: unlike the editing view, the SWF pass does not depend on
        // which layer is current.
        fLayer.Draw(&fDoc, &fGraphics, kNoScratch, &mode, nullptr, nullptr, nullptr);
        SwfSoundCursor drawn = fMovie->fSound;
        SWFMovie_nextFrame(fMovie);
        return drawn;
    }

    test::TempFolder fFolder{"velmo_audioswf"};
    std::string fMp3;
    KavoDoc fDoc;
    AudioLayer fLayer;
    XGraphics fGraphics;
    SWFMovie fMovie = newSWFMovie();
};

} // namespace

TEST_F(AudioSwfTest, AnMp3FileBecomesTheMoviesSoundStreamAtLayerFrameOne)
{
    fLayer.SetAudioFile(fMp3.c_str(), false);
    DrawFrame(0);
    EXPECT_EQ(fLayer.SwfSoundStream(), nullptr) << "nothing plays before frame 1";
    EXPECT_FALSE(fMovie->fSound.fSound);
    const SwfSoundCursor atStart = DrawFrame(1);
    ASSERT_NE(fLayer.SwfSoundStream(), nullptr);
    EXPECT_EQ(atStart.fSound, fLayer.SwfSoundStream()->fData);
    EXPECT_EQ(atStart.fStartFrame, 1);
    EXPECT_EQ(atStart.fNextMp3Frame, 0u) << "from the beginning of the sound";
    // Kept so that the next frame can be compared by identity. A second stream would start the
    // sound again.
    const SWFSoundStream stream = fLayer.SwfSoundStream();
    DrawFrame(2);
    EXPECT_EQ(fLayer.SwfSoundStream(), stream) << "made once";
    EXPECT_EQ(fMovie->fSound.fStartFrame, 1);
    // The file other.wav does not exist. The old stream has to go as soon as the path changes,
    // whether or not the new file can be loaded.
    fLayer.SetAudioFile(fFolder.Join("other.wav").c_str(), false);
    EXPECT_EQ(fLayer.SwfSoundStream(), nullptr) << "a new file drops the old file's stream";

    // The movie keeps the sound when the layer, and its stream, are gone.
    auto gone = std::make_unique<AudioLayer>();
    gone->SetAudioFile(fMp3.c_str(), false);
    SWFMovie other = newSWFMovie();
    fGraphics.fSwfMovie = other;
    int32_t mode = 5;
    fDoc.fCurFrame = 1;
    gone->Draw(&fDoc, &fGraphics, kNoScratch, &mode, nullptr, nullptr, nullptr);
    ASSERT_NE(gone->SwfSoundStream(), nullptr);
    gone.reset();
    // Reading the frames after the layer is destroyed works because the movie shares ownership of
    // the sound data instead of borrowing it.
    ASSERT_TRUE(other->fSound.fSound);
    EXPECT_FALSE(other->fSound.fSound->fFrames.empty());
    destroySWFMovie(other);
}

TEST_F(AudioSwfTest, AnExportThatStartsAfterFrameOneStartsTheSoundThatFarIn)
{
    struct Case {
        const char* what;
        int32_t timingOffset;
        int32_t firstFrame;
        // Document frames of sound skipped.
        int32_t skipped;
    };
    // Layer frame is document frame plus offset, and layer frame 1 is the start of the sound.
    // Frame 25 is thus 24 frames in; frame 1 with offset 13 is layer frame 14, 13 frames in; with
    // offset -4 the sound begins at document frame 5, two frames after this export starts.
    const Case cases[] = {
        {"an export from frame 25", 0, 25, 24},
        {"a timing offset carries frame 1 before the export", 13, 1, 13},
        {"a negative offset waits for layer frame 1", -4, 3, 0},
    };
    for (const Case& c : cases) {
        AudioLayer layer;
        layer.SetDocument(&fDoc);
        layer.SetTimingOffset(c.timingOffset);
        layer.SetAudioFile(fMp3.c_str(), false);
        SWFMovie movie = newSWFMovie();
        fGraphics.fSwfMovie = movie;
        int32_t started = -1;
        size_t firstMp3Frame = 0;
        // Looks through at most ten frames and stops at the first one where the movie has a sound.
        for (int32_t frame = c.firstFrame; frame < c.firstFrame + 10 && started < 0; ++frame) {
            fDoc.fCurFrame = frame;
            int32_t mode = 5;
            layer.Draw(&fDoc, &fGraphics, kNoScratch, &mode, nullptr, nullptr, nullptr);
            if (movie->fSound.fSound) {
                started = frame;
                // Read before the frame is closed, because closing it moves the position on.
                firstMp3Frame = movie->fSound.fNextMp3Frame;
            }
            SWFMovie_nextFrame(movie);
        }
        ASSERT_NE(layer.SwfSoundStream(), nullptr) << c.what;
        const SwfSoundData& data = *layer.SwfSoundStream()->fData;
        // Rounded down to a whole MP3 frame. With 576 samples in a frame at 22050 Hz, 24 document
        // frames are 38.28 MP3 frames, so 38 are skipped; 13 document frames give 20.73, so 20.
        const size_t skippedFrames =
            static_cast<size_t>(std::floor(c.skipped / 24.0 * data.fSampleRate / data.fSamplesPerFrame));
        EXPECT_EQ(firstMp3Frame, skippedFrames) << c.what;
        if (c.skipped > 0) {
            // Guards the comparison above: if the expected number were 0, a sound started from its
            // beginning would pass unnoticed.
            EXPECT_GT(skippedFrames, 0u) << "the sound before the frame is left out: " << c.what;
        }
        EXPECT_EQ(started, c.timingOffset < 0 ? 1 - c.timingOffset : c.firstFrame) << c.what;
        destroySWFMovie(movie);
    }
}

TEST_F(AudioSwfTest, OnlyAnMpegAudioFileThatTheWriterReadsGivesAStream)
{
    const std::string wav = fFolder.Join("music.wav");
    ASSERT_TRUE(test::WriteSoundFile(wav, 8000, 1, std::vector<float>(800, 0.5f)));
    const std::string fake = fFolder.Join("fake.mp3");
    test::WriteFile(fake, "not an mpeg stream at all");
    // One readable sound of another format, one file that is MP3 in name alone, and one that does
    // not exist.
    for (const std::string& path : {wav, fake, fFolder.Join("missing.mp3")}) {
        AudioLayer layer;
        layer.SetAudioFile(path.c_str(), false);
        SWFMovie movie = newSWFMovie();
        fGraphics.fSwfMovie = movie;
        fDoc.fCurFrame = 1;
        int32_t mode = 5;
        layer.Draw(&fDoc, &fGraphics, kNoScratch, &mode, nullptr, nullptr, nullptr);
        EXPECT_EQ(layer.SwfSoundStream(), nullptr) << path;
        EXPECT_FALSE(movie->fSound.fSound) << path;
        destroySWFMovie(movie);
    }
    // Without a movie the pass does nothing.
    fGraphics.fSwfMovie = nullptr;
    // A good file at frame 1, which gave a stream in the tests above, so the absent movie is the
    // one reason that none is made.
    fLayer.SetAudioFile(fMp3.c_str(), false);
    fDoc.fCurFrame = 1;
    int32_t mode = 5;
    fLayer.Draw(&fDoc, &fGraphics, kNoScratch, &mode, nullptr, nullptr, nullptr);
    EXPECT_EQ(fLayer.SwfSoundStream(), nullptr);
}

TEST_F(AudioDrawingTest, TheOneRenderItemOnlyBringsTheLayerToTheDocumentsFrame)
{
    KavoDoc doc;
    doc.fCurFrame = 9;
    test::FilledImage target(16, 16, 32);
    XGraphics graphics;
    ASSERT_EQ(graphics.SetTarget(&target.buffer), 0);
    EXPECT_EQ(fLayer->CountRenderItems(), 1);
    // The frame change has to come from RenderItem itself, as nothing else here hands the
    // document's frame to the layer.
    fLayer->RenderItem(&doc, &graphics, target.buffer, kNoScratch, 0, nullptr);
    EXPECT_EQ(fLayer->CurFrame(), 9);
    EXPECT_EQ(target.CountOthers(), 0) << "nothing is drawn";
}
