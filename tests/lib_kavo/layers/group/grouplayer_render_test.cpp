// The group's render items: one child each, straight into the target or through an image of its
// own, composited by blend mode, and in a masking group the 8-bit group mask.
#include "lib_kavo/layers/group/grouplayer.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/values/qv_matrix.h"
#include "framework/graphics/filters/imageblendmodes.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/lib_kavo/layers/kavolayer_render_fixture.h"
#include "tests/lib_kavo/vector_fixtures.h"

namespace {

using test::SameColor;

const rgb_color kClear = {0, 0, 0, 0};

struct ItemCall {
    int32_t pixelsWidth = 0;
    bool aux = false;
    bool noStrokes = false;
};

rgb_color Premultiplied(const rgb_color& color)
{
    auto scale = [&](uint8_t value) { return static_cast<uint8_t>((value * color.a + 127) / 255); };
    return rgb_color{scale(color.r), scale(color.g), scale(color.b), color.a};
}

// Fills fRect, in frame pixels, with fColor (drawn premultiplied, as the drawing context draws);
// an image larger than the frame holds the frame in its centre.
class RectLayer : public KavoLayer {
public:
    int32_t LayerType() const override { return LT_UNKNOWN; }
    int32_t CountRenderItems() override { return 1; }
    void RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels, const QV_PixelBuffer&, int32_t,
                    RenderSettings* settings) override
    {
        fCalls.push_back({pixels.width, settings->AuxGraphicsFor(graphics) != nullptr, settings->fNoStrokes});
        const int32_t inset = (pixels.width - doc->Width()) / 2;
        FillImageRect(pixels, Premultiplied(fColor), fRect.left + inset, fRect.top + inset, fRect.right + inset,
                      fRect.bottom + inset);
    }

    QV_Rect fRect = QV_Rect(4, 4, 9, 9);
    rgb_color fColor = {200, 100, 50, 255};
    std::vector<ItemCall> fCalls;
};

// A RectLayer that vouches for its item and says where it drew, as the vector layer does.
class ReportingRect : public RectLayer {
public:
    void RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels, const QV_PixelBuffer& scratch,
                    int32_t item, RenderSettings* settings) override
    {
        RectLayer::RenderItem(doc, graphics, pixels, scratch, item, settings);
        if (!graphics->fDrawing.Vouch(this))
            return;
        const int32_t inset = (pixels.width - doc->Width()) / 2;
        graphics->fDrawing.fLayerBounds.Add(
            this, pixels, QV_Rect(fRect.left + inset, fRect.top + inset, fRect.right + inset, fRect.bottom + inset));
    }
};

// A vector child whose fill is fRect and whose stroke is that rectangle's one-pixel border:
// drawn in fStrokeColor, or cut out of the fill while the settings ask for no strokes.
class StrokedVector : public MeshLayer {
public:
    int32_t CountRenderItems() override { return 1; }
    void RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels, const QV_PixelBuffer&, int32_t,
                    RenderSettings* settings) override
    {
        fCalls.push_back({pixels.width, settings->AuxGraphicsFor(graphics) != nullptr, settings->fNoStrokes});
        const int32_t inset = (pixels.width - doc->Width()) / 2;
        const QV_Rect r(fRect.left + inset, fRect.top + inset, fRect.right + inset, fRect.bottom + inset);
        FillImageRect(pixels, fFill, r.left, r.top, r.right, r.bottom);
        const rgb_color stroke = settings->fNoStrokes ? kClear : fStrokeColor;
        FillImageRect(pixels, stroke, r.left, r.top, r.right, r.top);
        FillImageRect(pixels, stroke, r.left, r.bottom, r.right, r.bottom);
        FillImageRect(pixels, stroke, r.left, r.top, r.left, r.bottom);
        FillImageRect(pixels, stroke, r.right, r.top, r.right, r.bottom);
    }

    QV_Rect fRect = QV_Rect(4, 4, 9, 9);
    rgb_color fFill = {0, 200, 0, 255};
    rgb_color fStrokeColor = {0, 0, 200, 255};
    std::vector<ItemCall> fCalls;
};

