// Curves: the control-point rule, arc length and its cache, structure upkeep, profile links and the record.
#include "lib_kavo/geometry/k_curve.h"

#include "framework/core/values/curvemath.h"
#include "framework/core/application/printscripterror.h"
#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/lib_kavo/geometry_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The interpretation rule and the recorded script errors live outside the fixture, so both SetUp
// and TearDown put them back. A test that switches to the legacy rule would otherwise change the
// control points computed by tests that run after it.
class KCurveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KavoGlobals::DefaultInterp = INTERP_SMOOTH;
        KavoGlobals::CurveInterpretation = CURVE_INTERP_V7;
        // The tests assert absolute error counts and read errors by index from 0, so the record
        // has to be empty when each one starts.
        ClearRecordedScriptErrors();
    }
    void TearDown() override
    {
        KavoGlobals::CurveInterpretation = CURVE_INTERP_V7;
        ClearRecordedScriptErrors();
    }

    K_Mesh mesh;
};

// The default tolerance suits values near 1. Floats near 10 are about 1e-6 apart, so tests that
// compute larger coordinates pass a wider one. A NaN fails the comparison as well.
void ExpectNear(const QV_Vector2& actual, float x, float y, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
}

// p[0] and p[3] are the ends of the segment, p[1] and p[2] the handles beside them. The array sits
// in a struct because a function cannot return a plain array by value.
struct Controls {
    QV_Vector2 p[4];
};

Controls ControlsOf(const K_Curve& curve, int32_t segment, bool renderForm)
{
    Controls controls;
    curve.CalcControlPoints(segment, controls.p, renderForm);
    return controls;
}

// Parses a hand-written or saved record. pointBase is added to each stored point index, so a
// record holding index 0 read with base 10 gives point 10. The result is false when the record is
// broken, and the version decides which parts of the record are expected.
bool ReadCurve(K_Curve& curve, const std::string& text, int32_t pointBase, int32_t version = 32)
{
    QV_MemStream stream;
    test::FillStream(stream, text, version);
    return curve.Load(stream, pointBase);
}

// Builds the text of a channel with a single key at frame 0. The value is passed as text and not
// as a float, so that comparing with a saved record is exact down to the digits. The indent is
// repeated on each line because the saved form indents the whole block.
std::string CurvatureBlock(const char* indent, const char* value)
{
    return std::string(indent) + "[\n" + indent + "\tkeys 1\n" + indent + "\t\t0 1 0.1 0.5 " + value + "\n" + indent +
           "]\n";
}

} // namespace

TEST_F(KCurveTest, ANewCurveIsEmptyOpenAndUnstroked)
{
    K_Curve curve;
    EXPECT_EQ(curve.GetNumPoints(), 0);
    EXPECT_EQ(curve.Capacity(), 16);
    EXPECT_FALSE(curve.fClosed);
    // Both default fractions lie outside 0 to 1, one below the start of the curve and one beyond
    // its end.
    EXPECT_FLOAT_EQ(curve.fStartPercent.GetValue(0), -0.1f);
    EXPECT_FLOAT_EQ(curve.fEndPercent.GetValue(0), 1.1f);
    EXPECT_EQ(curve.fProfileRepeat, 16);
    EXPECT_EQ(curve.fProfileLayerID, -1);
    EXPECT_EQ(curve.fProfileCurveID, -1);
    // A negative length marks the cache as not measured; zero could not serve, as it is a real
    // length for an empty curve.
    EXPECT_LT(curve.fCachedLength, 0.0f);
    // The channels exist up to the capacity, not just up to the point count, so a slot can be
    // taken into use without a null check.
    for (int32_t i = 0; i < curve.Capacity(); ++i)
        EXPECT_NE(curve.fCurvature[i], nullptr);
}

TEST_F(KCurveTest, AnOpenEndTakesItsHandleFromTheOtherEndsCurvature)
{
    K_Curve* curve = test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    Controls render = ControlsOf(*curve, 0, true);
    ExpectNear(render.p[0], 0, 0);
    // With points at 0, 1 and 2 and curvature 0.3, the inner point's handle is 1 - 0.3 = 0.7,
    // while the open end keeps a handle just 0.0001 from its point.
    ExpectNear(render.p[1], 0.0001f, 0);
    ExpectNear(render.p[2], 0.7f, 0);
    ExpectNear(render.p[3], 1, 0);
    // Editing turns the tiny handle into one a quarter of the way towards the other handle.
    Controls editing = ControlsOf(*curve, 0, false);
    // The quarter is measured from the end point itself: 0.25 * 0.7 = 0.175. Measured from the
    // tiny handle it would be 0.175075, which misses the tolerance.
    ExpectNear(editing.p[1], 0.175f, 0);
    ExpectNear(editing.p[2], 0.7f, 0);
    // The last segment mirrors the first.
    Controls last = ControlsOf(*curve, 1, true);
    ExpectNear(last.p[1], 1.3f, 0);
    ExpectNear(last.p[2], 1.9999f, 0);
}

