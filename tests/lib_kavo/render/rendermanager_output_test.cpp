// The end of a rendered frame: stereo, finishing, output names and every output, and what a
// failed output does to the job.
#include "lib_kavo/render/rendermanager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/imagefiles/qv_psdfile.h"
#include "framework/graphics/images/qv_platformimage.h"
#include "framework/media/moviefiles/avicompressor.h"
#include "framework/media/moviefiles/qv_aviwriter.h"
#include "framework/media/moviefiles/qv_movie.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "platform/swf/swf_soundstream.h"
#include "tests/lib_kavo/render/render_fixtures.h"
#include "tests/platform/swf/swf_test_handles.h"
#include "tests/support/swf_fixtures.h"
#include "tests/support/test_images.h"

namespace {

using test::RectLayer;
using test::RenderCall;

// Adds to the shared job fixture a listing of the output folder and a switch for stereo. The tests
// fill fSettings and fDoc, call Run() to the end of the job, and then compare the files, the
// target's pixels or the log of calls the layers received.
class RenderOutput : public test::RenderJobTest {
protected:
    // Returned as a set, so that comparisons do not depend on the order in which the folder lists
    // its entries.
    std::set<std::string> Files() const
    {
        const std::vector<std::string> names = fFolder.Entries();
        return std::set<std::string>(names.begin(), names.end());
    }
    // Sets the three document fields together because stereo needs them all: 3D allowed, a mode
    // other than 0 and a separation above 0. The default separation of 0.1 meets the last
    // condition.
    void Stereo(int32_t mode, float separation = 0.1f)
    {
        fDoc.fAllow3D = true;
        fDoc.fStereoMode = mode;
        fDoc.fStereoSeparation = separation;
    }
};

// The number is padded with zeros to five digits, and a longer one keeps all its digits: 12 gives
// 00012, 123456 stays as it is. A dot counts as the start of an extension when it is the last one
// and comes after the last slash or backslash. So "out/a.b.tga" is split before ".tga", while
// "take.2/shot" has no extension and gets its number at the end.
TEST(RenderOutputNames, TheFrameNumberGoesBeforeTheFileNamesExtension)
{
    struct Case {
        const char* pattern;
        int32_t number;
        const char* expected;
    };
    const Case cases[] = {
        {"shot.png", 12, "shot00012.png"},
        {"shot", 12, "shot00012"},
        {"out/a.b.tga", 3, "out/a.b00003.tga"},
        {"take.2/shot", 7, "take.2/shot00007"},
        {"C:\\take.2\\shot", 7, "C:\\take.2\\shot00007"},
        {"shot.png", 123456, "shot123456.png"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, KavoRenderMgr::NumberedPath(c.pattern, c.number).Buffer()) << c.pattern;
}

TEST_F(RenderOutput, HalfTheFrameRateWritesFilesNumberedWithoutGapsAndMarksTheFramesDone)
{
    AddLayer("a");
    fSettings.fStartFrame = 1;
    fSettings.fEndFrame = 10;
    fSettings.fHalfFrameRate = true;
    fSettings.fFormat = PngFormatIndex;
    fSettings.fOutputPath = fFolder.Join("shot.png").c_str();
    // One byte for each of the ten frames and one more behind them as a guard, which has to stay
    // 0.
    uint8_t done[11] = {};
    // The arguments after the array are the frame its first byte stands for and the number of
    // bytes. Frame f is therefore marked at done[f - 1] here.
    fManager.SetFramesDone(done, 1, 10);
    Run();

    // Frames 1, 3, 5, 7 and 9 are rendered, but the files count the rendered frames: frame 9 is
    // the fifth and becomes shot00005.png.
    EXPECT_EQ((std::set<std::string>{"shot00001.png", "shot00002.png", "shot00003.png", "shot00004.png",
                                     "shot00005.png"}),
              Files());
    // The done bytes go by the document's frame and not by the file number, so the skipped even
    // frames leave zeros between the ones.
    const uint8_t expected[11] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0};
    EXPECT_TRUE(std::equal(done, done + 11, expected));
    EXPECT_EQ(KavoRenderMgr::kNoError, fManager.Error());
}

// Three workers at half the frame rate write the files one worker writes, each under the
// number one worker gives it, and share the frame-done bytes.
TEST_F(RenderOutput, WorkersAtHalfTheFrameRateNumberTheirFilesAsOneWorkerDoes)
{
    AddLayer("a");
    fSettings.fStartFrame = 1;
    fSettings.fEndFrame = 10;
    fSettings.fHalfFrameRate = true;
    fSettings.fFormat = PngFormatIndex;
    fSettings.fOutputPath = fFolder.Join("shot.png").c_str();
    fSettings.fWorkerCount = 3;
    // The array is not cleared between the workers, so at the end it has to show the frames of all
    // three together.
    uint8_t done[11] = {};
    std::map<int32_t, std::set<std::string>> byWorker;
    for (int32_t index = 0; index < 3; ++index) {
        const std::set<std::string> before = Files();
        // The three shares run one after another on the same document. Going back to frame 0 gives
        // each the starting point that a worker's own copy would have.
        fDoc.SetCurFrame(0);
        fSettings.fWorkerIndex = index;
        fManager.SetFramesDone(done, 1, 10);
        Run();
        EXPECT_EQ(KavoRenderMgr::kNoError, fManager.Error());
        // The folder still holds the files of earlier workers, so a worker is credited with the
        // names that were not there before its run.
        for (const std::string& name : Files()) {
            if (!before.count(name))
                byWorker[index].insert(name);
        }
    }
    // With a step of 2 and three workers, worker 0 renders frames 1 and 7, worker 1 frames 3 and
    // 9, worker 2 frame 5. The file number is (frame - 1) / 2 + 1, so frame 7 becomes number 4
    // whoever renders it.
    EXPECT_EQ((std::set<std::string>{"shot00001.png", "shot00004.png"}), byWorker[0]);
    EXPECT_EQ((std::set<std::string>{"shot00002.png", "shot00005.png"}), byWorker[1]);
    EXPECT_EQ((std::set<std::string>{"shot00003.png"}), byWorker[2]);
    const uint8_t expected[11] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0};
    EXPECT_TRUE(std::equal(done, done + 11, expected));
}

