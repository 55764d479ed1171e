// Editing-view drawing of a vector layer: what each draw mode shows, the selected shape's
// highlight, fill modes and colours, the overlay of curves and points, the bone-tool preview,
// and in a 3D mode the coarse model drawn by the proxy.
#include "lib_kavo/layers/vector/meshlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/ss_gradient2.h"
#include "tests/lib_kavo/skeleton_fixtures.h"
#include "tests/lib_kavo/layers/kavolayer_render_fixture.h"
#include "tests/lib_kavo/vector_fixtures.h"

namespace {

const rgb_color kRed = {255, 0, 0, 255};

// A 40 x 30 document; one unit is 15 pixels with the origin at pixel (20, 15).
class MeshDraw : public test::LayerRenderTest {
protected:
    // Builds one red square of side 1, extruded by 0.1, on a layer that is already in a 3D mode,
    // so the first Draw can build the proxy. The square spans 7.5 pixels each way from the origin,
    // about columns 12 to 27 and rows 7 to 22.
    void SetUp() override
    {
        test::LayerRenderTest::SetUp();
        // The quality flags are global to the process, so the old value is kept here and put back
        // in TearDown. Otherwise a test that clears a bit would change the tests that run after
        // it.
        fSavedQuality = KavoGlobals::QualityFlags;
        KavoGlobals::QualityFlags = 0xFFFF;
        fLayer = new MeshLayer;
        fDoc.AddLayer(fLayer);
        K_Shape* shape = test::ShapeOver(fLayer->fMesh, test::Square(fLayer->fMesh, -0.5f, -0.5f, 1.0f), true);
        shape->fMyStyle.fFillCol.SetValue(0, kRed);
        shape->f3DThickness.SetValue(0, 0.1f);
        fLayer->f3DMode = VECTOR3D_EXTRUDE;
        Mesh3DOptions& options = fLayer->f3DOptions;
        // Without shading or edge lines the model comes out in the plain fill colour. ModelDrawn
        // depends on that, because it compares a pixel with kRed exactly.
        options.fShadingMode = SHADING_NONE;
        options.fSilhouetteEdges = options.fMaterialEdges = options.fCreaseEdges = false;
        fLayer->SetCurFrame(0);
    }
    void TearDown() override { KavoGlobals::QualityFlags = fSavedQuality; }

    // Wipes the canvas first, so a pixel found afterwards comes from this call alone. The mode is
    // passed on as a pointer to this function's own copy, so the layer can't change the caller's
    // value.
    void Draw(int32_t mode, KavoLayer* selected)
    {
        FillImage(Buffer(fCanvas), rgb_color{0, 0, 0, 0});
        int32_t editState = 0;
        fLayer->Draw(&fDoc, &fGraphics, Buffer(fScratch), &mode, selected, &editState, nullptr);
    }

    // Looks only at the pixel under the origin. A flat red fill would pass as well, so a test that
    // leaves the 3D mode must turn fills off before a false result says anything about the model.
    bool ModelDrawn() const { return test::SameColor(PixelOf(fCanvas, 20, 15), kRed); }

    MeshLayer* fLayer = nullptr;
    int32_t fSavedQuality = 0;
};

TEST_F(MeshDraw, TheProxyDrawsTheCoarseModelInTheModesThatShowIt)
{
    Draw(1, nullptr);
    // Stops the test here if there is no proxy, since the next line reads through the pointer.
    ASSERT_NE(fLayer->f3DProxy, nullptr);
    // Four corners on each of the two faces make 8 points, so the coarse model adds no points
    // along the sides.
    EXPECT_EQ(fLayer->f3DProxy->fMesh.CountPoints(), 8);
    EXPECT_TRUE(ModelDrawn());
    // Pixel (2, 2) lies well outside the square and must keep the transparent colour the canvas
    // was wiped to.
    EXPECT_TRUE(test::SameColor(PixelOf(fCanvas, 2, 2), rgb_color{0, 0, 0, 0}));

    // The proxy still exists from the draw above, so these modes have to skip it and not merely
    // fail to build it.
    for (int32_t mode : {2, 4, 5, 8}) {
        SCOPED_TRACE(mode);
        Draw(mode, fLayer);
        EXPECT_FALSE(ModelDrawn());
    }
}

TEST_F(MeshDraw, NothingIsBuiltOrDrawnWhileTheLayerRendersOrForAnotherLayersOnionSkin)
{
    // The proxy starts out null in a new fixture and must stay null through the steps of this
    // test, so a step that built it would also fail the later checks.
    fLayer->fRendering = true;
    Draw(1, nullptr);
    EXPECT_EQ(fLayer->f3DProxy, nullptr);
    EXPECT_FALSE(ModelDrawn());
    fLayer->fRendering = false;

    test::SquareLayer other;
    // Mode 9 with another layer selected is the onion skin case. Only the missing proxy is checked
    // here, not the pixels.
    Draw(9, &other);
    EXPECT_EQ(fLayer->f3DProxy, nullptr);

    // Without fills only a model could colour the middle.
    fLayer->f3DMode = VECTOR3D_NONE;
    // Clears the bit that lets fills be drawn, turning 0xFFFF into 0xFFFB. TearDown restores the
    // whole value.
    KavoGlobals::QualityFlags &= ~0x4;
    Draw(1, nullptr);
    EXPECT_EQ(fLayer->f3DProxy, nullptr);
    EXPECT_FALSE(ModelDrawn());
}

TEST_F(MeshDraw, ALayerTakenOutOfItsThreeDModeNoLongerShowsTheOldModel)
{
    // This first draw has to succeed, because the test is about a proxy that was already built
    // before the mode changed.
    Draw(1, nullptr);
    ASSERT_TRUE(ModelDrawn());
    fLayer->f3DMode = VECTOR3D_NONE;
    // With fills still on, the flat square would colour the middle red and look just like the old
    // model.
    KavoGlobals::QualityFlags &= ~0x4;
    Draw(1, nullptr);
    EXPECT_FALSE(ModelDrawn());
}

const rgb_color kBlue = {0, 0, 255, 255};
const rgb_color kElement = {0, 200, 0, 255};
const rgb_color kSelected = {250, 250, 0, 255};
// Equal red and blue with no green is a mix that OriginMarked relies on: blended over a
// transparent canvas at any strength, the colour keeps that pattern. Changing this colour means
// changing that check.
const rgb_color kInactive = {120, 0, 120, 255};
constexpr int32_t kAllButConstruction = 0xFFFF & ~0x2;
// Smooth lines would blend the editor colours at the lines' edges.
constexpr int32_t kSharpQuality = 0xFFFF & ~0x100;

// An effect that the editor previews and that records how it was asked to render.
class RecordingEffect : public K_ShapeStyle {
public:
    bool HasEditorPreview() const override { return true; }
    // Draws nothing and only stores its arguments, so each call overwrites the record of the last
    // one while fCalls goes on counting. A test that draws more than once has to reset fCalls
    // itself.
    void Render(XGraphics*, QV_PixelBuffer* image, QV_Rect rect, QV_BoundingBox bounds, QV_PixelBuffer*, KavoDoc*,
                KavoLayer*, float, K_Shape*, bool finalRender) override
    {
        ++fCalls;
        fBounds = bounds;
        fRect = rect;
        // A null image is recorded as width 0, which keeps the recorder from crashing and still
        // fails a check for the real width.
        fImageWidth = image ? image->width : 0;
        fFinalRender = finalRender;
    }

