// The canvas's pickers, flood selection, orbiting, the preview shape and the alt press that
// picks a layer, on small documents drawn into a 200 x 150 view.
#include "app/canvas/canvasview.h"

#include "framework/gui/qv_wnd.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/mesh3d/k_mesh3d.h"
#include "lib_kavo/styles/k_style.h"
#include "tests/scripting/kavo/kavoscripttest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The orbit table is its one user in these tests: 2.0f * kPi is the full turn of yaw that a drag
// across the whole width has to give.
constexpr float kPi = 3.14159265358979f;
// At() and the orbit cases write the halves 100 and 75 and the centre pixel (100, 75) as plain
// numbers, so a new size here means changing those as well.
constexpr int32_t kWidth = 200, kHeight = 150;

// A 3D layer of no faces that notes the pass and quality it is drawn with.
class NotingLayer : public KavoLayer {
public:
    // PickFace draws a current layer of the 3D kind and answers -1 for a vector layer, so the kind
    // returned here is what lets the pick reach Draw at all.
    int32_t LayerType() const override { return LT_3D; }
    void Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer&, int32_t* drawMode, KavoLayer*,
              int32_t* editState, RenderSettings*) override
    {
        // Pass and level arrive through pointers into the caller's state. Their values are copied,
        // so the test can read them after the pick has returned and that state is gone.
        fPass = *drawMode;
        fLevel = *editState;
        fQuality = graphics->fDrawing.QualityFlags();
        fEye = doc->fStereoEye;
        fRaster = graphics->Raster3D() != nullptr;
    }
    // No value the test expects is -1 (it wants 10, 0, 20 and 0), and fRaster has to turn true, so
    // a Draw that was not called fails each of the checks.
    int32_t fPass = -1, fLevel = -1, fQuality = -1, fEye = -1;
    bool fRaster = false;
};

// Each test fills fDoc with layers and calls the pickers on fView, which draws into fPixels, the
// memory of fTarget. A picker is judged by the id or pointer it returns, by the pixels it leaves
// behind, and by the state of shapes, flags and globals afterwards. No window is involved except
// in the last test, which builds its own.
class CanvasPicking : public kavotest::KavoScriptTest {
protected:
    void SetUp() override
    {
        KavoScriptTest::SetUp();
        // These globals belong to the whole process and tests below overwrite them. They are put
        // back in TearDown, which also runs when an ASSERT has left the test body early.
        fSavedQuality = KavoGlobals::QualityFlags;
        fSavedHide = KavoGlobals::HideControlledBones;
        fSavedSel = KavoGlobals::SelCol;
        fDoc.SetShape(kWidth, kHeight);
        // Right and bottom are inclusive, hence the - 1: a view from 0 to 199 is 200 pixels wide
        // and matches the image allocated next.
        fView = std::make_unique<CanvasView>(&fDoc, QV_View::FOLLOW_LEFT, false, 0, 0, kWidth - 1, kHeight - 1);
        fTarget.Allocate(kWidth, kHeight, 32);
        // The buffer describes the image's memory, so this has to follow Allocate. The graphics
        // are then given the address of fPixels, which must stay in place for as long as the view
        // draws.
        fTarget.GetPixelBuffer(fPixels);
        fView->fGraphics.SetTarget(&fPixels);
        // 75 pixels to the world unit, the world's origin at the view's centre.
        fView->SetZoom(1.0f);
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order of declaration. Without this reset fPixels and
        // fTarget would go before the view whose graphics were pointed at them.
        fView.reset();
        KavoGlobals::QualityFlags = fSavedQuality;
        KavoGlobals::HideControlledBones = fSavedHide;
        KavoGlobals::SelCol = fSavedSel;
        KavoScriptTest::TearDown();
    }

    // Turns a world point into the pixel it covers at zoom 1 and pan 0. The y axis is flipped, and
    // lround takes halves away from zero: (0, 0) gives (100, 75), (1, -0.5) gives (175, 113)
    // because 112.5 goes up, and (-1, 0.5) gives (25, 38).
    static QV_Point At(float x, float y)
    {
        return QV_Point(static_cast<int32_t>(std::lround(100.0f + 75.0f * x)),
                        static_cast<int32_t>(std::lround(75.0f - 75.0f * y)));
    }

    // A curve of straight segments through the points, on the layer's mesh.
    static K_Curve* AddPolyline(MeshLayer* layer, const std::vector<QV_Vector2>& points, bool closed)
    {
        K_Mesh& mesh = layer->Mesh();
        K_Curve* curve = mesh.AddCurve();
        // Each point is appended at the curve's current end, so point order on the curve and id
        // order in the mesh both follow the list. The selection strings and the segment ids in the
        // tests rely on that.
        for (const QV_Vector2& p : points)
            curve->AddPoint(mesh.NewPoint(p, 0), curve->GetNumPoints(), 0);
        for (int32_t i = 0; i < curve->GetNumPoints(); ++i)
            curve->SetCurvature(i, K_Curve::PEAKED, 0);
        // Closing adds the segment from the last point back to the first. For a square of four
        // points that is segment 3, which PickEdge is expected to report for the left side.
        curve->fClosed = closed;
        layer->SetCurFrame(0);
        return curve;
    }

