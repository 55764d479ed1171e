// Shapes: edges and their upkeep when curves change, queries, style operations and the shape record.
#include "lib_kavo/geometry/k_shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/core/application/printscripterror.h"
#include "framework/core/streams/qv_filestream.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/geometry/k_pointgroup.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/styles/ss_gradient2.h"
#include "lib_kavo/styles/ss_soft.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/support/test_files.h"

namespace {

// Each block is a channel with one key at frame 0, and the blocks differ in how many values end
// the key: four for a colour, one for a number, two for a vector. They stand on one line because
// the reader accepts spaces where the writer breaks lines.
const std::string kColorBlock = "[ keys 1 0 1 0.1 0.5 1 1 1 1 ]";
const std::string kNumberBlock = "[ keys 1 0 1 0.1 0.5 0.5 ]";
const std::string kVectorBlock = "[ keys 1 0 1 0.1 0.5 0.5 0.25 ]";

// A style record without effects, in the form of the given version.
std::string StyleRecord(int32_t version)
{
    std::string text = "\"\" false " + kColorBlock + " false 0.01 false " + kColorBlock + " ";
    // Fields must appear just where their version introduced them. One too many or too few would
    // shift everything read after it, including the style names that follow in the shape record.
    if (version >= 27)
        text += "1 ";
    text += "\"\" false 6.2831855 0.25 true ";
    if (version >= 17)
        text += "true ";
    return text + "-1 -1 -1 ";
}

// Joins the parallel edge arrays into (curve, segment) pairs in stored order, so a test can
// compare the whole list at once. Flags are left out and checked separately.
std::vector<std::pair<int32_t, int32_t>> Edges(const K_Shape& shape)
{
    std::vector<std::pair<int32_t, int32_t>> edges;
    for (int32_t i = 0; i < shape.GetNumEdges(); ++i)
        edges.emplace_back(shape.fEdgeCurveIDs[i], shape.fEdgeSegmentIDs[i]);
    return edges;
}

// Gives each test a fresh mesh, an empty list of script errors and the same global curve
// interpretation. Shapes made through AddShape belong to that mesh, while those built directly
// have none until fMesh is set.
class K_ShapeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KavoGlobals::CurveInterpretation = CURVE_INTERP_V7;
        ClearRecordedScriptErrors();
    }
    void TearDown() override { ClearRecordedScriptErrors(); }

    // A shape of the mesh with the edges (curve, segment).
    K_Shape* AddShape(std::initializer_list<std::pair<int32_t, int32_t>> edges)
    {
        K_Shape* shape = new K_Shape(0);
        for (const auto& edge : edges)
            shape->AppendEdge(edge.first, edge.second, 0);
        // The edges are appended with flag 0 before the shape joins the mesh. The tests keep using
        // the returned pointer but never delete it.
        mesh.AddShape(shape);
        return shape;
    }

    K_Mesh mesh;
};

} // namespace

TEST_F(K_ShapeTest, ANewShapeKeysItsChannelsAtItsFrameAndItsStyleDefinesNothing)
{
    K_Shape shape(12);
    EXPECT_FALSE(shape.fSelected);
    EXPECT_FALSE(shape.fHidden);
    EXPECT_TRUE(shape.fHasFill);
    EXPECT_FALSE(shape.fHasOutline);
    EXPECT_TRUE(shape.fFillAllowed);
    // The channels hold different value types, so the loop goes through their common base to check
    // the keys; the values are checked one by one below.
    for (AnimChannel* channel : std::initializer_list<AnimChannel*>{&shape.fEffectScale, &shape.fEffectRotation,
                                                                   &shape.fEffectOffset, &shape.f3DThickness}) {
        ASSERT_EQ(channel->CountKeys(), 1);
        EXPECT_EQ(channel->GetKeyWhen(0), 12);
    }
    EXPECT_FLOAT_EQ(shape.fEffectScale.GetValue(12), 1.0f);
    EXPECT_FLOAT_EQ(shape.f3DThickness.GetValue(12), 0.125f);
    EXPECT_EQ(shape.fMyStyle.fFillCol.GetKeyWhen(0), 12);
    // The style has a colour key at frame 12 but is marked as defining neither fill colour, line
    // width nor line colour.
    EXPECT_FALSE(shape.fMyStyle.fDefineFillCol);
    EXPECT_FALSE(shape.fMyStyle.fDefineLineWidth);
    EXPECT_FALSE(shape.fMyStyle.fDefineLineCol);
    EXPECT_EQ(shape.GetNumEdges(), 0);
    // There is room for eight edges before the first one is added.
    EXPECT_EQ(shape.EdgeCapacity(), 8);
    EXPECT_EQ(shape.fMesh, nullptr);
}