// With two points there is no neighbour to bend towards, so the curvature has no influence: 0.001,
// 0.3 and 0.9 all give the same handles in both forms. The factor is 0.333333, so the first handle
// is (3 * 0.333333, 6 * 0.333333) = (0.999999, 1.999998).
TEST_F(KCurveTest, TwoPointsGiveAStraightSegmentWithHandlesAtTheThirds)
{
    for (float curvature : {0.001f, 0.3f, 0.9f}) {
        K_Mesh own;
        K_Curve* curve = test::MakeCurve(own, {{0, 0}, {3, 6}}, false, curvature);
        for (bool renderForm : {true, false}) {
            Controls controls = ControlsOf(*curve, 0, renderForm);
            ExpectNear(controls.p[1], 0.999999f, 1.999998f, 1e-5f);
            ExpectNear(controls.p[2], 2.000001f, 4.000002f, 1e-5f);
        }
    }
}

TEST_F(KCurveTest, PeakedPointsAreStraightForEditingAndNearlySharpForRendering)
{
    K_Curve* curve = test::MakeCurve(mesh, {{0, 0}, {1, 0}, {1, 1}}, false, K_Curve::PEAKED);
    Controls editing = ControlsOf(*curve, 0, false);
    ExpectNear(editing.p[1], 0.333333f, 0);
    ExpectNear(editing.p[2], 0.666667f, 0);
    Controls editing1 = ControlsOf(*curve, 1, false);
    ExpectNear(editing1.p[1], 1, 0.333333f);

    // Rendering: the end point's handle lies a third along (its neighbour is peaked), the
    // inner point's handle is 0.001 chord lengths along the blended tangent.
    Controls render = ControlsOf(*curve, 0, true);
    ExpectNear(render.p[1], 0.333333f, 0);
    // Both chords at the corner have length 1, so the blended tangent runs from the next point (1,
    // 1) to the previous one (0, 0). The handle therefore ends near (0.99929, -0.00071), just off
    // the corner.
    QV_Vector2 tangent = QV_Vector2(-1, -1).Norm();
    ExpectNear(render.p[2], 1 + 0.001f * tangent.x, 0.001f * tangent.y);
}

TEST_F(KCurveTest, TheLegacyRuleUsesTheNeighboursDirection)
{
    KavoGlobals::CurveInterpretation = CURVE_INTERP_LEGACY;
    // The mesh is created after the global has been switched, and it reports the legacy rule.
    // Creating it first would leave open which rule it follows.
    K_Mesh legacy;
    EXPECT_EQ(legacy.CurveInterpretation(), CURVE_INTERP_LEGACY);
    K_Curve* curve = test::MakeCurve(legacy, {{0, 0}, {1, 0}, {2, 1}}, false);
    Controls controls = ControlsOf(*curve, 0, true);
    ExpectNear(controls.p[1], 0.3f, 0);
    // The handle points from the next point (2, 1) towards the previous one (0, 0), whatever the
    // chord lengths are. Scaled by 0.3 and the chord length 1 it ends near (0.7317, -0.1342).
    QV_Vector2 back = QV_Vector2(-2, -1).Norm();
    ExpectNear(controls.p[2], 1 + 0.3f * back.x, 0.3f * back.y);
    // The editing form adds nothing under the legacy rule.
    Controls editing = ControlsOf(*curve, 0, false);
    ExpectNear(editing.p[1], controls.p[1].x, controls.p[1].y);

    // The same curve under the current rule blends the two sides instead.
    legacy.SetCurveInterpretation(CURVE_INTERP_V7);
    Controls current = ControlsOf(*curve, 0, true);
    ExpectNear(current.p[1], 0.0001f, 0);
    // The chords measure 1 and about 1.414, so the two rules give different tangents at the inner
    // point. The test asks for a visible difference and does not fix the blended direction.
    EXPECT_GT(std::fabs(current.p[2].y - controls.p[2].y), 0.01f);
}

