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
    RectLayer* first = AddLayer("first");
    RectLayer* second = AddLayer("second");
    KavoGlobals::QualityFlags = 2046;
    first->fOnBegin = [] { KavoGlobals::QualityFlags = 0x6; };
    fSettings.fStartFrame = 0;
    fSettings.fEndFrame = 1;
    Run();

    std::vector<int32_t> flags;
    for (const RenderCall& call : fLog) {
        if (call.what == "item" && call.layer == second)
            flags.push_back(call.qualityFlags);
    }
    EXPECT_EQ(flags, (std::vector<int32_t>{2046, 0x6}));
}

} // namespace