TEST_F(K_ShapeTest, NamesLoseTheirDoubleQuotes)
{
    K_Shape shape;
    // The shape record puts the name between double quotes, so quotes inside it would end it
    // early. All of them are dropped, not just an outer pair.
    shape.SetName("\"Left\" \"eye\"");
    EXPECT_EQ(shape.Name(), "Left eye");
}

TEST_F(K_ShapeTest, EdgesAppendWithDoublingAndBadIndicesOnlyReport)
{
    K_Shape shape;
    // Nine edges are one more than the first capacity of 8, so the ninth doubles it to 16. The
    // flags alternate 0 and 1, which makes a shift of the flag array visible later.
    for (int32_t i = 0; i < 9; ++i)
        shape.AppendEdge(i, i + 1, i % 2);
    EXPECT_EQ(shape.EdgeCapacity(), 16);
    int32_t curve = -7, segment = -7;
    shape.GetEdge(8, curve, segment);
    EXPECT_EQ(curve, 8);
    EXPECT_EQ(segment, 9);
    shape.GetEdge(9, curve, segment);
    // A bad index leaves the output arguments untouched, so curve still holds 8 from the previous
    // call.
    EXPECT_EQ(curve, 8);
    shape.DeleteEdge(-1);
    ASSERT_EQ(RecordedScriptErrorCount(), 2);
    EXPECT_EQ(RecordedScriptError(0), "K_Shape::GetEdge - out of range");
    EXPECT_EQ(RecordedScriptError(1), "K_Shape:DeleteEdge - out of range");

    shape.DeleteEdge(0);
    EXPECT_EQ(shape.GetNumEdges(), 8);
    // Deleting edge 0 moves the flags along with the curve and segment numbers: the flag 1 now in
    // front belonged to edge 1.
    EXPECT_EQ(shape.fEdgeFlags[0], 1);
    // The edge is found by its curve and segment, not by its place in the list. When no edge
    // matches, as with 99 and 99 below, the list stays as it is.
    shape.ReplaceEdge(3, 4, 30, 40);
    EXPECT_TRUE(shape.ContainsEdge(30, 40));
    EXPECT_FALSE(shape.ContainsEdge(3, 4));
    shape.ReplaceEdge(99, 99, 1, 1);
    EXPECT_EQ(shape.GetNumEdges(), 8);
}

TEST_F(K_ShapeTest, InsertingAPointSplitsTheEdgeItLandsOnAndShiftsTheLaterOnes)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, false);
    K_Shape* shape = AddShape({{0, 1}, {0, 2}, {0, 3}, {0, 4}});
    shape->fEdgeFlags[1] = K_Shape::EDGE_LOOSE;
    // The arguments are curve, then position. A point inserted at 3 lands between points 2 and 3
    // and so splits segment 2.
    shape->AdjustEdgesForInsert(0, 3);
    using Edge = std::pair<int32_t, int32_t>;
    // Segment 2 stays as the first half, old segments 3 and 4 become 4 and 5, and the second half,
    // segment 3, is appended at the end. Edges are therefore not in curve order after an insert.
    EXPECT_EQ(Edges(*shape), (std::vector<Edge>{{0, 1}, {0, 2}, {0, 4}, {0, 5}, {0, 3}}));
    // The new half takes over the flag of the edge it was split from.
    EXPECT_EQ(shape->fEdgeFlags[4], K_Shape::EDGE_LOOSE);
    EXPECT_EQ(shape->fEdgeFlags[2], 0);
}