TEST_F(RenderOutput, FramesDoneBytesOutsideTheCallersArrayAreLeftAlone)
{
    fSettings.fStartFrame = 1;
    fSettings.fEndFrame = 4;
    fSettings.fOutputPath = fFolder.Join("shot.jpg").c_str();
    uint8_t done[4] = {};
    // The array covers two frames from frame 2 on: frame 2 is byte 0 and frame 3 is byte 1. Frame
    // 1 would land before the array and frame 4 at byte 2, so both have to be skipped.
    fManager.SetFramesDone(done, 2, 2);
    Run();
    // The array limits the reporting and not the job: all four frames are still written.
    EXPECT_EQ(4u, Files().size());
    const uint8_t expected[4] = {1, 1, 0, 0};
    EXPECT_TRUE(std::equal(done, done + 4, expected));
}

TEST_F(RenderOutput, PngOutputHasATransparentBackgroundAndStraightAlpha)
{
    RectLayer* layer = AddLayer("a");
    // Premultiplied, as layers leave their pixels: (200, 100, 40) at alpha 128.
    layer->fColor = rgb_color{100, 50, 20, 128};
    fSettings.fFormat = PngFormatIndex;
    fSettings.fOutputPath = fFolder.Join("frame.png").c_str();
    Run();

    QV_BaseImage written;
    // The settings are left at their default range here, which renders frame 0, hence the number
    // in the name.
    ASSERT_EQ(0, LoadImageFile(fFolder.Join("frame00000.png").c_str(), written, 0, false));
    QV_PixelBuffer buffer;
    written.GetPixelBuffer(buffer);
    const uint8_t* inside = buffer.PixelAt(1, 1);
    // PNG stores straight alpha, so the colour is divided by its alpha on the way out: 100 * 255 /
    // 128 is about 199, which the tolerance of 1 accepts for 200. Pixels lie in memory as blue,
    // green, red, alpha, so index 2 is red.
    EXPECT_NEAR(200, inside[2], 1);
    EXPECT_NEAR(100, inside[1], 1);
    EXPECT_NEAR(40, inside[0], 1);
    EXPECT_EQ(128, inside[3]);
    // This pixel lies outside the layer's rectangle. Its alpha of 0 shows that the document's
    // background colour was not painted under the frame.
    EXPECT_EQ(0, buffer.PixelAt(5, 4)[3]);
}

