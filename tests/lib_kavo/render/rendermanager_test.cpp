// The render manager's job and frame steps and the render-item protocol, with a layer kind
// that draws a known rectangle.
#include "lib_kavo/render/rendermanager.h"

#include <algorithm>
#include <array>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "framework/core/values/mersennetwister.h"
#include "framework/core/values/qv_crandom.h"
#include "framework/graphics/filters/imageblendmodes.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/raster/qv_raster3d.h"
#include "tests/lib_kavo/render/render_fixtures.h"
#include "tests/support/test_images.h"

namespace {

using test::RectLayer;
using test::RenderCall;

// The shared job fixture under a suite name of its own. A job starts with SetSettings; after that
// each RenderFrame call takes it one step further and returns true while there is more to do. A
// layer sees a begin call, one call for each render item and, if it asked for the work image, an
// end call.
class RenderManager : public test::RenderJobTest {};

// Packs the four bytes in memory order, the first one lowest, so that pixels are compared exactly,
// including colour left behind where alpha is 0.
uint32_t RawAt(const QV_PixelBuffer& buffer, int32_t x, int32_t y)
{
    const uint8_t* pixel = buffer.PixelAt(x, y);
    return uint32_t(pixel[0]) | (uint32_t(pixel[1]) << 8) | (uint32_t(pixel[2]) << 16) | (uint32_t(pixel[3]) << 24);
}

TEST_F(RenderManager, WithoutSettingsOrWithoutATargetNothingRenders)
{
    // No settings have been given at this point, so the manager has to do without them both when
    // it renders and when it reports progress.
    EXPECT_FALSE(fManager.RenderFrame());
    EXPECT_FLOAT_EQ(0.0f, fManager.Progress());

    AddLayer("a");
    fSettings.fTarget = nullptr;
    EXPECT_EQ(0, Run());
    // Settings without a target are refused with an error before the layer is touched.
    EXPECT_EQ(KavoRenderMgr::kBadSettings, fManager.Error());
    EXPECT_TRUE(BeginFrames().empty());
}

TEST_F(RenderManager, AOneFrameRangeRendersThatFrameOnceAndDropsTheAuxiliaryContext)
{
    RectLayer* layer = AddLayer("a");
    fSettings.fStartFrame = fSettings.fEndFrame = 5;
    fSettings.fAuxGraphics = std::make_unique<XGraphics>();
    fManager.SetSettings(&fSettings);
    // Step and first frame are worked out by SetSettings from the range and the frame rate, so
    // they can be read before anything is rendered.
    EXPECT_EQ(1, fSettings.fFrameStep);
    EXPECT_EQ(5, fSettings.fFirstFrame);
    EXPECT_EQ(5, fManager.CurrentFrame());

    // The call that renders the last item still returns true. The end of the frame and of the job
    // comes with the next call, which returns false.
    EXPECT_TRUE(fManager.RenderFrame()) << "the layer's one item";
    EXPECT_FALSE(fManager.RenderFrame()) << "the frame ends the range";
    EXPECT_EQ(std::vector<int32_t>{5}, BeginFrames(layer));
    EXPECT_EQ(fSettings.fAuxGraphics, nullptr);
    EXPECT_EQ(KavoRenderMgr::kNoError, fManager.Error());

    // A finished job does not render its last frame again.
    EXPECT_FALSE(fManager.RenderFrame());
    EXPECT_EQ(1u, BeginFrames(layer).size());
}

TEST_F(RenderManager, HalfTheFrameRateRendersEverySecondFrame)
{
    AddLayer("a");
    fSettings.fStartFrame = 1;
    fSettings.fEndFrame = 10;
    fSettings.fHalfFrameRate = true;
    fManager.SetSettings(&fSettings);
    EXPECT_EQ(2, fSettings.fFrameStep);
    EXPECT_EQ(1, fSettings.fFirstFrame);
    Run();
    // Counting starts at the first frame of the range, so with a step of 2 the odd frames are
    // rendered and frame 10 is left out.
    EXPECT_EQ((std::vector<int32_t>{1, 3, 5, 7, 9}), BeginFrames());
}

// A worker's share: every count-th frame of the range from its own offset, while its copy of
// the document still passes every frame on the way.
TEST_F(RenderManager, AWorkerRendersItsShareOfTheFramesAndItsCopySeesEveryFrame)
{
    struct Case {
        int32_t start, end;
        bool half;
        int32_t index, count;
        std::vector<int32_t> rendered;
    };
    // With a step s of 1, or 2 at half rate, worker i begins at start + i * s and moves on by
    // count * s. Worker 1 of 3 at half rate gets 1 + 2 = 3 and then 3 + 6 = 9. Worker 2 of 3 on
    // frames 4 to 5 would begin at 6, past the end, so it has nothing to render.
    const Case cases[] = {
        {1, 10, false, 0, 3, {1, 4, 7, 10}},
        {1, 10, false, 1, 3, {2, 5, 8}},
        {1, 10, false, 2, 3, {3, 6, 9}},
        {1, 10, true, 0, 3, {1, 7}},
        {1, 10, true, 1, 3, {3, 9}},
        {1, 10, true, 2, 3, {5}},
        {4, 5, false, 2, 3, {}},
        {6, 6, false, 0, 4, {6}},
        {6, 6, false, 1, 4, {}},
        {1, 3, false, 0, 1, {1, 2, 3}},
    };
    RectLayer* layer = AddLayer("a");
    for (const Case& c : cases) {
        // The cases share one document, so it goes back to frame 0 to make the steps recorded
        // below start at frame 1 each time.
        fDoc.SetCurFrame(0);
        fLog.clear();
        fSettings.fStartFrame = c.start;
        fSettings.fEndFrame = c.end;
        fSettings.fHalfFrameRate = c.half;
        fSettings.fWorkerIndex = c.index;
        fSettings.fWorkerCount = c.count;
        Run();
        const std::string label = std::to_string(c.index) + " of " + std::to_string(c.count) + (c.half ? " half" : "");
        EXPECT_EQ(c.rendered, BeginFrames(layer)) << label;
        // An empty share is a job that succeeded and not an error.
        EXPECT_EQ(KavoRenderMgr::kNoError, fManager.Error()) << label;
        // The first frame stays that of the whole range for every worker, not the worker's own
        // first one. File numbers are counted from it, so the workers' numbers fit together.
        EXPECT_EQ(c.start, fSettings.fFirstFrame) << label;
        // Without a rendered frame there is no last frame to compare up to, and back() on an empty
        // vector would be undefined.
        if (c.rendered.empty())
            continue;
        std::vector<int32_t> stepped;
        for (const RenderCall& call : fLog) {
            // A layer may be set to the same frame several times in a row, which counts as one
            // step here.
            if (call.what == "frame" && call.layer == layer && (stepped.empty() || call.value != stepped.back()))
                stepped.push_back(call.value);
        }
        std::vector<int32_t> every;
        for (int32_t frame = 1; frame <= c.rendered.back(); ++frame)
            every.push_back(frame);
        // Worker 2 of 3 renders frames 3, 6 and 9, yet its document has to pass 1, 2, 3 and so on
        // up to 9, so that layers whose state builds up from frame to frame come out the same as
        // with one worker.
        EXPECT_EQ(every, stepped) << label;
    }
}

TEST_F(RenderManager, AWorkerIndexOutsideItsCountFailsTheJob)
{
    AddLayer("a");
    // A valid index lies from 0 to count - 1, so the count has to be at least 1. The pairs try a
    // count of zero, an index equal to the count and a negative index.
    const std::pair<int32_t, int32_t> bad[] = {{0, 0}, {3, 3}, {-1, 2}};
    for (const auto& [index, count] : bad) {
        fSettings.fWorkerIndex = index;
        fSettings.fWorkerCount = count;
        EXPECT_EQ(0, Run()) << index << " of " << count;
        EXPECT_EQ(KavoRenderMgr::kBadSettings, fManager.Error()) << index << " of " << count;
    }
    EXPECT_TRUE(BeginFrames().empty());
}

TEST_F(RenderManager, AStaleStepOfZeroCannotStallTheJob)
{
    AddLayer("a");
    fSettings.fStartFrame = 1;
    fSettings.fEndFrame = 3;
    // A step of 0 would render frame 1 over and over. SetSettings works the step out afresh, so a
    // value left in the settings has no effect.
    fSettings.fFrameStep = 0;
    Run();
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), BeginFrames());
}