TEST_F(K_ShapeTest, InsertingAtTheStartOfAClosedCurveSplitsItsClosingSegment)
{
    K_Curve* curve = test::MakeCurve(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    K_Shape* shape = AddShape({{0, 0}, {0, 1}, {0, 2}, {0, 3}});
    // The edges are adjusted while the curve still has four points. A new point 0 falls on segment
    // 3, which ran from point 3 back to point 0. Old segments 0 to 3 become 1 to 4, and segment 0
    // is the added half.
    shape->AdjustEdgesForInsert(0, 0);
    curve->AddPoint(mesh.NewPoint(QV_Vector2(0.5f, -0.5f), 0), 0, 0);
    std::vector<int32_t> segments = shape->fEdgeSegmentIDs;
    // Only the set of segments matters here, so a sorted copy is compared and the order in the
    // shape is left open.
    std::sort(segments.begin(), segments.end());
    EXPECT_EQ(segments, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    mesh.SelectAll();
    // With every point selected, this holds only if the adjusted edges fit the curve as it is
    // after the insert.
    EXPECT_TRUE(shape->AllPointsSelected());
}

TEST_F(K_ShapeTest, DeletingAPointMergesItsSegmentsIntoTheEarlierOne)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, false);
    K_Shape* shape = AddShape({{0, 0}, {0, 1}, {0, 2}, {0, 3}});
    // Here the position comes first and the curve second, the reverse of AdjustEdgesForInsert.
    // Point 4 is the open end, so its only segment, 3, disappears and nothing is renumbered.
    shape->AdjustEdgesForDelete(4, 0);
    using Edge = std::pair<int32_t, int32_t>;
    EXPECT_EQ(Edges(*shape), (std::vector<Edge>{{0, 0}, {0, 1}, {0, 2}}));
    // Point 1 lies between segments 0 and 1, which become a single segment 0. Old segment 2 moves
    // down to 1, and the merged segment is listed once.
    shape->AdjustEdgesForDelete(1, 0);
    EXPECT_EQ(Edges(*shape), (std::vector<Edge>{{0, 0}, {0, 1}}));
}

TEST_F(K_ShapeTest, ContainsPointLooksAtTheSegmentsOnBothSidesOfThePoint)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}}, true);
    K_Shape* shape = AddShape({{0, 5}});
    // Segment 5 closes the curve from point 5 to point 0. Point 0 is found only if the segment
    // before it wraps round to the last one.
    EXPECT_TRUE(shape->ContainsPoint(0));
    EXPECT_TRUE(shape->ContainsPoint(5));
    EXPECT_FALSE(shape->ContainsPoint(2));
    // Segment 2 joins points 2 and 3, so point 3 is found through the segment before it.
    shape->fEdgeSegmentIDs[0] = 2;
    EXPECT_FALSE(shape->ContainsPoint(0));
    EXPECT_TRUE(shape->ContainsPoint(3));
    // The mesh has points 0 to 5. Index 6 gives false, and the error comes from the mesh's own
    // lookup.
    EXPECT_FALSE(shape->ContainsPoint(6));
    EXPECT_EQ(RecordedScriptError(0), "K_Mesh:Point - out of range");
    EXPECT_FALSE(K_Shape().ContainsPoint(0));
}

TEST_F(K_ShapeTest, AllPointsSelectedNeedsBothEndsOfEveryEdge)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    K_Shape* shape = AddShape({{0, 0}, {0, 1}});
    mesh.SelectAll();
    EXPECT_TRUE(shape->AllPointsSelected());
    // Point 2 is only the far end of the second edge, so looking at the start of each edge would
    // miss it.
    mesh.GetPoint(2)->fSelected = false;
    EXPECT_FALSE(shape->AllPointsSelected());
    // A shape of the mesh without edges counts as fully selected, whereas a shape without a mesh
    // does not. Callers that need a non-empty selection have to check the edge count themselves.
    EXPECT_TRUE(AddShape({})->AllPointsSelected());
    EXPECT_FALSE(K_Shape().AllPointsSelected());
}

