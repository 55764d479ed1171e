// The patch layer in the editing view: the target drawn through a mask of the disc less its
// strokes, the modes and flags that draw nothing, and the overlay of the selected patch.
#include "lib_kavo/layers/patch/patchlayer.h"

#include <gtest/gtest.h>

#include "lib_kavo/kavoglobals.h"
#include "tests/lib_kavo/layers/patch/patchlayer_fixture.h"

namespace {

using test::kPatchGreen;
using test::kPatchRed;
using test::SameColor;

// A bit of KavoGlobals::QualityFlags. SetUp leaves it on, since 0xFFFF without 0x100 is 0xFEFF,
// and one test clears it to turn masking off.
constexpr int32_t kMaskingBit = 0x40;

// Draws the patch onto a canvas filled with green, which neither the target's red fill nor its
// blue stroke uses, so any pixel drawn on stands out.
class PatchDraw : public test::PatchFrameTest {
protected:
    void SetUp() override
    {
        test::PatchFrameTest::SetUp();
        // The flags are global to the program, so they are saved here and put back in TearDown;
        // otherwise the change would leak into other tests.
        fSavedQuality = KavoGlobals::QualityFlags;
        // Smooth lines would blend the colours at the edges.
        KavoGlobals::QualityFlags = 0xFFFF & ~0x100;
        FillImage(Buffer(fCanvas), kPatchGreen);
    }
    void TearDown() override
    {
        KavoGlobals::QualityFlags = fSavedQuality;
        test::PatchFrameTest::TearDown();
    }

    void Draw(int32_t mode, KavoLayer* current = nullptr)
    {
        int32_t editState = 0;
        fPatch->Draw(&fDoc, &fGraphics, Buffer(fScratch), &mode, current, &editState, nullptr);
    }

    bool CanvasIsAll(const rgb_color& color) const
    {
        for (int32_t y = 0; y < fCanvas.Height(); ++y)
            for (int32_t x = 0; x < fCanvas.Width(); ++x)
                if (!SameColor(PixelOf(fCanvas, x, y), color))
                    return false;
        return true;
    }

    int32_t fSavedQuality = 0;
};

} // namespace

TEST_F(PatchDraw, WithMaskingTheTargetsFillsShowInsideTheDiscButNotUnderItsStrokes)
{
    // A masking mode of its own lets the test see that the patch overrides it for each drawing and
    // leaves it in place afterwards.
    fTargetLayer->masking = MM_ADD_MASK;
    for (int32_t mode : {1, 3, 4}) {
        SCOPED_TRACE(mode);
        FillImage(Buffer(fCanvas), kPatchGreen);
        // The log grows with each drawing, so it is emptied for every mode; exactly two calls are
        // expected per pass.
        fTargetLayer->fDrawCalls.clear();
        Draw(mode);
        // Around the centre (20, 15) the disc reaches about 7.5 pixels. This point is 5 away and
        // (25, 12) about 5.8, both inside and clear of the stroke, while (8, 15) is 12 away and
        // (20, 4) is 11.
        EXPECT_TRUE(SameColor(PixelOf(fCanvas, 15, 15), kPatchRed)) << PixelOf(fCanvas, 15, 15);
        EXPECT_TRUE(SameColor(PixelOf(fCanvas, 25, 12), kPatchRed));
        EXPECT_TRUE(SameColor(PixelOf(fCanvas, 20, 15), kPatchGreen)) << PixelOf(fCanvas, 20, 15);
        EXPECT_TRUE(SameColor(PixelOf(fCanvas, 8, 15), kPatchGreen)) << "the square outside the disc";
        EXPECT_TRUE(SameColor(PixelOf(fCanvas, 20, 4), kPatchGreen));
        EXPECT_FALSE(fPatch->fOffscreen);

        // Strokes taken out of the mask unseen, then the fills through it.
        ASSERT_EQ(fTargetLayer->fDrawCalls.size(), 2u);
        EXPECT_EQ(fTargetLayer->fDrawCalls[0].patchPass, 1);
        EXPECT_EQ(fTargetLayer->fDrawCalls[0].masking, MM_SUB_MASK_INVIS);
        EXPECT_EQ(fTargetLayer->fDrawCalls[1].patchPass, 0);
        EXPECT_EQ(fTargetLayer->fDrawCalls[1].masking, MM_MASKED);
        EXPECT_EQ(fTargetLayer->fPatchPass, 2);
        for (const test::TargetCall& call : fTargetLayer->fDrawCalls) {
            EXPECT_EQ(call.ownPatchPass, 2) << "asked through the drawing, not set on the target";
            EXPECT_EQ(call.ownMasking, MM_ADD_MASK);
            EXPECT_EQ(call.otherDrawingPass, 2);
        }
        // The context is reused by later drawings, so the patch must leave no target, mask level
        // or fill mode behind in it.
        EXPECT_EQ(fGraphics.fDrawing.fPatchTarget, nullptr);
        EXPECT_EQ(fTargetLayer->masking, MM_ADD_MASK) << "its own masking back";
        EXPECT_EQ(fPatch->parentBone, -1) << "its own binding back after the target's";
        EXPECT_EQ(fGraphics.fMaskLevel, 0);
        EXPECT_EQ(fGraphics.fFillMode, FM_FILL);
    }
}