TEST_F(RenderManager, ProgressRunsFromZeroToTheLastFramesShare)
{
    RectLayer* layer = AddLayer("a");
    fSettings.fStartFrame = 2;
    fSettings.fEndFrame = 5;
    std::vector<float> progress;
    std::vector<int32_t> current;
    layer->fOnBegin = [&] {
        progress.push_back(fManager.Progress());
        current.push_back(fManager.CurrentFrame());
    };
    Run();
    // Progress is (frame - start) / (end - start + 1): frame 3 of the range 2 to 5 gives 1 / 4. It
    // stays below 1 while the last frame is being rendered. Quarters are exact in binary, so the
    // floats can be compared directly.
    EXPECT_EQ((std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}), progress);
    EXPECT_EQ((std::vector<int32_t>{2, 3, 4, 5}), current);
}

TEST_F(RenderManager, TheDocumentStepsThroughEveryFrameUpToTheRenderedOne)
{
    RectLayer* layer = AddLayer("a");
    // Adding the layer may already have written to the log, so it is emptied before the job.
    fLog.clear();
    fSettings.fStartFrame = fSettings.fEndFrame = 3;
    Run();
    std::vector<int32_t> frames;
    for (const RenderCall& call : fLog) {
        if (call.what == "frame" && call.layer == layer)
            frames.push_back(call.value);
    }
    // Frames 1 and 2 lie before the range and are not rendered, but the document still moves
    // through them and does not jump to 3.
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), frames);
    EXPECT_EQ(3, fDoc.fCurFrame);
}

