// The patch layer's three render items: the target's fills redrawn inside the disc except under
// its strokes, the guards that leave the frame alone, the mask arithmetic, the target's blend
// mode and own image, the effects switched off while drawing, and the borrowed bone.
#include "lib_kavo/layers/patch/patchlayer.h"

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/filters/imageblendmodes.h"
#include "lib_kavo/document/kavorenderstyle.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "tests/lib_kavo/layers/patch/patchlayer_fixture.h"
#include "tests/lib_kavo/skeleton_fixtures.h"

namespace {

using test::kPatchGreen;
using test::kPatchRed;
using test::SameColor;

constexpr float kQuarter = 1.5707963f;

class PatchRender : public test::PatchFrameTest {
protected:
    // The render manager's three calls for the patch, drawing straight into the frame.
    void RenderPatch()
    {
        for (int32_t item = 0; item < fPatch->CountRenderItems(); ++item)
            RenderPatchItem(item);
    }
    void RenderPatchItem(int32_t item)
    {
        fPatch->RenderItem(&fDoc, &fGraphics, Buffer(fTarget), Buffer(fScratch), item, &fSettings);
    }

    bool FrameIsAll(const rgb_color& color) const
    {
        for (int32_t y = 0; y < fTarget.Height(); ++y)
            for (int32_t x = 0; x < fTarget.Width(); ++x)
                if (!SameColor(PixelOf(fTarget, x, y), color))
                    return false;
        return true;
    }

    uint8_t MaskAt(int32_t x, int32_t y) const { return *Buffer(*fGraphics.fDrawing.fPatchMask).PixelAt(x, y); }

public:
    using test::PatchFrameTest::fDoc;
    using test::PatchFrameTest::fPatch;
    using test::PatchFrameTest::fSettings;
    using test::PatchFrameTest::fTargetLayer;
    using test::PatchFrameTest::TakeOutOfDocument;
    // A target taken out of the document, owned here from then on.
    std::unique_ptr<KavoLayer> fRemoved;
};

} // namespace