// A 20 x 16 frame drawn on a canvas with a 4-pixel margin (28 x 24), as the render manager
// draws it with effects on.
class GroupRender : public test::LayerRenderTest {
protected:
    void SetUp() override
    {
        BuildAlphaTables();
        SetUpFrame(20, 16, 4);
        fGroup = new GroupLayer;
        fDoc.AddLayer(fGroup);
    }

    template <typename Layer = RectLayer>
    Layer* Child(int32_t masking = MM_MASKED)
    {
        auto* child = new Layer;
        child->SetMaskingMode(masking);
        fGroup->AddLayer(child);
        return child;
    }
    // Items first to last (exclusive), as the manager drives them.
    void RenderItems(const QV_PixelBuffer& target, int32_t first, int32_t last)
    {
        for (int32_t item = first; item < last; ++item)
            fGroup->RenderItem(&fDoc, &fGraphics, target, Buffer(fScratch), item, &fSettings);
    }
    void RenderAll(const QV_PixelBuffer& target) { RenderItems(target, 0, fGroup->CountRenderItems()); }
    // Renders into the canvas-sized image the group composites into.
    void RenderIntoCanvas() { RenderAll(Buffer(fCanvas)); }
    // The items as the render manager runs them for a group that composites through the
    // canvas-sized image: tracked there, each item vouched for or not. The box it leaves.
    bool RenderTrackedIntoCanvas(QV_Rect& box)
    {
        DrawingState& drawing = fGraphics.fDrawing;
        drawing.fLayerBounds.Start(fGroup, Buffer(fCanvas));
        for (int32_t item = 0; item < fGroup->CountRenderItems(); ++item) {
            drawing.BeginItem(fGroup);
            fGroup->RenderItem(&fDoc, &fGraphics, Buffer(fCanvas), Buffer(fScratch), item, &fSettings);
            drawing.EndItem();
        }
        const bool any = drawing.fLayerBounds.Box(fGroup, Buffer(fCanvas), box);
        drawing.fLayerBounds.Stop();
        return any;
    }
    QV_Rect WholeCanvas() const { return QV_Rect(0, 0, fCanvas.Width() - 1, fCanvas.Height() - 1); }
    rgb_color At(int32_t x, int32_t y) const { return PixelOf(fCanvas, x, y); }
    // The mask value at frame pixel (x, y) of a canvas-sized mask.
    uint8_t MaskAt(int32_t x, int32_t y) const
    {
        QV_PixelBuffer mask;
        EXPECT_EQ(fGroup->fMaskImage.GetPixelBuffer(mask), 0);
        return *mask.PixelAt(x, y);
    }

    GroupLayer* fGroup = nullptr;
};

// Canvas coordinates of the default rectangle: frame 4..9 plus the 4-pixel margin.
constexpr int32_t kInside = 10;
constexpr int32_t kOutside = 16;

TEST_F(GroupRender, APlainChildDrawsStraightIntoTheTargetWithTheAuxiliaryContextPlaced)
{
    RectLayer* child = Child();
    fSettings.fAuxGraphics = std::make_unique<XGraphics>();
    XGraphics* aux = fSettings.fAuxGraphics.get();
    fGroup->fTranslation.SetValue(0, QV_Vector3(0.5f, 0.0f, 0.0f));
    fGroup->SetCurFrame(0);

    RenderAll(Buffer(fTarget));
    ASSERT_EQ(child->fCalls.size(), 1u);
    EXPECT_EQ(child->fCalls[0].pixelsWidth, 20) << "no image of its own";
    EXPECT_TRUE(child->fCalls[0].aux);
    EXPECT_EQ(fSettings.fAuxGraphics.get(), aux);
    EXPECT_TRUE(SameColor(PixelOf(fTarget, 6, 6), child->fColor));
    QV_Vector3 origin(0.0f, 0.0f, 0.0f);
    aux->CurrentTransform().TransformPoint(origin);
    EXPECT_FLOAT_EQ(origin.x, 0.0f) << "the auxiliary context's matrix is popped again";

    // Hidden: nothing at all.
    FillImage(Buffer(fTarget), kClear);
    child->fCalls.clear();
    child->fVisibility.SetValue(0, false);
    child->SetCurFrame(0);
    RenderAll(Buffer(fTarget));
    EXPECT_TRUE(child->fCalls.empty());
    EXPECT_EQ(PixelOf(fTarget, 6, 6).a, 0);
}