// A chord of length zero has no direction. The handles must fall back to the point itself and not
// become NaN, in which case the comparison would fail.
TEST_F(KCurveTest, CoincidentPointsGiveHandlesOnThePoints)
{
    K_Curve* curve = test::MakeCurve(mesh, {{2, 2}, {2, 2}}, false);
    Controls controls = ControlsOf(*curve, 0, false);
    for (const QV_Vector2& point : controls.p)
        ExpectNear(point, 2, 2);
}

TEST_F(KCurveTest, AnimatedPositionsGiveTheControlPointsAtAFrame)
{
    K_Curve* curve = test::MakeCurve(mesh, {{0, 0}, {3, 0}}, false);
    curve->GetPoint(1)->fAnimPos.SetValue(10, QV_Vector2(3, 3));
    QV_Vector2 controls[4];
    // Evaluates the position channels at frame 10 without moving the points: the next call, which
    // uses the current positions, still finds the end at (3, 0).
    curve->CalcControlPointsAtFrame(0, controls, 10, false);
    ExpectNear(controls[3], 3, 3);
    ExpectNear(controls[1], 1, 1, 1e-5f);
    curve->CalcControlPoints(0, controls, false);
    ExpectNear(controls[3], 3, 0);

    // The value 9 is a marker. Segment 2 does not exist on a two-point curve, so the call reports
    // an error and p0 must still hold the marker afterwards.
    QV_Vector2 p0(9, 9), c1(9, 9), c2(9, 9), p3(9, 9);
    curve->GetControlPoints(2, p0, c1, c2, p3, true);
    ExpectNear(p0, 9, 9);
    ASSERT_EQ(RecordedScriptErrorCount(), 1);
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "K_Curve:GetControlPoints - out of range");
    curve->GetControlPoints(0, p0, c1, c2, p3, true);
    ExpectNear(c1, 1, 0, 1e-5f);
}

TEST_F(KCurveTest, PointsOnASegmentFollowTheBezierAndTheClosestSampleWins)
{
    K_Curve* curve = test::MakeCurve(mesh, {{0, 0}, {10, 0}}, false);
    ExpectNear(curve->PointOnSegment(0, 0.5f, false), 5, 0, 1e-5f);
    // An exact projection would give x = 3.02. The answer 3 shows that the result is one of a set
    // of samples along the segment, here the one at t = 0.3, since the handles at the thirds make
    // x equal to 10t.
    ExpectNear(curve->ClosestPointOnSegment(0, QV_Vector2(3.02f, 4), false), 3, 0, 1e-4f);
    // Nothing within 1000 units: (0, 0).
    ExpectNear(curve->ClosestPointOnSegment(0, QV_Vector2(5000, 0), false), 0, 0);
}

// The queries that have no neutral value of their own give false or (0, 0) for a segment
// outside 0 to count-1, and an empty curve has none at all.
TEST_F(KCurveTest, SegmentQueriesOutsideTheCurveReportAndGiveTheNeutralValue)
{
    // The points avoid the origin and are both selected, so neither (0, 0) nor false could be a
    // correct answer taken from the wrong segment.
    K_Curve* curve = test::MakeCurve(mesh, {{1, 1}, {10, 1}}, false);
    curve->GetPoint(0)->fSelected = true;
    curve->GetPoint(1)->fSelected = true;
    K_Curve empty;
    // Covers the first index past the end, a negative index, and an empty curve, where even
    // segment 0 is out of range.
    const struct {
        const K_Curve* curve;
        int32_t segment;
    } cases[] = {{curve, 2}, {curve, -1}, {&empty, 0}};
    for (const auto& c : cases) {
        // Each case makes three calls and expects three errors in call order, so the errors of the
        // case before must be gone.
        ClearRecordedScriptErrors();
        EXPECT_FALSE(c.curve->IsSegmentSelected(c.segment)) << c.segment;
        ExpectNear(c.curve->PointOnSegment(c.segment, 0.0f, false), 0, 0);
        ExpectNear(c.curve->ClosestPointOnSegment(c.segment, QV_Vector2(1, 1), true), 0, 0);
        ASSERT_EQ(RecordedScriptErrorCount(), 3) << c.segment;
        EXPECT_STREQ(RecordedScriptError(0).Buffer(), "K_Curve:IsSegmentSelected - out of range");
        EXPECT_STREQ(RecordedScriptError(1).Buffer(), "K_Curve:PointOnSegment - out of range");
        EXPECT_STREQ(RecordedScriptError(2).Buffer(), "K_Curve:ClosestPointOnSegment - out of range");
    }
    // The wrapping segment of the open curve still joins its two points.
    ClearRecordedScriptErrors();
    // Segment 1 starts at the last point and leads back to the first. These queries accept it
    // although the curve is open, so their upper limit is the point count and not the count less
    // one.
    EXPECT_TRUE(curve->IsSegmentSelected(1));
    ExpectNear(curve->PointOnSegment(1, 0.0f, false), 10, 1);
    EXPECT_EQ(RecordedScriptErrorCount(), 0);
}