TEST_F(PatchRender, TheTargetsFillsAppearInsideTheDiscButNotUnderItsStrokes)
{
    for (int32_t margin : {0, 5}) {
        SCOPED_TRACE(margin);
        SetUpFrame(40, 30, margin);
        FillImage(Buffer(fTarget), kPatchGreen);
        fTargetLayer->fRenderCalls.clear();
        RenderPatch();

        EXPECT_TRUE(SameColor(PixelOf(fTarget, 15, 15), kPatchRed)) << PixelOf(fTarget, 15, 15);
        EXPECT_TRUE(SameColor(PixelOf(fTarget, 24, 18), kPatchRed));
        EXPECT_TRUE(SameColor(PixelOf(fTarget, 20, 15), kPatchGreen)) << "the stroke is cut out of the disc";
        EXPECT_TRUE(SameColor(PixelOf(fTarget, 8, 15), kPatchGreen)) << "the square outside the disc";
        EXPECT_TRUE(SameColor(PixelOf(fTarget, 20, 4), kPatchGreen));

        ASSERT_NE(fGraphics.fDrawing.fPatchMask, nullptr);
        EXPECT_EQ(fGraphics.fDrawing.fPatchMask->Width(), 40) << "the pixels' size";
        EXPECT_EQ(MaskAt(15, 15), 255);
        EXPECT_EQ(MaskAt(20, 15), 0);
        EXPECT_EQ(MaskAt(fPatch->fPatchRect.left - margin, 15), 0) << "the rectangle's border";
        const QV_Rect& rect = fPatch->fPatchRect;
        EXPECT_NEAR((rect.left + rect.right) / 2.0, 20 + margin, 1.0);
        EXPECT_NEAR(rect.right - rect.left, 15 + 8, 3) << "the disc and a border of 4 on each side";

        // Every item of the target for the strokes, then every one for the fills, and the pass
        // back to normal.
        const std::vector<test::TargetCall>& calls = fTargetLayer->fRenderCalls;
        const size_t items = static_cast<size_t>(fTargetLayer->CountRenderItems());
        ASSERT_EQ(calls.size(), 2 * items);
        for (size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(calls[i].patchPass, i < items ? 1 : 0) << i;
        EXPECT_EQ(fTargetLayer->fPatchPass, 2);
    }
}

namespace {

struct GuardCase {
    const char* what;
    std::function<void(PatchRender&)> change;
    // The patch gets as far as drawing its target, through a mask that stays empty.
    bool targetDrawn;
};

void ShowBackgroundThrough(PatchRender& test)
{
    static KavoRenderStyle style;
    style.fFillStyle = RS_FILL_BACKGROUND_SHOWTHROUGH;
    test.fSettings.fRenderStyle = &style;
}

void TakeTargetOut(PatchRender& test)
{
    test.TakeOutOfDocument(test.fTargetLayer);
    test.fRemoved.reset(test.fTargetLayer);
}

void TargetAnImage(PatchRender& test)
{
    test.fDoc.AddLayer(new ImageLayer);
    test.fPatch->SetTargetLayer(nullptr);
    test.fPatch->fTargetIndex = test.fDoc.CountLayers() - 1;
}

void MoveDisc(PatchRender& test, float x)
{
    test.fPatch->fTranslation.SetValue(0, QV_Vector3(x, 0.0f, 0.0f));
    test.fPatch->SetCurFrame(1);
    test.fPatch->SetCurFrame(0);
}

const GuardCase kGuardCases[] = {
    {"patches skipped", [](PatchRender& t) { t.fSettings.fSkipPatches = true; }, false},
    {"background showing through", ShowBackgroundThrough, false},
    {"unlinked", [](PatchRender& t) { t.fPatch->SetTargetLayer(nullptr); }, false},
    {"target taken out of the document", TakeTargetOut, false},
    {"target of another kind", TargetAnImage, false},
    {"disc outside the frame", [](PatchRender& t) { MoveDisc(t, 4.0f); }, false},
    // Pixel numbers far past the integer range.
    {"disc far beyond any pixel", [](PatchRender& t) { MoveDisc(t, -1.0e20f); }, false},
    {"target hidden", [](PatchRender& t) { t.fTargetLayer->SetVisible(false); }, false},
    {"patch hidden", [](PatchRender& t) { t.fPatch->SetVisible(false); }, true},
};

class PatchRenderGuard : public PatchRender, public ::testing::WithParamInterface<size_t> {};

} // namespace

TEST_P(PatchRenderGuard, ThePatchAddsNothingWhenItCannotOrMustNotDraw)
{
    const GuardCase& c = kGuardCases[GetParam()];
    SCOPED_TRACE(c.what);
    FillImage(Buffer(fTarget), kPatchGreen);
    c.change(*this);
    RenderPatch();
    EXPECT_TRUE(FrameIsAll(kPatchGreen));
    EXPECT_EQ(fTargetLayer->fRenderCalls.empty(), !c.targetDrawn);
    EXPECT_EQ(fTargetLayer->fPatchPass, 2);
}

INSTANTIATE_TEST_SUITE_P(Guards, PatchRenderGuard, ::testing::Range(size_t{0}, std::size(kGuardCases)));

TEST_F(PatchRender, ADiscOutsideTheFrameIsFlaggedAndNeverDrawsItsTarget)
{
    fPatch->fTranslation.SetValue(0, QV_Vector3(-4.0f, 0.0f, 0.0f));
    fPatch->SetCurFrame(1);
    fPatch->SetCurFrame(0);
    RenderPatch();
    EXPECT_TRUE(fPatch->fOffscreen);
    EXPECT_TRUE(fTargetLayer->fRenderCalls.empty());
    EXPECT_EQ(fGraphics.fDrawing.fPatchMask, nullptr) << "no mask is made for it";
}

TEST_F(PatchRender, ADiscOverTheEdgeIsClampedToTheContextsTargetAndStillDrawn)
{
    for (int32_t margin : {0, 5}) {
        SCOPED_TRACE(margin);
        SetUpFrame(40, 30, margin);
        // The centre lands at pixel (20, 1.5) of the frame.
        fPatch->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.9f, 0.0f));
        fPatch->SetCurFrame(1);
        fPatch->SetCurFrame(0);
        FillImage(Buffer(fTarget), kPatchGreen);
        RenderPatch();
        EXPECT_FALSE(fPatch->fOffscreen);
        EXPECT_EQ(fPatch->fPatchRect.top, 0);
        EXPECT_NEAR(fPatch->fPatchRect.bottom, 1.5 + 7.5 + 4 + margin, 1.5);
        EXPECT_TRUE(SameColor(PixelOf(fTarget, 16, 0), kPatchRed)) << PixelOf(fTarget, 16, 0);
        EXPECT_TRUE(SameColor(PixelOf(fTarget, 16, 12), kPatchGreen));
    }
}