// Records what its render item would draw at random, by the document's frame: two numbers
// of the thread's generator and one of the context's.
class DiceLayer : public RectLayer {
public:
    using RectLayer::RectLayer;

    void RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels, const QV_PixelBuffer& scratch,
                    int32_t item, RenderSettings* settings) override
    {
        // The numbers are taken before the rectangle is drawn. The braces are evaluated from left
        // to right, so the two calls of QV_Rand are stored in the order they were made.
        fDraws[doc->fCurFrame] = {QV_Rand(), QV_Rand(), int64_t(graphics->Random().NextInt())};
        RectLayer::RenderItem(doc, graphics, pixels, scratch, item, settings);
    }

    // Keyed by the document's frame: rendering a frame again replaces its entry.
    std::map<int32_t, std::array<int64_t, 3>> fDraws;
};

// Texture offsets, brush jitter, hatching and grain draw from these generators.
TEST_F(RenderManager, ALayerDrawsTheSameRandomNumbersAtAFrameHoweverAndWhereverItIsRendered)
{
    auto* first = new DiceLayer(&fLog, "a");
    fDoc.AddLayer(first);
    auto* second = new DiceLayer(&fLog, "b");
    fDoc.AddLayer(second);
    fSettings.fStartFrame = 0;
    fSettings.fEndFrame = 4;
    Run();
    // Copies, because the later runs overwrite the entries of the layers themselves.
    const auto firstDraws = first->fDraws;
    const auto secondDraws = second->fDraws;
    // Equal numbers would mean that the layers share one starting point, so their random effects
    // would show the same pattern.
    EXPECT_NE(firstDraws.at(3), secondDraws.at(3)) << "each layer starts afresh";
    EXPECT_NE(firstDraws.at(3), firstDraws.at(2)) << "every frame draws anew";

    // Puts the thread's generator into an unrelated state. Frame 3 is also the first frame of this
    // job, where before it came after three others, so equal numbers show that they depend on the
    // layer and the frame and not on what was drawn earlier.
    QV_Srand(99u);
    fSettings.fStartFrame = fSettings.fEndFrame = 3;
    Run();
    EXPECT_EQ(first->fDraws.at(3), firstDraws.at(3)) << "frame 3 alone";
    EXPECT_EQ(second->fDraws.at(3), secondDraws.at(3)) << "frame 3 alone";

    // Without this an entry left from the previous run would satisfy the check. Now at(3) throws
    // if the frame was not rendered.
    first->fDraws.clear();
    // The new thread has its own generator state, and its job has its own target, settings and
    // manager. It shares the document with the test, so the thread is joined before the results
    // are read.
    std::thread([this] {
        QV_BaseImage target;
        ASSERT_EQ(0, target.Allocate(kWidth, kHeight, 32));
        RenderSettings settings;
        settings.Reset();
        settings.fDocument = &fDoc;
        settings.fTarget = &target;
        settings.fStartFrame = settings.fEndFrame = 3;
        KavoRenderMgr manager;
        manager.SetSettings(&settings);
        while (manager.RenderFrame()) {
        }
    }).join();
    EXPECT_EQ(first->fDraws.at(3), firstDraws.at(3)) << "another manager on another thread";
}