TEST_F(KCurveTest, SegmentLengthsAreFourChordsOfTheEditingForm)
{
    K_Curve* curve = test::MakeCurve(mesh, {{0, 0}, {10, 0}}, false);
    EXPECT_FLOAT_EQ(curve->SegmentLength(0), 10.0f);
    // Unlike the selection and position queries, the length treats the wrapping segment of an open
    // curve as out of range: it reports and gives 0, so nothing is added to the total for it.
    EXPECT_FLOAT_EQ(curve->SegmentLength(1), 0.0f);
    ASSERT_EQ(RecordedScriptErrorCount(), 1);
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "K_Curve:SegmentLength - out of range");

    // A quarter circle's Bezier measured by four chords comes out a little short of the arc.
    K_Curve* round = test::MakeCurve(mesh, {{0, 0}, {1, 1}, {2, 0}}, false);
    QV_Vector2 controls[4];
    // The editing form is needed here. The render form puts the open end's handle almost on the
    // point, which gives another curve and another length.
    round->CalcControlPoints(0, controls, false);
    float chords = 0.0f;
    QV_Vector2 previous = controls[0];
    // Samples at steps of a quarter and adds the straight distances between them, the same measure
    // SegmentLength is expected to use. Changing the number of steps there changes the lengths and
    // all percent positions built on them.
    for (float t : {0.25f, 0.5f, 0.75f, 1.0f}) {
        QV_Vector2 sample = BezierPoint(controls[0], controls[1], controls[2], controls[3], t);
        chords += (sample - previous).Mag();
        previous = sample;
    }
    EXPECT_NEAR(round->SegmentLength(0), chords, 1e-5f);
}

TEST_F(KCurveTest, TheLengthCacheLastsUntilTheCurveChangesOrTheLayerMovesOn)
{
    MeshLayer layer;
    K_Curve* curve = test::MakeCurve(layer.fMesh, {{0, 0}, {4, 0}}, false);
    EXPECT_FLOAT_EQ(curve->CurveLength(), 4.0f);
    // Moving a point alone keeps the cache.
    curve->GetPoint(1)->fPos = QV_Vector2(8, 0);
    EXPECT_FLOAT_EQ(curve->CurveLength(), 4.0f);
    EXPECT_FLOAT_EQ(curve->SegmentLength(0), 4.0f);
    // The frame change puts the point where its channel says.
    curve->GetPoint(1)->fAnimPos.SetValue(0, QV_Vector2(8, 0));
    layer.SetCurFrame(3);
    EXPECT_NEAR(curve->CurveLength(), 8.0f, 1e-5f);

    curve->AddPoint(layer.fMesh.NewPoint(QV_Vector2(9, 0), 0), 2, 0);
    EXPECT_LT(curve->fCachedLength, 0.0f);
    EXPECT_NEAR(curve->CurveLength(), 9.0f, 1e-5f);
    curve->DeletePoint(2);
    EXPECT_LT(curve->fCachedLength, 0.0f);
    // Fills the cache again so that the checks below have something to lose: saving must keep it,
    // loading must drop it.
    curve->CurveLength();
    std::string text = test::WrittenText([&](QV_IoStream& stream) { curve->Save(stream); });
    EXPECT_GE(curve->fCachedLength, 0.0f);
    ASSERT_TRUE(ReadCurve(*curve, text, 0));
    EXPECT_LT(curve->fCachedLength, 0.0f);
}

