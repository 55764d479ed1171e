// Rendering on several threads at once: two copies of one document rendered side by side give the
// bytes each gives alone, and a frame's bytes never depend on the frames rendered before it. The
// document has something of every kind that draws at random or keeps state while it renders.
// This program also runs under ThreadSanitizer (see dev.sh).
#include "lib_kavo/render/rendermanager.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/patch/patchlayer.h"
#include "lib_kavo/mesh3d/k_face3d.h"
#include "lib_kavo/mesh3d/k_material3d.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/ss_crayon.h"
#include "tests/lib_kavo/render/random_sources.h"
#include "tests/lib_kavo/render/render_fixtures.h"
#include "tests/lib_kavo/vector_fixtures.h"
#include "tests/support/test_files.h"

namespace {

using test::BuildRandomDocument;
using test::SharedAssets;

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr int32_t kLastFrame = 3;

using Frame = std::vector<uint8_t>;
using Frames = std::vector<Frame>;

// One copy of the document with everything a render job of its own needs.
class RenderCopy {
public:
    RenderCopy(SharedAssets& assets, bool withPatch)
    {
        fDoc.SetShape(kWidth, kHeight);
        BuildRandomDocument(fDoc, assets, withPatch, kLastFrame);
        fReady = fTarget.Allocate(kWidth, kHeight, 32) == 0;
    }

    // Renders the frames from first to last, keeping each finished frame's bytes.
    Frames Render(int32_t first, int32_t last)
    {
        fSettings.Reset();
        fSettings.fDocument = &fDoc;
        fSettings.fTarget = &fTarget;
        fSettings.fSpareImage = &fSpare;
        fSettings.fExtraSmoothImages = false;
        fSettings.fStartFrame = first;
        fSettings.fEndFrame = last;
        fManager.SetSettings(&fSettings);
        Frames frames;
        for (bool more = true; more;) {
            const int32_t frame = fManager.CurrentFrame();
            more = fManager.RenderFrame();
            if (!more || fManager.CurrentFrame() != frame)
                frames.push_back(Bytes());
        }
        return frames;
    }

    bool fReady = false;

private:
    Frame Bytes() const
    {
        QV_PixelBuffer pixels;
        fTarget.GetPixelBuffer(pixels);
        Frame bytes;
        for (int32_t y = 0; y < pixels.height; ++y)
            bytes.insert(bytes.end(), pixels.Row(y), pixels.Row(y) + pixels.width * 4);
        return bytes;
    }

    KavoDoc fDoc;
    QV_BaseImage fTarget;
    QV_BaseImage fSpare;
    RenderSettings fSettings;
    KavoRenderMgr fManager;
};

// The parameter: whether the document has a patch layer.
class RenderThreads : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        BuildAlphaTables();
        RegisterImageCodecs();
        fAssets = std::make_unique<SharedAssets>();
        ASSERT_TRUE(fAssets->fReady);
        RenderCopy alone(*fAssets, GetParam());
        ASSERT_TRUE(alone.fReady);
        fAlone = alone.Render(0, kLastFrame);
        ASSERT_EQ(fAlone.size(), size_t(kLastFrame + 1));
    }

    std::unique_ptr<SharedAssets> fAssets;
    // Frames 0 to the last, rendered on this thread with nothing else running.
    Frames fAlone;
};

TEST_P(RenderThreads, EveryFrameDiffersFromTheOneBefore)
{
    for (int32_t frame = 1; frame <= kLastFrame; ++frame)
        EXPECT_NE(fAlone[frame], fAlone[frame - 1]) << frame;
}

TEST_P(RenderThreads, TwoCopiesRenderedAtOnceGiveTheBytesOfOneRenderedAlone)
{
    RenderCopy first(*fAssets, GetParam()), second(*fAssets, GetParam());
    ASSERT_TRUE(first.fReady && second.fReady);
    Frames firstFrames, secondFrames;
    std::thread one([&] { firstFrames = first.Render(0, kLastFrame); });
    std::thread two([&] { secondFrames = second.Render(0, kLastFrame); });
    one.join();
    two.join();
    ASSERT_EQ(firstFrames.size(), fAlone.size());
    ASSERT_EQ(secondFrames.size(), fAlone.size());
    for (size_t frame = 0; frame < fAlone.size(); ++frame) {
        EXPECT_TRUE(firstFrames[frame] == fAlone[frame]) << "first copy, frame " << frame;
        EXPECT_TRUE(secondFrames[frame] == fAlone[frame]) << "second copy, frame " << frame;
    }
}