// A range that starts before the document's frame renders the state of its own frames.
TEST_F(RenderManager, ARangeBeforeTheDocumentsFrameMovesTheDocumentBack)
{
    RectLayer* layer = AddLayer("a");
    // The document is already past the range. It has to go back to frame 2 instead of rendering
    // the range in the state of frame 7.
    fDoc.SetCurFrame(7);
    fSettings.fStartFrame = 2;
    fSettings.fEndFrame = 3;
    Run();
    EXPECT_EQ((std::vector<int32_t>{2, 3}), BeginFrames(layer));
}

TEST_F(RenderManager, TheTargetStartsTransparentForStraightAlphaElseInTheBackgroundColour)
{
    struct Case {
        int32_t format;
        bool keepBackground;
        bool transparent;
    };
    // Transparency needs the PNG format and no wish to keep the background; the other combinations
    // start in the background colour.
    const Case cases[] = {
        {PngFormatIndex, false, true},
        {PngFormatIndex, true, false},
        {JpegFormatIndex, false, false},
        {TargaFormatIndex, false, false},
    };
    for (const Case& c : cases) {
        fSettings.fFormat = c.format;
        fSettings.fKeepBackground = c.keepBackground;
        // Set to false and the target filled with an odd colour, so that the flag and the pixels
        // seen afterwards must come from this job. No layer is added, so the frame shows just what
        // it was cleared to.
        fSettings.fNonPremultiplied = false;
        FillImage(TargetBuffer(), rgb_color{1, 2, 3, 4});
        Run();
        EXPECT_EQ(c.transparent, fSettings.fNonPremultiplied) << c.format;
        const rgb_color expected = c.transparent ? rgb_color{0, 0, 0, 0} : fDoc.fBackColor;
        EXPECT_EQ(PackColor(expected), PackColor(Pixel(5, 4))) << c.format << " " << c.keepBackground;
    }
}

TEST_F(RenderManager, TheThreeDRasterIsClearedAtEveryFrame)
{
    AddLayer("a");
    fSettings.fRaster3D = std::make_unique<QV_Raster3D>();
    fSettings.fRaster3D->SetTarget(TargetBuffer());
    // Leaves a depth value from an imagined earlier frame. If it survived, it could hide parts of
    // the next frame's 3D drawing.
    fSettings.fRaster3D->DepthRow(2)[3] = 12345;
    Run();
    EXPECT_EQ(QV_Raster3D::kClearDepth, fSettings.fRaster3D->DepthRow(2)[3]);
}

TEST_F(RenderManager, TheCanvasMarginFollowsTheEffectsAndTheContextScalesToTheTarget)
{
    struct Case {
        bool shapeEffects, layerEffects, extraSmooth;
        int32_t margin;
    };
    // The margin is 2 without effects and 64 with either kind. Effects together with extra smooth
    // images raise it to 256, while smoothing alone does not.
    const Case cases[] = {
        {false, false, true, 2},  {true, false, false, 64}, {false, true, false, 64},
        {true, false, true, 256}, {true, true, true, 256},
    };
    RectLayer* layer = AddLayer("a");
    for (const Case& c : cases) {
        fSettings.fShapeEffects = c.shapeEffects;
        fSettings.fLayerEffects = c.layerEffects;
        fSettings.fExtraSmoothImages = c.extraSmooth;
        Run();
        EXPECT_EQ(c.margin, fSettings.fMargin);
        EXPECT_EQ(c.margin, layer->fMargin);
        // The margin is added on both sides, hence twice in the width and in the height. The
        // scratch image has the width of the canvas.
        EXPECT_EQ(kWidth + 2 * c.margin, layer->fContextWidth);
        EXPECT_EQ(kHeight + 2 * c.margin, layer->fContextHeight);
        EXPECT_EQ(kWidth + 2 * c.margin, layer->fScratchWidth);
        // The zoom is the target's height divided by the canvas height, so that the document keeps
        // its size in the frame although the canvas around it is larger.
        EXPECT_FLOAT_EQ(float(kHeight) / float(kHeight + 2 * c.margin), layer->fContextZoom);
    }
}