TEST_F(RenderOutput, AnAnaglyphTakesRedFromTheLeftEyeAndGreenAndBlueFromTheRight)
{
    RectLayer* layer = AddLayer("a");
    // Every channel differs between the two eyes, so a channel taken from the wrong eye changes
    // the result. The expected mix is red 210 from here and green 140 and blue 230 from fColor,
    // which the layer uses for the other eye.
    layer->fLeftEyeColor = rgb_color{210, 11, 12, 255};
    layer->fColor = rgb_color{13, 140, 230, 255};
    Stereo(1);
    fSettings.fStartFrame = 1;
    fSettings.fEndFrame = 2;
    fSettings.fOutputPath = fFolder.Join("eye.tga").c_str();
    fSettings.fFormat = TargaFormatIndex;
    Run();

    std::vector<int32_t> eyes;
    for (const RenderCall& call : fLog) {
        if (call.what == "begin")
            eyes.push_back(call.stereoEye);
    }
    // Both eyes of a frame are rendered before the next frame begins, and the document's eye goes
    // back to 0 when the job is done.
    EXPECT_EQ((std::vector<int32_t>{1, 2, 1, 2}), eyes) << "every frame twice";
    EXPECT_EQ((std::vector<int32_t>{1, 1, 2, 2}), BeginFrames());
    EXPECT_EQ(0, fDoc.fStereoEye);
    EXPECT_EQ((std::set<std::string>{"eye00001.tga", "eye00002.tga"}), Files()) << "one frame delivered each";
    EXPECT_EQ(PackColor(rgb_color{210, 140, 230, 255}), PackColor(Pixel(1, 1)));
    // The background is the same for both eyes, so mixing their channels has to give it back
    // unchanged.
    EXPECT_EQ(PackColor(fDoc.fBackColor), PackColor(Pixel(6, 4)));
}

TEST_F(RenderOutput, SideBySideStereoPutsTheSqueezedEyesInTheirHalves)
{
    struct Case {
        int32_t mode;
        bool leftEyeOnTheLeft;
    };
    RectLayer* layer = AddLayer("full");
    // The rectangle's right and bottom edges are inclusive, so this covers the whole frame. With
    // one flat colour for each eye, squeezing the width changes no colour, and each half can be
    // checked pixel by pixel.
    layer->fRect = QV_Rect(0, 0, kWidth - 1, kHeight - 1);
    layer->fLeftEyeColor = rgb_color{250, 0, 0, 255};
    layer->fColor = rgb_color{0, 0, 250, 255};
    // Modes 2 and 3 differ in which eye goes to the left half.
    for (const Case c : {Case{2, true}, Case{3, false}}) {
        Stereo(c.mode);
        Run();
        const rgb_color onLeft = c.leftEyeOnTheLeft ? layer->fLeftEyeColor : layer->fColor;
        const rgb_color onRight = c.leftEyeOnTheLeft ? layer->fColor : layer->fLeftEyeColor;
        // The squeeze interpolates, which may cost a unit.
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                // The halves meet at kWidth / 2, which is the first column of the right one.
                const rgb_color expected = x < kWidth / 2 ? onLeft : onRight;
                const rgb_color pixel = Pixel(x, y);
                EXPECT_NEAR(expected.r, pixel.r, 1) << "mode " << c.mode << " at " << x << "," << y;
                EXPECT_NEAR(expected.b, pixel.b, 1) << "mode " << c.mode << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(RenderOutput, StereoNeedsThreeDAPositiveSeparationAndNoSwfMovie)
{
    struct Case {
        bool allow3D;
        int32_t mode;
        float separation;
        bool swf;
    };
    // Each case breaks one condition and keeps the others: 3D not allowed, mode 0, no separation,
    // and a SWF movie as the output.
    const Case cases[] = {
        {false, 1, 0.1f, false}, {true, 0, 0.1f, false}, {true, 1, 0.0f, false}, {true, 1, 0.1f, true},
    };
    AddLayer("a");
    for (const Case& c : cases) {
        fLog.clear();
        Stereo(c.mode, c.separation);
        fDoc.fAllow3D = c.allow3D;
        test::SwfMoviePtr movie(c.swf ? newSWFMovie() : nullptr);
        fSettings.fSwfMovie = movie.get();
        Run();
        // An ordinary frame begins the layer's render items, while SWF output calls its draw
        // method instead. Counting both gives one number that fits every case: 1 for a single
        // pass, 2 if the frame were rendered for each eye.
        int32_t passes = 0;
        for (const RenderCall& call : fLog)
            passes += (call.what == "begin" || call.what == "draw");
        EXPECT_EQ(1, passes) << c.allow3D << " " << c.mode << " " << c.separation << " " << c.swf;
        EXPECT_EQ(0, fDoc.fStereoEye);
    }
}

TEST_F(RenderOutput, NtscSafeColoursAreScaledIntoTheVideoRangeWithAlphaKept)
{
    struct Case {
        uint8_t value, expected;
    };
    // Each value v becomes 16 + v * 219 / 255, rounded to the nearest whole number. For 128 that
    // is 16 + 109.9, so 126; for 64 it is 16 + 54.96, so 71.
    const Case cases[] = {{0, 16}, {255, 235}, {1, 17}, {128, 126}, {64, 71}, {200, 188}};
    QV_PixelBuffer target = TargetBuffer();
    for (const Case& c : cases) {
        FillImage(target, rgb_color{c.value, c.value, c.value, 77});
        // The colour step works on the target of the current settings, so they have to be set
        // first. No frame is rendered: the step is called directly on the filled image.
        fManager.SetSettings(&fSettings);
        fManager.ApplyNtscSafeColors();
        EXPECT_EQ(PackColor(rgb_color{c.expected, c.expected, c.expected, 77}), PackColor(Pixel(3, 2)))
            << int(c.value);
    }
}

// Grain comes before the video-safe colours, so no grain leaves the safe range.
TEST_F(RenderOutput, GrainIsAddedBeforeTheColoursAreMadeVideoSafe)
{
    // Channels of 0 and 255 become 16 and 235, the two ends of the safe range. Grain added after
    // the scaling would push some pixels past them, while grain added before it is scaled along
    // with the colour.
    fDoc.fBackColor = rgb_color{255, 0, 255, 255};
    fDoc.fNoiseGrain = 60;
    fSettings.fNtscSafe = true;
    Run();
    std::set<uint32_t> colors;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const rgb_color pixel = Pixel(x, y);
            for (uint8_t channel : {pixel.r, pixel.g, pixel.b}) {
                EXPECT_GE(channel, 16);
                EXPECT_LE(channel, 235);
            }
            EXPECT_EQ(255, pixel.a);
            colors.insert(PackColor(pixel));
        }
    }
    // Without this check the test would also pass if no grain were added at all, since the plain
    // background stays in range too.
    EXPECT_GT(colors.size(), 1u) << "the grain shows";
}