TEST_F(K_ShapeTest, BoundsCentreAndHandlesComeFromTheControlPoints)
{
    test::MakeCurve(mesh, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, true, K_Curve::PEAKED);
    K_Shape* shape = AddShape({{0, 0}, {0, 1}, {0, 2}, {0, 3}});
    QV_Vector2 min, max;
    shape->ShapeBounds(min, max);
    EXPECT_FLOAT_EQ(min.x, 0.0f);
    EXPECT_FLOAT_EQ(max.y, 2.0f);
    // The centre is that of the shape as keyed at frame 0, wherever the points are now.
    for (int32_t i = 0; i < 4; ++i)
        mesh.GetPoint(i)->fPos = mesh.GetPoint(i)->fPos + QV_Vector2(10, 10);
    shape->ShapeBounds(min, max);
    // Bounds follow the current positions, which were all moved by 10, while the centre below
    // stays at (1, 1), the middle of the square from 0 to 2 held in the keys.
    EXPECT_FLOAT_EQ(min.x, 10.0f);
    QV_Vector2 center = shape->ShapeCenter();
    EXPECT_FLOAT_EQ(center.x, 1.0f);
    EXPECT_FLOAT_EQ(center.y, 1.0f);

    shape->fEffectOffset.SetValue(0, QV_Vector2(1, 0));
    shape->fEffectRotation.SetValue(0, 1.5707964f);
    shape->fEffectScale.SetValue(0, 2.0f);
    QV_Vector2 first = shape->EffectHandle1();
    // The first handle is the centre (1, 1) plus the offset (1, 0); rotation and scale do not
    // affect it.
    EXPECT_FLOAT_EQ(first.x, 2.0f);
    EXPECT_FLOAT_EQ(first.y, 1.0f);
    // (0, 2 x 2 x 0.5) turned a quarter counter-clockwise, plus centre and offset.
    QV_Vector2 second = shape->EffectHandle2();
    // The turned arm is (-2, 0), and adding (2, 1) gives (0, 1). The angle is a rounded quarter
    // turn, hence the comparison with a tolerance.
    EXPECT_NEAR(second.x, 0.0f, 1e-5f);
    EXPECT_NEAR(second.y, 1.0f, 1e-5f);

    K_Shape empty;
    empty.ShapeBounds(min, max);
    // With no edges the start values remain: a minimum far above the maximum. Such an inverted box
    // has to be recognised before its size is used.
    EXPECT_FLOAT_EQ(min.x, 1000000.0f);
    EXPECT_FLOAT_EQ(max.y, -1000000.0f);
}

TEST_F(K_ShapeTest, ScalingPointWidthsScalesPositiveKeysOfEachPointOnce)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    K_Shape* shape = AddShape({{0, 0}, {0, 1}});
    mesh.GetPoint(0)->fWidth.SetValue(0, 0.0f);
    mesh.GetPoint(1)->fWidth.SetValue(0, 1.5f);
    mesh.GetPoint(1)->fWidth.SetValue(10, -1.0f);
    mesh.GetPoint(1)->fWidth.SetValue(20, 2.0f);
    // The arguments are the new and the old line width, so the factor is 2 / 1 = 2.
    shape->ScalePointWidths(2.0f, 1.0f);
    EXPECT_FLOAT_EQ(mesh.GetPoint(0)->fWidth.GetValue(0), 0.0f);
    // Point 1 belongs to both edges but is scaled once: 1.5 becomes 3, where a second pass would
    // give 6.
    EXPECT_FLOAT_EQ(mesh.GetPoint(1)->fWidth.GetValue(0), 3.0f);
    // The key with -1 at frame 10 is still there; scaling changes positive values in place and
    // adds or removes no keys.
    EXPECT_EQ(mesh.GetPoint(1)->fWidth.CountKeys(), 3);
    EXPECT_FLOAT_EQ(mesh.GetPoint(1)->fWidth.GetValue(20), 4.0f);
    EXPECT_FLOAT_EQ(mesh.GetPoint(2)->fWidth.GetValue(0), -1.0f);
    // No ratio from a width of 0: nothing changes.
    shape->ScalePointWidths(2.0f, 0.0f);
    EXPECT_FLOAT_EQ(mesh.GetPoint(1)->fWidth.GetValue(0), 3.0f);
}