    // A closed square of half side r about (x, y) with a filled shape along it.
    static K_Shape* AddSquareShape(MeshLayer* layer, float x, float y, float r)
    {
        // The corners run bottom left, bottom right, top right, top left, so segment 0 is the
        // bottom, 1 the right side, 2 the top and 3 the closing left side.
        K_Curve* curve = AddPolyline(layer, {{x - r, y - r}, {x + r, y - r}, {x + r, y + r}, {x - r, y + r}}, true);
        K_Mesh& mesh = layer->Mesh();
        auto* shape = new K_Shape;
        // The curve is already closed here, so the count includes the closing segment and the
        // shape's outline has no gap.
        for (int32_t s = 0; s < curve->GetNumSegments(); ++s)
            shape->AppendEdge(mesh.GetCurveID(curve), s, 0);
        shape->fHasFill = true;
        // With the outline off the shape paints its inside alone, so a hit speaks for the filled
        // area and not for a pen line along its border.
        shape->fHasOutline = false;
        mesh.AddShape(shape);
        layer->SetCurFrame(0);
        return shape;
    }

    // PickPoint, PickEdge, PickShape, PickFace and FloodSelect are tested on fDoc.fSelLayer, while
    // the global pickers walk the document. Pass false to add a layer without making it the
    // current one here.
    MeshLayer* AddVectorLayer(bool current = true)
    {
        auto* layer = new MeshLayer;
        fDoc.AddLayer(layer);
        if (current)
            fDoc.fSelLayer = layer;
        return layer;
    }

    rgb_color Pixel(int32_t x, int32_t y) const
    {
        // The 32-bit pixel lies in memory as blue, green, red, alpha, so byte 2 is the red that
        // comes first in rgb_color.
        const uint8_t* p = fPixels.PixelAt(x, y);
        return rgb_color {p[2], p[1], p[0], p[3]};
    }

    // Compares red, green and blue but not alpha, over the whole target: the result runs from 0 to
    // 30000.
    int32_t CountPixels(const rgb_color& color) const
    {
        int32_t count = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const rgb_color c = Pixel(x, y);
                count += c.r == color.r && c.g == color.g && c.b == color.b;
            }
        }
        return count;
    }

    // One character for each point of the mesh in id order, across all its curves: "1111000" means
    // points 0 to 3 are selected and 4 to 6 are not.
    std::string Selection(MeshLayer* layer) const
    {
        std::string text;
        for (int32_t i = 0; i < layer->Mesh().GetNumPoints(); ++i)
            text += layer->Mesh().GetPoint(i)->fSelected ? '1' : '0';
        return text;
    }

    int32_t fSavedQuality = 0;
    bool fSavedHide = false;
    rgb_color fSavedSel = {};
    // The view is given the document's address, so the document is declared first: it is built
    // before the view and destroyed after it.
    KavoDoc fDoc;
    std::unique_ptr<CanvasView> fView;
    QV_BaseImage fTarget;
    QV_PixelBuffer fPixels;
};

TEST_F(CanvasPicking, PickingBlackensTheTargetAndPutsTheSquareBackAfterEachCandidate)
{
    MeshLayer* layer = AddVectorLayer();
    K_Mesh& mesh = layer->Mesh();
    // Ids follow creation. Point 0 is tested before the target, 1 and 2 lie on the same spot and 3
    // comes after them, so one pick shows what happens before, at and after a hit.
    mesh.NewPoint(QV_Vector2(-1.0f, 0.5f), 0);
    mesh.NewPoint(QV_Vector2(0.0f, 0.0f), 0);
    mesh.NewPoint(QV_Vector2(0.0f, 0.0f), 0);
    mesh.NewPoint(QV_Vector2(1.0f, -0.5f), 0);
    layer->SetCurFrame(0);
    // The red picture and the smoothing are there to be changed: the pick has to wipe the one and
    // switch off the other.
    fView->fGraphics.Clear(rgb_color {200, 10, 10, 255});
    fView->fGraphics.SetSmoothing(true);

    // The point is pixel (100, 75), and radius 3 makes a square of 7 x 7 pixels, x 97 to 103 and y
    // 72 to 78. Points 1 and 2 would both mark it, and the lower id is expected because the search
    // ends at the first candidate that does.
    EXPECT_EQ(fView->PickPoint(At(0.0f, 0.0f), 3), 1) << "the first of two points under the square";
    EXPECT_EQ(CountPixels(rgb_color {200, 10, 10, 255}), 0) << "the picture is gone until the next DrawMe";
    const QV_Point before = At(-1.0f, 0.5f);
    EXPECT_EQ(Pixel(before.x + 2, before.y).r, 255) << "an earlier candidate's marker stays outside the square";
    const QV_Point hit = At(0.0f, 0.0f);
    // Walks all 49 pixels of the square. The ASSERT ends the test at the first wrong one instead
    // of reporting each of them.
    for (int32_t y = hit.y - 3; y <= hit.y + 3; ++y) {
        for (int32_t x = hit.x - 3; x <= hit.x + 3; ++x)
            ASSERT_EQ(Pixel(x, y).r, 0) << x << "," << y << ": the square is set back";
    }
    // Point 3 would have been drawn after the hit. Black two pixels beside it, where point 0 left
    // red, shows that its turn did not come.
    const QV_Point after = At(1.0f, -0.5f);
    EXPECT_EQ(Pixel(after.x + 2, after.y).r, 0) << "drawing stops at the hit";
    // Smoothing and curve tolerance stay as the pick set them. Code that draws after a pick has to
    // set its own values and cannot count on those from before.
    EXPECT_FALSE(fView->fGraphics.fSmoothing);
    EXPECT_FLOAT_EQ(fView->fGraphics.fBezierTolerance, 10.0f);

    EXPECT_EQ(fView->PickPoint(At(1.0f, -0.5f), 3), 3);
    EXPECT_EQ(fView->PickPoint(At(0.5f, 0.5f), 3), -1) << "off every point";
    // The vector layer with two points on this pixel is still in the document. The -1 shows that
    // only the current layer is searched.
    auto* image = new ImageLayer;
    fDoc.AddLayer(image);
    fDoc.fSelLayer = image;
    EXPECT_EQ(fView->PickPoint(At(0.0f, 0.0f), 3), -1) << "not a vector layer";
}