TEST_F(RenderOutput, AFailedImageWriteEndsTheJobWithTheWritersError)
{
    RectLayer* layer = AddLayer("a");
    fSettings.fStartFrame = 1;
    fSettings.fEndFrame = 3;
    // The folder "missing" does not exist, so the image writer cannot create its file.
    fSettings.fOutputPath = fFolder.Join("missing/shot.png").c_str();
    fSettings.fFormat = PngFormatIndex;
    fSettings.fAuxGraphics = std::make_unique<XGraphics>();
    Run();
    EXPECT_EQ(-7, fManager.Error());
    // The first frame is rendered in full before its file is written, so its call is in the log.
    // Frames 2 and 3 must not follow it.
    EXPECT_EQ(std::vector<int32_t>{1}, BeginFrames(layer)) << "no frame after the failed one";
    // A failed job lets go of the auxiliary context just as a finished one does, and later calls
    // of RenderFrame go on returning false.
    EXPECT_EQ(fSettings.fAuxGraphics, nullptr);
    EXPECT_FALSE(fManager.RenderFrame());
}

TEST_F(RenderOutput, AFailedMovieFrameEndsTheJob)
{
    RectLayer* layer = AddLayer("a");
    fSettings.fStartFrame = 1;
    fSettings.fEndFrame = 3;
    // A writer that was never opened cannot take a frame, so adding the first one fails. The job
    // then reports the manager's own movie error, unlike the image case, which passes on the
    // writer's code.
    QV_AviWriter notOpened;
    RenderMovieWriters writers;
    writers.fAvi = &notOpened;
    fSettings.fMovieWriters = &writers;
    Run();
    EXPECT_EQ(KavoRenderMgr::kMovieWriteFailed, fManager.Error());
    EXPECT_EQ(std::vector<int32_t>{1}, BeginFrames(layer));
}