TEST_F(K_ShapeTest, CopyStylePropertiesCopiesTheStyleThicknessAndLinksAndScalesWidths)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {1, 1}}, true);
    K_Shape* target = AddShape({{0, 0}, {0, 1}, {0, 2}});
    mesh.GetPoint(0)->fWidth.SetValue(0, 0.5f);
    target->fMyStyle.fLineWidth = 1.0f;
    K_Style linked;
    K_Shape source;
    source.fMyStyle.fDefineFillCol = true;
    source.fMyStyle.fFillCol.SetValue(0, rgb_color{9, 8, 7, 255});
    source.fMyStyle.fLineWidth = 3.0f;
    source.fMyStyle.SetSoftEdge(0.2f);
    source.f3DThickness.SetValue(5, 0.75f);
    source.fInheritedStyleName = "Ink";
    source.fInheritedStyle = &linked;
    // The line width goes from 1 to 3, so the width 0.5 of point 0 grows by the same ratio to 1.5.
    // That ratio needs the target's old line width, which the copy overwrites.
    target->CopyStyleProperties(&source, false, false);
    EXPECT_TRUE(target->fMyStyle.fDefineFillCol);
    EXPECT_EQ(target->fMyStyle.fFillCol.Value().r, 9);
    EXPECT_FLOAT_EQ(target->fMyStyle.fLineWidth, 3.0f);
    ASSERT_NE(target->fMyStyle.fFillEffect1, nullptr);
    // The effect is duplicated, so changing or removing it in one shape does not reach the other.
    EXPECT_NE(target->fMyStyle.fFillEffect1, source.fMyStyle.fFillEffect1);
    // The whole channel is copied: the source's first key at frame 0 and the added one at frame 5.
    EXPECT_EQ(target->f3DThickness.CountKeys(), 2);
    EXPECT_EQ(target->fInheritedStyleName, "Ink");
    // Unlike the effects, an inherited style is shared: both shapes point to the same K_Style.
    EXPECT_EQ(target->fInheritedStyle, &linked);
    EXPECT_FLOAT_EQ(mesh.GetPoint(0)->fWidth.GetValue(0), 1.5f);

    // Only the fill part: the line width stays, so the widths do too.
    K_Shape fillOnly;
    fillOnly.fMyStyle.fLineWidth = 7.0f;
    fillOnly.fMyStyle.fFillCol.SetValue(0, rgb_color{1, 1, 1, 255});
    // The last argument limits the copy to the fill. The source's line width of 7 is ignored, and
    // with it the width scaling.
    target->CopyStyleProperties(&fillOnly, false, true);
    EXPECT_EQ(target->fMyStyle.fFillCol.Value().r, 1);
    EXPECT_FLOAT_EQ(target->fMyStyle.fLineWidth, 3.0f);
    EXPECT_FLOAT_EQ(mesh.GetPoint(0)->fWidth.GetValue(0), 1.5f);

    // Copying a shape onto itself or from null leaves its line width alone.
    target->CopyStyleProperties(target, false, false);
    target->CopyStyleProperties(nullptr, false, false);
    EXPECT_FLOAT_EQ(target->fMyStyle.fLineWidth, 3.0f);
}

TEST_F(K_ShapeTest, PlainShapesLoseLinksBrushAndEffects)
{
    K_Style linked;
    K_Shape shape;
    shape.fInheritedStyleName = "A";
    shape.fInheritedStyle = &linked;
    shape.fInheritedStyleName2 = "B";
    // Name and pointer are cleared together. Save writes the stored name when no style is linked,
    // so a name left behind would return the link to the record.
    shape.RemoveStyles();
    EXPECT_TRUE(shape.fInheritedStyleName.IsEmpty());
    EXPECT_EQ(shape.fInheritedStyle, nullptr);
    EXPECT_TRUE(shape.fInheritedStyleName2.IsEmpty());

    shape.fInheritedStyle2 = &linked;
    shape.fMyStyle.fBrushName = "Brush002.png";
    shape.fMyStyle.SetSoftEdge(0.1f);
    shape.fMyStyle.SetStrokeSoftEdge(0.1f);
    // MakePlain goes further than RemoveStyles: besides the links it drops the brush and the
    // effects of the shape's own style.
    shape.MakePlain();
    EXPECT_EQ(shape.fInheritedStyle2, nullptr);
    EXPECT_TRUE(shape.fMyStyle.fBrushName.IsEmpty());
    EXPECT_EQ(shape.fMyStyle.fBrush, nullptr);
    EXPECT_EQ(shape.fMyStyle.fFillEffect1, nullptr);
    EXPECT_EQ(shape.fMyStyle.fLineEffect, nullptr);
}