    int32_t fCalls = 0;
    QV_BoundingBox fBounds;
    QV_Rect fRect;
    int32_t fImageWidth = 0;
    // Starts as true so that a false value can only have come from a Render call.
    bool fFinalRender = true;
};

// An 80 x 60 document: one unit is 30 pixels, the world origin at pixel (40, 30). The square
// covers pixels 25 to 55 across and 15 to 45 down; its lower left corner is at (25, 45).
class MeshEditorDraw : public test::LayerRenderTest {
protected:
    // Replaces the base fixture's frame with a larger one and gives the editor colours known
    // values. The square has a fill but no line, so any curve, marker or highlight colour on the
    // canvas comes from the editor overlay.
    void SetUp() override
    {
        test::LayerRenderTest::SetUp();
        SetUpFrame(80, 60, 0);
        fSavedQuality = KavoGlobals::QualityFlags;
        fSavedColours[0] = KavoGlobals::ElemCol;
        fSavedColours[1] = KavoGlobals::SelCol;
        fSavedColours[2] = KavoGlobals::InacCol;
        // Smooth lines are off because most checks compare pixels exactly, and a blended edge
        // would match none of the colours.
        KavoGlobals::QualityFlags = kSharpQuality;
        KavoGlobals::ElemCol = kElement;
        KavoGlobals::SelCol = kSelected;
        KavoGlobals::InacCol = kInactive;
        fLayer = new MeshLayer;
        fDoc.AddLayer(fLayer);
        // The layer has its own flags besides the global ones. Bit 0x2 is cleared here, and tests
        // that need the construction curves set it again through kSharpQuality.
        fLayer->qualityFlags = kAllButConstruction;
        fShape = test::ShapeOver(fLayer->fMesh, test::Square(fLayer->fMesh, -0.5f, -0.5f, 1.0f), true);
        fShape->fMyStyle.fFillCol.SetValue(0, kRed);
        fShape->fMyStyle.fLineWidth = 0.0f;
        // New points start selected.
        for (int32_t i = 0; i < fLayer->fMesh.GetNumPoints(); ++i)
            fLayer->fMesh.GetPoint(i)->fSelected = false;
        fLayer->SetCurFrame(0);
    }
    // Puts back all four globals, in the same slot order that SetUp used: element, selected,
    // inactive.
    void TearDown() override
    {
        KavoGlobals::QualityFlags = fSavedQuality;
        KavoGlobals::ElemCol = fSavedColours[0];
        KavoGlobals::SelCol = fSavedColours[1];
        KavoGlobals::InacCol = fSavedColours[2];
    }

    // Draws on a wiped canvas with the given layer selected. Null settings mean the editing view;
    // a test passes settings to draw as a render would.
    void Draw(int32_t mode, KavoLayer* selected, int32_t editState = 0, RenderSettings* settings = nullptr)
    {
        FillImage(Buffer(fCanvas), rgb_color{0, 0, 0, 0});
        // The document's own selection is kept equal to the argument, so code that reads either of
        // them sees the same selected layer.
        fDoc.fSelLayer = selected;
        fLayer->Draw(&fDoc, &fGraphics, Buffer(fScratch), &mode, selected, &editState, settings);
    }

    // Moves the layer from the top level into a new group of that kind, which the document owns.
    template <typename Group>
    Group* PutLayerInto()
    {
        // Erasing takes only the pointer out of the list, so the layer stays alive to be handed to
        // the group. The layer must still be at the top level: if find returned the end, erase
        // would be undefined, so a test may call this only once.
        fDoc.fLayers.erase(std::find(fDoc.fLayers.begin(), fDoc.fLayers.end(), fLayer));
        auto* group = new Group;
        fDoc.AddLayer(group);
        group->AddLayer(fLayer);
        return group;
    }