TEST_F(RenderOutput, MovieFramesAreTurnedUpsideDownAroundTheWriterWhenAsked)
{
    RectLayer* layer = AddLayer("top rows");
    // Rows 0 and 1 are painted and the rest stays background, so the picture differs from its
    // mirror image and a turn can be seen.
    layer->fRect = QV_Rect(0, 0, kWidth - 1, 1);
    // The compressor choice is kept in globals, so it is set before the writer opens and reset
    // after it closes, to keep it from later tests. Raw video loses nothing, which allows exact
    // comparison of the colours read back.
    SavedAviOptions = AviCompressOptions();
    SavedAviOptions.compressor = FindAviCompressor("rawvideo", "");
    SavedAviOptionsHeld = true;
    ASSERT_GE(SavedAviOptions.compressor, 0);
    const std::string path = fFolder.Join("flipped.avi");
    QV_AviWriter writer;
    ASSERT_EQ(0, writer.Open(path.c_str(), 12, 1, AviFrameFormat{kWidth, kHeight, 32}, nullptr, true));
    RenderMovieWriters writers;
    writers.fAvi = &writer;
    fSettings.fMovieWriters = &writers;
    fManager.fFlipForMovie = true;
    Run();
    // The file has to be closed before it is opened for reading further down.
    ASSERT_TRUE(writer.Close());
    SavedAviOptions = AviCompressOptions();
    SavedAviOptionsHeld = false;
    EXPECT_EQ(KavoRenderMgr::kNoError, fManager.Error());
    // The turn is meant for the movie alone. Once the writer has its frame, the target must show
    // the painted rows at the top again.
    EXPECT_EQ(PackColor(layer->fColor), PackColor(Pixel(2, 0))) << "the target is turned back";

    QV_Movie movie;
    ASSERT_TRUE(movie.Open(path.c_str()));
    QV_PlatformImage frame;
    ASSERT_EQ(0, frame.Allocate(kWidth, kHeight, 32));
    QV_PixelBuffer buffer;
    frame.GetPixelBuffer(buffer);
    ASSERT_TRUE(movie.ReadFrame(buffer, 0));
    // In the file the painted top rows lie at the bottom, and the top row holds the background.
    EXPECT_EQ(layer->fColor.r, buffer.PixelAt(2, kHeight - 1)[2]);
    EXPECT_EQ(fDoc.fBackColor.r, buffer.PixelAt(2, 0)[2]);
}

TEST_F(RenderOutput, SwfFramesTakeTheLayersShapesInModeFiveAndDropThemAfterTheFrame)
{
    RectLayer* layer = AddLayer("shape");
    test::SwfMoviePtr movie(newSWFMovie());
    size_t shownDuringDraw = 0;
    // Stands in for a layer that draws itself as vectors: it adds a shape to the movie and records
    // the display item in the context's list, from which the manager can later remove it. The
    // shape's handle is destroyed at once, and the movie still shows the character afterwards.
    layer->fOnDraw = [&](XGraphics* graphics) {
        ASSERT_EQ(movie.get(), graphics->fSwfMovie);
        SWFShape shape = newSWFShape();
        SWFShape_setLine(shape, 1, 0, 0, 0, 255);
        SWFShape_drawLineTo(shape, 10, 10);
        graphics->fSwfItems.Add(SWFMovie_add(graphics->fSwfMovie, shape));
        graphics->fSwfDepth++;
        destroySWFShape(shape);
        std::vector<std::shared_ptr<SwfCharacter>> shown;
        movie->fList.Characters(shown);
        // Overwritten at each frame, so the value checked below is that of frame 3. It would be 3
        // instead of 1 if the shapes of the earlier frames were still on display.
        shownDuringDraw = shown.size();
    };
    fSettings.fSwfMovie = movie.get();
    fSettings.fStartFrame = 1;
    fSettings.fEndFrame = 3;
    fDoc.fExtraSwfFrame = true;
    Run();

    std::vector<int32_t> modes;
    for (const RenderCall& call : fLog) {
        if (call.what == "draw")
            modes.push_back(call.value);
    }
    EXPECT_EQ((std::vector<int32_t>{5, 5, 5}), modes);
    EXPECT_TRUE(BeginFrames().empty()) << "no render items for SWF output";
    EXPECT_EQ(1u, shownDuringDraw);
    std::vector<std::shared_ptr<SwfCharacter>> shown;
    movie->fList.Characters(shown);
    EXPECT_TRUE(shown.empty());
    // The list of items has to be emptied with the display, or the next frame would try to remove
    // items that are already gone.
    EXPECT_EQ(0, fManager.fGraphics.fSwfItems.CountItems());
    EXPECT_EQ(4, movie->fFrames) << "three frames and the extra one";
}