TEST_F(K_ShapeTest, APlainShapeBindsToABrushNamedAfterwards)
{
    K_Brush* chalk = new K_Brush();
    chalk->fName = "Chalk.png";
    K_Brush* ink = new K_Brush();
    ink->fName = "Ink.png";
    // The brush list is shared beyond this test, which therefore ends with FreeBrushImages().
    BrushList().Add(chalk);
    BrushList().Add(ink);
    K_Shape shape;
    shape.fMyStyle.fBrushName = "Chalk.png";
    // ResolveBrush looks the name up in the list and points the style at the brush and its images.
    // The images are not copied, so these pointers depend on the brush staying alive.
    shape.fMyStyle.ResolveBrush();
    ASSERT_EQ(shape.fMyStyle.fBrushMaskImage, &chalk->fMaskImage);

    shape.MakePlain();
    // The image pointers must go along with the name and the brush. Left in place, they would
    // still show the chalk images after the style was given the ink brush.
    EXPECT_EQ(shape.fMyStyle.fBrushMaskImage, nullptr);
    EXPECT_EQ(shape.fMyStyle.fBrushTintImage, nullptr);
    shape.fMyStyle.fBrushName = "Ink.png";
    shape.fMyStyle.ResolveBrush();
    EXPECT_EQ(shape.fMyStyle.fBrush, ink);
    EXPECT_EQ(shape.fMyStyle.fBrushMaskImage, &ink->fMaskImage);
    EXPECT_EQ(shape.fMyStyle.fBrushTintImage, &ink->fTintImage);
    FreeBrushImages();
}

TEST_F(K_ShapeTest, PositionDependentEffectsAreFoundInAnyOfTheThreeStyles)
{
    K_Shape shape;
    EXPECT_FALSE(shape.HasPositionDependentStyles());
    shape.fMyStyle.SetSoftEdge(0.1f);
    // A soft edge does not count as position dependent, whereas the gradient used below does, in a
    // line effect as well as in a fill effect.
    EXPECT_FALSE(shape.HasPositionDependentStyles());
    K_Style second;
    second.fLineEffect = new SS_Gradient2();
    shape.fInheritedStyle2 = &second;
    EXPECT_TRUE(shape.HasPositionDependentStyles());
    // Unlinking the second style makes sure that the next result can come only from the shape's
    // own style.
    shape.fInheritedStyle2 = nullptr;
    shape.fMyStyle.fFillEffect2 = new SS_Gradient2();
    EXPECT_TRUE(shape.HasPositionDependentStyles());
}

TEST_F(K_ShapeTest, EdgesNamingNoSegmentAreRemoved)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    // The mesh holds only curve 0, with three points. Curve 1, curve -1 and segment -1 name
    // nothing.
    K_Shape* shape = AddShape({{0, 0}, {1, 0}, {0, 3}, {0, 2}, {-1, 0}, {0, -1}});
    shape->RemoveInvalidEdges();
    using Edge = std::pair<int32_t, int32_t>;
    // Segments are checked against the number of points, also on an open curve. Segment 2
    // therefore stays with three points, and segment 3 goes.
    EXPECT_EQ(Edges(*shape), (std::vector<Edge>{{0, 0}, {0, 2}}));
}

TEST_F(K_ShapeTest, TheRecordRoundTripsThroughMemoryWithTheHiddenFlag)
{
    K_Style linked;
    // The linked style's name differs from the name stored in the shape, to show which of them
    // Save writes: the linked style's current name. The second slot has no link, so its stored
    // name is written.
    linked.fName = "Renamed";
    K_Shape shape;
    shape.SetName("Wing");
    shape.fSelected = true;
    shape.fHidden = true;
    shape.fHasOutline = true;
    shape.fFillAllowed = false;
    shape.fEffectScale.SetValue(4, 2.0f);
    shape.fEffectOffset.SetValue(0, QV_Vector2(0.25f, -0.5f));
    shape.AppendEdge(2, 1, 0);
    shape.AppendEdge(2, 2, 1);
    shape.fInheritedStyleName = "Old name";
    shape.fInheritedStyle = &linked;
    shape.fInheritedStyleName2 = "Second";
    std::string text = test::WrittenText([&shape](QV_IoStream& stream) { shape.Save(stream); }, 1);
    // After the name come the selected and hidden flags, then fill and outline, and fFillAllowed
    // last.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "\t\"Wing\" true true true true false \n");
    // An edge line holds curve, segment and flags.
    EXPECT_NE(text.find("\t\t\t2 2 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\t\"Renamed\"\n\t\t\"Second\"\n\n"), std::string::npos) << text;

    QV_MemStream stream;
    test::FillStream(stream, text);
    K_Shape copy;
    // The base 3 is added to the curve numbers only, so curve 2 becomes 5 while segments 1 and 2
    // stay.
    ASSERT_TRUE(copy.Load(stream, 3));
    EXPECT_EQ(copy.Name(), "Wing");
    EXPECT_TRUE(copy.fSelected);
    EXPECT_TRUE(copy.fHidden);
    EXPECT_TRUE(copy.fHasOutline);
    EXPECT_FALSE(copy.fFillAllowed);
    EXPECT_EQ(copy.fEffectScale.CountKeys(), 2);
    using Edge = std::pair<int32_t, int32_t>;
    EXPECT_EQ(Edges(copy), (std::vector<Edge>{{5, 1}, {5, 2}}));
    EXPECT_EQ(copy.fEdgeFlags[1], 1);
    EXPECT_EQ(copy.fInheritedStyleName, "Renamed");
    // Load restores names, not pointers. The styles have to be looked up by name afterwards.
    EXPECT_EQ(copy.fInheritedStyle, nullptr);
    EXPECT_EQ(copy.fInheritedStyleName2, "Second");
}