    rgb_color At(int32_t x, int32_t y) const { return PixelOf(fCanvas, x, y); }
    // Both bounds are inclusive and the match is exact, so searching a small box allows for a line
    // landing a pixel off but not for a blended colour.
    bool AnyIn(int32_t left, int32_t top, int32_t right, int32_t bottom, const rgb_color& colour) const
    {
        for (int32_t y = top; y <= bottom; ++y) {
            for (int32_t x = left; x <= right; ++x) {
                if (test::SameColor(At(x, y), colour))
                    return true;
            }
        }
        return false;
    }
    // Pixel (33, 22) is inside the square but clear of its edges and of the origin marker at (40,
    // 30), so neither can hide the fill.
    bool Filled() const { return test::SameColor(At(33, 22), kRed); }
    // The left side of the square, away from the corners.
    bool CurveIn(const rgb_color& colour) const { return AnyIn(23, 27, 27, 33, colour); }
    // Just outside the lower left corner, where only a point's marker reaches.
    bool MarkerIn(const rgb_color& colour) const { return AnyIn(22, 46, 24, 48, colour); }
    // The origin marker is always drawn with smooth lines, blending its colour.
    bool OriginMarked() const
    {
        // Accepts any strength of a colour with equal red and blue and no green. The red fill
        // fails because its blue is 0, and an empty pixel fails on alpha.
        const rgb_color c = At(40, 30);
        return c.a > 0 && c.g == 0 && c.r > 0 && c.r == c.b;
    }
    // Tests alpha alone, over the 80 x 60 frame from SetUp. After a test changes the frame size
    // this would no longer cover the canvas exactly.
    bool Blank() const
    {
        for (int32_t y = 0; y < 60; ++y) {
            for (int32_t x = 0; x < 80; ++x) {
                if (At(x, y).a != 0)
                    return false;
            }
        }
        return true;
    }

    MeshLayer* fLayer = nullptr;
    K_Shape* fShape = nullptr;
    int32_t fSavedQuality = 0;
    rgb_color fSavedColours[3];
};

TEST_F(MeshEditorDraw, EachDrawModeShowsItsShareOfTheLayer)
{
    // One row per mode and selection. Mode 2 is the only row with points and the origin, and the
    // only one whose curves use the element colour; the unselected rows select a different layer
    // rather than none.
    struct Case {
        int32_t mode;
        bool selected;
        bool fill;
        bool curves;
        rgb_color curveColour;
        bool points;
        bool origin;
    } cases[] = {
        {0, true, true, true, kInactive, false, false},
        {0, false, true, false, kInactive, false, false},
        {1, true, true, false, kInactive, false, false},
        {2, true, false, true, kElement, true, true},
        {4, true, true, false, kInactive, false, false},
        {8, true, false, true, kInactive, false, false},
        {8, false, false, true, kInactive, false, false},
        {9, true, true, true, kInactive, false, false},
    };
    test::SquareLayer other;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.selected ? " selected" : ""));
        Draw(c.mode, c.selected ? static_cast<KavoLayer*>(fLayer) : &other);
        EXPECT_EQ(Filled(), c.fill);
        EXPECT_EQ(CurveIn(c.curveColour), c.curves);
        // Either marker colour counts, so a row without points also fails if they appear in the
        // other colour.
        EXPECT_EQ(MarkerIn(kElement) || MarkerIn(kInactive), c.points);
        EXPECT_EQ(OriginMarked(), c.origin);
    }

    // Even with its construction curves on, another layer's onion skin of the selected layer
    // alone shows nothing.
    fLayer->qualityFlags = kSharpQuality;
    // The wiped canvas must stay fully transparent, which also rules out stray lines that the
    // checks at single spots would miss.
    Draw(9, &other);
    EXPECT_TRUE(Blank());
}

TEST_F(MeshEditorDraw, PointsShowWhileTheParentIsSelectedAtTheRestFrame)
{
    GroupLayer* group = PutLayerInto<GroupLayer>();
    // Turns the construction bit back on for the layer, which the fixture had cleared.
    fLayer->qualityFlags = kSharpQuality;
    Draw(0, group);
    EXPECT_TRUE(MarkerIn(kInactive));
    // The document's frame and the layer's frame are moved together, so the view is consistently
    // past frame 0 and nothing else differs from the first draw.
    fDoc.fCurFrame = 1;
    fLayer->SetCurFrame(1);
    Draw(0, group);
    EXPECT_FALSE(MarkerIn(kInactive)) << "past the rest frame";
}

TEST_F(MeshEditorDraw, TheOverlayMarksSelectedPointsAndHidesThePointsAsTheEditingStateAsks)
{
    // Point 0 is the lower left corner, at pixel (25, 45): 40 - 15 across and 30 + 15 down.
    // MarkerIn looks just beyond that corner.
    fLayer->fMesh.GetPoint(0)->fSelected = true;
    Draw(2, fLayer);
    EXPECT_TRUE(MarkerIn(kSelected)) << "a fat marker for the selected corner";
    EXPECT_TRUE(test::SameColor(At(25, 45), kSelected)) << "filled, not outlined";
    // The box is centred on the upper right corner at (55, 15), whose point is not selected and so
    // keeps the element colour.
    EXPECT_TRUE(AnyIn(52, 12, 58, 18, kElement)) << "another corner";

    Draw(2, fLayer, 2);
    EXPECT_FALSE(MarkerIn(kSelected) || MarkerIn(kElement)) << "no points in editing state 2";
    EXPECT_TRUE(CurveIn(kElement));

    // A second curve the freehand tool is drawing, from (70, 6) to (76, 6): its points are not
    // shown yet. Column 68 holds only the left edge of its first point's marker.
    test::MakeCurve(fLayer->fMesh, {{1.0f, 0.8f}, {1.2f, 0.8f}}, false);
    // Points 4 and 5 belong to the new curve, after the square's 0 to 3. New points start
    // selected, which would draw their markers in the other colour and make the check at column 68
    // pass for the wrong reason.
    fLayer->fMesh.GetPoint(4)->fSelected = fLayer->fMesh.GetPoint(5)->fSelected = false;
    fLayer->SetCurFrame(0);
    fDoc.fCurrentTool = "QV_Freehand";
    Draw(2, fLayer, 1);
    EXPECT_TRUE(MarkerIn(kSelected)) << "older curves keep their points";
    EXPECT_TRUE(AnyIn(71, 5, 75, 7, kElement)) << "the new curve itself shows";
    EXPECT_FALSE(AnyIn(68, 4, 68, 8, kElement));
    // The tool is still the freehand one; only the editing state goes from 1 to 0, so it is the
    // state that brings the new points back.
    Draw(2, fLayer, 0);
    EXPECT_TRUE(AnyIn(68, 4, 68, 8, kElement)) << "once the tool is done";
}