// One pixel wide and twenty million high: the frame image itself is small enough, the canvas
// around it, with the widest margin, is not.
TEST_F(RenderManager, AFrameTooLargeForTheCanvasEndsTheJobWithItsError)
{
    RectLayer* layer = AddLayer("a");
    fDoc.SetShape(1, 20000000);
    // The target takes 80 million bytes. With a margin of 256 the canvas would be 513 by
    // 20,000,512 pixels, about 41 billion bytes at four to the pixel, more than a 32-bit size can
    // express.
    ASSERT_EQ(0, fTarget.Allocate(1, 20000000, 32));
    fSettings.fShapeEffects = true;
    fSettings.fExtraSmoothImages = true;
    EXPECT_EQ(0, Run());
    EXPECT_EQ(KavoRenderMgr::kOutOfMemory, fManager.Error());
    EXPECT_TRUE(BeginFrames(layer).empty());
    EXPECT_FALSE(fManager.RenderFrame());

    // The manager renders the next job of a frame it can hold.
    fDoc.SetShape(kWidth, kHeight);
    ASSERT_EQ(0, fTarget.Allocate(kWidth, kHeight, 32));
    Run();
    EXPECT_EQ(KavoRenderMgr::kNoError, fManager.Error());
    EXPECT_EQ(1u, BeginFrames(layer).size());
}

TEST_F(RenderManager, LayersRenderInDepthOrderAndHiddenAndAudioLayersGetNoCall)
{
    RectLayer* bottom = AddLayer("bottom");
    RectLayer* hidden = AddLayer("hidden");
    RectLayer* audio = AddLayer("audio", LT_AUDIO);
    RectLayer* top = AddLayer("top");
    RectLayer* transparent = AddLayer("transparent");
    hidden->SetVisible(false);
    transparent->fAlpha.SetValue(0, 0.0f);
    // Reverses the depth list, so that the order of rendering can be told from the order in which
    // the layers were added.
    std::reverse(fDoc.fLayersByDepth.begin(), fDoc.fLayersByDepth.end());
    fLog.clear();
    Run();

    std::vector<const KavoLayer*> order;
    for (const RenderCall& call : fLog) {
        if (call.what == "begin")
            order.push_back(call.layer);
    }
    EXPECT_EQ((std::vector<const KavoLayer*>{top, bottom}), order);
    // A visible layer whose alpha is 0 is left out as well, since nothing of it could be seen.
    for (RectLayer* quiet : {hidden, audio, transparent})
        EXPECT_TRUE(CallsOf(quiet).empty()) << quiet->Name();
}

TEST_F(RenderManager, ALayerThatDeclinesTheImageDrawsEveryItemStraightIntoTheTarget)
{
    RectLayer* layer = AddLayer("a");
    layer->fItems = 3;
    fSettings.fAuxGraphics = std::make_unique<XGraphics>();
    Run();

    // There is no end call, because without a work image there is nothing to hand back and
    // combine.
    EXPECT_EQ((std::vector<std::string>{"begin", "item", "item", "item"}), CallsOf(layer));
    for (const RenderCall& call : fLog) {
        if (call.what == "item") {
            // The pixels passed to the layer have the target's width and not that of the canvas,
            // and the auxiliary context, which draws on the target, is available.
            EXPECT_EQ(kWidth, call.pixelsWidth);
            EXPECT_TRUE(call.auxContext);
        }
    }
    EXPECT_EQ(PackColor(layer->fColor), PackColor(Pixel(1, 1)));
    EXPECT_EQ(PackColor(fDoc.fBackColor), PackColor(Pixel(3, 3)));
}