TEST_F(KCurveTest, PercentLocationsWalkTheSegmentsByLength)
{
    K_Curve* square = test::MakeCurve(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    // The four segments of the square are alike, so half the length is two whole segments and ends
    // on the third point, however much the sides bulge.
    ExpectNear(square->GetPercentLocation(0.5f, false), 1, 1, 1e-4f);
    // On a closed curve the full length leads through the closing segment back to the first point;
    // on the open line below it ends on the last point.
    ExpectNear(square->GetPercentLocation(1.0f, false), 0, 0);
    ExpectNear(square->GetPercentLocation(0.0f, true), 0, 0);

    K_Curve* line = test::MakeCurve(mesh, {{0, 0}, {1, 0}, {3, 0}, {4, 0}}, false, K_Curve::PEAKED);
    ExpectNear(line->GetPercentLocation(1.0f, false), 4, 0);
    // The segments measure 1, 2 and 1, in total 4. Half of that is 2, which lies 1 into the second
    // segment of length 2, so its local position is 0.5 and x is 2.
    ExpectNear(line->GetPercentLocation(0.5f, false), 2, 0, 1e-5f);
    // The tangent is a small step along the curve and not a unit vector: 0.0008 is 0.0002 of the
    // length 4. Callers that need a direction have to normalise it.
    ExpectNear(line->GetPercentTangent(0.5f, false), 0.0008f, 0, 1e-5f);

    float start = 0.0f;
    float end = 0.0f;
    // Segment 1 covers the stretch from 1 to 3 of the total 4, hence 0.25 to 0.75.
    line->GetSegmentRange(1, start, end);
    EXPECT_FLOAT_EQ(start, 0.25f);
    EXPECT_FLOAT_EQ(end, 0.75f);
    // Another index only divides what was passed in.
    start = 2.0f;
    end = 4.0f;
    line->GetSegmentRange(3, start, end);
    EXPECT_FLOAT_EQ(start, 0.5f);
    EXPECT_FLOAT_EQ(end, 1.0f);
}

TEST_F(KCurveTest, ACurveOfNoLengthGivesZeroRangesAndItsFirstPoint)
{
    // All points coincide, so the total length is 0 and any share of it would be a division by
    // zero. The ranges must become 0 whatever was passed in, and the location falls back to the
    // first point.
    K_Curve* curve = test::MakeCurve(mesh, {{5, 5}, {5, 5}, {5, 5}}, true);
    float start = 0.3f;
    float end = 0.6f;
    curve->GetSegmentRange(1, start, end);
    EXPECT_EQ(start, 0.0f);
    EXPECT_EQ(end, 0.0f);
    ExpectNear(curve->GetPercentLocation(0.5f, true), 5, 5);
    QV_Vector2 tangent = curve->GetPercentTangent(0.5f, false);
    EXPECT_FALSE(std::isnan(tangent.x) || std::isnan(tangent.y));

    K_Curve empty;
    ExpectNear(empty.GetPercentLocation(0.5f, false), 0, 0);
    EXPECT_EQ(empty.CurveLength(), 0.0f);
}

TEST_F(KCurveTest, AddPointShiftsTheMembershipsAboveTheNewPosition)
{
    K_Curve* curve = test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    K_Point* first = curve->GetPoint(0);
    K_Point* last = curve->GetPoint(2);
    K_Point* added = mesh.NewPoint(QV_Vector2(-1, 0), 7);
    // Membership is kept on both sides: the curve lists its points, and each point stores its
    // positions on curves. Inserting at 0 must raise the stored positions too, here from 0 to 1
    // and from 2 to 3, or the two sides disagree.
    curve->AddPoint(added, 0, 7);
    ASSERT_EQ(curve->GetNumPoints(), 4);
    EXPECT_EQ(curve->GetPoint(0), added);
    EXPECT_EQ(first->fCurvePositions[0], 1);
    EXPECT_EQ(last->fCurvePositions[0], 3);
    EXPECT_TRUE(added->IsPointOnCurve(0, 0));
    // Its curvature holds 0.3 keyed only at the frame.
    AnimVal* curvature = curve->GetCurvature(0);
    ASSERT_EQ(curvature->CountKeys(), 1);
    EXPECT_EQ(curvature->GetKeyWhen(0), 7);
    EXPECT_FLOAT_EQ(curvature->GetValue(7), 0.3f);

    // At the count it appends.
    K_Point* appended = mesh.NewPoint(QV_Vector2(3, 0), 0);
    curve->AddPoint(appended, 4, 0);
    EXPECT_EQ(curve->GetPoint(4), appended);
    EXPECT_EQ(mesh.BlockReferencesValid(0, mesh.GetNumPoints(), 0, mesh.GetNumCurves()), true);

    // The curve now has five points, so position 5 would still append and 6 is the first one
    // refused. A refused point must leave the count alone.
    curve->AddPoint(appended, 6, 0);
    ASSERT_EQ(RecordedScriptErrorCount(), 1);
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "K_Curve:AddPoint - out of range");
    EXPECT_EQ(curve->GetNumPoints(), 5);
}