TEST_F(CanvasPicking, PickEdgePassesOverTheNamedSegmentOrCurve)
{
    MeshLayer* layer = AddVectorLayer();
    // Curve 0 a square, curve 1 a line over its bottom side.
    AddPolyline(layer, {{-0.8f, -0.8f}, {0.8f, -0.8f}, {0.8f, 0.8f}, {-0.8f, 0.8f}}, true);
    // This line runs from x -0.5 to 0.5 on the square's bottom side, so pixel (100, 135) has two
    // edges under it. Passing over one of them must bring up the other.
    AddPolyline(layer, {{-0.5f, -0.8f}, {0.5f, -0.8f}}, false);
    struct Case {
        const char* name;
        QV_Point point;
        // The ids go in as the edge to pass over and come back as the edge found. A segment of -1
        // together with a curve names the whole curve, and -1 for both names nothing.
        int32_t curveIn, segmentIn, curveOut, segmentOut;
    } cases[] = {
        {"nothing passed over", At(0.0f, -0.8f), -1, -1, 0, 0},
        {"segment 0 of curve 0 passed over", At(0.0f, -0.8f), 0, 0, 1, 0},
        {"curve 0 passed over", At(0.0f, -0.8f), 0, -1, 1, 0},
        {"curve 1 passed over", At(0.0f, -0.8f), 1, -1, 0, 0},
        {"another segment passed over", At(0.8f, 0.0f), 0, 0, 0, 1},
        {"the closing segment", At(-0.8f, 0.0f), -1, -1, 0, 3},
        {"no edge", At(0.0f, 0.0f), -1, -1, -1, -1},
        {"the only edge passed over", At(0.0f, 0.8f), 0, 2, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // PickEdge writes its answer into the variables it is given, so the case's inputs are
        // copied and the table stays as written.
        int32_t curve = c.curveIn, segment = c.segmentIn;
        fView->PickEdge(c.point, curve, segment, 2);
        EXPECT_EQ(curve, c.curveOut);
        EXPECT_EQ(segment, c.segmentOut);
    }
    auto* image = new ImageLayer;
    fDoc.AddLayer(image);
    fDoc.fSelLayer = image;
    // 5 and 7 are neither ids of this drawing nor the -1 of a miss, so finding them unchanged
    // proves that nothing was written.
    int32_t curve = 5, segment = 7;
    fView->PickEdge(At(0.0f, -0.8f), curve, segment, 2);
    EXPECT_EQ(curve, 5) << "another layer kind leaves the ids";
    EXPECT_EQ(segment, 7);
}

TEST_F(CanvasPicking, PickEdgeAlongLineStopsAtTheFirstEdgeMetAndTestsALineOfNoLengthAtItsStart)
{
    MeshLayer* layer = AddVectorLayer();
    AddPolyline(layer, {{-0.8f, -0.8f}, {0.8f, -0.8f}, {0.8f, 0.8f}, {-0.8f, 0.8f}}, true);
    // These are the pixels (100, 75) and (160, 75), since 0.8 of a unit is 60 pixels. A line along
    // row 75 meets the square only at its left and right sides.
    const QV_Point centre = At(0.0f, 0.0f), right = At(0.8f, 0.0f);
    struct Case {
        const char* name;
        QV_Point start, end;
        // first and last give a range of segments that is passed over too. In the second row
        // segment 3 is named and the range 1 to 1 holds the right side, so the line to the right
        // finds nothing.
        int32_t curveIn, segmentIn, first, last;
        // On a hit the returned point lies one row above the line, (160, 74) for the right side.
        // On a miss it is the start point, and both ids are -1.
        QV_Point met;
        int32_t curveOut, segmentOut;
    } cases[] = {
        {"to the right side", centre, QV_Point(199, centre.y), -1, -1, -1, -1, QV_Point(right.x, centre.y - 1), 0, 1},
        {"the right side in the range", centre, QV_Point(199, centre.y), 0, 3, 1, 1, centre, -1, -1},
        {"the right side passed over", centre, QV_Point(199, centre.y), 0, 1, -1, -1, centre, -1, -1},
        {"leftwards", centre, QV_Point(0, centre.y), -1, -1, -1, -1, QV_Point(At(-0.8f, 0.0f).x, centre.y - 1), 0, 3},
        {"start on the edge, no length", right, right, -1, -1, -1, -1, QV_Point(right.x, right.y - 1), 0, 1},
        {"start off every edge, no length", centre, centre, -1, -1, -1, -1, centre, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t curve = c.curveIn, segment = c.segmentIn;
        const QV_Point met = fView->PickEdgeAlongLine(c.start, c.end, curve, segment, c.first, c.last);
        EXPECT_EQ(met.x, c.met.x);
        EXPECT_EQ(met.y, c.met.y);
        EXPECT_EQ(curve, c.curveOut);
        EXPECT_EQ(segment, c.segmentOut);
    }
}

TEST_F(CanvasPicking, PickGlobalEdgeSearchesVisibleLayersDepthFirstThroughGroups)
{
    // The hidden layer comes first and has an edge through the picked pixel, so it would be the
    // answer if visibility were not checked.
    MeshLayer* hidden = AddVectorLayer(false);
    AddPolyline(hidden, {{-1.0f, 0.0f}, {1.0f, 0.0f}}, false);
    hidden->SetVisible(false);
    auto* group = new GroupLayer;
    fDoc.AddLayer(group);
    // Curve 0 of this layer lies away from the pixel and curve 1 runs through it. The expected id
    // 1 shows that curve ids count within the layer that is returned.
    auto* inside = new MeshLayer;
    group->AddLayer(inside);
    AddPolyline(inside, {{0.0f, 0.5f}, {0.5f, 0.5f}}, false);
    AddPolyline(inside, {{-1.0f, 0.0f}, {1.0f, 0.0f}}, false);
    // The same edge lies in a later layer too. The edge search stops at the first layer with a
    // hit, unlike PickGlobalLayer and PickGlobalShape, which keep the last one.
    MeshLayer* later = AddVectorLayer(false);
    AddPolyline(later, {{-1.0f, 0.0f}, {1.0f, 0.0f}}, false);

    int32_t curve = 9, segment = 9;
    EXPECT_EQ(fView->PickGlobalEdge(At(0.0f, 0.0f), curve, segment, 2), inside);
    EXPECT_EQ(curve, 1);
    EXPECT_EQ(segment, 0);
    // The ids hold 1 and 0 from the pick before. A miss overwrites them with -1, so a caller
    // cannot mistake an old answer for a new one.
    EXPECT_EQ(fView->PickGlobalEdge(At(0.0f, -0.5f), curve, segment, 2), nullptr);
    EXPECT_EQ(curve, -1);
    EXPECT_EQ(segment, -1);
}

TEST_F(CanvasPicking, PickShapeFindsTheTopmostShapeAndLeavesEveryShapeAsItWas)
{
    MeshLayer* layer = AddVectorLayer();
    // Shape 0 spans x -0.6 to 0.2 and shape 1 spans -0.2 to 0.6. They overlap in the middle, and
    // each has a part of its own for the cases that want only one under the point.
    K_Shape* lower = AddSquareShape(layer, -0.2f, 0.0f, 0.4f);
    K_Shape* upper = AddSquareShape(layer, 0.2f, 0.0f, 0.4f);
    // The lower shape has its own colours, an effect and an inherited style: none may show
    // after the pick.
    lower->fSelected = true;
    lower->fMyStyle.fDefineFillCol = false;
    lower->fMyStyle.fFillCol.SetCurrentValue(rgb_color {1, 2, 3, 4});
    lower->fMyStyle.SetSoftEdge(0.2f);
    // This style lives on the stack while the shape lives on in the fixture's document, which is
    // why the pointer to it is cleared at the end of the test.
    K_Style inherited;
    lower->fInheritedStyle = &inherited;
    // The pointer itself is kept, because the pick has to put back the same effect object and not
    // an equal one. If it were null the later comparison would prove nothing.
    K_ShapeStyle* effect = lower->fMyStyle.fFillEffect1;
    ASSERT_NE(effect, nullptr);
    // Three different values, 0x3 for the view, 0x5 for the drawing and 0x7 for the process, make
    // it visible if the pick lets one of them end up in another's place.
    fView->SetQualityFlags(0x3);
    fView->fGraphics.fDrawing.fQualityFlags = 0x5;
    KavoGlobals::QualityFlags = 0x7;

    struct Case {
        const char* name;
        QV_Point point;
        // last is the highest shape index to test. -1 or an index past the end means all shapes,
        // and 0 leaves out the upper shape even where it alone lies under the point.
        int32_t last, shape;
    } cases[] = {
        {"both under the point", At(0.0f, 0.0f), -1, 1},
        {"only the lower tested", At(0.0f, 0.0f), 0, 0},
        {"a last index past the end", At(0.0f, 0.0f), 7, 1},
        {"only the lower there", At(-0.5f, 0.0f), -1, 0},
        {"only the upper there", At(0.5f, 0.0f), 0, -1},
        {"neither", At(0.0f, 0.8f), -1, -1},
    };
    // The state is checked after hits and misses alike, since a search that ends at a shape and
    // one that runs through all of them both have to restore it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fView->PickShape(c.point, c.last, 1), c.shape);
        EXPECT_TRUE(lower->fSelected);
        EXPECT_FALSE(lower->fMyStyle.fDefineFillCol);
        EXPECT_EQ(lower->fMyStyle.fFillCol.Value().b, 3);
        EXPECT_EQ(lower->fMyStyle.fFillEffect1, effect);
        EXPECT_EQ(lower->fInheritedStyle, &inherited);
        EXPECT_FALSE(upper->fSelected);
        EXPECT_EQ(fView->fGraphics.fDrawing.fQualityFlags, 0x5);
        EXPECT_EQ(KavoGlobals::QualityFlags, 0x7) << "the process-wide preference is never written";
    }
    // The shape outlives the local style it points to, so the link has to be cut before the test
    // body ends.
    lower->fInheritedStyle = nullptr;
}

TEST_F(CanvasPicking, GlobalPickersReturnTheLastHitAndNeverAGroup)
{
    MeshLayer* first = AddVectorLayer();
    AddSquareShape(first, 0.0f, 0.0f, 0.3f);
    auto* group = new GroupLayer;
    fDoc.AddLayer(group);
    auto* second = new MeshLayer;
    group->AddLayer(second);
    AddSquareShape(second, 0.0f, 0.0f, 0.3f);
    K_Shape* top = AddSquareShape(second, 0.0f, 0.0f, 0.3f);
    // This last shape covers 0.4 to 0.6 on both axes, away from the centre. The answer at the
    // centre is therefore the last shape hit, not simply the last of the layer.
    AddSquareShape(second, 0.5f, 0.5f, 0.1f);
    MeshLayer* hidden = AddVectorLayer(false);
    AddSquareShape(hidden, 0.0f, 0.0f, 0.3f);
    hidden->SetVisible(false);
    KavoGlobals::QualityFlags = 0x7;

    EXPECT_EQ(fView->PickGlobalLayer(At(0.0f, 0.0f), 2), second);
    EXPECT_EQ(fView->PickGlobalShape(At(0.0f, 0.0f), -1, 2), top);
    // The limit applies to the index within each layer. Shape 0 of both visible layers is tested,
    // and the one in the later layer wins.
    EXPECT_EQ(fView->PickGlobalShape(At(0.0f, 0.0f), 0, 2), second->Mesh().GetShape(0));
    EXPECT_EQ(fView->PickGlobalLayer(At(-0.25f, 0.25f), 2), second);
    EXPECT_EQ(fView->PickGlobalLayer(At(0.9f, -0.9f), 2), nullptr);
    // With the layer in the group hidden, the group itself holds nothing to hit and the search is
    // left with the first layer.
    second->SetVisible(false);
    EXPECT_EQ(fView->PickGlobalLayer(At(0.0f, 0.0f), 2), first);
    EXPECT_EQ(fView->PickGlobalShape(At(0.0f, 0.0f), -1, 2), first->Mesh().GetShape(0));
    EXPECT_EQ(KavoGlobals::QualityFlags, 0x7);
}

TEST_F(CanvasPicking, PickBoneFindsHitsOrTheNearestBoneAndSkipsControlledBones)
{
    auto* bones = new BoneLayer;
    fDoc.AddLayer(bones);
    K_Skeleton* skeleton = bones->Skeleton();
    // Bone 0 along x from the origin; bones 1 and 2 from (0, 0.5) at rest, moved to (0, -0.5)
    // by frame 5; bone 2 follows bone 0's angle.
    for (int32_t i = 0; i < 3; ++i) {
        K_Bone* bone = skeleton->AddBone(0);
        // At 75 pixels to the unit the bone is 37.5 pixels long. The picks at x 0.25 fall on its
        // middle, well away from both ends.
        bone->fLength = 0.5f;
        bone->fAnimAngle.SetValue(0, 0.0f);
        bone->fAnimPos.SetValue(0, QV_Vector2(0.0f, i == 0 ? 0.0f : 0.5f));
        if (i > 0)
            bone->fAnimPos.SetValue(5, QV_Vector2(0.0f, -0.5f));
    }
    K_Bone* copy = skeleton->GetBone(2);
    // Bone 2 is now controlled and HideControlledBones is on. The table still expects it at frame
    // 0, where bone 2 wins over bone 1, and expects bone 1 at frame 5: the setting hides
    // controlled bones away from frame 0.
    copy->fAngleControlParent = 0;
    KavoGlobals::HideControlledBones = true;
    const QV_Point onRest = At(0.25f, 0.5f), onMoved = At(0.25f, -0.5f);
    // Pixel and vector are separate inputs. An exact pick goes by the pixel, so those rows can
    // pass a vector far from the bones, while the search for the nearest bone goes by the vector.
    const QV_Vector2 far(-5.0f, 0.6f);

    struct Case {
        const char* name;
        int32_t frame;
        QV_Point point;
        QV_Vector2 vec;
        // With exact set, a pixel that is on no bone gives -1. Without it the nearest bone is
        // taken: from (-1, 0.6) at frame 0 the start of bone 1 is about 1.005 away and that of
        // bone 0 about 1.166, so bone 1 is the answer.
        bool exact;
        int32_t bone;
    } cases[] = {
        {"at rest, the later of two", 0, onRest, far, true, 2},
        {"the moved place at frame 0 misses", 0, onMoved, QV_Vector2(0.25f, -0.5f), true, -1},
        {"frame 5 moved, the controlled bone hidden", 5, onMoved, far, true, 1},
        {"frame 5, the rest place misses", 5, onRest, far, true, -1},
        {"far from all, exact", 5, At(-1.2f, 0.9f), far, true, -1},
        {"far from all, the nearest", 5, At(-1.2f, 0.9f), QV_Vector2(0.9f, 0.05f), false, 0},
        {"nearest by the bone's start", 0, At(-1.2f, 0.9f), QV_Vector2(-1.0f, 0.6f), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fDoc.SetCurFrame(c.frame);
        EXPECT_EQ(fView->PickBone(c.point, c.vec, bones, c.exact, 2), c.bone);
    }
    fDoc.SetCurFrame(5);
    KavoGlobals::HideControlledBones = false;
    EXPECT_EQ(fView->PickBone(onMoved, far, bones, true, 2), 2) << "shown again";
    // -1 removes the control parent, so in the next check bone dynamics alone can be what hides
    // bone 2.
    copy->fAngleControlParent = -1;
    copy->fBoneDynamics.SetValue(0, true);
    copy->fBoneDynamics.SetValue(5, true);
    KavoGlobals::HideControlledBones = true;
    EXPECT_EQ(fView->PickBone(onMoved, far, bones, true, 2), 1) << "dynamics hide it too";
    fDoc.SetCurFrame(0);
    MeshLayer* vector = AddVectorLayer();
    // exact is false, which on a bone layer would give some nearest bone. A layer of another kind,
    // or none, still has to give -1.
    EXPECT_EQ(fView->PickBone(onRest, far, vector, false, 2), -1) << "not a bone layer";
    EXPECT_EQ(fView->PickBone(onRest, far, nullptr, false, 2), -1);
}

TEST_F(CanvasPicking, FloodSelectSelectsTheOutlineRoundAClosedRegionOnly)
{
    MeshLayer* layer = AddVectorLayer();
    // Points 0-3 a closed square, 4-6 an open hook beside it.
    AddPolyline(layer, {{-0.8f, -0.5f}, {-0.2f, -0.5f}, {-0.2f, 0.5f}, {-0.8f, 0.5f}}, true);
    // The hook has a bottom and a right side only. A fill started beside it runs out through the
    // open top and left, so no point of it may be selected.
    AddPolyline(layer, {{0.2f, -0.5f}, {0.8f, -0.5f}, {0.8f, 0.5f}}, false);
    struct Case {
        const char* name;
        QV_Point point;
        int32_t radius;
        const char* selected;
    } cases[] = {
        {"inside the square", At(-0.5f, 0.0f), 2, "1111000"},
        {"inside the open hook", At(0.6f, 0.0f), 2, "0000000"},
        {"radius 0 tests the midpoints alone", At(-0.5f, 0.0f), 0, "0000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything is selected beforehand, so a 0 in the result means that FloodSelect cleared
        // the point. Points outside the found outline lose their selection, and a fill that finds
        // no closed region leaves nothing selected.
        layer->Mesh().SelectAll();
        fView->FloodSelect(c.point, c.radius);
        EXPECT_EQ(Selection(layer), c.selected);
    }
}

TEST_F(CanvasPicking, PickFaceDrawsTheCurrent3DLayerForPickingWithItsOwnQuality)
{
    auto* noting = new NotingLayer;
    fDoc.AddLayer(noting);
    fDoc.fSelLayer = noting;
    // The document is left on an eye, and the layer has to note 0: the pick draws without stereo.
    fDoc.fStereoEye = 2;
    fView->fGraphics.fDrawing.fQualityFlags = 0x5;
    KavoGlobals::QualityFlags = 0x7;
    EXPECT_EQ(fView->PickFace(At(0.0f, 0.0f)), -1);
    EXPECT_EQ(noting->fPass, 10);
    EXPECT_EQ(noting->fLevel, 0);
    // 20 is decimal, 0x14. It differs from the drawing's 0x5 and the global 0x7, so it can only be
    // the value that the pick sets for itself.
    EXPECT_EQ(noting->fQuality, 20);
    EXPECT_EQ(noting->fEye, 0);
    EXPECT_TRUE(noting->fRaster);
    EXPECT_EQ(fView->fGraphics.fDrawing.fQualityFlags, 0x5) << "restored";
    EXPECT_EQ(KavoGlobals::QualityFlags, 0x7);

    auto* model = new Mesh3DLayer;
    fDoc.AddLayer(model);
    K_Mesh3D& mesh = model->fMesh;
    // Each round adds a square of side 0.5 in the plane z = 0. a is the id of its first point, 0
    // and then 4, so the left square becomes face 0 and the right one face 1.
    for (float x : {-0.5f, 0.5f}) {
        const int32_t a = mesh.AddPoint(QV_Vector3(x - 0.25f, -0.25f, 0.0f));
        mesh.AddPoint(QV_Vector3(x + 0.25f, -0.25f, 0.0f));
        mesh.AddPoint(QV_Vector3(x + 0.25f, 0.25f, 0.0f));
        mesh.AddPoint(QV_Vector3(x - 0.25f, 0.25f, 0.0f));
        mesh.AddFace(a, a + 1, a + 2, a + 3);
    }
    fDoc.fSelLayer = model;
    EXPECT_EQ(fView->PickFace(At(-0.5f, 0.0f)), 0);
    EXPECT_EQ(fView->PickFace(At(0.5f, 0.0f)), 1);
    EXPECT_EQ(fView->PickFace(At(0.0f, 0.8f)), -1);
    fDoc.fSelLayer = AddVectorLayer();
    EXPECT_EQ(fView->PickFace(At(-0.5f, 0.0f)), -1) << "not a 3D layer";
}

TEST_F(CanvasPicking, OrbitingTurnsAndMovesTheOutsideCameraWithinItsLimits)
{
    AddVectorLayer();
    CanvasView& view = *fView;
    // Pan and zoom are moved off their defaults so that the reset to 0 and 1 by OrbitDown can be
    // seen.
    view.SetPan(QV_Vector2(0.3f, 0.2f));
    view.SetZoom(2.0f);
    view.OrbitDown(QV_Point(100, 75));
    EXPECT_TRUE(fDoc.IsOutsideViewEnabled());
    EXPECT_FLOAT_EQ(view.Pan().x, 0.0f);
    EXPECT_FLOAT_EQ(view.Zoom(), 1.0f);
    QV_Vector3 target;
    float pitch0 = 0, yaw0 = 0, distance0 = 0;
    fDoc.GetOutsideView(target, pitch0, yaw0, distance0);
    // The distance is the base for the doubled value and for the tolerance below, both of which
    // mean nothing at 0.
    ASSERT_GT(distance0, 0.0f);

    struct Case {
        const char* name;
        QV_Point to;
        int32_t modifiers;
        // Pitch stops 0.01 short of a quarter turn, at 1.5607964 either way. Dragging 200 pixels,
        // the whole width, takes 2 pi off the yaw. With alt only the distance changes: 150 pixels
        // up, the whole height, doubles it, and far down it stops at 0.01.
        float pitch, yaw, distance;
    } cases[] = {
        {"far up", QV_Point(100, -5000), 0, 1.5607964f, yaw0, distance0},
        {"far down", QV_Point(100, 5000), 0, -1.5607964f, yaw0, distance0},
        {"a whole width right", QV_Point(300, 75), 0, pitch0, yaw0 - 2.0f * kPi, distance0},
        {"alt, a whole height up", QV_Point(100, -75), CanvasView::kAlt, pitch0, yaw0, 2.0f * distance0},
        {"alt, far down", QV_Point(100, 5000), CanvasView::kAlt, pitch0, yaw0, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.OrbitDown(QV_Point(100, 75));
        // OrbitMoved takes the modifiers from the view and not as an argument, so the test sets
        // the field that a mouse event would have filled.
        view.fModifiers = c.modifiers;
        const int32_t redraws = view.fRedraws;
        view.OrbitMoved(c.to);
        EXPECT_EQ(view.fRedraws, redraws + 1);
        float pitch = 0, yaw = 0, distance = 0;
        fDoc.GetOutsideView(target, pitch, yaw, distance);
        EXPECT_NEAR(pitch, c.pitch, 1e-5f);
        EXPECT_NEAR(yaw, c.yaw, 1e-4f);
        EXPECT_NEAR(distance, c.distance, 1e-4f * distance0);
        // Back where the drag began for the next case.
        view.fModifiers = 0;
        view.OrbitMoved(QV_Point(100, 75));
        // The move before this line brought the angles back. This one, with the case's own
        // modifier, brings back the distance after an alt drag, so each case starts from pitch0,
        // yaw0 and distance0.
        view.fModifiers = c.modifiers;
        view.OrbitMoved(QV_Point(100, 75));
        view.OrbitUp(QV_Point(100, 75));
    }
    // The other Up handlers change nothing.
    const QV_Vector2 pan = view.Pan();
    const float zoom = view.Zoom(), rotation = view.Rotation();
    view.PanUp(QV_Point(5, 5));
    view.RotateUp(QV_Point(5, 5));
    view.OrbitUp(QV_Point(5, 5));
    EXPECT_EQ(view.Pan().x, pan.x);
    EXPECT_EQ(view.Zoom(), zoom);
    EXPECT_EQ(view.Rotation(), rotation);
}

TEST_F(CanvasPicking, EveryOrbitMoveDepthSortsTheDocumentForTheNewEye)
{
    MeshLayer* nearer = AddVectorLayer();
    MeshLayer* farther = AddVectorLayer(false);
    // The two layers differ in depth alone, a unit apart and on either side of the plane z = 0
    // that the eye is turned about.
    nearer->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.0f, 0.5f));
    farther->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.0f, -0.5f));
    nearer->SetCurFrame(0);
    farther->SetCurFrame(0);
    fDoc.fDepthSort = true;
    fView->OrbitDown(QV_Point(100, 75));
    // A single pixel turns the eye by less than two degrees. It does not change which layer is
    // nearer, but the move is enough to have the order worked out.
    fView->OrbitMoved(QV_Point(101, 75));
    EXPECT_EQ(fDoc.LayerByDepth(0), farther) << "farthest first";
    // Half the width turns the eye round to the other side.
    fView->OrbitMoved(QV_Point(200, 75));
    EXPECT_EQ(fDoc.LayerByDepth(0), nearer);
    fView->OrbitMoved(QV_Point(100, 75));
    EXPECT_EQ(fDoc.LayerByDepth(0), farther);
}