TEST_F(K_ShapeTest, AFileKeepsNoHiddenFlag)
{
    test::TempFolder folder;
    std::string path = folder.Join("shape.txt");
    K_Shape shape;
    shape.fHidden = true;
    shape.fHasOutline = true;
    QV_FileStream out;
    ASSERT_EQ(out.Open(path.c_str(), false), 0);
    // The shape record does not carry its version, so the same number is set by hand for writing
    // and for reading.
    out.SetVersion(32);
    shape.Save(out);
    out.Close();
    // These 23 characters are the empty name and four flags. A memory stream would have the hidden
    // flag as a fifth, right after the selected one.
    EXPECT_EQ(test::ReadFile(path).substr(0, 23), "\"\" false true true true");

    QV_FileStream in;
    ASSERT_EQ(in.Open(path.c_str(), true), 0);
    in.SetVersion(32);
    K_Shape copy;
    // Setting the flag beforehand shows that Load resets it to false when the record has none,
    // instead of leaving the old value.
    copy.fHidden = true;
    ASSERT_TRUE(copy.Load(in, 0));
    EXPECT_FALSE(copy.fHidden);
    EXPECT_TRUE(copy.fHasFill);
    EXPECT_TRUE(copy.fHasOutline);
}

TEST_F(K_ShapeTest, OlderRecordsHoldPlainEffectValuesAndNoThickness)
{
    // Version 17: two numbers and a vector, no thickness block, no flags column, no hidden flag.
    std::string text = "\"Old\" false true false true 2 0.5 1 2 2 0 3 1 4 " + StyleRecord(17) + "\"\" \"\" 77";
    QV_MemStream stream;
    test::FillStream(stream, text, 17);
    K_Shape shape(0);
    // The extra key shows what a missing thickness block does: the channel returns to a single key
    // with the default 0.125, and the earlier value 3 is gone.
    shape.f3DThickness.SetValue(9, 3.0f);
    ASSERT_TRUE(shape.Load(stream, 0));
    EXPECT_FLOAT_EQ(shape.fEffectScale.GetValue(0), 2.0f);
    EXPECT_FLOAT_EQ(shape.fEffectRotation.GetValue(0), 0.5f);
    EXPECT_FLOAT_EQ(shape.fEffectOffset.GetValue(0).y, 2.0f);
    EXPECT_EQ(shape.f3DThickness.CountKeys(), 1);
    EXPECT_FLOAT_EQ(shape.f3DThickness.GetValue(9), 0.125f);
    using Edge = std::pair<int32_t, int32_t>;
    // The list "2 0 3 1 4" is a count and two pairs without flags.
    EXPECT_EQ(Edges(shape), (std::vector<Edge>{{0, 3}, {1, 4}}));
    int32_t next = 0;
    // The number 77 follows the record. Reading it next proves that Load consumed exactly the
    // fields of version 17.
    ASSERT_TRUE(stream.ReadInt(next));
    EXPECT_EQ(next, 77);

    // Before version 16 the effect values are defaults; before 12 a fill is always allowed.
    test::FillStream(stream, "\"Older\" false true false 1 0 0 " + StyleRecord(11) + "\"\" \"\"", 11);
    K_Shape older(0);
    // The record has only three flags, so the value true expected below has to be set by Load
    // itself.
    older.fFillAllowed = false;
    ASSERT_TRUE(older.Load(stream, 0));
    EXPECT_TRUE(older.fFillAllowed);
    EXPECT_FLOAT_EQ(older.fEffectScale.GetValue(0), 1.0f);
}