TEST_F(MeshEditorDraw, TheFirstSelectedShapeIsDrawnAgainOnTopUnlessItsEffectPreviewWouldBeCovered)
{
    // The cover spans pixels 31 to 49 across and 21 to 39 down. Pixel (40, 30) therefore lies in
    // both shapes, while (28, 18) lies in the first one only.
    K_Shape* cover = test::ShapeOver(fLayer->fMesh, test::Square(fLayer->fMesh, -0.3f, -0.3f, 0.6f), true);
    cover->fMyStyle.fFillCol.SetValue(0, kBlue);
    cover->fMyStyle.fLineWidth = 0.0f;
    fShape->fSelected = true;
    fLayer->SetCurFrame(0);

    Draw(0, fLayer);
    const rgb_color middle = At(40, 30);
    // The highlight is the red shape laid over blue at about a quarter strength: 255 / 4 is about
    // 64 red, which leaves about 191 blue.
    EXPECT_NEAR(middle.r, 64, 2) << "the highlight over the later shape";
    EXPECT_NEAR(middle.b, 191, 2);
    EXPECT_TRUE(test::SameColor(At(28, 18), kRed)) << "the shape itself, opaque";

    test::SquareLayer other;
    Draw(0, &other);
    EXPECT_TRUE(test::SameColor(At(40, 30), kBlue)) << "only the selected layer shows its highlight";

    // An effect previewed live on the canvas is not covered by the highlight.
    fShape->fMyStyle.fFillEffect1 = new SS_Gradient2;
    fDoc.fCurrentTool = "QV_SelectShape";
    // The two draws that follow differ only in bit 0x400, so the missing highlight in the second
    // is due to previews being on.
    KavoGlobals::QualityFlags = kSharpQuality & ~0x400;
    Draw(0, fLayer);
    EXPECT_NEAR(At(40, 30).r, 64, 2) << "previews off: the highlight is drawn";
    KavoGlobals::QualityFlags = kSharpQuality;
    Draw(0, fLayer);
    EXPECT_TRUE(test::SameColor(At(40, 30), kBlue));
}

TEST_F(MeshEditorDraw, ASelectedShapeInModeOneIsFilledWithTheChecker)
{
    fShape->fSelected = true;
    Draw(1, nullptr);
    // The 8 x 8 block lies wholly inside the square, so its 64 pixels should split evenly into 32
    // red and 32 untouched ones. Counting them leaves the phase and cell layout of the checker
    // open.
    int32_t red = 0, empty = 0;
    for (int32_t y = 20; y < 28; ++y) {
        for (int32_t x = 30; x < 38; ++x) {
            red += test::SameColor(At(x, y), kRed);
            empty += At(x, y).a == 0;
        }
    }
    EXPECT_EQ(red, 32);
    EXPECT_EQ(empty, 32);
}