TEST_F(GroupRender, AChildWithAnImageOfItsOwnIsCompositedAtTheOffsetItsSizeNeeds)
{
    RectLayer* child = Child();
    child->fAlpha.SetValue(0, 0.5f);
    fSettings.fAuxGraphics = std::make_unique<XGraphics>();
    struct Case {
        const char* name;
        QV_BaseImage* target;
        int32_t x, y;
    };
    const Case cases[] = {{"frame-sized target", &fTarget, 6, 6}, {"canvas-sized target", &fCanvas, 10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        child->fCalls.clear();
        FillImage(Buffer(*c.target), kClear);
        RenderAll(Buffer(*c.target));
        ASSERT_EQ(child->fCalls.size(), 1u);
        EXPECT_EQ(child->fCalls[0].pixelsWidth, 28);
        EXPECT_FALSE(child->fCalls[0].aux) << "hidden while the child has an image";
        EXPECT_NE(fSettings.fAuxGraphics, nullptr) << "and given back";
        const rgb_color inside = PixelOf(*c.target, c.x, c.y);
        EXPECT_NEAR(inside.a, 128, 1) << "EndRender applied the opacity";
        EXPECT_TRUE(SameColor(inside, rgb_color{100, 50, 25, 128}, 1)) << "premultiplied in the frame: " << inside;
        EXPECT_EQ(PixelOf(*c.target, c.x - 3, c.y - 3).a, 0) << "not shifted";
    }
}

TEST_F(GroupRender, BlendModesOneToNineBlendAndOtherValuesComposite)
{
    RectLayer* child = Child();
    const rgb_color grey = {100, 100, 100, 255};
    struct Case {
        int32_t mode;
        rgb_color expected;
    };
    const Case cases[] = {
        {BM_NORMAL, {200, 100, 50, 255}},
        {BM_MULTIPLY, {78, 39, 20, 255}},
        {BM_SCREEN, {222, 161, 130, 255}},
        {42, {200, 100, 50, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        child->SetBlendingMode(c.mode);
        FillImage(Buffer(fTarget), grey);
        RenderAll(Buffer(fTarget));
        EXPECT_TRUE(SameColor(PixelOf(fTarget, 6, 6), c.expected, 2)) << PixelOf(fTarget, 6, 6);
        EXPECT_TRUE(SameColor(PixelOf(fTarget, 12, 12), grey)) << "only the child's pixels";
    }
}

TEST_F(GroupRender, AGroupMaskShowsOrHidesASingleMaskedChild)
{
    RectLayer* child = Child(MM_MASKED);
    child->fColor = rgb_color{200, 100, 50, 160};
    // Plain compositing through an image of its own, with or without a group mask.
    child->SetBlendingMode(42);
    fGroup->fGroupMask = GROUP_MASK_NONE;
    RenderIntoCanvas();
    const rgb_color plain = At(kInside, kInside);
    ASSERT_EQ(plain.a, 160);

    struct Case {
        int32_t groupMask;
        int32_t alpha;
    };
    for (const Case& c : {Case{GROUP_MASK_SHOW_ALL, 160}, Case{GROUP_MASK_HIDE_ALL, 0}}) {
        SCOPED_TRACE("group mask " + std::to_string(c.groupMask));
        fGroup->fGroupMask = c.groupMask;
        FillImage(Buffer(fCanvas), kClear);
        RenderIntoCanvas();
        const rgb_color masked = At(kInside, kInside);
        EXPECT_EQ(masked.a, c.alpha);
        if (c.alpha > 0) {
            EXPECT_TRUE(SameColor(masked, plain, 1)) << masked << " vs " << plain;
        }
    }
}

TEST_F(GroupRender, InvisibleMaskChildrenChangeTheMaskOnlyInsideAMaskingGroup)
{
    struct Case {
        int32_t masking;
        int32_t groupMask;
        uint8_t mask;
    };
    const Case cases[] = {
        {MM_ADD_MASK_INVIS, GROUP_MASK_HIDE_ALL, 255},
        {MM_SUB_MASK_INVIS, GROUP_MASK_SHOW_ALL, 0},
        {MM_CLEAR_ADD_MASK_INVIS, GROUP_MASK_SHOW_ALL, 255},
    };
    RectLayer* child = Child();
    Child(MM_NOTMASKED)->fRect = QV_Rect(-5, -5, -5, -5);
    for (const Case& c : cases) {
        SCOPED_TRACE("masking " + std::to_string(c.masking));
        child->SetMaskingMode(c.masking);
        fGroup->fGroupMask = c.groupMask;
        FillImage(Buffer(fCanvas), kClear);
        RenderItems(Buffer(fCanvas), 0, 1);
        EXPECT_EQ(child->fCalls.back().pixelsWidth, 28) << "a masking group lends a plain child an image";
        EXPECT_EQ(At(kInside, kInside).a, 0) << "no pixel of its own";
        EXPECT_EQ(MaskAt(kInside, kInside), c.mask);
        RenderItems(Buffer(fCanvas), 1, 2);

        fGroup->fGroupMask = GROUP_MASK_NONE;
        RenderIntoCanvas();
        EXPECT_TRUE(SameColor(At(kInside, kInside), child->fColor)) << "composited normally";
    }
}

TEST_F(GroupRender, AnAddingChildRevealsTheMaskedChildAboveItScaledByItsAlpha)
{
    fGroup->fGroupMask = GROUP_MASK_HIDE_ALL;
    RectLayer* adder = Child(MM_ADD_MASK);
    adder->fRect = QV_Rect(4, 4, 9, 9);
    adder->fColor = rgb_color{255, 0, 0, 100};
    RectLayer* masked = Child(MM_MASKED);
    masked->fRect = QV_Rect(0, 0, 19, 15);
    masked->fColor = rgb_color{0, 0, 255, 200};

    RenderIntoCanvas();
    // Expected: the adder as it is, then the masked child at alpha round(200 * 100 / 255) = 78,
    // each composited onto the frame.
    QV_BaseImage reference;
    ASSERT_EQ(reference.Allocate(1, 1, 32), 0);
    FillImage(Buffer(reference), kClear);
    QV_BaseImage over;
    ASSERT_EQ(over.Allocate(1, 1, 32), 0);
    for (const rgb_color& layer : {adder->fColor, rgb_color{0, 0, 255, 78}}) {
        FillImage(Buffer(over), layer);
        CompositeImage(Buffer(over), Buffer(reference), 0, 0, true);
    }
    EXPECT_TRUE(SameColor(At(kInside, kInside), PixelOf(reference, 0, 0), 1))
        << At(kInside, kInside) << " vs " << PixelOf(reference, 0, 0);
    EXPECT_EQ(At(kOutside, kOutside).a, 0) << "hidden where the adder has no alpha";
    EXPECT_EQ(At(7, 7).a, 0) << "one pixel outside the adder";
    EXPECT_LE(fGroup->fMaskImage.Width(), 0) << "the mask is freed after the last item";
}

TEST_F(GroupRender, MaskExpansionWidensTheMaskByOnePixelForANormalMaskedChildAbove)
{
    fGroup->fGroupMask = GROUP_MASK_HIDE_ALL;
    RectLayer* adder = Child(MM_ADD_MASK);
    adder->fColor = rgb_color{255, 0, 0, 100};
    adder->SetMaskExpansion(true);
    RectLayer* masked = Child(MM_MASKED);
    masked->fRect = QV_Rect(-4, -4, 23, 19);
    masked->fColor = rgb_color{0, 0, 255, 255};
    struct Case {
        int32_t blend;
        int32_t oneOutside;
    };
    for (const Case& c : {Case{BM_NORMAL, 100}, Case{BM_MULTIPLY, 0}}) {
        SCOPED_TRACE("blend " + std::to_string(c.blend));
        masked->SetBlendingMode(c.blend);
        FillImage(Buffer(fCanvas), kClear);
        RenderIntoCanvas();
        EXPECT_EQ(At(7, 7).a, c.oneOutside) << "one pixel beyond the adder's corner";
        EXPECT_EQ(At(7, 10).a, c.oneOutside) << "one pixel beyond its edge";
        EXPECT_EQ(At(6, 10).a, 0) << "never two";
    }

    // At the image border the neighbourhood is cut to the image.
    masked->SetBlendingMode(BM_NORMAL);
    adder->fRect = QV_Rect(-4, -4, -4, -4);
    FillImage(Buffer(fCanvas), kClear);
    RenderIntoCanvas();
    EXPECT_EQ(At(1, 0).a, 100);
    EXPECT_EQ(At(0, 1).a, 100);
    EXPECT_EQ(At(1, 1).a, 100);
    EXPECT_EQ(At(2, 2).a, 0);
}

TEST_F(GroupRender, MaskingModesChangeTheMaskByTheChildsAlpha)
{
    struct Case {
        int32_t masking;
        int32_t groupMask;
        uint8_t inside, outside;
    };
    const Case cases[] = {
        {MM_ADD_MASK, GROUP_MASK_HIDE_ALL, 100, 0},
        {MM_ADD_MASK, GROUP_MASK_SHOW_ALL, 255, 255},
        {MM_ADD_MASK_INVIS, GROUP_MASK_HIDE_ALL, 100, 0},
        {MM_SUB_MASK, GROUP_MASK_SHOW_ALL, 155, 255},
        {MM_SUB_MASK, GROUP_MASK_HIDE_ALL, 0, 0},
        {MM_SUB_MASK_INVIS, GROUP_MASK_SHOW_ALL, 155, 255},
        {MM_CLEAR_ADD_MASK, GROUP_MASK_SHOW_ALL, 100, 0},
        {MM_CLEAR_ADD_MASK_INVIS, GROUP_MASK_SHOW_ALL, 100, 0},
        {MM_NOTMASKED, GROUP_MASK_SHOW_ALL, 255, 255},
        {MM_NOTMASKED, GROUP_MASK_HIDE_ALL, 0, 0},
        {MM_MASKED, GROUP_MASK_SHOW_ALL, 255, 255},
    };
    RectLayer* child = Child();
    child->fColor = rgb_color{10, 20, 30, 100};
    Child(MM_NOTMASKED)->fRect = QV_Rect(-5, -5, -5, -5);
    for (const Case& c : cases) {
        SCOPED_TRACE("masking " + std::to_string(c.masking) + " in group mask " + std::to_string(c.groupMask));
        child->SetMaskingMode(c.masking);
        fGroup->fGroupMask = c.groupMask;
        RenderItems(Buffer(fCanvas), 0, 1);
        EXPECT_EQ(MaskAt(kInside, kInside), c.inside);
        EXPECT_EQ(MaskAt(kOutside, kOutside), c.outside);
        RenderItems(Buffer(fCanvas), 1, 2);
    }

    // Two adds saturate.
    fGroup->fGroupMask = GROUP_MASK_HIDE_ALL;
    child->SetMaskingMode(MM_ADD_MASK);
    child->fColor.a = 200;
    RectLayer* second = Child(MM_ADD_MASK);
    second->fColor.a = 100;
    Child(MM_NOTMASKED);
    RenderItems(Buffer(fCanvas), 0, 3);
    EXPECT_EQ(MaskAt(kInside, kInside), 255);
}

TEST_F(GroupRender, AChildImageLargerThanTheMaskUsesItsCentredRectangle)
{
    // Into the frame-sized target the mask is 20 x 16, while a child with a blend mode draws
    // into an image of the canvas's 28 x 24.
    fGroup->fGroupMask = GROUP_MASK_HIDE_ALL;
    RectLayer* child = Child(MM_ADD_MASK);
    child->SetBlendingMode(BM_SCREEN);
    child->fColor.a = 90;
    Child(MM_NOTMASKED)->fRect = QV_Rect(-5, -5, -5, -5);
    RenderItems(Buffer(fTarget), 0, 1);
    ASSERT_EQ(child->fCalls.back().pixelsWidth, 28);
    ASSERT_EQ(fGroup->fMaskImage.Width(), 20);
    EXPECT_EQ(MaskAt(4, 4), 90);
    EXPECT_EQ(MaskAt(9, 9), 90);
    EXPECT_EQ(MaskAt(3, 4), 0);
    EXPECT_EQ(MaskAt(10, 9), 0);
    RenderItems(Buffer(fTarget), 1, 2);
}

TEST_F(GroupRender, AVectorChildThatExcludesItsLinesAddsOnlyItsFillAndShowsItsStrokes)
{
    fGroup->fGroupMask = GROUP_MASK_HIDE_ALL;
    auto* vector = Child<StrokedVector>(MM_ADD_MASK);
    vector->fExcludeLinesFromMask = true;
    Child(MM_NOTMASKED)->fRect = QV_Rect(-5, -5, -5, -5);

    RenderItems(Buffer(fCanvas), 0, 1);
    ASSERT_EQ(vector->fCalls.size(), 2u) << "drawn once to cut its strokes, once to show them";
    EXPECT_TRUE(vector->fCalls[0].noStrokes);
    EXPECT_FALSE(vector->fCalls[1].noStrokes);
    EXPECT_FALSE(fSettings.fNoStrokes);
    EXPECT_EQ(MaskAt(8, 8), 0) << "the stroke is cut out of the mask";
    EXPECT_EQ(MaskAt(10, 10), 255) << "the fill is in it";
    EXPECT_TRUE(SameColor(At(8, 8), vector->fStrokeColor)) << "the stroke shows";
    EXPECT_TRUE(SameColor(At(10, 10), vector->fFill));
    RenderItems(Buffer(fCanvas), 1, 2);

    // No cut where it changes nothing: a group without a mask, a mode that adds nothing, or
    // the flag off; an invisible adder cuts but is never drawn again.
    struct Case {
        const char* name;
        int32_t groupMask, masking;
        bool exclude;
        std::vector<bool> calls;
    };
    const Case cases[] = {
        {"no group mask", GROUP_MASK_NONE, MM_ADD_MASK, true, {false}},
        {"masked child", GROUP_MASK_HIDE_ALL, MM_MASKED, true, {false}},
        {"flag off", GROUP_MASK_HIDE_ALL, MM_ADD_MASK, false, {false}},
        {"invisible adder", GROUP_MASK_HIDE_ALL, MM_ADD_MASK_INVIS, true, {true}},
        {"clearing adder", GROUP_MASK_SHOW_ALL, MM_CLEAR_ADD_MASK, true, {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vector->fCalls.clear();
        fGroup->fGroupMask = c.groupMask;
        vector->SetMaskingMode(c.masking);
        vector->fExcludeLinesFromMask = c.exclude;
        RenderIntoCanvas();
        std::vector<bool> seen;
        for (const ItemCall& call : vector->fCalls)
            seen.push_back(call.noStrokes);
        EXPECT_EQ(seen, c.calls);
        EXPECT_FALSE(fSettings.fNoStrokes) << "cleared after every item";
    }
}

// A real vector child: a square of side 1.2 around the world origin, filled and stroked 6 pixels
// wide, under a red child masked by it. The frame is 40 x 30 with a 4-pixel margin, so a world
// unit is 15 canvas pixels, the origin lies at canvas pixel (24, 19) and the left edge at x = 15.
TEST_F(GroupRender, ARealVectorChildKeepsItsStrokeOutOfTheMaskOnlyWhenItExcludesItsLines)
{
    SetUpFrame(40, 30, 4);
    fGroup->fGroupMask = GROUP_MASK_HIDE_ALL;
    auto* vector = Child<MeshLayer>(MM_ADD_MASK);
    const rgb_color fill = {0, 200, 0, 255};
    const rgb_color stroke = {0, 0, 200, 255};
    K_Shape* square = test::ShapeOver(vector->fMesh, test::Square(vector->fMesh, -0.6f, -0.6f, 1.2f), true);
    square->fMyStyle.fDefineFillCol = true;
    square->fMyStyle.fFillCol.SetValue(0, fill);
    square->fMyStyle.fDefineLineCol = true;
    square->fMyStyle.fLineCol.SetValue(0, stroke);
    square->fMyStyle.fDefineLineWidth = true;
    square->fMyStyle.fLineWidth = 0.2f;
    RectLayer* masked = Child(MM_MASKED);
    masked->fRect = QV_Rect(0, 0, 39, 29);
    masked->fColor = rgb_color{220, 0, 0, 255};

    // Canvas pixels on the middle row: the stroke outside the fill, the stroke over the fill,
    // the fill alone and nothing at all.
    constexpr int32_t kRow = 19, kStrokeOut = 13, kStrokeIn = 17, kFill = 24, kNothing = 5;
    struct Case {
        bool exclude;
        uint8_t strokeMask;
        rgb_color strokeShows;
    };
    for (const Case& c : {Case{true, 0, stroke}, Case{false, 255, masked->fColor}}) {
        SCOPED_TRACE(c.exclude ? "lines excluded" : "lines included");
        vector->fExcludeLinesFromMask = c.exclude;
        FillImage(Buffer(fCanvas), kClear);
        RenderItems(Buffer(fCanvas), 0, 1);
        EXPECT_EQ(MaskAt(kStrokeOut, kRow), c.strokeMask) << "the stroke outside the fill";
        EXPECT_EQ(MaskAt(kStrokeIn, kRow), c.strokeMask) << "the stroke over the fill";
        EXPECT_EQ(MaskAt(kFill, kRow), 255) << "the fill";
        EXPECT_EQ(MaskAt(kNothing, kRow), 0);
        for (int32_t x : {kStrokeOut, kStrokeIn}) {
            EXPECT_TRUE(SameColor(At(x, kRow), stroke)) << "the stroke shows at " << x << ": " << At(x, kRow);
        }
        EXPECT_TRUE(SameColor(At(kFill, kRow), fill)) << At(kFill, kRow);
        EXPECT_FALSE(fSettings.fNoStrokes);

        RenderItems(Buffer(fCanvas), 1, 2);
        for (int32_t x : {kStrokeOut, kStrokeIn}) {
            EXPECT_TRUE(SameColor(At(x, kRow), c.strokeShows)) << "at " << x << ": " << At(x, kRow);
        }
        EXPECT_TRUE(SameColor(At(kFill, kRow), masked->fColor)) << "the masked child shows inside the fill";
        EXPECT_EQ(At(kNothing, kRow).a, 0) << "and nowhere outside the shape";
    }
}

TEST_F(GroupRender, TheMaskLivesFromTheFirstItemToTheLast)
{
    fGroup->fGroupMask = GROUP_MASK_SHOW_ALL;
    Child();
    RectLayer* last = Child();
    EXPECT_LE(fGroup->fMaskImage.Width(), 0);
    RenderItems(Buffer(fCanvas), 0, 1);
    EXPECT_EQ(fGroup->fMaskImage.Width(), 28);
    EXPECT_EQ(fGroup->fMaskImage.Height(), 24);
    RenderItems(Buffer(fCanvas), 1, 2);
    EXPECT_LE(fGroup->fMaskImage.Width(), 0);

    // Also when the last child is hidden or invisible in the mask.
    struct Case {
        const char* name;
        bool visible;
        int32_t masking;
    };
    for (const Case& c : {Case{"hidden", false, MM_MASKED}, Case{"invisible", true, MM_SUB_MASK_INVIS}}) {
        SCOPED_TRACE(c.name);
        last->fVisibility.SetValue(0, c.visible);
        last->SetMaskingMode(c.masking);
        last->SetCurFrame(0);
        RenderIntoCanvas();
        EXPECT_LE(fGroup->fMaskImage.Width(), 0);
    }
}

} // namespace

// A group that composites through its own image is tracked there like any layer: children
// that say where they drew, straight or through images of their own, keep its box to what
// they drew, and their images are emptied and kept for the next child.
TEST_F(GroupRender, ChildrenThatSayWhereTheyDrewKeepTheGroupsBoxToWhatTheyDrew)
{
    ReportingRect* straight = Child<ReportingRect>();
    straight->fRect = QV_Rect(2, 3, 4, 5);
    ReportingRect* faded = Child<ReportingRect>();
    faded->fAlpha.SetValue(0, 0.5f);
    faded->fRect = QV_Rect(10, 6, 13, 8);
    fGroup->SetCurFrame(0);

    QV_Rect box;
    ASSERT_TRUE(RenderTrackedIntoCanvas(box));
    // Canvas pixels: frame pixels plus the 4-pixel margin.
    EXPECT_EQ(box, QV_Rect(6, 7, 17, 12));
    ASSERT_EQ(faded->fCalls.size(), 1u);
    EXPECT_EQ(faded->fCalls[0].pixelsWidth, 28) << "through an image of its own";
    EXPECT_TRUE(SameColor(At(7, 8), straight->fColor));
    EXPECT_NEAR(At(15, 11).a, 128, 1) << "the faded child's opacity";
    EXPECT_EQ(At(16, 13).a, 0);

    // The faded child's image is spare again, and transparent.
    QV_BaseImage spare;
    ASSERT_TRUE(fGraphics.fDrawing.TakeSpareImage(spare, 28, 24));
    QV_PixelBuffer pixels;
    ASSERT_EQ(spare.GetPixelBuffer(pixels), 0);
    for (int32_t y = 0; y < pixels.height; ++y) {
        for (int32_t x = 0; x < pixels.width; ++x)
            ASSERT_EQ(pixels.PixelAt(x, y)[3], 0) << x << ", " << y;
    }
}

// A child that does not say where it drew leaves the whole image to be read when it drew
// straight into it; through an image of its own, the group still knows what it composited.
TEST_F(GroupRender, AChildThatDoesNotSayWhereItDrewStraightLeavesTheWholeImage)
{
    const struct {
        float alpha;
        bool whole;
        rgb_color inside;
    } cases[] = { { 1.0f, true, rgb_color{200, 100, 50, 255} }, { 0.5f, false, rgb_color{100, 50, 25, 128} } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha);
        SetUp();
        RectLayer* child = Child();
        child->fAlpha.SetValue(0, c.alpha);
        fGroup->SetCurFrame(0);
        QV_Rect box;
        ASSERT_TRUE(RenderTrackedIntoCanvas(box));
        EXPECT_EQ(box, c.whole ? WholeCanvas() : QV_Rect(8, 8, 13, 13));
        EXPECT_TRUE(SameColor(At(kInside, kInside), c.inside, 1));
        EXPECT_EQ(At(kOutside, kOutside).a, 0);
    }
}