// Audio layers get no render items, but in SWF output they give the movie its sound: from the
// first exported frame on, that far into the sound, and only in mode 5 even with editor drawing.
TEST_F(RenderOutput, SwfOutputTakesTheSoundOfAnAudioLayerFromTheFirstExportedFrame)
{
    const std::string mp3 = fFolder.Join("music.mp3");
    ASSERT_TRUE(test::WriteMp3File(mp3, 22050, 1, 2.0));
    auto* audio = new AudioLayer;
    audio->SetAudioFile(mp3.c_str(), false);
    fDoc.AddLayer(audio);
    // A real audio layer writes nothing to the log, so this second layer of the audio type records
    // which calls such a layer receives.
    RectLayer* standIn = AddLayer("audio stand-in", LT_AUDIO);
    for (bool editorDraw : {false, true}) {
        fLog.clear();
        test::SwfMoviePtr movie(newSWFMovie());
        SWFMovie_setRate(movie.get(), 24.0f);
        fSettings.fSwfMovie = movie.get();
        fSettings.fEditorDraw = editorDraw;
        fSettings.fStartFrame = 25;
        fSettings.fEndFrame = 26;
        audio->SetAudioFile(mp3.c_str(), false);
        Run();

        ASSERT_TRUE(movie->fSound.fSound) << editorDraw;
        EXPECT_EQ(0, movie->fSound.fStartFrame) << "the sound starts with the first exported frame";
        const SwfSoundData& data = *movie->fSound.fSound;
        // The number of MP3 frames in the first second. At 22050 Hz, MPEG audio of layer III has
        // 576 samples in a frame, so this is floor(38.28) = 38. Two movie frames of 1/24 s take
        // about 3.2 MP3 frames more, which stays within the allowance of 5 below.
        const size_t skipped = static_cast<size_t>(std::floor(1.0 * data.fSampleRate / data.fSamplesPerFrame));
        // Started one second in (layer frame 25), then two frames of 1/24 s played.
        EXPECT_GT(movie->fSound.fNextMp3Frame, skipped) << editorDraw;
        EXPECT_LE(movie->fSound.fNextMp3Frame, skipped + 5) << editorDraw;
        EXPECT_EQ((std::vector<std::string>{"draw", "draw"}), CallsOf(standIn)) << editorDraw;
        for (const RenderCall& call : fLog) {
            if (call.layer == standIn && call.what == "draw") {
                // Mode 5 is the SWF mode; editor drawing would otherwise use mode 4. The flag must
                // make no difference while a movie is set.
                EXPECT_EQ(5, call.value);
            }
        }
    }
    // The settings hold a plain pointer, and each movie is destroyed at the end of its pass
    // through the loop, so the pointer is cleared before anything can follow it.
    fSettings.fSwfMovie = nullptr;
}

// Sets up a job that writes frame 3 as a layered PSD file, so the output is frame00003.psd unless
// a test changes the path or the range. The base SetUp runs first and these values are laid over
// it.
class LayeredOutput : public RenderOutput {
protected:
    void SetUp() override
    {
        RenderOutput::SetUp();
        fSettings.fFormat = RenderSettings::kLayeredPsdFormat;
        fSettings.fOutputPath = fFolder.Join("frame.psd").c_str();
        fSettings.fStartFrame = fSettings.fEndFrame = 3;
    }
};

TEST_F(LayeredOutput, EachVisibleLayerBecomesAFileLayerInDepthOrderWithItsOwnPixels)
{
    RectLayer* straight = AddLayer("straight");
    straight->fRect = QV_Rect(0, 0, 1, 1);
    RectLayer* hidden = AddLayer("hidden");
    hidden->SetVisible(false);
    RectLayer* audio = AddLayer("audio", LT_AUDIO);
    RectLayer* buffered = AddLayer("buffered");
    buffered->fWantsImage = true;
    buffered->fRect = QV_Rect(4, 2, 6, 5);
    buffered->fColor = rgb_color{0, 90, 250, 255};
    buffered->SetBlendingMode(BM_SCREEN);
    // Opacity is stored beside the pixels and not multiplied into them: the file layer gets 128,
    // which is 0.5 * 255 rounded up, while its blue stays at the full 250.
    buffered->fAlpha.SetValue(0, 0.5f);
    RectLayer* empty = AddLayer("no items");
    empty->fItems = 0;
    // Turns the depth order against the order of creation, so "buffered" has to come first in the
    // file. A writer that followed the order of creation would put "straight" there.
    std::reverse(fDoc.fLayersByDepth.begin(), fDoc.fLayersByDepth.end());
    // Stereo is asked for and must be switched off by the job, because the layers are stored
    // separately and there is no finished frame in which to combine two eyes.
    Stereo(1);
    Run();

    ASSERT_EQ(KavoRenderMgr::kNoError, fManager.Error());
    EXPECT_EQ(0, fDoc.fStereoMode);
    EXPECT_FLOAT_EQ(-1.0f, fDoc.fStereoSeparation);
    // Two calls for two layers, one each. The layer without render items is not begun and gets no
    // place in the file either.
    EXPECT_EQ((std::vector<int32_t>{3, 3}), BeginFrames()) << "one pass";
    EXPECT_TRUE(CallsOf(hidden).empty());
    EXPECT_TRUE(CallsOf(audio).empty());

    QV_PsdFile file;
    ASSERT_EQ(0, file.Open(fFolder.Join("frame00003.psd").c_str()));
    ASSERT_EQ(2, file.CountLayers());
    EXPECT_STREQ("buffered", file.Layer(0)->name);
    EXPECT_EQ(0, std::memcmp("scrn", file.Layer(0)->blendKey, 4));
    EXPECT_EQ(128, file.Layer(0)->opacity);
    EXPECT_STREQ("straight", file.Layer(1)->name);
    EXPECT_EQ(0, std::memcmp("norm", file.Layer(1)->blendKey, 4));
    EXPECT_EQ(255, file.Layer(1)->opacity);

    const RectLayer* layers[2] = {buffered, straight};
    for (int n = 0; n < 2; ++n) {
        QV_BaseImage image;
        ASSERT_EQ(0, file.ReadLayer(image, n));
        QV_PixelBuffer pixels;
        image.GetPixelBuffer(pixels);
        // A file layer has the size of the whole frame, however small its rectangle, so positions
        // in it are frame positions.
        ASSERT_EQ(kWidth, pixels.width);
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const QV_Rect& rect = layers[n]->fRect;
                const bool inside = x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
                EXPECT_EQ(inside ? layers[n]->fColor.b : 0, pixels.PixelAt(x, y)[0]) << n << " " << x << "," << y;
                EXPECT_EQ(inside, pixels.PixelAt(x, y)[3] > 0) << n << " " << x << "," << y;
            }
        }
    }
}