TEST(MeshLayerFillModes, MaskingModesGiveTheirFillModes)
{
    // Each visible masking mode is its invisible twin plus 4: 12 is 8 + 4 and 20 is 16 + 4. The
    // clearing modes share the fill mode of the plain ones, and the values 42 and -1 give 4 like
    // MM_MASKED.
    const struct {
        int32_t masking;
        int32_t fillMode;
    } cases[] = {
        {MM_MASKED, 4},       {MM_NOTMASKED, 1},       {MM_ADD_MASK, 12},     {MM_SUB_MASK, 20},
        {MM_ADD_MASK_INVIS, 8}, {MM_SUB_MASK_INVIS, 16}, {MM_CLEAR_ADD_MASK, 12}, {MM_CLEAR_ADD_MASK_INVIS, 8},
        {42, 4},              {-1, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeshLayer::MaskingFillMode(c.masking), c.fillMode) << "masking " << c.masking;

    // Without mask levels the modes 4, 12, 17 and 20 fall back to 1, while 2 is kept. With levels
    // 12 and 17 pass through, but 0 still becomes 1.
    const struct {
        int32_t fillMode;
        bool levels;
        int32_t context;
    } reduced[] = {{12, true, 12}, {12, false, 1}, {20, false, 1}, {4, false, 1}, {2, false, 2}, {17, true, 17},
                   {17, false, 1}, {1, false, 1}, {0, true, 1}};
    for (const auto& c : reduced)
        EXPECT_EQ(MeshLayer::ContextFillMode(c.fillMode, c.levels), c.context)
            << c.fillMode << (c.levels ? " with" : " without") << " mask levels";
}

TEST_F(MeshEditorDraw, TheShapesFillModeComesFromTheMaskingOfTheLayerOrItsUnmaskedGroup)
{
    GroupLayer* group = PutLayerInto<GroupLayer>();
    // The group and the layer get different modes, 20 and 12, so the resulting fill mode tells
    // whose masking was used.
    group->SetMaskingMode(MM_SUB_MASK);
    fLayer->SetMaskingMode(MM_ADD_MASK);
    struct Case {
        const char* name;
        bool maskingBit;
        int32_t patchPass;
        int32_t groupMask;
        int32_t fillMode;
    } cases[] = {
        {"masking off", false, 2, GROUP_MASK_NONE, 1},
        {"masking off, patch pass", false, 0, GROUP_MASK_NONE, 12},
        {"the unmasked group's own mode", true, 2, GROUP_MASK_NONE, 20},
        {"a group with a group mask", true, 2, GROUP_MASK_HIDE_ALL, 12},
        {"a patch pass takes the layer's own", true, 1, GROUP_MASK_NONE, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case sets the flags, the pass and the group mask anew, so no row depends on the
        // one before it. Bit 0x40 is the masking bit.
        KavoGlobals::QualityFlags = c.maskingBit ? 0xFFFF : (kSharpQuality & ~0x40);
        fLayer->fPatchPass = c.patchPass;
        group->fGroupMask = c.groupMask;
        Draw(4, nullptr);
        EXPECT_EQ(fLayer->fShapeFillMode, c.fillMode);
        // A fill mode left behind on the shared graphics object would change how the next layer is
        // drawn.
        EXPECT_EQ(fGraphics.fFillMode, 1) << "set back after the shapes";
    }
}

TEST_F(MeshEditorDraw, FillColoursTakeTheLayerOpacityAndTransparencyBit)
{
    // On a transparent canvas the red value shows the alpha that was applied: 255 at half opacity
    // gives 127. With the transparency bit off, both the colour's alpha and the layer's opacity
    // are ignored and the red is full.
    struct Case {
        uint8_t fillAlpha;
        float opacity;
        bool transparency;
        int32_t red;
    } cases[] = {
        {255, 1.0f, true, 255},
        {128, 1.0f, true, 128},
        {255, 0.5f, true, 127},
        {128, 1.0f, false, 255},
        {128, 0.5f, false, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.fillAlpha) << " at " << c.opacity
                                        << (c.transparency ? "" : " opaque"));
        fShape->fMyStyle.fFillCol.SetValue(0, rgb_color{255, 0, 0, c.fillAlpha});
        fLayer->fAlpha.SetValue(0, c.opacity);
        fLayer->SetCurFrame(0);
        KavoGlobals::QualityFlags = c.transparency ? 0xFFFF : (kSharpQuality & ~0x80);
        Draw(4, nullptr);
        EXPECT_NEAR(At(40, 30).r, c.red, 2);
    }

    MeshEditorShape editor;
    // A full alpha of 255 scaled by a layer alpha of 200 gives 200. With the last argument true
    // the alpha is 1 whatever the layer alpha says.
    editor.layerAlpha = 200;
    EXPECT_EQ(MeshLayer::EditorColour(rgb_color{9, 9, 9, 255}, editor, true).a, 1) << "a see-through preview";
    EXPECT_EQ(MeshLayer::EditorColour(rgb_color{9, 9, 9, 255}, editor, false).a, 200);
}

TEST_F(MeshEditorDraw, FillsAndStrokesFollowTheirBitsAndThePatchPass)
{
    // The line is 6 pixels wide, centred on the square's edge at column 25, so it covers (25, 30)
    // but stays clear of the fill check at (33, 22).
    fShape->fMyStyle.fLineWidth = 0.1f;
    fShape->fMyStyle.fLineCol.SetValue(0, kBlue);
    fLayer->SetCurFrame(0);
    // Bit 0x4 allows fills and bit 0x8 strokes. Patch pass 0 draws only fills, pass 1 only
    // strokes, and pass 2 both.
    struct Case {
        int32_t flags;
        int32_t patchPass;
        bool fill;
        bool stroke;
    } cases[] = {
        {kSharpQuality, 2, true, true},
        {kSharpQuality & ~0x4, 2, false, true},
        {kSharpQuality & ~0x8, 2, true, false},
        {kSharpQuality, 0, true, false},
        {kSharpQuality, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << " pass " << c.patchPass);
        KavoGlobals::QualityFlags = c.flags;
        fLayer->fPatchPass = c.patchPass;
        Draw(4, nullptr);
        EXPECT_EQ(Filled(), c.fill);
        EXPECT_EQ(test::SameColor(At(25, 30), kBlue), c.stroke);
    }
}

TEST_F(MeshEditorDraw, DrawLeavesTheMatrixAndSmoothLinesAsItFoundThem)
{
    // Moves the square 6 pixels to the right, so Draw has a real matrix to apply and undo rather
    // than the identity.
    fLayer->fTranslation.SetValue(0, QV_Vector3(0.2f, 0.0f, 0.0f));
    fLayer->SetCurFrame(0);
    // Both starting values are tried, because a Draw that simply switched smoothing off or on at
    // its end would pass with one of them.
    for (bool smoothing : {false, true}) {
        fGraphics.fSmoothing = smoothing;
        const int32_t level = fGraphics.fMatrixLevel;
        Draw(2, fLayer);
        EXPECT_EQ(fGraphics.fSmoothing, smoothing);
        EXPECT_EQ(fGraphics.fMatrixLevel, level);
    }

    // With the stack full nothing can be pushed: the top matrix is changed for the layer and
    // put back, and the caller's levels stay.
    while (fGraphics.fMatrixLevel < QV_Graphics::kMatrixCount - 1)
        fGraphics.Push();
    // A copy by value, so it still holds the old matrix after Draw has changed the top of the
    // stack.
    const QV_Matrix top = fGraphics.CurrentTransform();
    Draw(0, fLayer);
    EXPECT_EQ(fGraphics.fMatrixLevel, QV_Graphics::kMatrixCount - 1);
    const QV_Matrix after = fGraphics.CurrentTransform();
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(after[i], top[i]);
    // The moved square covers columns 31 to 61. Column 39 is inside it, while column 26 would be
    // red only if the layer's matrix had been ignored.
    EXPECT_TRUE(test::SameColor(At(39, 22), kRed)) << "still drawn through the layer's matrix";
    EXPECT_TRUE(test::SameColor(At(26, 22), rgb_color{0, 0, 0, 0}));
}

// The square's corners are bound to bone 0, which the pose moves 1/3 unit to the right.
TEST_F(MeshEditorDraw, TheBoneToolsPreviewThePoseAtTheRestFrameAndPutThePointsBack)
{
    // The layer must be inside the bone layer before the points are bound, since their parent
    // numbers refer to that layer's skeleton.
    BoneLayer* bones = PutLayerInto<BoneLayer>();
    test::MakeChain(bones->fSkeleton, 1);
    bones->fSkeleton.GetBone(0)->fPtMatrix.Identity();
    // A third of a unit is 10 pixels. The matrix is set on the bone directly, so the pose is there
    // at frame 0 without any animation.
    bones->fSkeleton.GetBone(0)->fPtMatrix.Translate(1.0f / 3.0f, 0.0f, 0.0f);
    // Points 0 and 1, the lower corners, are bound to the bone itself; the upper two get the
    // flexible binding -2.
    for (int32_t i = 0; i < 4; ++i)
        fLayer->fMesh.GetPoint(i)->fParent = i < 2 ? 0 : -2;
    const QV_Vector2 corner = fLayer->fMesh.GetPoint(0)->fPos;

    struct Case {
        const char* tool;
        bool moved;
    } cases[] = {
        {"QV_ManipulateBones", true}, {"QV_OffsetBone", true}, {"QV_BoneStrength", true}, {"QV_SelectShape", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        fDoc.fCurrentTool = c.tool;
        Draw(4, nullptr);
        // Pixel (60, 42) is 5 pixels past the resting right edge at column 55, and inside the
        // square once its lower right corner has moved to column 65.
        EXPECT_EQ(test::SameColor(At(60, 42), kRed), c.moved) << "the lower corners moved right by 10 pixels";
        // Compared exactly: the preview must restore the saved positions and not move the points
        // back by arithmetic, or small errors would build up with each redraw.
        EXPECT_EQ(fLayer->fMesh.GetPoint(0)->fPos.x, corner.x);
        EXPECT_EQ(fLayer->fMesh.GetPoint(0)->fPos.y, corner.y);
    }

    fDoc.fCurrentTool = "QV_ManipulateBones";
    fLayer->f3DMode = VECTOR3D_LATHE;
    fShape->fSelected = true;
    Draw(4, nullptr);
    EXPECT_TRUE(test::SameColor(At(33, 22), kRed)) << "the selected shape is drawn beside the model";
    EXPECT_FALSE(test::SameColor(At(60, 42), kRed)) << "not in lathe mode";
}

// In a frame 200 wide the square covers pixels 85 to 115 across; a preview clears the alpha 33
// pixels around what was drawn, so pixel 70 is cleared and pixel 20 never is.
TEST_F(MeshEditorDraw, EffectPreviewsClearTheirSurroundingsOnlyWhereTheViewAsksForThem)
{
    // The scale stays at 30 pixels per unit because the height is unchanged. The origin moves to
    // column 100, which leaves room at the sides to see how far the clearing reaches.
    SetUpFrame(200, 60, 0);
    fShape->fMyStyle.fFillEffect1 = new SS_Gradient2;
    test::SquareLayer other;
    // With the preview bit on, a preview appears while no tool is at work, or for the selected
    // layer under the select tool. With the bit off, only that second case remains.
    struct Case {
        const char* name;
        bool previewBit;
        bool selected;
        const char* tool;
        int32_t editState;
        bool preview;
    } cases[] = {
        {"previews on, another layer at rest", true, false, "QV_Freehand", 0, true},
        {"previews on, another layer while a tool works", true, false, "QV_Freehand", 1, false},
        {"previews on, the selected layer under another tool at work", true, true, "QV_Freehand", 1, false},
        {"previews on, the select tool at work", true, true, "QV_SelectShape", 1, true},
        {"previews off, the select tool", false, true, "QV_SelectShape", 1, true},
        {"previews off, another tool", false, true, "QV_Freehand", 0, false},
        {"previews off, another layer", false, false, "QV_SelectShape", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KavoGlobals::QualityFlags = c.previewBit ? kSharpQuality : (kSharpQuality & ~0x400);
        fDoc.fCurrentTool = c.tool;
        // The canvas starts opaque so that cleared alpha can be seen. The fixture's Draw would
        // wipe it to alpha 0 first and hide the effect, so the layer is called directly.
        FillImage(Buffer(fCanvas), rgb_color{10, 10, 10, 255});
        int32_t mode = 4;
        int32_t editState = c.editState;
        KavoLayer* selected = c.selected ? static_cast<KavoLayer*>(fLayer) : &other;
        fLayer->Draw(&fDoc, &fGraphics, Buffer(fScratch), &mode, selected, &editState, nullptr);
        EXPECT_EQ(At(70, 30).a, c.preview ? 0 : 255);
        EXPECT_EQ(At(20, 30).a, 255);
        EXPECT_EQ(test::SameColor(At(100, 30), kRed), !c.preview) << "the gradient replaces the plain fill";
    }
}

TEST_F(MeshEditorDraw, TheFollowCurveToolPreviewsTheBendAtTheRestFrameAndPutsThePointsBack)
{
    MeshLayer* path = new MeshLayer;
    fDoc.AddLayer(path);
    // The path is slanted, so a square bent along it can't land on the pixels it covers at rest.
    // The path layer itself is never drawn here and can't add any difference.
    K_Curve* line = test::MakeCurve(path->fMesh, {{-1.2f, -0.9f}, {1.2f, 0.6f}}, false, K_Curve::PEAKED);
    path->SetCurFrame(0);
    fLayer->SetFollowingCurve(path, line, 0.0f, true);
    fLayer->fFollowing.SetValue(0, 0.0f);
    fLayer->SetCurFrame(0);
    // Point 2 is taken after the layer has been set to frame 0, so this is the resting position
    // that the preview must leave behind.
    const QV_Vector2 corner = fLayer->fMesh.GetPoint(2)->fPos;

    fDoc.fCurrentTool = "QV_SelectShape";
    Draw(4, nullptr);
    // Keeps the middle row of pixels as drawn under a tool that previews no bend, to compare with
    // the same row under the curve tool.
    std::vector<rgb_color> plain;
    for (int32_t x = 0; x < 80; ++x)
        plain.push_back(At(x, 30));
    // Makes sure the first draw really shows the square at its resting place; two blank rows would
    // compare as equal and say nothing.
    ASSERT_TRUE(Filled());

    fDoc.fCurrentTool = "QV_FollowCurve";
    Draw(4, nullptr);
    int32_t differing = 0;
    for (int32_t x = 0; x < 80; ++x)
        differing += !test::SameColor(At(x, 30), plain[x]);
    EXPECT_GT(differing, 0) << "drawn bent";
    EXPECT_EQ(fLayer->fMesh.GetPoint(2)->fPos.x, corner.x);
    EXPECT_EQ(fLayer->fMesh.GetPoint(2)->fPos.y, corner.y);
}

// The corners are 0.2 wide (12 pixels), the line 0.02 (about 1).
TEST_F(MeshEditorDraw, StrokeWidthsComeFromThePointsUnlessARenderAsksForConstantWidths)
{
    // Without a fill, only the stroke can colour (29, 30), which lies inside the square.
    fShape->fHasFill = false;
    fShape->fMyStyle.fLineWidth = 0.02f;
    fShape->fMyStyle.fLineCol.SetValue(0, kBlue);
    for (int32_t i = 0; i < 4; ++i)
        fLayer->fMesh.GetPoint(i)->fWidth.SetValue(0, 0.2f);
    fLayer->SetCurFrame(0);
    struct Case {
        const char* name;
        bool withSettings;
        bool variable;
        bool wide;
    } cases[] = {
        {"the editing view", false, false, true},
        {"a render with variable widths", true, true, true},
        {"a render with constant widths", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting is written in every case but reaches Draw only when settings are passed, so
        // the editing view uses the points' widths whatever it says.
        fSettings.fVariableLineWidths = c.variable;
        Draw(4, nullptr, 0, c.withSettings ? &fSettings : nullptr);
        EXPECT_TRUE(test::SameColor(At(25, 30), kBlue));
        // A 12 pixel stroke around column 25 reaches to about column 31 and covers column 29; one
        // about 1 pixel wide does not.
        EXPECT_EQ(test::SameColor(At(29, 30), kBlue), c.wide);
    }
}

// The square reaches 0.5 each way; the preview's box is scaled about its middle.
TEST_F(MeshEditorDraw, APreviewedEffectGetsTheBoxScaledMoreForAShapeOnABone)
{
    BoneLayer* bones = PutLayerInto<BoneLayer>();
    test::MakeChain(bones->fSkeleton, 1);
    // All points start free, so the binding given to point 1 in each case is the only one that can
    // affect the box.
    for (int32_t i = 0; i < 4; ++i)
        fLayer->fMesh.GetPoint(i)->fParent = -1;
    auto* effect = new RecordingEffect;
    fShape->fMyStyle.fFillEffect1 = effect;
    // The factor is 1.25 without a bone, giving 0.5 x 1.25 = 0.625, and 2 with one, giving 1.0. A
    // single point on a bone out of four is enough for the larger box.
    struct Case {
        const char* name;
        int32_t binding;
        float reach;
    } cases[] = {
        {"free points", -1, 0.625f},
        {"a flexible binding", -2, 0.625f},
        {"a point on a bone", 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fLayer->fMesh.GetPoint(1)->fParent = c.binding;
        effect->fCalls = 0;
        Draw(4, nullptr);
        ASSERT_EQ(effect->fCalls, 1);
        EXPECT_FALSE(effect->fFinalRender);
        EXPECT_NEAR(effect->fBounds.fMin.x, -c.reach, 1e-5f);
        EXPECT_NEAR(effect->fBounds.fMax.y, c.reach, 1e-5f);
        EXPECT_EQ(effect->fImageWidth, 80) << "the whole target";
        // The rectangle follows the drawn square, columns 25 to 55, with at most 3 pixels to
        // spare. It is not scaled like the box, which at reach 1.0 would run from column 10 to 70.
        EXPECT_LE(effect->fRect.left, 25);
        EXPECT_GE(effect->fRect.left, 22);
        EXPECT_GE(effect->fRect.right, 55);
        EXPECT_LE(effect->fRect.right, 58);
    }

    // With previews off the select tool still previews the selected layer's shapes, and the
    // selected shape is highlighted on top, without a second preview.
    KavoGlobals::QualityFlags = kSharpQuality & ~0x400;
    fDoc.fCurrentTool = "QV_SelectShape";
    fShape->fSelected = true;
    effect->fCalls = 0;
    Draw(0, fLayer);
    // The shape is drawn twice in this mode, once normally and once as the highlight, so a count
    // of 2 would mean the highlight ran the effect again.
    EXPECT_EQ(effect->fCalls, 1) << "the highlight drops the preview";
}

// A masking layer's fills add to the mask level; its strokes add to it as well unless lines are
// left out of the mask, when they clear their share of it and show.
TEST_F(MeshEditorDraw, MaskingLayersSetTheMaskAndCanLeaveTheirLinesOutOfIt)
{
    // The line covers columns 22 to 28. Column 23 is in its outer half, beyond the fill's edge at
    // 25, so a mask bit there comes from the stroke and not from the fill.
    fShape->fMyStyle.fLineWidth = 0.1f;
    fShape->fMyStyle.fLineCol.SetValue(0, kBlue);
    fLayer->SetCurFrame(0);
    // Tests the current level's bit in the mask, which is stored row by row. The 80 is the frame
    // width and has to change with it.
    auto maskAt = [&](int32_t x, int32_t y) { return (fGraphics.fMask[y * 80 + x] & fGraphics.fMaskBit) != 0; };
    struct Case {
        const char* name;
        int32_t masking;
        bool excludeLines;
        bool startSet;
        bool strokeMasked;
        bool strokeShown;
        bool farMasked;
    } cases[] = {
        {"lines add to the mask", MM_ADD_MASK_INVIS, false, false, true, false, false},
        {"lines left out", MM_ADD_MASK_INVIS, true, false, false, true, false},
        {"lines left out clear their share", MM_ADD_MASK_INVIS, true, true, false, true, true},
        {"lines left out of a visible mask", MM_ADD_MASK, true, false, false, true, false},
        {"a layer that is not masking ignores the option", MM_SUB_MASK_INVIS, true, true, false, false, true},
        {"the level is kept", MM_ADD_MASK_INVIS, false, true, true, false, true},
        {"the level is cleared first", MM_CLEAR_ADD_MASK_INVIS, true, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fLayer->SetMaskingMode(c.masking);
        fLayer->fExcludeLinesFromMask = c.excludeLines;
        // Opens a new level that is wholly set or wholly clear. The far corner at (5, 5), which no
        // shape touches, then shows whether the layer kept that level or cleared it first.
        fGraphics.PushMask(c.startSet);
        Draw(4, nullptr);
        EXPECT_EQ(maskAt(23, 30), c.strokeMasked);
        EXPECT_EQ(test::SameColor(At(23, 30), kBlue), c.strokeShown);
        EXPECT_EQ(maskAt(5, 5), c.farMasked);
        // Every mode in the table adds the fill to the mask except the subtracting one, which has
        // to clear it even though its level started set.
        EXPECT_EQ(maskAt(33, 22), c.masking != MM_SUB_MASK_INVIS) << "inside the fill";
        // Balances the push above, so the next case starts from the same level and mask bit.
        fGraphics.PopMask();
    }
}

// A brush whose mask is wholly see-through stamps nothing, which tells a brushed stroke from a
// plain one. The brush's shared tint image belongs to the user-interface thread and stays as it
// was, since Draw may run on an export thread.
TEST_F(MeshEditorDraw, BrushesAreUsedWithTheirBitOrForASelectedShapeAndTintedPrivately)
{
    K_Brush brush;
    brush.fIsColor = false;
    ASSERT_EQ(0, brush.fMaskImage.Allocate(16, 16, 32));
    // White with alpha 0: stamping it leaves the canvas untouched, so a visible pixel on the line
    // means that the brush was not used.
    FillImage(Buffer(brush.fMaskImage), rgb_color{255, 255, 255, 0});
    ASSERT_EQ(0, brush.fTintImage.Allocate(16, 16, 32));
    // An unlikely colour that any tinting would overwrite, so finding it again after each draw
    // shows that the shared image was not written to.
    const rgb_color sentinel = {1, 2, 3, 4};
    FillImage(Buffer(brush.fTintImage), sentinel);
    fShape->fHasFill = false;
    fShape->fMyStyle.fLineWidth = 0.1f;
    fShape->fMyStyle.fLineCol.SetValue(0, kBlue);
    fShape->fMyStyle.fBrush = &brush;
    fShape->fMyStyle.fBrushIsColor = false;
    fLayer->SetCurFrame(0);
    struct Case {
        const char* name;
        bool brushBit;
        bool selected;
        int32_t mode;
        bool plainStroke;
    } cases[] = {
        {"the brush bit", true, false, 4, false},
        {"no brush bit", false, false, 4, true},
        {"a selected shape in mode 1", false, true, 1, false},
        {"a selected shape in another mode", false, true, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KavoGlobals::QualityFlags = c.brushBit ? kSharpQuality : (kSharpQuality & ~0x200);
        fShape->fSelected = c.selected;
        Draw(c.mode, nullptr);
        // The shape has no fill, so a non-zero alpha at (25, 30) can only come from a plain
        // stroke.
        EXPECT_EQ(At(25, 30).a != 0, c.plainStroke);
        EXPECT_TRUE(test::SameColor(PixelOf(brush.fTintImage, 7, 7), sentinel));
    }
    // The brush is a local variable, while the shape lives on in the fixture's document. The
    // pointer is cleared so that the shape isn't left pointing to a destroyed brush.
    fShape->fMyStyle.fBrush = nullptr;
}

} // namespace