TEST_F(CanvasPicking, ThePreviewShapeFillsOnlyFullySelectedSegmentsAndOutlinesThem)
{
    MeshLayer* layer = AddVectorLayer();
    AddPolyline(layer, {{-0.8f, -0.8f}, {0.8f, -0.8f}, {0.8f, 0.8f}, {-0.8f, 0.8f}}, true);
    K_Mesh& mesh = layer->Mesh();
    mesh.SelectAll();
    // Without point 3 only segments 0 and 1, the bottom and the right side, still have both ends
    // selected. The top and the left side each lose one end.
    mesh.GetPoint(3)->fSelected = false;
    KavoGlobals::SelCol = rgb_color {0, 200, 0, 255};
    XGraphics& graphics = fView->fGraphics;
    graphics.Clear(rgb_color {0, 0, 0, 255});
    graphics.fViewMode = VIEW_FRAME;
    // DrawPreviewShape is called here on its own and not through DrawMe, so the test itself has to
    // open and close the drawing around it.
    graphics.BeginDraw();
    graphics.SetSmoothing(false);
    fView->DrawPreviewShape();
    graphics.EndDraw();
    // Counts the pixels of the selection colour in a square whose top left corner is from. The
    // green value 200 occurs nowhere else in this drawing, and with smoothing off it is not
    // blended.
    auto lit = [this](QV_Point from, int32_t side) {
        int32_t count = 0;
        for (int32_t dy = 0; dy < side; ++dy) {
            for (int32_t dx = 0; dx < side; ++dx)
                count += Pixel(from.x + dx, from.y + dy).g == 200;
        }
        return count;
    };
    // Two whole segments enclose nothing: no fill on either side of the diagonal.
    EXPECT_EQ(lit(At(0.4f, -0.4f), 8), 0);
    EXPECT_EQ(lit(At(-0.5f, 0.4f), 8), 0);
    // The selected sides are outlined more than a pixel wide, the others not at all.
    const QV_Point bottom = At(0.0f, -0.8f), left = At(-0.8f, 0.0f);
    int32_t below = 0;
    // Looks at rows 135 to 138, from the edge outwards. One or two lit rows are accepted, so the
    // test does not depend on which side of the edge the wider pen puts its extra row.
    for (int32_t dy = 0; dy <= 3; ++dy)
        below += Pixel(bottom.x, bottom.y + dy).g == 200;
    EXPECT_GE(below, 1);
    EXPECT_LE(below, 2);
    for (int32_t dx = -3; dx <= 3; ++dx)
        EXPECT_EQ(Pixel(left.x + dx, left.y + 20).g, 0);

    // All four selected, the square fills, as a checker of the colour; a loose point's
    // segments do not fill.
    mesh.GetPoint(3)->fSelected = true;
    // The new points 4 and 5 form a segment that is joined to nothing. It is fully selected too,
    // but it encloses no area and has to be marked loose.
    AddPolyline(layer, {{0.9f, 0.9f}, {1.1f, 0.95f}}, false);
    mesh.SelectAll();
    graphics.Clear(rgb_color {0, 0, 0, 255});
    graphics.BeginDraw();
    fView->DrawPreviewShape();
    graphics.EndDraw();
    const int32_t inside = lit(At(-0.4f, 0.4f), 8);
    // The sample holds 64 pixels. A checker lights some of them and not all, and the bounds leave
    // the exact pattern open.
    EXPECT_GT(inside, 8);
    EXPECT_LT(inside, 64);
    EXPECT_TRUE(mesh.GetPoint(4)->fLoose) << "the dangling curve is marked loose";
    EXPECT_FALSE(mesh.GetPoint(0)->fLoose);
    EXPECT_EQ(graphics.fPenWidth, 1) << "the pen as it was";
    EXPECT_EQ(Selection(layer), "111111");
}