TEST_F(LayeredOutput, EveryBlendModeHasItsKey)
{
    // Keys are exactly four bytes, with a space filling up the short ones. The last entry belongs
    // to mode 42, which is not a known mode and falls back to the normal key.
    const char* const keys[] = {"norm", "mul ", "scrn", "over", "lddg", "diff", "hue ", "sat ", "colr", "lum ", "norm"};
    const int32_t modes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 42};
    for (int32_t mode : modes)
        AddLayer("m")->SetBlendingMode(mode);
    Run();
    QV_PsdFile file;
    ASSERT_EQ(0, file.Open(fFolder.Join("frame00003.psd").c_str()));
    ASSERT_EQ(11, file.CountLayers());
    for (int n = 0; n < 11; ++n)
        EXPECT_EQ(0, std::memcmp(keys[n], file.Layer(n)->blendKey, 4)) << modes[n];
}

TEST_F(LayeredOutput, AFileThatCannotBeOpenedEndsTheJobBeforeAnyLayerRenders)
{
    RectLayer* layer = AddLayer("a");
    // A layered file is opened before the layers are rendered, since each is stored as it is
    // finished. A bad path therefore shows up earlier than with a flat image, and under a
    // different error.
    fSettings.fOutputPath = fFolder.Join("missing/frame.psd").c_str();
    fSettings.fAuxGraphics = std::make_unique<XGraphics>();
    Run();
    EXPECT_EQ(-5, fManager.Error());
    EXPECT_TRUE(BeginFrames(layer).empty());
    EXPECT_EQ(fSettings.fAuxGraphics, nullptr);
    EXPECT_EQ(fSettings.fPsdWriter, nullptr);
}

// Half-size renders halve the target, not the document: the file takes the pixels' size.
TEST_F(LayeredOutput, TheFileHasTheSizeOfTheRenderedFrames)
{
    ASSERT_EQ(0, fTarget.Allocate(kWidth / 2, kHeight / 2, 32));
    AddLayer("a")->fRect = QV_Rect(0, 0, 1, 1);
    Run();
    ASSERT_EQ(KavoRenderMgr::kNoError, fManager.Error());
    QV_PsdFile file;
    ASSERT_EQ(0, file.Open(fFolder.Join("frame00003.psd").c_str()));
    // The bounds of the file exclude their right and bottom edges, so they equal the width and
    // height, unlike the inclusive rectangles of the layers.
    EXPECT_EQ(QV_Rect(0, 0, kWidth / 2, kHeight / 2), file.Bounds());
    ASSERT_EQ(1, file.CountLayers());
}

TEST_F(LayeredOutput, ALayerThatEndsWithoutPixelsFailsTheFileAndTheJob)
{
    RectLayer* layer = AddLayer("a");
    layer->fWantsImage = true;
    // The layer asks for the work image and frees it when its rendering ends, so there are no
    // pixels left to store in the file.
    layer->fOnEnd = [](QV_BaseImage* image) { image->Free(); };
    // A second frame in the range, so that a job which carried on after the failure would be seen
    // beginning frame 4.
    fSettings.fEndFrame = 4;
    test::WriteFile(fFolder.Join("frame00003.psd"), "old");
    Run();
    EXPECT_EQ(-7, fManager.Error());
    EXPECT_EQ(std::vector<int32_t>{3}, BeginFrames(layer));
    EXPECT_EQ("old", test::ReadFile(fFolder.Join("frame00003.psd"))) << "the old file stays";
}

