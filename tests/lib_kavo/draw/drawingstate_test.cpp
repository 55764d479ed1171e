// A drawing's own switches: the quality flags it started with, and what it passes on to the
// contexts that draw part of it.
#include "lib_kavo/draw/drawingstate.h"

#include <memory>

#include <gtest/gtest.h>

#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/lib_kavo/render/render_fixtures.h"

namespace {

using test::RectLayer;
using test::RenderCall;

TEST(DrawingState, AContextNobodyStartedFollowsThePreferenceAndAFixedOneKeepsItsFlags)
{
    const int32_t saved = KavoGlobals::QualityFlags;
    DrawingState drawing;
    KavoGlobals::QualityFlags = 0x6;
    EXPECT_EQ(drawing.QualityFlags(), 0x6);
    drawing.fQualityFlags = 0x40;
    KavoGlobals::QualityFlags = 0x8;
    EXPECT_EQ(drawing.QualityFlags(), 0x40);
    KavoGlobals::QualityFlags = saved;
}

TEST(DrawingState, APassContextTakesEverySwitchButNotThePatchImages)
{
    MeshLayer layer;
    DrawingState frame;
    frame.fQualityFlags = 0x44;
    frame.fPatchTarget = &layer;
    frame.fPatchPass = 1;
    frame.fPatchMasking = MM_MASKED;
    frame.fFastDrawing = true;
    frame.fPlainLayer = &layer;
    frame.fAuxHidden = true;
    frame.fPatchMask = std::make_unique<QV_BaseImage>();

    DrawingState pass;
    pass.CopySwitches(frame);
    EXPECT_EQ(pass.fQualityFlags, 0x44);
    EXPECT_EQ(pass.fPatchTarget, &layer);
    EXPECT_EQ(pass.fPatchPass, 1);
    EXPECT_EQ(pass.fPatchMasking, MM_MASKED);
    EXPECT_TRUE(pass.fFastDrawing);
    EXPECT_EQ(pass.fPlainLayer, &layer);
    EXPECT_TRUE(pass.fAuxHidden);
    EXPECT_EQ(pass.fPatchMask, nullptr);
    EXPECT_NE(frame.fPatchMask, nullptr);

    {
        SavedSwitches saved(pass);
        pass.fPatchTarget = nullptr;
        pass.fQualityFlags = 3;
        AuxHidden shown(pass, false);
        EXPECT_TRUE(pass.fAuxHidden) << "a hidden context stays hidden for the layers inside";
    }
    EXPECT_EQ(pass.fPatchTarget, &layer);
    EXPECT_EQ(pass.fQualityFlags, 0x44);
}

// A second job, with its own document, manager and target, rendered to its end.
class SecondJob {
public:
    explicit SecondJob(std::vector<RenderCall>* log) : fLayer(new RectLayer(log, "second"))
    {
        fDoc.SetShape(8, 6);
        fDoc.AddLayer(fLayer);
        fTarget.Allocate(8, 6, 32);
        fSettings.Reset();
        fSettings.fDocument = &fDoc;
        fSettings.fTarget = &fTarget;
        fSettings.fFormat = JpegFormatIndex;
    }
    void Run()
    {
        fManager.SetSettings(&fSettings);
        for (int steps = 0; fManager.RenderFrame() && steps < 1000; ++steps) {
        }
    }

    KavoDoc fDoc;
    RectLayer* fLayer;
    QV_BaseImage fTarget;
    RenderSettings fSettings;
    KavoRenderMgr fManager;
};

class DrawingFlags : public test::RenderJobTest {
protected:
    int32_t FlagsOfFirst(const char* what, const KavoLayer* layer) const
    {
        for (const RenderCall& call : fLog) {
            if (call.what == what && call.layer == layer)
                return call.qualityFlags;
        }
        ADD_FAILURE() << "no " << what << " call";
        return -1;
    }

    // The second layer's flags in frames 0 and 1 while the first changes the preference as
    // frame 0 starts; viewFlags are the job's own unless they follow the preference.
    std::vector<int32_t> SecondLayerFlags(int32_t viewFlags)
    {
        RectLayer* first = AddLayer("first");
        RectLayer* second = AddLayer("second");
        KavoGlobals::QualityFlags = 2046;
        fManager.fViewQualityFlags = viewFlags;
        first->fOnBegin = [] { KavoGlobals::QualityFlags = 0x6; };
        fSettings.fStartFrame = 0;
        fSettings.fEndFrame = 1;
        Run();
        std::vector<int32_t> flags;
        for (const RenderCall& call : fLog) {
            if (call.what == "item" && call.layer == second)
                flags.push_back(call.qualityFlags);
        }
        return flags;
    }
};

// The render window's job and an editor drawing may run at the same time; the flags the
// editor drawing renders under are its own.
TEST_F(DrawingFlags, AnEditorDrawingsFlagsStayOutOfAJobThatRunsWhileItDraws)
{
    RectLayer* shown = AddLayer("shown");
    KavoGlobals::QualityFlags = 2046;
    fSettings.fEditorDraw = true;
    fSettings.fShapeEffects = fSettings.fLayerEffects = false;
    std::vector<RenderCall> secondLog;
    SecondJob second(&secondLog);
    int32_t preferenceDuringDraw = 0;
    shown->fOnDraw = [&](XGraphics*) {
        preferenceDuringDraw = KavoGlobals::QualityFlags;
        second.Run();
    };
    Run();

    EXPECT_EQ(FlagsOfFirst("draw", shown), 1516);
    EXPECT_EQ(preferenceDuringDraw, 2046) << "the preference is never written";
    bool secondItem = false;
    for (const RenderCall& call : secondLog) {
        if (call.what == "item") {
            secondItem = true;
            EXPECT_EQ(call.qualityFlags, 2046);
        }
    }
    EXPECT_TRUE(secondItem);
}

TEST_F(DrawingFlags, AFrameDrawsUnderTheFlagsItStartedWithAndTheNextFrameReadsThemAgain)
{
    EXPECT_EQ(SecondLayerFlags(DrawingState::kFollowPreference), (std::vector<int32_t>{2046, 0x6}));
}

// An export on a worker takes the editing view's flags once; whatever the preference does
// meanwhile, every frame of the job draws under them.
TEST_F(DrawingFlags, AJobGivenItsViewFlagsNeverReadsThePreference)
{
    EXPECT_EQ(SecondLayerFlags(1516), (std::vector<int32_t>{1516, 1516}));
}

} // namespace