TEST_F(K_ShapeTest, TheFlagsColumnAndHiddenFlagArriveWithVersion19)
{
    // Version 18 already has channel blocks for the three effect values, where version 17 had
    // plain numbers. Neither 18 nor 19 has a block for the thickness.
    const std::string channels = kNumberBlock + " " + kNumberBlock + " " + kVectorBlock + " ";
    QV_MemStream stream;
    test::FillStream(stream, "\"A\" false true false true " + channels + "2 0 1 0 2 " + StyleRecord(18) + "\"\" \"\"", 18);
    K_Shape v18;
    ASSERT_TRUE(v18.Load(stream, 0));
    using Edge = std::pair<int32_t, int32_t>;
    // Without a flags column "2 0 1 0 2" is two pairs. Version 19 needs "2 0 1 1 0 2 0" for the
    // same edges, and the wrong width would mix flags with curve numbers.
    EXPECT_EQ(Edges(v18), (std::vector<Edge>{{0, 1}, {0, 2}}));
    EXPECT_FALSE(v18.fHidden);

    test::FillStream(stream,
                     "\"A\" false true true false true " + channels + "2 0 1 1 0 2 0 " + StyleRecord(19) + "\"\" \"\"", 19);
    K_Shape v19;
    ASSERT_TRUE(v19.Load(stream, 0));
    EXPECT_TRUE(v19.fHidden);
    EXPECT_EQ(Edges(v19), (std::vector<Edge>{{0, 1}, {0, 2}}));
    EXPECT_EQ(v19.fEdgeFlags[0], 1);
}

TEST_F(K_ShapeTest, EdgesTouchingLoosePointsAreFlaggedOnReading)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false);
    // Point 3 ends segment 2 but does not touch segment 0, so just one of the two edges should be
    // flagged. Both were given flag 0 when the shape was made.
    mesh.GetPoint(3)->fLoose = true;
    K_Shape* shape = AddShape({{0, 0}, {0, 2}});
    std::string text = test::WrittenText([shape](QV_IoStream& stream) { shape->Save(stream); });
    QV_MemStream stream;
    test::FillStream(stream, text);
    K_Shape copy;
    // The mesh has to be set before loading, since Load needs it to find the points of each edge.
    copy.fMesh = &mesh;
    ASSERT_TRUE(copy.Load(stream, 0));
    EXPECT_EQ(copy.fEdgeFlags[0], 0);
    EXPECT_EQ(copy.fEdgeFlags[1], K_Shape::EDGE_LOOSE);
}

TEST_F(K_ShapeTest, BrokenEdgeListsFailWithoutAllocatingForTheCount)
{
    // The cases are a negative count, a count of two billion followed by one edge, and a second
    // edge that is not a number.
    for (const char* edges : {"-1 ", "2000000000 0 1 0 ", "2 0 1 0 x"}) {
        QV_MemStream stream;
        test::FillStream(stream, "\"A\" false true false true " + kNumberBlock + " " + kNumberBlock + " " + kVectorBlock
                                     + " " + kNumberBlock + " " + edges);
        K_Shape shape;
        EXPECT_FALSE(shape.Load(stream, 0)) << edges;
        // Capacity has to follow the edges actually read, not the announced count, so a damaged
        // record cannot demand a huge allocation.
        EXPECT_LE(shape.EdgeCapacity(), 2 * 4096) << edges;
    }
}

TEST_F(K_ShapeTest, SetFrameMovesTheStyleColoursAndEffectChannels)
{
    K_Shape shape;
    shape.fEffectScale.SetValue(10, 3.0f);
    shape.fMyStyle.fFillCol.SetValue(10, rgb_color{0, 0, 0, 255});
    // One call moves the style's colours and all four shape channels, so Value() then reads from
    // the same frame everywhere. At frame 10 the scale is its key value 3.
    shape.SetFrame(10);
    EXPECT_EQ(shape.fEffectScale.GetCurFrame(), 10);
    EXPECT_EQ(shape.fEffectRotation.GetCurFrame(), 10);
    EXPECT_EQ(shape.fEffectOffset.GetCurFrame(), 10);
    EXPECT_EQ(shape.f3DThickness.GetCurFrame(), 10);
    EXPECT_EQ(shape.fMyStyle.fLineCol.GetCurFrame(), 10);
    EXPECT_FLOAT_EQ(shape.fEffectScale.Value(), 3.0f);
    EXPECT_EQ(shape.fMyStyle.fFillCol.Value().r, 0);
}