TEST_P(RenderThreads, AFrameIsTheSameAloneAfterOtherFramesAndRenderedAgain)
{
    struct Case {
        const char* what;
        std::vector<int32_t> before;
        int32_t frame;
    };
    const Case cases[] = {
        {"alone", {}, 2},
        {"after the frames before it", {0}, 2},
        {"after a later frame", {kLastFrame}, 1},
        {"rendered again", {kLastFrame}, kLastFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderCopy copy(*fAssets, GetParam());
        ASSERT_TRUE(copy.fReady);
        for (int32_t frame : c.before)
            copy.Render(frame, frame);
        const Frames frames = copy.Render(c.frame, c.frame);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_TRUE(frames[0] == fAlone[static_cast<size_t>(c.frame)]);
    }
}

// The editing view draws while an export runs on a worker: the view's drawing follows the
// preference the interface sets, the export draws under the flags it took when it started,
// and neither sees the other's.
TEST(RenderThreadFlags, ACanvasRedrawAndAWorkerDrawingAtOnceEachSeeOnlyTheirOwnFlags)
{
    BuildAlphaTables();
    const int32_t saved = KavoGlobals::QualityFlags;
    std::vector<test::RenderCall> workerLog, canvasLog;
    KavoDoc exported, open;
    exported.SetShape(16, 12);
    open.SetShape(16, 12);
    exported.AddLayer(new test::RectLayer(&workerLog, "exported"));
    auto* shown = new test::RectLayer(&canvasLog, "shown");
    open.AddLayer(shown);
    QV_BaseImage target, view;
    ASSERT_EQ(target.Allocate(16, 12, 32), 0);
    ASSERT_EQ(view.Allocate(16, 12, 32), 0);
    RenderSettings settings;
    settings.Reset();
    settings.fDocument = &exported;
    settings.fTarget = &target;
    settings.fStartFrame = 0;
    settings.fEndFrame = 400;
    KavoRenderMgr manager;
    manager.fViewQualityFlags = 1516;

    std::atomic<bool> done(false);
    std::thread worker([&] {
        manager.SetSettings(&settings);
        while (manager.RenderFrame()) {
        }
        done = true;
    });
    QV_PixelBuffer scratch;
    view.GetPixelBuffer(scratch);
    XGraphics canvas;
    canvas.SetTarget(&scratch);
    // The test layer paints into the target its settings name.
    RenderSettings canvasSettings;
    canvasSettings.Reset();
    canvasSettings.fTarget = &view;
    int32_t redraws = 0;
    while (!done || redraws < 20) {
        // The interface thread alone writes the preference, as the view's settings change.
        KavoGlobals::QualityFlags = redraws % 2 ? 1662 : 1646;
        const int32_t expected = KavoGlobals::QualityFlags;
        int32_t mode = 4, state = 0;
        shown->Draw(&open, &canvas, scratch, &mode, nullptr, &state, &canvasSettings);
        ASSERT_EQ(canvasLog.back().qualityFlags, expected);
        ++redraws;
    }
    worker.join();
    KavoGlobals::QualityFlags = saved;

    int32_t items = 0;
    for (const test::RenderCall& call : workerLog) {
        if (call.what != "item")
            continue;
        ++items;
        EXPECT_EQ(call.qualityFlags, 1516);
    }
    EXPECT_EQ(items, 401);
}

// Export workers render copies read back from a stream: whatever the document draws at random
// must come through that stream, or the workers' agreement shows nothing. A brush a style only
// points at, unnamed, is lost in the copy, for one.
TEST(RandomDocument, ACopyReadBackFromMemoryKeepsEverySource)
{
    BuildAlphaTables();
    RegisterImageCodecs();
    SharedAssets assets;
    ASSERT_TRUE(assets.fReady);
    KavoDoc doc;
    doc.SetShape(kWidth, kHeight);
    BuildRandomDocument(doc, assets, true, kLastFrame);
    std::unique_ptr<KavoDoc> copy = doc.CopyThroughMemory("copy");
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->CountLayers(), doc.CountLayers());
    // Pictures and movies are read when the copy is first drawn.
    QV_BaseImage target, spare;
    ASSERT_EQ(target.Allocate(kWidth, kHeight, 32), 0);
    RenderSettings settings;
    settings.Reset();
    settings.fDocument = copy.get();
    settings.fTarget = &target;
    settings.fSpareImage = &spare;
    settings.fStartFrame = settings.fEndFrame = 1;
    KavoRenderMgr manager;
    manager.SetSettings(&settings);
    while (manager.RenderFrame()) {
    }

    K_Style& style = static_cast<MeshLayer*>(copy->Layer(0))->fMesh.GetShape(0)->fMyStyle;
    style.ResolveBrush();
    EXPECT_EQ(style.fBrush, &assets.fBrush) << "the brush is found by its name";
    EXPECT_TRUE(style.fBrushRandomize);
    bool paletted = false, tracked = false, noisy = false, baked = false;
    for (int32_t i = 0; i < copy->CountLayers(); ++i) {
        KavoLayer* layer = copy->Layer(i);
        if (layer->LayerType() == LT_IMAGE) {
            auto* image = static_cast<ImageLayer*>(layer);
            EXPECT_GT(image->PixelWidth(), 0) << i;
            paletted |= image->PixelWidth() == 13;
            tracked |= image->IsMovieLayer() && image->CountTrackingPoints() == 1;
        }
        if (layer->LayerType() == LT_VECTOR)
            noisy |= static_cast<MeshLayer*>(layer)->fNoisyLines && static_cast<MeshLayer*>(layer)->fAnimatedNoise;
        if (layer->IsGroupType())
            baked |= static_cast<GroupLayer*>(layer)->UsingBakedPhysics() &&
                     static_cast<GroupLayer*>(layer)->IsPhysicsEnabled(0);
    }
    EXPECT_TRUE(paletted) << "the 8-bit picture";
    EXPECT_TRUE(tracked) << "the movie with its tracking point";
    EXPECT_TRUE(noisy) << "the noisy outline";
    EXPECT_TRUE(baked) << "the baked physics";
}

INSTANTIATE_TEST_SUITE_P(WithoutPatch, RenderThreads, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(WithPatch, RenderThreads, ::testing::Values(true));

} // namespace