TEST_F(PatchRender, TheMaskScalesTheFillsAlphaRoundedAndLeavesFullAndEmptyAlone)
{
    fSquare->fMyStyle.fFillCol.SetValue(0, rgb_color{255, 0, 0, 200});
    fTargetLayer->SetCurFrame(1);
    fTargetLayer->SetCurFrame(0);
    RenderPatchItem(0);
    RenderPatchItem(1);
    QV_PixelBuffer mask = Buffer(*fGraphics.fDrawing.fPatchMask);
    *mask.PixelAt(15, 15) = 100;
    *mask.PixelAt(16, 15) = 255;
    *mask.PixelAt(17, 15) = 0;
    RenderPatchItem(2);
    const QV_BaseImage& work = *fGraphics.fDrawing.fPatchImage;
    EXPECT_EQ(PixelOf(work, 15, 15).a, 78) << "100 / 255 x 200 = 78.4";
    EXPECT_EQ(PixelOf(work, 16, 15).a, 200);
    EXPECT_EQ(PixelOf(work, 17, 15).a, 0);
    EXPECT_EQ(PixelOf(work, 15, 15).r, 255) << "the colour stays";
    EXPECT_EQ(PixelOf(fTarget, 15, 15).a, 78) << "combined over the clear frame";
}

// A target with a blend mode renders into the job's work image through its own BeginRender and
// EndRender; that image still holds the disc of item 0 and must start clean.
TEST_F(PatchRender, ATargetWithItsOwnImageIsCombinedByItsBlendMode)
{
    struct Case {
        const char* what;
        int32_t margin;
        int32_t mode;
        bool canvasSizedWork;
        rgb_color inside;
    };
    const rgb_color grey = {128, 128, 128, 255};
    const Case cases[] = {
        {"multiply", 0, BM_MULTIPLY, false, {128, 0, 0, 255}},
        {"screen with a margin", 5, BM_SCREEN, false, {255, 128, 128, 255}},
        // A work image the size of the canvas is centred over the frame-sized mask.
        {"multiply into a canvas-sized image", 5, BM_MULTIPLY, true, {128, 0, 0, 255}},
        {"normal", 5, BM_NORMAL, true, kPatchRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpFrame(40, 30, c.margin);
        fTargetLayer->blendMode = c.mode;
        FillImage(Buffer(fTarget), grey);
        RenderPatchItem(0);
        if (c.canvasSizedWork) {
            fGraphics.fDrawing.fPatchImage->Allocate(50, 40, 32);
            FillImage(Buffer(*fGraphics.fDrawing.fPatchImage), rgb_color{9, 9, 9, 255});
        }
        RenderPatchItem(1);
        RenderPatchItem(2);
        EXPECT_TRUE(SameColor(PixelOf(fTarget, 15, 15), c.inside, 1)) << PixelOf(fTarget, 15, 15);
        EXPECT_TRUE(SameColor(PixelOf(fTarget, 20, 15), grey)) << PixelOf(fTarget, 20, 15);
        EXPECT_TRUE(SameColor(PixelOf(fTarget, 8, 15), grey));
        EXPECT_TRUE(SameColor(PixelOf(fTarget, 2, 2), grey));
    }
}

TEST_F(PatchRender, TheDrawnLayerRendersWithoutShadowsOutlineOrAuxiliaryContextAndGetsThemBack)
{
    for (AnimBool* effect : {&fTargetLayer->fLayerShadow, &fTargetLayer->fPerspectiveShadow,
                             &fTargetLayer->fLayerOutline, &fPatch->fLayerShadow, &fPatch->fLayerOutline}) {
        effect->SetValue(0, true);
        effect->SetCurrentValue(true);
    }
    fSettings.fAuxGraphics = std::make_unique<XGraphics>();
    XGraphics* aux = fSettings.fAuxGraphics.get();
    RenderPatch();
    ASSERT_FALSE(fTargetLayer->fRenderCalls.empty());
    for (const test::TargetCall& call : fTargetLayer->fRenderCalls) {
        EXPECT_FALSE(call.shadow);
        EXPECT_FALSE(call.perspectiveShadow);
        EXPECT_FALSE(call.outline);
        EXPECT_FALSE(call.auxContext);
    }
    EXPECT_TRUE(fTargetLayer->fLayerShadow.Value());
    EXPECT_TRUE(fTargetLayer->fPerspectiveShadow.Value());
    EXPECT_TRUE(fTargetLayer->fLayerOutline.Value());
    EXPECT_TRUE(fPatch->fLayerShadow.Value());
    EXPECT_TRUE(fPatch->fLayerOutline.Value());
    EXPECT_EQ(fSettings.fAuxGraphics.get(), aux);
}

// The target may be drawn by another drawing meanwhile (the render window's thread renders
// the open document): what the patch asks of it stays in the patch's own drawing.
TEST_F(PatchRender, ThePatchAsksItsPassAndPlainDrawingOfItsOwnDrawingAndLeavesTheTargetAlone)
{
    for (AnimBool* effect : {&fTargetLayer->fLayerShadow, &fTargetLayer->fPerspectiveShadow,
                             &fTargetLayer->fLayerOutline}) {
        effect->SetValue(0, true);
        effect->SetCurrentValue(true);
    }
    fTargetLayer->masking = MM_ADD_MASK;
    RenderPatch();
    ASSERT_FALSE(fTargetLayer->fRenderCalls.empty());
    for (const test::TargetCall& call : fTargetLayer->fRenderCalls) {
        EXPECT_TRUE(call.ownShadow);
        EXPECT_TRUE(call.ownPerspectiveShadow);
        EXPECT_TRUE(call.ownOutline);
        EXPECT_EQ(call.ownPatchPass, 2);
        EXPECT_EQ(call.ownMasking, MM_ADD_MASK);
        EXPECT_EQ(call.otherDrawingPass, 2) << "another context draws the layer whole";
    }
    EXPECT_EQ(fTargetLayer->fRenderCalls.front().patchPass, 1);
    EXPECT_EQ(fTargetLayer->fRenderCalls.back().patchPass, 0);
    EXPECT_EQ(fGraphics.fDrawing.fPatchTarget, nullptr) << "the drawing's switches put back";
    EXPECT_EQ(fGraphics.fDrawing.fPlainLayer, nullptr);
    EXPECT_FALSE(fGraphics.fDrawing.fAuxHidden);
}

// The bone turns a quarter about the origin, so the patch placed at (0.4, 0) ends up at (0, 0.4):
// pixel (20, 9) instead of (26, 15). The disc is made small enough for its rectangle to stay
// inside the frame.
TEST_F(PatchRender, APatchWithoutABoneDrawsOnItsTargetsBoneAndGetsItsOwnBindingBack)
{
    auto* bones = new BoneLayer;
    fDoc.AddLayer(bones);
    K_Bone* bone = test::PlaceBone(bones->fSkeleton, -1, QV_Vector2(0.0f, 0.0f), 0.0f, 2.0f);
    test::PlaceBone(bones->fSkeleton, -1, QV_Vector2(0.0f, -1.0f), 0.0f, 1.0f);
    TakeOutOfDocument(fTargetLayer);
    TakeOutOfDocument(fPatch);
    bones->AddLayer(fTargetLayer);
    bones->AddLayer(fPatch);
    fTargetLayer->parentBone = 0;
    fPatch->fTranslation.SetValue(0, QV_Vector3(0.4f, 0.0f, 0.0f));
    fPatch->fScale.SetValue(0, QV_Vector3(2.0f, 2.0f, 1.0f));
    fPatch->SetCurFrame(1);
    fPatch->SetCurFrame(0);
    bone->fAngle = kQuarter;
    bones->fSkeleton.UpdateBoneMatrix(-1);
    // At frame 0 bones move their layers only while a bone tool is in use.
    fDoc.fCurrentTool.Set("QV_ManipulateBones");

    struct Case {
        const char* what;
        int32_t own;
        double x, y;
    };
    const Case cases[] = {{"unbound", -1, 20.0, 9.0}, {"on a bone of its own at rest", 1, 26.0, 15.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fPatch->parentBone = c.own;
        RenderPatchItem(0);
        const QV_Rect& rect = fPatch->fPatchRect;
        EXPECT_NEAR((rect.left + rect.right) / 2.0, c.x, 1.0);
        EXPECT_NEAR((rect.top + rect.bottom) / 2.0, c.y, 1.0);
        EXPECT_EQ(fPatch->parentBone, c.own);
    }

    // Every way out gives the binding back: a drawn item, and one the hidden target ends early.
    fPatch->parentBone = -1;
    RenderPatch();
    EXPECT_EQ(fPatch->parentBone, -1);
    fTargetLayer->SetVisible(false);
    RenderPatchItem(1);
    EXPECT_EQ(fPatch->parentBone, -1);
}
