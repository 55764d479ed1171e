// Vector layer render items: direct or buffered drawing, style resolution, the render styles,
// seams between fills, exposure, noisy strokes and the finishing of buffered passes.
#include "lib_kavo/layers/vector/meshlayer.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "lib_kavo/document/kavorenderstyle.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/ss_crayon.h"
#include "tests/lib_kavo/layers/kavolayer_render_fixture.h"
#include "tests/lib_kavo/vector_fixtures.h"
#include "tests/support/test_files.h"

namespace {

// Draws shapes of a vector layer into a small frame and checks either pixels or resolved drawing
// values. RenderItem runs the complete drawing of one item into fTarget, with fScratch as the
// buffer for shapes that can't go straight onto the frame. Resolve runs only the steps that fill a
// MeshShapeDrawing, so that colours, widths and scales can be read without drawing. The document,
// the context, the settings and both images are shared by all drawings of one test, so tests that
// compare several drawings clear the target in between.
const rgb_color kRed = {255, 0, 0, 255};
const rgb_color kClear = {0, 0, 0, 0};

bool SameColor(const rgb_color& a, const rgb_color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A 40 x 30 document drawn through the frame context; world units are 15 pixels with the
// origin at pixel (20, 15) and y up.
class MeshRender : public test::LayerRenderTest {
protected:
    // The base fixture goes first, because it sets up the document and the frame that the layer is
    // added to.
    void SetUp() override
    {
        test::LayerRenderTest::SetUp();
        fLayer = new MeshLayer;
        fDoc.AddLayer(fLayer);
    }

    // fDefineFillCol has to be set along with the colour, because a style's colour only counts
    // where the style says that it defines one. The line colour and width are left to the
    // defaults.
    K_Shape* AddSquare(float x, float y, float side, rgb_color fill, bool outline)
    {
        K_Curve* curve = test::Square(fLayer->fMesh, x, y, side);
        K_Shape* shape = test::ShapeOver(fLayer->fMesh, curve, true);
        shape->fHasOutline = outline;
        shape->fMyStyle.fDefineFillCol = true;
        shape->fMyStyle.fFillCol.SetValue(0, fill);
        return shape;
    }

    // An outline without fill, lineWidth frame heights wide, in the colour.
    K_Shape* AddOutline(K_Curve* curve, rgb_color line, float lineWidth)
    {
        K_Shape* shape = test::ShapeOver(fLayer->fMesh, curve, false);
        shape->fMyStyle.fDefineLineCol = true;
        shape->fMyStyle.fLineCol.SetValue(0, line);
        shape->fMyStyle.fDefineLineWidth = true;
        shape->fMyStyle.fLineWidth = lineWidth;
        return shape;
    }

    // Gives the settings a second context that draws into the same target image. The tests that
    // look at the choice between direct and buffered drawing set it up before they render.
    void UseAuxContext()
    {
        fSettings.fAuxGraphics = std::make_unique<XGraphics>();
        QV_PixelBuffer target = Buffer(fTarget);
        fSettings.fAuxGraphics->SetTarget(&target);
        fSettings.fAuxGraphics->fViewMode = VIEW_FRAME;
        fSettings.fAuxGraphics->BeginDraw();
    }

    // The layer must be at the document's frame before the item is drawn, since colours and curve
    // exposure are keyed values.
    void RenderItem(int32_t item)
    {
        fLayer->SetCurFrame(fDoc.fCurFrame);
        fLayer->RenderItem(&fDoc, &fGraphics, Buffer(fTarget), Buffer(fScratch), item, &fSettings);
    }

    // Only tells something while nothing earlier in the test has drawn through the buffer, because
    // the scratch image isn't cleared here.
    bool ScratchUntouched() const
    {
        for (int32_t y = 0; y < fScratch.Height(); ++y)
            for (int32_t x = 0; x < fScratch.Width(); ++x)
                if (!SameColor(PixelOf(fScratch, x, y), kClear))
                    return false;
        return true;
    }

    // The resolved values of the shape at the frame context as RenderItem sees them.
    void Resolve(K_Shape* shape, MeshShapeDrawing& drawing, KavoRenderStyle* style = nullptr)
    {
        // The order matters: colours are read at the current frame, and the scales must be known
        // before the render style is applied, because its line widths are divided by the stroke
        // scale. Without a style the last step is left out.
        fLayer->SetCurFrame(0);
        drawing.shape = shape;
        drawing.hasFill = shape->fHasFill;
        fLayer->ResolveShapeStyle(shape, drawing);
        fLayer->ComputeDrawingScales(&fDoc, &fGraphics, style, drawing);
        if (style)
            fLayer->ApplyRenderStyle(&fDoc, *style, drawing);
    }

    MeshLayer* fLayer = nullptr;
};

TEST_F(MeshRender, AnOpaqueShapeGoesStraightOntoTheFrameAndATranslucentOneThroughTheBuffer)
{
    UseAuxContext();
    K_Shape* shape = AddSquare(-0.5f, -0.5f, 1.0f, kRed, false);
    RenderItem(0);
    EXPECT_TRUE(SameColor(PixelOf(fTarget, 20, 15), kRed));
    EXPECT_TRUE(ScratchUntouched()) << "drawn directly";
    EXPECT_TRUE(SameColor(PixelOf(fTarget, 2, 2), kClear));

    FillImage(Buffer(fTarget), kClear);
    // Half alpha is all that changes, so the buffer is used because of the translucent fill alone.
    shape->fMyStyle.fFillCol.SetValue(0, rgb_color{255, 0, 0, 128});
    RenderItem(0);
    EXPECT_FALSE(ScratchUntouched()) << "drawn through the buffer";
    // The frame keeps colour mixed by coverage, as every drawing onto a clear image does.
    const rgb_color inside = PixelOf(fTarget, 20, 15);
    // Red 255 at alpha 128 is stored as about 128, mixed with the clear frame behind it.
    EXPECT_NEAR(inside.a, 128, 1);
    EXPECT_NEAR(inside.r, 128, 1);
    EXPECT_EQ(inside.g, 0);
    EXPECT_TRUE(SameColor(PixelOf(fTarget, 2, 2), kClear));
}

TEST_F(MeshRender, BrushesTexturesTranslucentStrokesEffectsAndCrayonFillsForceTheBuffer)
{
    UseAuxContext();
    // Set for the whole table, since the texture and the soft edge are only a reason for the
    // buffer when effects are drawn.
    fSettings.fShapeEffects = true;
    K_Shape* shape = AddSquare(-0.5f, -0.5f, 1.0f, kRed, true);
    shape->fMyStyle.fDefineLineCol = true;
    shape->fMyStyle.fLineCol.SetValue(0, rgb_color{0, 0, 0, 255});
    K_Brush brush;
    struct Case {
        const char* what;
        void (*change)(K_Shape&, MeshLayer&, K_Brush&);
        bool direct;
    };
    // One reason at a time, starting from an opaque shape that may be drawn directly. In the last
    // row the line effect belongs to an outline that isn't drawn, so it is no reason for the
    // buffer.
    const Case cases[] = {
        {"plain", [](K_Shape&, MeshLayer&, K_Brush&) {}, true},
        {"translucent stroke", [](K_Shape& s, MeshLayer&, K_Brush&) { s.fMyStyle.fLineCol.SetValue(0, rgb_color{0, 0, 0, 200}); }, false},
        {"brush", [](K_Shape& s, MeshLayer&, K_Brush& b) { s.fMyStyle.fBrush = &b; }, false},
        {"fill texture", [](K_Shape&, MeshLayer& l, K_Brush&) { l.fFillTexture = QV_Path("grain.png"); }, false},
        {"fill effect", [](K_Shape& s, MeshLayer&, K_Brush&) { s.fMyStyle.SetSoftEdge(0.01f); }, false},
        {"line effect without outline", [](K_Shape& s, MeshLayer&, K_Brush&) { s.fHasOutline = false; s.fMyStyle.SetStrokeSoftEdge(0.01f); }, true},
    };
    for (const Case& c : cases) {
        c.change(*shape, *fLayer, brush);
        MeshShapeDrawing drawing;
        Resolve(shape, drawing);
        EXPECT_EQ(MeshLayer::CanDrawDirect(drawing, fSettings, fLayer->fFillTexture), c.direct) << c.what;
        // Back to the plain opaque shape, so that a change made by one row can't decide the next.
        // The brush and the texture are taken off separately, as the brush is a local of this test
        // and the texture belongs to the layer.
        shape->fMyStyle.SetDefaults(0);
        shape->fMyStyle.fBrush = nullptr;
        shape->fMyStyle.fDefineFillCol = true;
        shape->fMyStyle.fFillCol.SetValue(0, kRed);
        shape->fMyStyle.fDefineLineCol = true;
        shape->fMyStyle.fLineCol.SetValue(0, rgb_color{0, 0, 0, 255});
        shape->fHasOutline = true;
        fLayer->fFillTexture = QV_Path();
    }

    // A crayon-like fill style buffers an opaque shape; until the crayon draws, its plain fill shows.
    shape->fHasOutline = false;
    KavoRenderStyle style;
    style.fFillStyle = RS_FILL_CRAYON;
    fSettings.fRenderStyle = &style;
    // The shape is opaque and has no outline here, so only the crayon fill style can be what leads
    // to the buffer.
    RenderItem(0);
    EXPECT_FALSE(ScratchUntouched());
    EXPECT_EQ(PixelOf(fTarget, 20, 15).a, 255);
}

TEST_F(MeshRender, InheritedStylesFillInWhatTheOwnStyleLeavesOpen)
{
    K_Shape* shape = AddSquare(-0.5f, -0.5f, 1.0f, kRed, true);
    K_Style first, second;
    first.fDefineFillCol = true;
    first.fFillCol.SetValue(0, rgb_color{1, 2, 3, 255});
    first.fDefineLineWidth = true;
    first.fLineWidth = 0.03f;
    first.fDefineLineCol = true;
    first.fLineCol.SetValue(0, rgb_color{10, 20, 30, 255});
    // A new style defines its colours; the second one here defines only its line width.
    second.fDefineFillCol = false;
    second.fDefineLineCol = false;
    second.fDefineLineWidth = true;
    second.fLineWidth = 0.05f;
    K_Brush firstBrush, secondBrush;
    first.fBrush = &firstBrush;
    first.fBrushSpacing = 0.02f;
    second.fBrush = &secondBrush;
    shape->fInheritedStyle = &first;
    shape->fInheritedStyle2 = &second;
    // These two styles are locals that belong to no document, so the test moves their keyed
    // colours to frame 0 itself.
    for (K_Style* style : {&first, &second}) {
        style->fFillCol.SetCurFrame(0);
        style->fLineCol.SetCurFrame(0);
    }

    MeshShapeDrawing drawing;
    Resolve(shape, drawing);
    EXPECT_TRUE(SameColor(drawing.fillColor, kRed)) << "the own style defines its fill colour";
    // The own style leaves the width open, and 0.05 from the second style beats 0.03 from the
    // first.
    EXPECT_FLOAT_EQ(drawing.lineWidth, 0.05f) << "the second inherited style wins";
    // The second style defines no line colour, so the first one's shows through.
    EXPECT_TRUE(SameColor(drawing.lineColor, rgb_color{10, 20, 30, 255}));
    EXPECT_EQ(drawing.brush, &secondBrush);
    // The list runs from weakest to strongest: the first inherited style at index 0 and the
    // shape's own at index 2.
    EXPECT_EQ(drawing.styles[0], &first);
    EXPECT_EQ(drawing.styles[2], &shape->fMyStyle);

    K_Brush ownBrush;
    shape->fMyStyle.fBrush = &ownBrush;
    shape->fMyStyle.fBrushSpacing = 0.01f;
    // Taken away together with the outline, so that the second drawing shows the own brush winning
    // over the brush of the first inherited style.
    shape->fInheritedStyle2 = nullptr;
    shape->fHasOutline = false;
    MeshShapeDrawing own;
    Resolve(shape, own);
    EXPECT_EQ(own.brush, &ownBrush);
    // The style asks for 0.01, which is raised to the lower limit.
    EXPECT_FLOAT_EQ(own.brushSpacing, 0.1f) << "spacing is at least 0.1";
    EXPECT_FLOAT_EQ(own.lineWidth, 0.0f) << "no outline";
    // The brush is a local, so it is unhooked before it goes out of scope while the shape lives
    // on.
    shape->fMyStyle.fBrush = nullptr;
}

TEST_F(MeshRender, StrokeAndEffectScalesFollowScaleCompensation)
{
    K_Shape* shape = AddSquare(-0.5f, -0.5f, 1.0f, kRed, true);
    // The zoom of 0.5 and the extra scaling by 3 pull the view's scale and the context's current
    // scale apart; if both were equal, the table below couldn't tell which one was used.
    fGraphics.fViewZoom = 0.5f;
    fGraphics.Push();
    fGraphics.Scale(3.0f, 3.0f);
    const float current = fGraphics.CurrentScale(false, 0.0f, 0.0f);
    ASSERT_GT(std::fabs(current - 0.5f), 0.01f) << "the two scales must differ for this test";
    KavoRenderStyle sketchy;
    sketchy.fLineStyle = RS_LINE_SKETCHY;
    struct Case {
        bool compensation;
        KavoRenderStyle* style;
        float strokeK, effectK;
    };
    // Without compensation both scales are the view zoom. With it the stroke follows the current
    // scale, but a sketchy line style swaps the two: the stroke goes back to the zoom and the
    // effects take the current scale.
    const Case cases[] = {
        {false, nullptr, 0.5f, 0.5f},
        {true, nullptr, current, 0.5f},
        {true, &sketchy, 0.5f, current},
    };
    for (const Case& c : cases) {
        fLayer->SetScaleCompensation(c.compensation);
        MeshShapeDrawing drawing;
        Resolve(shape, drawing, c.style);
        EXPECT_FLOAT_EQ(drawing.docHeight, 30.0f);
        EXPECT_FLOAT_EQ(drawing.targetRatio, 1.0f);
        EXPECT_NEAR(drawing.strokeScale, c.strokeK, 1e-5f) << c.compensation;
        EXPECT_NEAR(drawing.effectScale, c.effectK, 1e-5f) << c.compensation;
    }
    fGraphics.Pop();
}

TEST_F(MeshRender, ALineThinnerThanAPixelStillDraws)
{
    K_Curve* curve = test::MakeCurve(fLayer->fMesh, {{-1.0f, 0.0f}, {1.0f, 0.0f}}, false, K_Curve::PEAKED);
    // A width of 0.001 frame heights is 0.03 pixels on a frame 30 pixels high.
    AddOutline(curve, rgb_color{0, 0, 255, 255}, 0.001f);
    RenderItem(0);
    int32_t covered = 0;
    // The rows are added up because the line may spread its faint coverage over more than one of
    // them.
    for (int32_t y = 13; y <= 17; ++y)
        covered += PixelOf(fTarget, 20, y).a;
    EXPECT_GT(covered, 0);
}

TEST_F(MeshRender, ALaterFillStrokesTheEdgeItSharesWithAnEarlierFill)
{
    // Shape 0 is the left square; shape 1 shares its right edge (segment 1) and lies right of it.
    K_Mesh& mesh = fLayer->fMesh;
    // Segment 1 of this curve runs from (0, -0.5) up to (0, 0.5), and that is the edge the two
    // shapes share.
    K_Curve* left = test::MakeCurve(mesh, {{-1, -0.5f}, {0, -0.5f}, {0, 0.5f}, {-1, 0.5f}}, true, K_Curve::PEAKED);
    // An open curve round three sides of the right square; the missing left side is the shared
    // segment appended below.
    K_Curve* right = test::MakeCurve(mesh, {{0, 0.5f}, {1, 0.5f}, {1, -0.5f}, {0, -0.5f}}, false, K_Curve::PEAKED);
    K_Shape* first = test::ShapeOver(mesh, left, true);
    first->fHasOutline = false;
    K_Shape* second = test::ShapeOver(mesh, right, true);
    second->AppendEdge(mesh.GetCurveID(left), 1, 0);
    second->fHasOutline = false;
    second->fMyStyle.fDefineFillCol = true;
    second->fMyStyle.fFillCol.SetValue(0, rgb_color{0, 200, 0, 255});

    struct Case {
        const char* what;
        bool firstFilled;
        bool marked;
        bool seam;
    };
    const Case cases[] = {
        {"shared with a fill", true, false, true},
        {"earlier shape unfilled", false, false, false},
        {"marked end point", true, true, false},
    };
    // Seam strokes are looked for with antialiasing on, where two fills that merely touch would
    // let the background show through between them.
    fGraphics.SetAntialiasedShapes(true);
    for (const Case& c : cases) {
        FillImage(Buffer(fTarget), kClear);
        first->fHasFill = c.firstFilled;
        // Point 2 is the upper end of the shared segment, so marking it is enough to keep the seam
        // stroke away.
        left->GetPoint(2)->fLoose = c.marked;
        // Only the second shape is drawn, so green left of x = 0, which is pixel 20, can only come
        // from its stroke along the shared edge.
        RenderItem(1);
        // Column 19 lies just left of the shared edge, inside the first shape.
        const rgb_color seam = PixelOf(fTarget, 19, 15);
        EXPECT_EQ(seam.a > 0 && seam.g > 0, c.seam) << c.what << " " << int(seam.a);
        if (!c.marked) {
            EXPECT_TRUE(SameColor(PixelOf(fTarget, 25, 15), rgb_color{0, 200, 0, 255})) << c.what;
        }
    }
}

TEST_F(MeshRender, ADrawingFindsSeamsAmongTheShapesAsTheyAreThen)
{
    // Shapes 0 (red) and 2 (green) share the left square's right edge; shape 1 lies apart.
    // Between drawings the fills change, so that one drawing's first seam lookup comes at a
    // later item than the drawing before's last.
    K_Mesh& mesh = fLayer->fMesh;
    K_Curve* left = test::MakeCurve(mesh, {{-1, -0.5f}, {0, -0.5f}, {0, 0.5f}, {-1, 0.5f}}, true, K_Curve::PEAKED);
    K_Curve* apart = test::Square(mesh, -1.3f, 0.7f, 0.2f);
    K_Curve* right = test::MakeCurve(mesh, {{0, 0.5f}, {1, 0.5f}, {1, -0.5f}, {0, -0.5f}}, false, K_Curve::PEAKED);
    K_Shape* first = test::ShapeOver(mesh, left, true);
    first->fMyStyle.fDefineFillCol = true;
    first->fMyStyle.fFillCol.SetValue(0, kRed);
    K_Shape* middle = test::ShapeOver(mesh, apart, true);
    K_Shape* last = test::ShapeOver(mesh, right, true);
    last->AppendEdge(mesh.GetCurveID(left), 1, 0);
    last->fMyStyle.fDefineFillCol = true;
    last->fMyStyle.fFillCol.SetValue(0, rgb_color{0, 200, 0, 255});
    for (K_Shape* shape : {first, middle, last})
        shape->fHasOutline = false;
    fGraphics.SetAntialiasedShapes(true);

    struct Drawing {
        bool firstFilled, middleFilled, lastFilled, seam;
    };
    // In the second row item 2 is the only filled shape, and the first row had no filled shape
    // after item 1. Edges remembered from the first row would still count shape 0 as filled and
    // put a seam where none belongs. The third row then makes sure that a seam is found again.
    const Drawing drawings[] = {
        {true, true, false, false},
        {false, false, true, false},
        {true, false, true, true},
    };
    for (const Drawing& drawing : drawings) {
        first->fHasFill = drawing.firstFilled;
        middle->fHasFill = drawing.middleFilled;
        last->fHasFill = drawing.lastFilled;
        FillImage(Buffer(fTarget), kClear);
        for (int32_t item = 0; item < 3; ++item)
            RenderItem(item);
        // Column 19 lies just left of the shared edge, inside the first shape; only the seam
        // stroke puts green there.
        const rgb_color seam = PixelOf(fTarget, 19, 15);
        EXPECT_EQ(seam.g > 0, drawing.seam)
            << drawing.firstFilled << drawing.middleFilled << drawing.lastFilled << " green " << int(seam.g);
    }
}

TEST(MeshLayerExposure, SegmentsOfAPartlyExposedCurveGetTheirParameterRanges)
{
    struct Case {
        float a, b, s0, s1;
        bool profiled;
        float t0, t1;
    };
    // Inside a segment the value is the share of its length: for 0.25 to 0.5 the start at 0.3
    // gives (0.3 - 0.25) / 0.25 = 0.2. A start before the segment gives -1 and an end behind it 2.
    // A segment that lies wholly outside gets a start of 20 or an end of -10, and equal limits
    // give a start above the end, so nothing is left to draw. A profiled curve keeps the limits of
    // the whole curve.
    const Case cases[] = {
        {0.3f, 0.7f, 0.0f, 0.25f, false, 20.0f, 2.0f},
        {0.3f, 0.7f, 0.25f, 0.5f, false, 0.2f, 2.0f},
        {0.3f, 0.7f, 0.5f, 0.75f, false, -1.0f, 0.8f},
        {0.3f, 0.7f, 0.75f, 1.0f, false, -1.0f, -10.0f},
        {-0.1f, 1.1f, 0.25f, 0.5f, false, -1.0f, 2.0f},
        {0.5f, 0.5f, 0.25f, 0.75f, false, 2.0f, -1.0f},
        {0.3f, 0.7f, 0.75f, 1.0f, true, 0.3f, 0.7f},
    };
    for (const Case& c : cases) {
        float t0 = 0.0f, t1 = 0.0f;
        MeshLayer::ExposureRange(c.a, c.b, c.s0, c.s1, c.profiled, t0, t1);
        EXPECT_NEAR(t0, c.t0, 1e-5f) << c.s0 << " " << c.profiled;
        EXPECT_NEAR(t1, c.t1, 1e-5f) << c.s0 << " " << c.profiled;
    }
}

TEST_F(MeshRender, OnlyTheExposedMiddleOfACurveIsDrawnWithDotsAtTheCuts)
{
    // Four equal segments from x = -1 to 1 (pixels 5 to 35); exposed from 0.3 to 0.7.
    K_Curve* curve = test::MakeCurve(fLayer->fMesh, {{-1, 0}, {-0.5f, 0}, {0, 0}, {0.5f, 0}, {1, 0}}, false,
                                     K_Curve::PEAKED);
    K_Shape* shape = AddOutline(curve, rgb_color{0, 0, 255, 255}, 0.1f);
    // The curve is 30 pixels long from pixel 5, so the cuts fall at 5 + 9 = 14 and 5 + 21 = 26,
    // each in the middle of a segment.
    curve->fStartPercent.SetValue(0, 0.3f);
    curve->fEndPercent.SetValue(0, 0.7f);
    for (int32_t caps : {0, 1}) {
        // The two cap styles share one target, so the round caps of one run mustn't remain for the
        // other.
        FillImage(Buffer(fTarget), kClear);
        shape->fMyStyle.fLineCaps = caps;
        RenderItem(0);
        EXPECT_EQ(PixelOf(fTarget, 7, 15).a, 0) << "first segment";
        EXPECT_EQ(PixelOf(fTarget, 33, 15).a, 0) << "last segment";
        EXPECT_GT(PixelOf(fTarget, 20, 15).a, 200);
        // Pixel 15 lies just inside the cut and must be covered with either cap.
        EXPECT_GT(PixelOf(fTarget, 15, 15).a, 200);
        // The cut at 0.3 lies at pixel 14; a round cap reaches a pixel and a half beyond it.
        EXPECT_EQ(PixelOf(fTarget, 13, 15).a > 100, caps == 1) << caps;
    }
}

TEST(MeshLayerNoise, NoisyLinesRepeatTheStrokeWithSeedsSevenApart)
{
    MeshShapeDrawing drawing;
    drawing.noisyLines = true;
    drawing.extraLines = 5;
    // Five extra lines make six passes, with seeds 0 + 7 x pass. The frame is left out while the
    // noise isn't animated, so the strokes stay still.
    EXPECT_EQ(MeshLayer::StrokePassSeeds(drawing, 3), (std::vector<int32_t>{0, 7, 14, 21, 28, 35}));
    drawing.animatedNoise = true;
    // Animated noise starts at the frame number: 3, then 3 + 7 = 10, and so on.
    EXPECT_EQ(MeshLayer::StrokePassSeeds(drawing, 3), (std::vector<int32_t>{3, 10, 17, 24, 31, 38}));
    drawing.noisyLines = false;
    // Without noisy lines there is a single pass, whatever the number of extra lines.
    EXPECT_EQ(MeshLayer::StrokePassSeeds(drawing, 3), (std::vector<int32_t>{3}));
}

TEST(MeshLayerNoise, ExtraSketchyDropsSomeSegmentsOnlyFromThreeExtraLinesOn)
{
    for (int32_t extra : {0, 1, 2}) {
        for (int32_t pass = 0; pass < 6; ++pass)
            for (int32_t edge = 0; edge < 8; ++edge)
                EXPECT_FALSE(MeshLayer::SketchyDropsSegment(extra, 0, pass, edge, 2)) << extra;
    }
    // Counts 3 x 6 x 8 = 144 decisions. Some segments must go, but most must stay, or the outline
    // would no longer hold together.
    int32_t dropped = 0, kept = 0;
    for (int32_t frame : {0, 5, 11})
        for (int32_t pass = 0; pass < 6; ++pass)
            for (int32_t edge = 0; edge < 8; ++edge)
                (MeshLayer::SketchyDropsSegment(5, frame, pass, edge, 1) ? dropped : kept)++;
    EXPECT_GT(dropped, 0);
    EXPECT_GT(kept, dropped);
    // The choice depends on its arguments alone, so drawing the same frame again drops the same
    // segments.
    EXPECT_EQ(MeshLayer::SketchyDropsSegment(5, 4, 2, 3, 1), MeshLayer::SketchyDropsSegment(5, 4, 2, 3, 1));
}

TEST_F(MeshRender, LineNoneDrawsNoStrokeAndFillNoneNoFillWithTheFlagKept)
{
    K_Shape* shape = AddSquare(-0.5f, -0.5f, 1.0f, kRed, true);
    shape->fMyStyle.fDefineLineWidth = true;
    // A tenth of the frame height is 3 pixels. The square's left side lies at pixel 12.5, so pixel
    // 12 is covered by the stroke and not by the fill.
    shape->fMyStyle.fLineWidth = 0.1f;
    KavoRenderStyle style;
    fSettings.fRenderStyle = &style;

    style.fLineStyle = RS_LINE_NONE;
    RenderItem(0);
    EXPECT_TRUE(SameColor(PixelOf(fTarget, 20, 15), kRed));
    EXPECT_EQ(PixelOf(fTarget, 12, 15).a, 0) << "outside the fill, under the stroke";

    FillImage(Buffer(fTarget), kClear);
    style.fLineStyle = RS_LINE_NORMAL;
    style.fFillStyle = RS_FILL_NONE;
    RenderItem(0);
    EXPECT_EQ(PixelOf(fTarget, 20, 15).a, 0);
    EXPECT_GT(PixelOf(fTarget, 12, 15).a, 0) << "the stroke still draws";
    // Leaving out the fill is a matter of this drawing only; the shape in the document must still
    // have it.
    EXPECT_TRUE(shape->fHasFill);
    // The mark that a drawing is under way has to be taken back when the item is done.
    EXPECT_FALSE(fLayer->fRendering);
}

TEST_F(MeshRender, LineRenderStylesSetColourWidthAndNoise)
{
    K_Shape* shape = AddSquare(-0.5f, -0.5f, 1.0f, rgb_color{40, 160, 80, 255}, true);
    shape->fMyStyle.fDefineLineCol = true;
    shape->fMyStyle.fLineCol.SetValue(0, rgb_color{0, 0, 250, 255});
    KavoRenderStyle style;

    style.fLineStyle = RS_LINE_BLACK;
    MeshShapeDrawing black;
    Resolve(shape, black, &style);
    EXPECT_TRUE(SameColor(black.lineColor, rgb_color{0, 0, 0, 255}));

    style.fLineStyle = RS_LINE_SKETCHY;
    // With this flag the noise is the same on each frame; switching it off below makes it
    // animated.
    style.fApplyToAll = true;
    MeshShapeDrawing sketchy;
    Resolve(shape, sketchy, &style);
    const float s = sketchy.strokeScale;
    // The three sizes are divided by the stroke scale, so a stroke scale of 2 gives half the
    // values that a scale of 1 does.
    EXPECT_FLOAT_EQ(sketchy.lineWidth, 0.002057613f / s);
    EXPECT_FLOAT_EQ(sketchy.noiseAmp, 0.012345679f / s);
    EXPECT_FLOAT_EQ(sketchy.noiseScale, 0.09876543f / s);
    EXPECT_TRUE(sketchy.noisyLines && sketchy.extraSketchy && sketchy.constantWidth);
    EXPECT_EQ(sketchy.extraLines, 5);
    EXPECT_FALSE(sketchy.animatedNoise) << "fixed from frame to frame";
    style.fApplyToAll = false;
    MeshShapeDrawing animated;
    Resolve(shape, animated, &style);
    EXPECT_TRUE(animated.animatedNoise);

    style.fLineStyle = RS_LINE_PEN;
    // A new drawing for each style, so that the noise set by the sketchy style can't be carried
    // over into the pen's values.
    MeshShapeDrawing pen;
    Resolve(shape, pen, &style);
    // The shape's line is opaque, so the 200 comes from the pen style.
    EXPECT_EQ(pen.lineColor.a, 200);
    EXPECT_FLOAT_EQ(pen.lineWidth, 0.010288066f / pen.strokeScale);
    EXPECT_FALSE(pen.noisyLines);

    style.fLineStyle = RS_LINE_CHALK;
    MeshShapeDrawing chalk;
    Resolve(shape, chalk, &style);
    // Chalk replaces the shape's blue altogether, colour and alpha.
    EXPECT_TRUE(SameColor(chalk.lineColor, rgb_color{255, 255, 255, 220}));
    EXPECT_FLOAT_EQ(chalk.brushJitter, 6.2831855f);
    EXPECT_FLOAT_EQ(chalk.brushSpacing, 0.45f);
}

TEST_F(MeshRender, BackgroundFillsTakeTheBackgroundColourAndMayShowThrough)
{
    // An alpha of 250 is neither opaque nor the show-through value, so the checks can tell which
    // alpha was taken.
    K_Shape* shape = AddSquare(-0.5f, -0.5f, 1.0f, rgb_color{200, 10, 10, 250}, false);
    KavoRenderStyle style;
    style.fFillStyle = RS_FILL_BACKGROUND;
    MeshShapeDrawing plain;
    Resolve(shape, plain, &style);
    // The colour is the document's background while the alpha is still the shape's own.
    EXPECT_TRUE(SameColor(plain.fillColor, rgb_color{30, 60, 90, 250}));
    style.fFillStyle = RS_FILL_BACKGROUND_SHOWTHROUGH;
    MeshShapeDrawing through;
    Resolve(shape, through, &style);
    // Here the alpha is replaced as well, so that what lies behind the fill shows faintly.
    EXPECT_TRUE(SameColor(through.fillColor, rgb_color{30, 60, 90, 220}));
}

TEST_F(MeshRender, CrayonFillStylesMakeATemporaryCrayonSeededByTheLayer)
{
    K_Shape* shape = AddSquare(-0.5f, -0.5f, 1.0f, rgb_color{100, 100, 100, 255}, false);
    KavoRenderStyle style;
    style.fApplyToAll = true;
    style.fFillStyle = RS_FILL_HATCHED;
    MeshShapeDrawing hatched;
    Resolve(shape, hatched, &style);
    ASSERT_NE(hatched.crayon, nullptr);
    EXPECT_TRUE(hatched.crayon->fEraseToBackground && hatched.crayon->fEraseStrokesOff);
    EXPECT_FALSE(hatched.crayon->fBrushStrokes);
    EXPECT_TRUE(hatched.crayon->fMinimizeRandomness);
    // Seeding from the layer's own number gives the same strokes each time this layer is drawn.
    EXPECT_EQ(hatched.crayon->fSeed, fLayer->randomNum);
    // The grey of 100 is replaced, so the hatching doesn't start from the shape's own fill colour.
    EXPECT_TRUE(SameColor(hatched.fillColor, rgb_color{128, 128, 128, 255}));

    style.fFillStyle = RS_FILL_PEN;
    MeshShapeDrawing pen;
    Resolve(shape, pen, &style);
    ASSERT_NE(pen.crayon, nullptr);
    EXPECT_EQ(pen.crayon->fStrokeAlpha, 64);
    EXPECT_TRUE(pen.crayon->fHatching);

    // A shape without fill gets no crayon, even though the style still asks for one.
    shape->fHasFill = false;
    MeshShapeDrawing unfilled;
    Resolve(shape, unfilled, &style);
    EXPECT_EQ(unfilled.crayon, nullptr);
}

TEST_F(MeshRender, ItemZeroResetsTheCrayonLineColourWhichAnUnfilledBlackLineTakesDesaturated)
{
    K_Curve* curve = test::Square(fLayer->fMesh, -0.5f, -0.5f, 1.0f);
    K_Shape* shape = AddOutline(curve, rgb_color{0, 0, 0, 255}, 0.05f);
    KavoRenderStyle style;
    style.fLineStyle = RS_LINE_CRAYON;

    // Set by hand, as if a shape drawn earlier had left its colour for the lines that follow.
    fLayer->fCrayonLineColor = rgb_color{200, 40, 40, 255};
    MeshShapeDrawing kept;
    // Resolve doesn't go through item 0, so the kept colour is still there to be taken.
    Resolve(shape, kept, &style);
    EXPECT_GT(kept.lineColor.r, kept.lineColor.g);
    // The kept colour has 200 - 40 = 160 between red and green, so a smaller difference shows that
    // it was desaturated.
    EXPECT_LT(kept.lineColor.r - kept.lineColor.g, 160) << "desaturated";
    EXPECT_EQ(kept.lineColor.a, 255);

    fSettings.fRenderStyle = &style;
    // Item 0 begins a new drawing of the layer and sets the kept colour back to black, so that
    // colours don't pass from one drawing to the next.
    RenderItem(0);
    EXPECT_TRUE(SameColor(fLayer->fCrayonLineColor, rgb_color{0, 0, 0, 255}));
    MeshShapeDrawing reset;
    Resolve(shape, reset, &style);
    EXPECT_TRUE(SameColor(reset.lineColor, rgb_color{0, 0, 0, 255}));
}

TEST_F(MeshRender, AStrokePassUnderNoStrokesCutsItsAreaOutOfTheTarget)
{
    FillImage(Buffer(fTarget), kRed);
    K_Curve* curve = test::MakeCurve(fLayer->fMesh, {{-1, 0}, {1, 0}}, false, K_Curve::PEAKED);
    // The stroke is 0.2 x 30 = 6 pixels high about row 15, which leaves row 5 well outside the
    // area cut out.
    AddOutline(curve, rgb_color{0, 0, 255, 255}, 0.2f);
    fSettings.fNoStrokes = true;
    RenderItem(0);
    EXPECT_EQ(PixelOf(fTarget, 20, 15).a, 0);
    EXPECT_TRUE(SameColor(PixelOf(fTarget, 20, 5), kRed));
}

TEST_F(MeshRender, PatchPassesLeaveOutTheFillOrTheStroke)
{
    K_Shape* shape = AddSquare(-0.5f, -0.5f, 1.0f, kRed, true);
    shape->fMyStyle.fDefineLineWidth = true;
    shape->fMyStyle.fLineWidth = 0.1f;
    // Pass 1 draws the stroke alone and pass 0 the fill alone. The pixels are chosen so that each
    // is covered by only one of them: 20 by the fill and 12 by the stroke.
    for (int32_t pass : {1, 0}) {
        FillImage(Buffer(fTarget), kClear);
        fLayer->fPatchPass = pass;
        RenderItem(0);
        EXPECT_EQ(PixelOf(fTarget, 20, 15).a > 0, pass == 0) << "fill, pass " << pass;
        EXPECT_EQ(PixelOf(fTarget, 12, 15).a > 0, pass == 1) << "stroke, pass " << pass;
    }
    fLayer->fPatchPass = 2;
}

TEST_F(MeshRender, ABufferedShapeLandsInsideTheMarginOfASmallerTarget)
{
    SetUpFrame(40, 30, 5);
    // The alpha of 128 is what sends the square through the buffer; an opaque one might be drawn
    // directly and never meet the margin.
    AddSquare(-0.5f, -0.5f, 1.0f, rgb_color{0, 0, 255, 128}, false);
    RenderItem(0);
    EXPECT_NEAR(PixelOf(fTarget, 20, 15).a, 128, 1);
    EXPECT_NEAR(PixelOf(fTarget, 20, 15).b, 128, 1);
    EXPECT_EQ(PixelOf(fTarget, 2, 2).a, 0);
}

TEST_F(MeshRender, ALaterBufferedShapeCarriesNothingOfAnEarlierOne)
{
    // A small translucent square, then a translucent outline all round it.
    AddSquare(-0.3f, -0.3f, 0.6f, rgb_color{255, 0, 0, 128}, false);
    // The outline runs from pixel 5 to pixel 35 and encloses the small square, whose sides lie at
    // 15.5 and 24.5, so leftovers of the square would turn up in its empty middle.
    K_Curve* frame = test::MakeCurve(fLayer->fMesh, {{-1, -0.9f}, {1, -0.9f}, {1, 0.9f}, {-1, 0.9f}}, true,
                                     K_Curve::PEAKED);
    AddOutline(frame, rgb_color{255, 0, 0, 128}, 0.05f);
    RenderItem(0);
    ASSERT_GT(PixelOf(fTarget, 20, 15).a, 0);
    FillImage(Buffer(fTarget), kClear);
    RenderItem(1);
    EXPECT_EQ(PixelOf(fTarget, 20, 15).a, 0);
    EXPECT_GT(PixelOf(fTarget, 5, 15).a, 0) << "the outline";

    // Another user of the scratch buffer before the layer's first item leaves nothing either.
    RenderItem(0);
    // White over the whole buffer also covers pixels that the small square never touches. Pixel 10
    // is one of them and lies inside the outline drawn next, so it would show white that was
    // cleared only under the square.
    FillImage(Buffer(fScratch), rgb_color{255, 255, 255, 255});
    RenderItem(0);
    FillImage(Buffer(fTarget), kClear);
    RenderItem(1);
    EXPECT_EQ(PixelOf(fTarget, 10, 15).a, 0);
    EXPECT_EQ(PixelOf(fTarget, 20, 15).a, 0);
}

TEST_F(MeshRender, ALineStyleThatMakesTheStrokeTranslucentSendsTheShapeThroughTheBuffer)
{
    UseAuxContext();
    K_Shape* shape = AddSquare(-0.5f, -0.5f, 1.0f, kRed, true);
    shape->fMyStyle.fDefineLineCol = true;
    shape->fMyStyle.fLineCol.SetValue(0, rgb_color{0, 0, 0, 255});
    KavoRenderStyle style;
    style.fLineStyle = RS_LINE_PEN;
    fSettings.fRenderStyle = &style;
    // The line colour in the shape's style is opaque, so the choice of the buffer has to be made
    // after the render style has set its alpha.
    RenderItem(0);
    EXPECT_FALSE(ScratchUntouched()) << "pen lines are drawn at alpha 200";
    EXPECT_TRUE(SameColor(PixelOf(fTarget, 20, 15), kRed));
}

TEST_F(MeshRender, AFillTextureMasksTheFillAndOnlyARegularFileIsDecoded)
{
    // Needed both for writing the picture here and for reading it back when the layer draws.
    RegisterImageCodecs();
    test::TempFolder folder;
    const std::string black = folder.Path() + "/black.png";
    QV_BaseImage image;
    ASSERT_EQ(0, image.Allocate(4, 4, 32));
    FillImage(Buffer(image), rgb_color{0, 0, 0, 255});
    ASSERT_EQ(0, SaveImageFile(image, black.c_str(), PngFormatIndex, 0));
    fSettings.fShapeEffects = true;
    AddSquare(-0.5f, -0.5f, 1.0f, kRed, false);

    fLayer->fFillTexture = QV_Path(black.c_str());
    RenderItem(0);
    EXPECT_EQ(PixelOf(fTarget, 20, 15).a, 0) << "a black texture hides the fill";
    EXPECT_EQ(fLayer->fFillTextureImage.Width(), 4);

    FillImage(Buffer(fTarget), kClear);
    // The image decoded for the first path is dropped, so that the new path is looked at instead
    // of the picture already held.
    fLayer->fFillTextureImage.Free();
    fLayer->fFillTexture = QV_Path(folder.Path().c_str());
    RenderItem(0);
    EXPECT_LE(fLayer->fFillTextureImage.Width(), 0) << "a folder is not decoded";
    // With no usable texture the fill is drawn as if none had been named.
    EXPECT_EQ(PixelOf(fTarget, 20, 15).a, 255);
}

// Adds a program folder with a single brush picture to the render fixture, so that line styles
// which look up a brush by name can find one.
class MeshRenderBrushes : public MeshRender {
protected:
    void SetUp() override
    {
        MeshRender::SetUp();
        RegisterImageCodecs();
        QV_Path folder(fProgram.Path().c_str());
        folder.AppendComponent("brushes");
        folder.CreateFolder();
        QV_BaseImage image;
        ASSERT_EQ(0, image.Allocate(8, 8, 32));
        FillImage(Buffer(image), rgb_color{0, 0, 0, 255});
        const std::string path = std::string(folder.Buffer()) + "/Brush002.png";
        ASSERT_EQ(0, SaveImageFile(image, path.c_str(), PngFormatIndex, 0));
        // Takes the program folder and not its brushes subfolder, and must come after the picture
        // has been saved.
        LoadBrushImages(QV_Path(fProgram.Path().c_str()));
    }
    // The loaded brushes are kept outside the fixture, so they are freed here to keep them out of
    // later tests.
    void TearDown() override { FreeBrushImages(); }

    test::TempFolder fProgram;
};

TEST_F(MeshRenderBrushes, CrayonLinesStampTheListedBrushTheSameWayEveryFrame)
{
    K_Curve* curve = test::MakeCurve(fLayer->fMesh, {{-1, -0.3f}, {0, 0.4f}, {1, -0.3f}}, false);
    AddOutline(curve, rgb_color{0, 0, 0, 255}, 0.1f);
    KavoRenderStyle style;
    style.fLineStyle = RS_LINE_CRAYON;
    style.fApplyToAll = true;
    fSettings.fRenderStyle = &style;
    fSettings.fShapeEffects = true;

    MeshShapeDrawing drawing;
    Resolve(fLayer->fMesh.GetShape(0), drawing, &style);
    ASSERT_NE(drawing.brush, nullptr);
    EXPECT_EQ(drawing.brush, FindBrush("Brush002.png"));
    // Applying the style to all frames also keeps the brush from varying.
    EXPECT_FALSE(drawing.brushVary);

    RenderItem(0);
    QV_BaseImage first;
    ASSERT_EQ(0, first.Allocate(40, 30, 32));
    // A copy is needed because the second drawing goes into the same target.
    CopyImageRect(Buffer(fTarget), Buffer(first), 0, 0);
    int32_t covered = 0;
    for (int32_t x = 0; x < 40; ++x)
        for (int32_t y = 0; y < 30; ++y)
            covered += PixelOf(fTarget, x, y).a > 0;
    EXPECT_GT(covered, 0);
    FillImage(Buffer(fTarget), kClear);
    // Puts the context's generator into a different state, so stamps placed by whatever numbers it
    // happened to give would land elsewhere and fail the comparison.
    fGraphics.Random().Seed(99);
    RenderItem(0);
    for (int32_t x = 0; x < 40; ++x)
        for (int32_t y = 0; y < 30; ++y)
            ASSERT_TRUE(SameColor(PixelOf(fTarget, x, y), PixelOf(first, x, y))) << x << "," << y;
}

} // namespace

TEST_F(MeshRender, AVectorLayerIn3DRendersItsModelThroughItsProxyAsOneItem)
{
    K_Shape* shape = AddSquare(-0.5f, -0.5f, 1.0f, kRed, false);
    shape->f3DThickness.SetValue(0, 0.1f);
    fLayer->f3DMode = VECTOR3D_EXTRUDE;
    Mesh3DOptions& options = fLayer->f3DOptions;
    // Without shading and edge lines the front cap has exactly the fill colour, so it can be
    // compared with red.
    options.fShadingMode = SHADING_NONE;
    options.fSilhouetteEdges = options.fMaterialEdges = options.fCreaseEdges = false;
    // The model is drawn as a whole, however many shapes the layer holds.
    EXPECT_EQ(fLayer->CountRenderItems(), 1);
    RenderItem(0);
    ASSERT_NE(fLayer->f3DProxy, nullptr);
    EXPECT_FALSE(fLayer->fRendering);
    // Four corners on the front cap and four on the back.
    EXPECT_EQ(fLayer->f3DProxy->fMesh.CountPoints(), 8);
    EXPECT_TRUE(SameColor(PixelOf(fTarget, 20, 15), kRed)) << "the front cap";
    EXPECT_TRUE(SameColor(PixelOf(fTarget, 2, 2), kClear));
    EXPECT_TRUE(ScratchUntouched()) << "extruding needs no mask";
}

TEST_F(MeshRenderBrushes, TheCrayonFillStyleDrawsStrokesWhereThePlainFillWas)
{
    AddSquare(-0.5f, -0.5f, 1.0f, kRed, false);
    // Looks at 13 x 13 pixels that lie wholly inside the square, whose sides are at 12.5 and 27.5
    // across and 7.5 and 22.5 down, so antialiased edges can't disturb the counts.
    const auto census = [this](int32_t& solid, int32_t& covered) {
        solid = covered = 0;
        for (int32_t x = 14; x <= 26; ++x) {
            for (int32_t y = 9; y <= 21; ++y) {
                solid += PixelOf(fTarget, x, y).a == 255;
                covered += PixelOf(fTarget, x, y).a > 0;
            }
        }
    };
    int32_t solid = 0, covered = 0;
    RenderItem(0);
    census(solid, covered);
    EXPECT_EQ(solid, 13 * 13) << "the plain fill";

    FillImage(Buffer(fTarget), kClear);
    KavoRenderStyle style;
    style.fFillStyle = RS_FILL_CRAYON;
    style.fApplyToAll = true;
    fSettings.fRenderStyle = &style;
    RenderItem(0);
    // The same pixels must now hold some colour but can't all be solid, which tells strokes from a
    // plain fill.
    census(solid, covered);
    EXPECT_GT(covered, 0) << "strokes";
    EXPECT_LT(solid, 13 * 13) << "with gaps between them";
}

TEST_F(MeshRender, ShapeEffectsWorkOnTheShapesBufferNotOnTheFrame)
{
    fSettings.fShapeEffects = true;
    K_Shape* shape = AddSquare(-0.5f, -0.5f, 1.0f, kRed, false);
    // Two thirtieths of the frame height, which is 2 pixels.
    shape->fMyStyle.SetSoftEdge(2.0f / 30.0f);
    // Frame pixels inside the effect's rectangle but out of the blur's reach.
    const rgb_color kBlue = {0, 0, 255, 255};
    // Columns 20 and 21 of rows 3 and 4, above the square's upper side at 7.5. A blur that worked
    // on the frame would mix these pixels with the clear ones around them.
    FillImageRect(Buffer(fTarget), kBlue, 20, 3, 21, 4);
    RenderItem(0);
    EXPECT_LT(PixelOf(fTarget, 13, 15).a, 255) << "the shape's edge is softened";
    EXPECT_EQ(PixelOf(fTarget, 20, 15).a, 255) << "its middle is not";
    for (int32_t y = 3; y <= 4; ++y)
        for (int32_t x = 20; x <= 21; ++x)
            EXPECT_TRUE(SameColor(PixelOf(fTarget, x, y), kBlue)) << "the frame is left alone at " << x << "," << y;
}

// Records what a render hands a fill effect.
class EffectSpy : public K_ShapeStyle {
public:
    // Notes the image, the rectangle and the context's target by value and draws nothing, so they
    // can still be read once the render has returned.
    void Render(XGraphics* graphics, QV_PixelBuffer* image, QV_Rect rect, QV_BoundingBox, QV_PixelBuffer*, KavoDoc*,
                KavoLayer*, float, K_Shape*, bool) override
    {
        calls++;
        seenImage = *image;
        seenRect = rect;
        seenTarget = graphics->fTarget;
    }
    int32_t calls = 0;
    QV_PixelBuffer seenImage, seenTarget;
    QV_Rect seenRect;
};

TEST_F(MeshRender, AnEffectGetsThePartOfTheShapesBufferOverItsRectangle)
{
    fSettings.fShapeEffects = true;
    K_Shape* shape = AddSquare(-0.5f, -0.5f, 1.0f, rgb_color{255, 0, 0, 128}, false);
    auto* spy = new EffectSpy;
    shape->fMyStyle.fFillEffect1 = spy;
    RenderItem(0);
    // A single call is expected, so the recorded values belong to the one fill of this shape.
    ASSERT_EQ(spy->calls, 1);
    const QV_Rect& r = spy->seenRect;
    // The rectangle has to reach at least round the square, whose sides lie at 12.5 and 27.5.
    EXPECT_LE(r.left, 12);
    EXPECT_GE(r.right, 28);
    // Both ends of the rectangle belong to it, hence the added 1.
    EXPECT_EQ(spy->seenImage.width, r.right - r.left + 1);
    EXPECT_EQ(spy->seenImage.height, r.bottom - r.top + 1);
    EXPECT_EQ(spy->seenTarget.pixels, Buffer(fScratch).pixels) << "the context draws into the shape's buffer";
    // The image is a window into the scratch buffer and not a copy: its pixel (0, 0) is the
    // buffer's pixel at the rectangle's left and top, so an effect must take those off frame
    // positions before it uses them on the image.
    EXPECT_EQ(spy->seenImage.pixels, Buffer(fScratch).PixelAt(r.left, r.top));
}