namespace {

QV_PixelBuffer PixelsOf(const QV_BaseImage& image)
{
    QV_PixelBuffer pixels;
    image.GetPixelBuffer(pixels);
    return pixels;
}

// A layer tracked in its 16 x 16 image, its item begun, and a child with an image of its own.
class TrackedLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(layerImage.Allocate(16, 16, 32), 0);
        ASSERT_EQ(childImage.Allocate(16, 16, 32), 0);
        state.fLayerBounds.Start(&layer, PixelsOf(layerImage));
        state.BeginItem(&layer);
    }
    QV_Rect LayerBox()
    {
        QV_Rect box;
        EXPECT_TRUE(state.fLayerBounds.Box(&layer, PixelsOf(layerImage), box));
        return box;
    }

    DrawingState state;
    MeshLayer layer, child;
    QV_BaseImage layerImage, childImage;
};

} // namespace

TEST(DrawingState, SpareImagesGoOnlyToImagesOfTheirSizeAndTheOldestGoFirst)
{
    DrawingState state;
    QV_BaseImage image;
    EXPECT_FALSE(state.TakeSpareImage(image, 8, 4)) << "none yet";
    const int32_t widths[] = { 8, 9, 10, 11, 12 };
    for (int32_t width : widths) {
        QV_BaseImage kept;
        ASSERT_EQ(kept.Allocate(width, 4, 32), 0);
        state.KeepSpareImage(kept);
        EXPECT_LT(kept.Width(), 0) << "kept images are left without pixels";
    }
    EXPECT_FALSE(state.TakeSpareImage(image, 8, 4)) << "only four are kept: the oldest went";
    EXPECT_FALSE(state.TakeSpareImage(image, 9, 5));
    ASSERT_TRUE(state.TakeSpareImage(image, 10, 4));
    EXPECT_EQ(image.Width(), 10);
    EXPECT_EQ(image.Height(), 4);
    EXPECT_FALSE(state.TakeSpareImage(image, 10, 4)) << "taken once";
    // Images without pixels or of another depth are not kept.
    QV_BaseImage none, grey;
    ASSERT_EQ(grey.Allocate(8, 4, 8), 0);
    state.KeepSpareImage(none);
    state.KeepSpareImage(grey);
    QV_BaseImage other;
    EXPECT_FALSE(state.TakeSpareImage(other, 8, 4));
    EXPECT_EQ(grey.Width(), 8);
}

TEST_F(TrackedLayer, AChildScopeTracksTheChildsImageAndGivesTheLayerItsOwnBack)
{
    state.fLayerBounds.Add(&layer, PixelsOf(layerImage), QV_Rect(1, 1, 2, 2));
    {
        ChildImageScope scope(state, &child, PixelsOf(childImage));
        scope.RunItem([&] {
            EXPECT_TRUE(state.Vouch(&child));
            state.fLayerBounds.Add(&child, PixelsOf(childImage), QV_Rect(5, 6, 7, 8));
        });
        QV_Rect box;
        ASSERT_TRUE(state.fLayerBounds.Box(&child, PixelsOf(childImage), box));
        EXPECT_EQ(box, QV_Rect(5, 6, 7, 8));
        // An item the child does not vouch for leaves all of its image.
        scope.RunItem([] {});
        ASSERT_TRUE(state.fLayerBounds.Box(&child, PixelsOf(childImage), box));
        EXPECT_EQ(box, QV_Rect(0, 0, 15, 15));
    }
    EXPECT_TRUE(state.Vouch(&layer)) << "the layer's item again";
    EXPECT_EQ(LayerBox(), QV_Rect(1, 1, 2, 2));
}

TEST_F(TrackedLayer, ALentItemCountsTheChildsWritesAsTheLayersAndSaysWhetherItVouched)
{
    {
        LentItem lent(state, &layer, &child, PixelsOf(layerImage));
        EXPECT_FALSE(state.Vouch(&layer)) << "the child's item now";
        EXPECT_TRUE(state.Vouch(&child));
        state.fLayerBounds.Add(&child, PixelsOf(layerImage), QV_Rect(3, 4, 5, 6));
        EXPECT_TRUE(lent.End());
    }
    EXPECT_EQ(LayerBox(), QV_Rect(3, 4, 5, 6));
    EXPECT_TRUE(state.Vouch(&layer));
    {
        // Drawing into other pixels, unvouched: the layer's image may hold anything now.
        LentItem lent(state, &layer, &child, PixelsOf(childImage));
        EXPECT_FALSE(lent.End());
    }
    EXPECT_EQ(LayerBox(), QV_Rect(0, 0, 15, 15));
}