TEST_F(CanvasPicking, AnAltNavigationPressSelectsTheLayerUnderThePoint)
{
    QV_Wnd* window = MakeWindow();
    std::vector<windowtest::Call> calls;
    auto* host = new windowtest::ProbeLayer(&calls, "main", QV_Rect(0, 0, kWidth - 1, kHeight - 1));
    window->AddLayer(host);
    // A press that changes the layer also tells the window's side about it, so this view sits in a
    // window through host. The fixture's own fView takes no part in the test.
    auto* view = new CanvasView(&fDoc, QV_View::FOLLOW_LEFT, false, 0, 0, kWidth - 1, kHeight - 1);
    host->AddView(view);
    view->fGraphics.SetTarget(&fPixels);
    view->SetZoom(1.0f);
    MeshLayer* first = AddVectorLayer();
    AddSquareShape(first, -0.5f, 0.0f, 0.3f);
    MeshLayer* second = AddVectorLayer(false);
    AddSquareShape(second, 0.5f, 0.0f, 0.3f);
    fDoc.fSelLayer = first;

    // Cleared so that the count of 1006 below covers this press alone and not what building the
    // window and the layers sent.
    fApp.fWhats.clear();
    int32_t redraws = view->fRedraws;
    view->MouseDown(At(0.5f, 0.0f).x, At(0.5f, 0.0f).y, CanvasView::kRightButton, CanvasView::kAlt, nullptr);
    EXPECT_EQ(fDoc.fSelLayer, second);
    EXPECT_EQ(view->fRedraws, redraws + 1);
    int32_t updates = 0;
    for (int32_t what : fApp.fWhats)
        updates += what == 1006;
    EXPECT_EQ(updates, 1);
    // The press was used up by the layer pick. Had it also started a drag, the following moves
    // would pan or zoom the canvas.
    EXPECT_FALSE(view->fPanDrag || view->fZoomDrag || view->fRotateDrag || view->fToolDrag);
    view->MouseUp(At(0.5f, 0.0f).x, At(0.5f, 0.0f).y, CanvasView::kRightButton, CanvasView::kAlt, nullptr);

    // Off every layer nothing changes.
    fApp.fWhats.clear();
    redraws = view->fRedraws;
    // Pixel (5, 5) is about (-1.27, 0.93) in the world, outside both squares. The current layer
    // then stays, with no redraw and no 1006.
    view->MouseDown(5, 5, CanvasView::kRightButton, CanvasView::kAlt, nullptr);
    EXPECT_EQ(fDoc.fSelLayer, second);
    EXPECT_EQ(view->fRedraws, redraws);
    for (int32_t what : fApp.fWhats)
        EXPECT_NE(what, 1006);
    view->MouseUp(5, 5, CanvasView::kRightButton, CanvasView::kAlt, nullptr);
}

} // namespace