TEST_F(RenderOutput, ImageFilesAreWrittenAtQuality95)
{
    AddLayer("a")->fRect = QV_Rect(1, 1, 5, 4);
    fSettings.fFormat = JpegFormatIndex;
    fSettings.fOutputPath = fFolder.Join("shot.jpg").c_str();
    Run();
    // The target still holds the rendered frame, so saving it directly with the expected quality
    // must give the same bytes as the job's own file.
    ASSERT_EQ(0, SaveImageFile(fTarget, fFolder.Join("direct.jpg").c_str(), JpegFormatIndex, 95));
    EXPECT_EQ(test::ReadFile(fFolder.Join("direct.jpg")), test::ReadFile(fFolder.Join("shot00000.jpg")));
}

// Windows' bitmaps are stored bottom-up with a negative row step; every step must walk rows
// through the descriptor.
TEST_F(RenderOutput, ABottomUpTargetGetsTheSameFrameAsATopDownOne)
{
    // One layer drawn straight into the target and one blended from the work image, followed by
    // stereo and video-safe colours, take the target through several steps that each have to
    // respect its row order.
    RectLayer* straight = AddLayer("straight");
    straight->fRect = QV_Rect(0, 0, 2, 1);
    RectLayer* buffered = AddLayer("buffered");
    buffered->fWantsImage = true;
    buffered->fRect = QV_Rect(3, 2, 7, 5);
    buffered->fColor = rgb_color{30, 200, 90, 200};
    buffered->fLeftEyeColor = rgb_color{250, 10, 10, 255};
    buffered->SetBlendingMode(BM_MULTIPLY);
    Stereo(2);
    fSettings.fNtscSafe = true;
    Run();
    test::FilledImage topDown(kWidth, kHeight, 32);
    CopyImageRect(TargetBuffer(), topDown.buffer, 0, 0);

    QV_PlatformImage bottomUp;
    ASSERT_EQ(0, bottomUp.Allocate(kWidth, kHeight, 32));
    fSettings.fTarget = &bottomUp;
    Run();
    QV_PixelBuffer buffer;
    bottomUp.GetPixelBuffer(buffer);
    // Makes sure that the second target really is stored bottom-up; with a positive row step the
    // comparison would prove nothing.
    ASSERT_LT(buffer.rowBytes, 0);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x)
            ASSERT_EQ(0, std::memcmp(topDown.buffer.PixelAt(x, y), buffer.PixelAt(x, y), 4)) << x << "," << y;
    }
}

// Callers may stop between steps: the half-written file is dropped and the old one stays.
TEST_F(LayeredOutput, AJobStoppedInTheMiddleOfAFrameLeavesTheOldFile)
{
    AddLayer("a");
    AddLayer("b");
    test::WriteFile(fFolder.Join("frame00003.psd"), "old");
    fManager.SetSettings(&fSettings);
    // One call renders one item, here that of the first layer. The second layer is still to come,
    // so the file is open and unfinished.
    ASSERT_TRUE(fManager.RenderFrame());
    ASSERT_NE(fSettings.fPsdWriter, nullptr);

    RenderSettings next;
    next.fDocument = &fDoc;
    next.fTarget = &fTarget;
    // Taking on a new job has to close the writer held by the old settings, which must therefore
    // still exist at this point.
    fManager.SetSettings(&next);
    EXPECT_EQ(fSettings.fPsdWriter, nullptr);
    EXPECT_EQ("old", test::ReadFile(fFolder.Join("frame00003.psd")));
}

// A finished job's settings may go before the manager does, or before its next job.
TEST_F(RenderOutput, TheManagerOutlivesTheSettingsOfItsFinishedJobs)
{
    AddLayer("a");
    auto manager = std::make_unique<KavoRenderMgr>();
    for (int job = 0; job < 2; ++job) {
        auto settings = std::make_unique<RenderSettings>();
        settings->fDocument = &fDoc;
        settings->fTarget = &fTarget;
        manager->SetSettings(settings.get());
        // Running until RenderFrame returns false is what finishes the job. The settings are
        // destroyed right after this pass, so the next SetSettings and the manager's destructor
        // must not reach into them.
        while (manager->RenderFrame()) {
        }
        EXPECT_EQ(KavoRenderMgr::kNoError, manager->Error());
    }
    manager.reset();
}

} // namespace