TEST_F(RenderManager, ACompositingLayerDrawsIntoTheWorkImageWhichLandsAtTheMarginAndIsCleared)
{
    RectLayer* layer = AddLayer("a");
    layer->fItems = 2;
    layer->fWantsImage = true;
    layer->fRect = QV_Rect(2, 1, 4, 3);
    fSettings.fStartFrame = 0;
    fSettings.fEndFrame = 1;
    fSettings.fAuxGraphics = std::make_unique<XGraphics>();
    // Kept for comparing addresses only. The job releases the context at its end, so the pointer
    // is not followed.
    XGraphics* aux = fSettings.fAuxGraphics.get();
    bool auxKeptBetweenItems = true;
    layer->fOnBegin = [&] { auxKeptBetweenItems = auxKeptBetweenItems && fSettings.fAuxGraphics.get() == aux; };
    // Effects may leave colour in pixels whose alpha went to 0, far from what was drawn.
    layer->fOnEnd = [](QV_BaseImage* image) {
        QV_PixelBuffer buffer;
        image->GetPixelBuffer(buffer);
        // Marks two opposite corners of the canvas without giving them alpha. Clearing just the
        // drawn area, or just the pixels with alpha, would leave these bytes for the next layer.
        buffer.PixelAt(0, 0)[1] = 9;
        buffer.PixelAt(buffer.width - 1, buffer.height - 1)[0] = 7;
    };
    Run();

    EXPECT_EQ((std::vector<std::string>{"begin", "item", "item", "end", "begin", "item", "item", "end"}),
              CallsOf(layer));
    const int32_t canvasWidth = kWidth + 2 * fSettings.fMargin;
    for (const RenderCall& call : fLog) {
        if (call.what == "item") {
            EXPECT_EQ(canvasWidth, call.pixelsWidth);
            // The auxiliary context belongs to the frame, so a layer drawing into its own image
            // must not be offered it. It stays in the settings, ready for the layers that follow.
            EXPECT_FALSE(call.auxContext) << "hidden from a layer that draws into its own image";
            EXPECT_TRUE(call.auxInSettings) << "hidden through the drawing, not taken out of the settings";
        }
    }
    EXPECT_TRUE(auxKeptBetweenItems) << "restored after the items";
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            // The rectangle is given in frame coordinates. Finding it at the same place in the
            // target shows that the canvas margin was taken off again when the image was combined.
            const bool inside = x >= 2 && x <= 4 && y >= 1 && y <= 3;
            EXPECT_EQ(PackColor(inside ? layer->fColor : fDoc.fBackColor), PackColor(Pixel(x, y))) << x << "," << y;
        }
    }
    QV_PixelBuffer work;
    ASSERT_EQ(0, fManager.fLayerImage.GetPixelBuffer(work));
    for (int32_t y = 0; y < work.height; ++y) {
        for (int32_t x = 0; x < work.width; ++x)
            ASSERT_EQ(0u, RawAt(work, x, y)) << "the work image is transparent black after the layer";
    }
}

// The frame is combined with the layer image by the layer's blend mode, the normal composite
// for 0 and for any value outside the table.
TEST_F(RenderManager, TheWorkImageIsCombinedByTheLayersBlendMode)
{
    using Blend = void (*)(const QV_PixelBuffer&, const QV_PixelBuffer&, int32_t, int32_t, bool);
    struct Case {
        int32_t mode;
        Blend blend;
    };
    const Case cases[] = {
        {BM_NORMAL, CompositeImage},          {BM_MULTIPLY, BlendImageMultiply},
        {BM_SCREEN, BlendImageScreen},        {BM_OVERLAY, BlendImageOverlay},
        {BM_ADD, BlendImageAdd},              {BM_DIFFERENCE, BlendImageDifference},
        {BM_HUE, BlendImageHue},              {BM_SATURATION, BlendImageSaturation},
        {BM_COLOR, BlendImageColor},          {BM_LUMINOSITY, BlendImageLuminosity},
        {42, CompositeImage},                 {-1, CompositeImage},
    };
    fDoc.fBackColor = rgb_color{40, 160, 90, 255};
    RectLayer* layer = AddLayer("a");
    layer->fWantsImage = true;
    // A partly transparent colour over an opaque background, so both the blend mode and the
    // handling of alpha influence the result.
    layer->fColor = rgb_color{220, 60, 130, 180};
    for (const Case& c : cases) {
        layer->SetBlendingMode(c.mode);
        Run();
        // The expected frame is built afresh for every mode, because the blend writes into it. The
        // 2 by 2 source placed at 1, 1 matches the layer's default rectangle, and calling the
        // blend function directly allows a comparison byte for byte.
        test::FilledImage expected(kWidth, kHeight, 32, fDoc.fBackColor);
        test::FilledImage source(2, 2, 32, layer->fColor);
        c.blend(source.buffer, expected.buffer, 1, 1, true);
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x)
                ASSERT_EQ(expected.Raw(x, y), RawAt(TargetBuffer(), x, y))
                    << "mode " << c.mode << " at " << x << "," << y;
        }
    }
}