TEST_F(PatchDraw, NothingIsDrawnWithoutMaskingInOnionSkinsOffScreenOrWithEveryMaskLevelTaken)
{
    KavoGlobals::QualityFlags &= ~kMaskingBit;
    Draw(1);
    EXPECT_TRUE(CanvasIsAll(kPatchGreen)) << "masking off";
    // Masking goes back on so that the cases below draw nothing for their own reasons.
    KavoGlobals::QualityFlags |= kMaskingBit;

    // Onion skins, and movie output, which has no mask to draw the target through.
    for (int32_t mode : {8, 9, 5}) {
        // The patch is passed as the current layer, so not even that makes it draw in these modes.
        Draw(mode, fPatch);
        EXPECT_TRUE(CanvasIsAll(kPatchGreen)) << "mode " << mode;
    }
    EXPECT_TRUE(fTargetLayer->fDrawCalls.empty());

    for (int32_t level = 0; level < QV_Graphics::kMaxMaskLevels; ++level)
        fGraphics.PushMask(true);
    Draw(1);
    EXPECT_TRUE(CanvasIsAll(kPatchGreen)) << "no level left for the disc";
    // With no level free for the disc, the patch must not pop one either, as that would take away
    // a level pushed by the caller.
    EXPECT_EQ(fGraphics.fMaskLevel, QV_Graphics::kMaxMaskLevels) << "the caller's levels stay";
    EXPECT_TRUE(fTargetLayer->fDrawCalls.empty());
    for (int32_t level = 0; level < QV_Graphics::kMaxMaskLevels; ++level)
        fGraphics.PopMask();

    // Three units up, the disc lies wholly outside the frame. The key at frame 0 still holds at
    // frame 1.
    fPatch->fTranslation.SetValue(0, QV_Vector3(0.0f, 3.0f, 0.0f));
    fPatch->SetCurFrame(1);
    Draw(1);
    EXPECT_TRUE(fPatch->fOffscreen);
    EXPECT_TRUE(CanvasIsAll(kPatchGreen)) << "off screen";
    EXPECT_TRUE(fTargetLayer->fDrawCalls.empty());
    EXPECT_EQ(fGraphics.fMaskLevel, 0);
}

TEST_F(PatchDraw, TheOverlayShowsTheDiscOnlyForTheSelectedCurrentPatch)
{
    // Selected through the document, not through the layer's own flag.
    fPatch->qualityFlags &= ~0x2;
    fDoc.fSelLayer = fPatch;
    // Each call repaints the canvas first, so pixel checks made after it see just what that call
    // drew.
    auto drawsRing = [this](KavoLayer* current) {
        FillImage(Buffer(fCanvas), kPatchGreen);
        Draw(2, current);
        // The ring crosses the row through the centre about 7.5 pixels to each side.
        bool left = false, right = false;
        // The ring is expected near x = 12.5 and 27.5 (20 less and plus 7.5). Each side searches
        // four pixels around that, so rounding can shift the line without failing the test.
        for (int32_t x = 11; x <= 14; ++x)
            left = left || !SameColor(PixelOf(fCanvas, x, 15), kPatchGreen);
        for (int32_t x = 26; x <= 29; ++x)
            right = right || !SameColor(PixelOf(fCanvas, x, 15), kPatchGreen);
        return left && right;
    };
    EXPECT_TRUE(drawsRing(fPatch));
    EXPECT_FALSE(SameColor(PixelOf(fCanvas, 20, 15), kPatchGreen)) << "the origin marker";
    EXPECT_TRUE(SameColor(PixelOf(fCanvas, 5, 25), kPatchGreen)) << "the target is not drawn";
    EXPECT_TRUE(fTargetLayer->fDrawCalls.empty());
    EXPECT_FALSE(fGraphics.fSmoothing) << "the smooth-line flag comes back";

    EXPECT_FALSE(drawsRing(fTargetLayer)) << "not the current layer";
    // drawsRing looks at eight pixels; this also rules out the origin marker and anything else.
    EXPECT_TRUE(CanvasIsAll(kPatchGreen));
    // The opposite case: the patch is current but another layer is selected, so each condition is
    // shown to be needed by itself.
    fDoc.fSelLayer = fTargetLayer;
    EXPECT_FALSE(drawsRing(fPatch)) << "not selected for editing";
    EXPECT_TRUE(CanvasIsAll(kPatchGreen));
}