TEST_F(KCurveTest, TheArraysGrowByDoublingAndKeepEverySlotFilled)
{
    K_Curve* curve = mesh.AddCurve();
    // Seventeen points are one more than the initial 16 slots, which forces one doubling to 32.
    // The mesh hands out indices in order, so slot i holds point i, and slots from 17 on are
    // checked for their channel alone.
    for (int32_t i = 0; i < 17; ++i)
        curve->AddPoint(mesh.NewPoint(QV_Vector2(static_cast<float>(i), 0), 0), i, 0);
    EXPECT_EQ(curve->Capacity(), 32);
    for (int32_t i = 0; i < 32; ++i) {
        EXPECT_NE(curve->fCurvature[i], nullptr);
        EXPECT_TRUE(i >= 17 || curve->fPointIDs[i] == i);
    }
    EXPECT_EQ(mesh.BlockReferencesValid(0, mesh.GetNumPoints(), 0, mesh.GetNumCurves()), true);
}

TEST_F(KCurveTest, DeletingPointsMovesTheChannelsAndOpensASmallClosedCurve)
{
    K_Curve* curve = test::MakeCurve(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    curve->SetCurvature(2, 0.7f, 0);
    curve->SetSegmentOn(2, false);
    // Kept to compare identity. The channel of the deleted point is moved to the slot that falls
    // free, slot 3, so the rule that no slot is null holds after a deletion.
    AnimVal* deleted = curve->GetCurvature(1);
    curve->DeletePoint(1);
    EXPECT_EQ(curve->GetNumPoints(), 3);
    EXPECT_TRUE(curve->fClosed);
    // Position 2 has moved down to 1, and its curvature and segment flag must move with it.
    EXPECT_FLOAT_EQ(curve->GetCurvature(1, 0), 0.7f);
    EXPECT_FALSE(curve->IsSegmentOn(1));
    EXPECT_EQ(curve->fCurvature[3].get(), deleted);
    // Going from three points to two opens the curve; at three it was still closed.
    curve->DeletePoint(2);
    EXPECT_FALSE(curve->fClosed);
    curve->DeletePoint(5);
    ASSERT_EQ(RecordedScriptErrorCount(), 1);
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "K_Curve:DeletePoint - out of range");
}