TEST_F(RenderManager, EditorDrawingDrawsEachVisibleLayerInModeFourUnderTheRenderQualityFlags)
{
    RectLayer* shown = AddLayer("shown");
    RectLayer* hidden = AddLayer("hidden");
    RectLayer* audio = AddLayer("audio", LT_AUDIO);
    hidden->SetVisible(false);
    // The flags are global. The job changes them while the layers draw and has to put this value
    // back.
    KavoGlobals::QualityFlags = 2046;
    fSettings.fEditorDraw = true;
    // Without effects no canvas is needed, so the drawing goes directly to the target.
    fSettings.fShapeEffects = fSettings.fLayerEffects = false;
    fLog.clear();
    Run();

    ASSERT_EQ((std::vector<std::string>{"draw"}), CallsOf(shown));
    for (const RenderCall& call : fLog) {
        if (call.what == "draw") {
            EXPECT_EQ(4, call.value);
            // 1516 is 2046 with the bits 2, 16 and 512 cleared.
            EXPECT_EQ(1516, call.qualityFlags);
        }
    }
    EXPECT_EQ(2046, KavoGlobals::QualityFlags) << "put back afterwards";
    EXPECT_TRUE(CallsOf(hidden).empty());
    EXPECT_TRUE(CallsOf(audio).empty());
    EXPECT_EQ(PackColor(shown->fColor), PackColor(Pixel(1, 1))) << "drawn straight onto the target";
}

// With effects on, editor drawing goes through the canvas, which then reaches the frame.
TEST_F(RenderManager, EditorDrawingThroughTheCanvasReachesTheFrame)
{
    RectLayer* layer = AddLayer("a");
    layer->fRect = QV_Rect(3, 2, 5, 4);
    fSettings.fEditorDraw = true;
    Run();
    // The fixture's settings leave the effects and extra smoothing on, so the widest margin
    // applies and the drawing has to come back from the canvas, shifted by that margin.
    EXPECT_EQ(256, fSettings.fMargin);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const bool inside = x >= 3 && x <= 5 && y >= 2 && y <= 4;
            EXPECT_EQ(PackColor(inside ? layer->fColor : fDoc.fBackColor), PackColor(Pixel(x, y))) << x << "," << y;
        }
    }
}

// A kind that keeps the base's protocol: brought to its frame, it draws nothing.
class PlainLayer : public KavoLayer {
public:
    // A layer that reports no items is passed over, so one is needed for BeginRender to be called.
    int32_t CountRenderItems() override { return 1; }
};

TEST_F(RenderManager, TheBaseLayerIsBroughtToItsFrameAndAsksForNoImage)
{
    // A render-only layer is not moved by the document, only by its own BeginRender.
    auto* layer = new PlainLayer;
    layer->SetRenderOnly(true);
    layer->SetTimingOffset(2);
    fDoc.AddLayer(layer);
    fSettings.fStartFrame = fSettings.fEndFrame = 4;
    Run();
    // The layer's frame is the document's plus its timing offset: 4 + 2 = 6.
    EXPECT_EQ(6, layer->CurFrame());
    // The work image is allocated when a layer first asks for it, and this one did not.
    EXPECT_LT(fManager.fLayerImage.Width(), 1) << "no work image was made";
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x)
            ASSERT_EQ(PackColor(fDoc.fBackColor), PackColor(Pixel(x, y)));
    }
}

// The stereo squeeze borrows the work image at the target's size; layers then find it gone
// or at the canvas size, never at the squeeze's.
TEST_F(RenderManager, TheWorkImageFollowsTheCanvasAfterAStereoSqueeze)
{
    RectLayer* layer = AddLayer("a");
    fDoc.fAllow3D = true;
    fDoc.fStereoMode = 2;
    fDoc.fStereoSeparation = 0.1f;
    fSettings.fStartFrame = 1;
    fSettings.fEndFrame = 2;
    std::vector<int32_t> widths;
    // Looks at the work image each time the layer begins. The calls for frame 2 come after the
    // squeeze of frame 1, which is where a wrong size would show.
    layer->fOnBegin = [&] { widths.push_back(fManager.fLayerImage.Width()); };
    Run();
    // Two frames with two eyes each. The check also keeps the loop below from passing on an empty
    // list.
    ASSERT_EQ(4u, widths.size());
    for (int32_t width : widths)
        EXPECT_TRUE(width < 1 || width == kWidth + 2 * fSettings.fMargin) << width;
}

} // namespace