TEST_F(KCurveTest, OutOfRangeAccessReportsAndReturnsTheNeutralValue)
{
    K_Curve* curve = test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    // These two accessors wrap their index on a curve with points: -1 is the last of three, and 4
    // modulo 3 is 1. They report an error when the curve is empty, while the calls that take a
    // frame or a flag refuse any index outside the curve.
    EXPECT_EQ(curve->GetPoint(-1), curve->GetPoint(2));
    EXPECT_EQ(curve->GetCurvature(4), curve->GetCurvature(1));
    EXPECT_FLOAT_EQ(curve->GetCurvature(3, 0), 0.3f);
    curve->SetCurvature(3, 0.1f, 0);
    EXPECT_FALSE(curve->IsSegmentOn(3));
    curve->SetSegmentOn(-1, false);
    K_Curve empty;
    EXPECT_EQ(empty.GetPoint(0), nullptr);
    EXPECT_EQ(empty.GetCurvature(0), nullptr);
    const char* expected[] = {"K_Curve:GetCurvature - out of range", "K_Curve:SetCurvature - out of range",
                              "K_Curve:IsSegmentOn - out of range", "K_Curve:SetSegmentOn - out of range",
                              "K_Curve:Point - out of range", "K_Curve:Curvature - out of range"};
    // Six errors in call order also prove that the two wrapping calls at the top reported nothing.
    ASSERT_EQ(RecordedScriptErrorCount(), 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_STREQ(RecordedScriptError(i).Buffer(), expected[i]);
}

TEST_F(KCurveTest, SegmentQueriesLookAtBothEndPoints)
{
    K_Curve* open = test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    EXPECT_TRUE(open->IsPointOnSegment(1, 2));
    EXPECT_TRUE(open->IsPointOnSegment(1, 1));
    // The end of the last position wraps to 0 only on a closed curve.
    EXPECT_FALSE(open->IsPointOnSegment(2, 0));
    open->fClosed = true;
    EXPECT_TRUE(open->IsPointOnSegment(2, 0));
    EXPECT_FALSE(open->IsPointOnSegment(3, 0));
    open->fClosed = false;

    for (int32_t i = 0; i < 3; ++i)
        open->GetPoint(i)->fSelected = false;
    EXPECT_FALSE(open->IsPartiallySelected());
    open->GetPoint(0)->fSelected = true;
    open->GetPoint(1)->fSelected = true;
    EXPECT_TRUE(open->IsSegmentSelected(0));
    EXPECT_FALSE(open->IsSegmentSelected(1));
    EXPECT_TRUE(open->IsPartiallySelected());
    EXPECT_FALSE(open->IsSelected());
    // Point 1 is selected and point 2 is now loose, and that pair marks segment 1. Segment 0 has
    // two selected ends but no loose one, so it is not marked.
    open->GetPoint(2)->fLoose = true;
    EXPECT_TRUE(open->IsSegmentMarked(1));
    EXPECT_FALSE(open->IsSegmentMarked(0));
    // With no points there is none that is unselected, so an empty curve counts as selected.
    EXPECT_TRUE(K_Curve().IsSelected());
}

TEST_F(KCurveTest, SegmentWidthsFillNegativeAnimatedWidthsFromTheReference)
{
    K_Curve* curve = test::MakeCurve(mesh, {{0, 0}, {1, 0}}, false);
    K_Point* start = curve->GetPoint(0);
    K_Point* end = curve->GetPoint(1);
    start->fWidth.SetValue(0, 2.0f);
    start->fWidth.SetCurFrame(0);
    end->fWidth.SetValue(10, 4.0f);
    end->fWidth.SetCurFrame(0);
    float startWidth = 0.0f;
    float endWidth = 0.0f;
    // The start has a usable width of 2, so the reference 3 must not replace it. The end is still
    // negative at frame 0 and takes the reference.
    curve->GetSegmentWidths(0, startWidth, endWidth, 3.0f);
    EXPECT_FLOAT_EQ(startWidth, 2.0f);
    // Two keys: evaluated with the reference, which replaces the -1 at frame 0.
    EXPECT_FLOAT_EQ(endWidth, 3.0f);
}

TEST_F(KCurveTest, TheCurveRecordIsWrittenAndReadBackWithThePointBase)
{
    K_Curve* curve = test::MakeCurve(mesh, {{0, 0}, {1, 0}}, false);
    curve->SetSegmentOn(1, false);
    std::string text = test::WrittenText([&](QV_IoStream& stream) { curve->Save(stream); });
    // After the count and the closed flag come profile layer, profile curve and repeat. Each point
    // then has its index, its segment flag and its curvature, and the two stroke fractions close
    // the record.
    std::string expected = "2 false\n-1 -1 16\n\t0 true\n" + CurvatureBlock("\t", "0.3") + "\t1 false\n" +
                           CurvatureBlock("\t", "0.3") + CurvatureBlock("\t", "-0.1") + CurvatureBlock("\t", "1.1");
    EXPECT_EQ(text, expected);

    K_Curve copy;
    ASSERT_TRUE(ReadCurve(copy, text, 10));
    EXPECT_EQ(copy.GetNumPoints(), 2);
    EXPECT_EQ(copy.Capacity(), 4);
    EXPECT_EQ(copy.fPointIDs[0], 10);
    EXPECT_EQ(copy.fPointIDs[1], 11);
    EXPECT_FALSE(copy.IsSegmentOn(1));

    // Base 0 leaves the indices as they were, which is needed for the second save to give the same
    // text.
    K_Curve same;
    ASSERT_TRUE(ReadCurve(same, text, 0));
    EXPECT_EQ(test::WrittenText([&](QV_IoStream& stream) { same.Save(stream); }), text);
}

TEST_F(KCurveTest, AVersion19RecordHasNoProfileLineAndNoStrokeFractions)
{
    std::string text = "2 true\n\t3 true\n" + CurvatureBlock("\t", "0.001") + "\t4 true\n" + CurvatureBlock("\t", "0.3");
    K_Curve curve;
    // Set to values other than the defaults, so the checks below show that reading an old record
    // resets them and does not merely leave them alone.
    curve.fProfileRepeat = 3;
    curve.fProfileCurveID = 2;
    ASSERT_TRUE(ReadCurve(curve, text, 1, 19));
    EXPECT_EQ(curve.fProfileLayerID, -1);
    EXPECT_EQ(curve.fProfileCurveID, -1);
    EXPECT_EQ(curve.fProfileRepeat, 16);
    EXPECT_TRUE(curve.fClosed);
    EXPECT_EQ(curve.fPointIDs[0], 4);
    EXPECT_FLOAT_EQ(curve.GetCurvature(0, 0), 0.001f);
    EXPECT_FLOAT_EQ(curve.fEndPercent.GetValue(0), 1.1f);
}

TEST_F(KCurveTest, BrokenCurveRecordsFailToRead)
{
    std::string block = CurvatureBlock("", "0.3");
    // Each text has one defect: a negative count, fewer points than announced, a negative point
    // index, a flag that is no boolean, a profile line one number short, and a stroke fraction
    // block that breaks off.
    const std::string texts[] = {
        "-1 false\n-1 -1 16\n",
        "2 false\n-1 -1 16\n0 true\n" + block,
        "1 false\n-1 -1 16\n-4 true\n" + block,
        "1 false\n-1 -1 16\n0 maybe\n" + block,
        "1 false\n-1 16\n",
        "1 false\n-1 -1 16\n0 true\n" + block + "[\n",
    };
    for (const std::string& text : texts) {
        K_Curve curve;
        EXPECT_FALSE(ReadCurve(curve, text, 0)) << text;
    }
}

TEST_F(KCurveTest, AProfileInTheOwnMeshIsResolvedByIndex)
{
    K_Curve* curve = test::MakeCurve(mesh, {{0, 0}, {1, 0}}, false);
    K_Curve* profile = test::MakeCurve(mesh, {{0, 0}, {0, 1}, {1, 1}}, false);
    curve->SetProfileCurve(nullptr, profile);
    EXPECT_EQ(curve->fProfileCurveID, 1);
    EXPECT_EQ(curve->fProfileLayerID, -1);
    EXPECT_EQ(curve->GetProfileCurve(nullptr), profile);

    // After a read only the index is known.
    curve->fProfileCurve = nullptr;
    EXPECT_EQ(curve->GetProfileCurve(nullptr), profile);
    // A closed curve is refused as a profile, even though the pointer to it is already known.
    profile->fClosed = true;
    EXPECT_EQ(curve->GetProfileCurve(nullptr), nullptr);
    curve->fProfileCurveID = 5;
    curve->fProfileCurve = nullptr;
    EXPECT_EQ(curve->GetProfileCurve(nullptr), nullptr);
    curve->fProfileCurveID = -1;
    EXPECT_EQ(curve->GetProfileCurve(nullptr), nullptr);
}

TEST_F(KCurveTest, AProfileInAnotherLayerIsWrittenAndFoundByItsDepthFirstNumber)
{
    KavoDoc document;
    GroupLayer* group = new GroupLayer;
    MeshLayer* holder = new MeshLayer;
    MeshLayer* other = new MeshLayer;
    document.AddLayer(group);
    group->AddLayer(new MeshLayer);
    group->AddLayer(holder);
    document.AddLayer(other);
    K_Curve* profile = test::MakeCurve(holder->fMesh, {{0, 0}, {1, 1}}, false);
    K_Curve* curve = test::MakeCurve(other->fMesh, {{0, 0}, {2, 0}}, false);

    // Stores the layer pointer and the curve's index. The layer number stays at -1 until a save
    // with a document attached works it out.
    curve->SetProfileCurve(holder, profile);
    EXPECT_EQ(curve->fProfileCurveID, 0);
    EXPECT_EQ(curve->fProfileLayerID, -1);

    // Without a document being written the number stays as it is.
    std::string unwritten = test::WrittenText([&](QV_IoStream& stream) { curve->Save(stream); });
    EXPECT_NE(unwritten.find("\n-1 0 16\n"), std::string::npos);
    std::string text = test::WrittenText([&](QV_IoStream& stream) {
        // The document must be attached to the stream before Save, which needs it to number the
        // layers. The result 2 means two layers are visited before the holder, and the group takes
        // a number of its own.
        KavoDoc::SetWritingDocument(stream, &document);
        curve->Save(stream);
    });
    EXPECT_NE(text.find("\n2 0 16\n"), std::string::npos);

    K_Curve* copy = other->fMesh.AddCurve();
    ASSERT_TRUE(ReadCurve(*copy, text, 0));
    EXPECT_EQ(copy->fProfileLayer, nullptr);
    // The copy knows just the number 2. The lookup walks the document to that layer and keeps the
    // pointer it finds, as the next check shows.
    EXPECT_EQ(copy->GetProfileCurve(&document), profile);
    EXPECT_EQ(copy->fProfileLayer, holder);

    // A layer that is not a vector layer names no profile curve.
    curve->SetProfileCurve(group, profile);
    EXPECT_EQ(curve->fProfileCurveID, -1);
    EXPECT_EQ(curve->GetProfileCurve(&document), nullptr);

    // A layer no longer in the document gives none.
    MeshLayer outside;
    K_Curve* outsideProfile = test::MakeCurve(outside.fMesh, {{0, 0}, {1, 0}}, false);
    curve->SetProfileCurve(&outside, outsideProfile);
    EXPECT_EQ(curve->fProfileCurveID, 0);
    EXPECT_EQ(curve->GetProfileCurve(&document), nullptr);
}
