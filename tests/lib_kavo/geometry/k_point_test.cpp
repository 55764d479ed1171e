// Mesh points: construction keys, curve memberships, end points and the point record.
#include "lib_kavo/geometry/k_point.h"

#include "framework/core/application/printscripterror.h"
#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/lib_kavo/geometry_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The list of recorded script errors is shared by all tests, so it is emptied before and after
// each one. The exact error counts below hold only from an empty list. The default interpolation
// is global too and is set again before each test, but not put back afterwards.
class KPointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KavoGlobals::DefaultInterp = INTERP_SMOOTH;
        ClearRecordedScriptErrors();
    }
    void TearDown() override { ClearRecordedScriptErrors(); }
};

// Loads the text as one point record of the given format version and hands back the result of
// Load, so a test can check failure as well as content. Load adds curveBase to each curve index it
// reads.
bool ReadPoint(K_Point& point, const std::string& text, int32_t curveBase, int32_t version = 32)
{
    QV_MemStream stream;
    test::FillStream(stream, text, version);
    return point.Load(stream, curveBase);
}

} // namespace

TEST_F(KPointTest, APointBuiltAtAFrameIsKeyedOnlyThere)
{
    // Frame 12 shows that the first key goes to the frame passed in, with no extra key at frame 0.
    for (int32_t frame : {0, 12}) {
        K_Point point(frame);
        ASSERT_EQ(point.fAnimPos.CountKeys(), 1);
        EXPECT_EQ(point.fAnimPos.GetKeyWhen(0), frame);
        ASSERT_EQ(point.fWidth.CountKeys(), 1);
        EXPECT_EQ(point.fWidth.GetKeyWhen(0), frame);
        // A new point has width -1. K_Shape::ScalePointWidths leaves such non-positive values
        // alone, so scaling must not be expected to change it.
        EXPECT_FLOAT_EQ(point.fWidth.GetValue(frame), -1.0f);
        EXPECT_TRUE(point.fWidth.WidthFlag());
        EXPECT_EQ(point.fParent, -2);
        EXPECT_EQ(point.fAnimPos.GetCurFrame(), frame);
        EXPECT_FALSE(point.fSelected);
        EXPECT_EQ(point.GetNumCurves(), 0);
    }
}

TEST_F(KPointTest, SetPosMovesTheCurrentPositionOnlyAtTheCurrentFrame)
{
    K_Point point(0);
    point.SetPos(QV_Vector2(3, 4), 10);
    // The point is still at frame 0, so the key for frame 10 goes into the channel and fPos keeps
    // its old value. Only a SetPos at the current frame, as in the next call, updates both.
    EXPECT_FLOAT_EQ(point.fPos.x, 0.0f);
    EXPECT_FLOAT_EQ(point.fAnimPos.GetValue(10).x, 3.0f);
    point.SetPos(QV_Vector2(5, 6), 0);
    EXPECT_FLOAT_EQ(point.fPos.x, 5.0f);
    EXPECT_FLOAT_EQ(point.fPos.y, 6.0f);
}

TEST_F(KPointTest, GetCurveWrapsTheMembershipIndexBothWays)
{
    K_Mesh mesh;
    K_Curve* curves[3] = {mesh.AddCurve(), mesh.AddCurve(), mesh.AddCurve()};
    K_Point point(0);
    point.fMesh = &mesh;
    // Positions 10 to 12 differ from the membership indices 0 to 2, so the position returned shows
    // which membership was chosen.
    for (int32_t i = 0; i < 3; ++i)
        point.AddCurve(curves[i], 10 + i);
    EXPECT_EQ(point.fCurveIDs[2], 2);

    int32_t position = -5;
    // The index is taken round the three memberships: -1 becomes 2, 4 becomes 1, and -7 becomes 2
    // because -7 + 9 = 2. The last case needs more than one turn, so adding the count once would
    // not be enough.
    EXPECT_EQ(point.GetCurve(-1, position), curves[2]);
    EXPECT_EQ(position, 12);
    EXPECT_EQ(point.GetCurve(4, position), curves[1]);
    EXPECT_EQ(position, 11);
    EXPECT_EQ(point.GetCurve(-7, position), curves[2]);
    EXPECT_EQ(RecordedScriptErrorCount(), 0);

    K_Point lone(0);
    lone.fMesh = &mesh;
    // With no memberships there is nothing to wrap into, so the call returns null and reports an
    // error instead of wrapping.
    EXPECT_EQ(lone.GetCurve(0, position), nullptr);
    ASSERT_EQ(RecordedScriptErrorCount(), 1);
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "K_Point:Curve - out of range");
}

TEST_F(KPointTest, MembershipsAreFoundAddedAndDeleted)
{
    K_Mesh mesh;
    K_Curve* curve = mesh.AddCurve();
    K_Curve foreign;
    K_Point point(0);
    point.fMesh = &mesh;
    point.AddCurve(curve, 4);
    point.AddCurve(&foreign, 1);
    // A curve the mesh does not hold has no index, so -1 is stored, yet the membership itself is
    // kept.
    EXPECT_EQ(point.fCurveIDs[1], -1);

    EXPECT_TRUE(point.IsPointOnCurve(0));
    // With a second argument, the position on the curve has to match as well as the curve index.
    EXPECT_TRUE(point.IsPointOnCurve(0, 4));
    EXPECT_FALSE(point.IsPointOnCurve(0, 3));
    EXPECT_FALSE(point.IsPointOnCurve(1));

    // The argument is a place in the membership list. Curve indices and positions are parallel
    // arrays and must shrink together: position 1 of the foreign curve moves to the front, and
    // place 1 is then past the end.
    point.DeleteCurve(0);
    ASSERT_EQ(point.GetNumCurves(), 1);
    EXPECT_EQ(point.fCurvePositions[0], 1);
    point.DeleteCurve(1);
    EXPECT_EQ(point.GetNumCurves(), 1);
    ASSERT_EQ(RecordedScriptErrorCount(), 1);
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "K_Point:DeleteCurve - out of range");
}

TEST_F(KPointTest, EndpointsAreTheEndsOfExactlyOneOpenCurve)
{
    K_Mesh mesh;
    K_Curve* open = test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, false);
    // Starting from -5 shows that the call writes both results, also when it has no edge to
    // report.
    int32_t curveIndex = -5;
    int32_t segment = -5;
    open->GetPoint(5)->GetEndpointEdge(curveIndex, segment);
    // Six points on an open curve make segments 0 to 4. The last point, 5, therefore belongs to
    // segment 4, and the first point to segment 0.
    EXPECT_EQ(curveIndex, 0);
    EXPECT_EQ(segment, 4);
    open->GetPoint(0)->GetEndpointEdge(curveIndex, segment);
    EXPECT_EQ(segment, 0);
    EXPECT_TRUE(open->GetPoint(0)->IsEndpoint());
    EXPECT_TRUE(open->GetPoint(5)->IsEndpoint());
    EXPECT_FALSE(open->GetPoint(2)->IsEndpoint());
    open->GetPoint(2)->GetEndpointEdge(curveIndex, segment);
    EXPECT_EQ(curveIndex, -1);
    EXPECT_EQ(segment, -1);

    K_Curve* closed = test::MakeCurve(mesh, {{0, 1}, {1, 1}, {1, 2}}, true);
    EXPECT_FALSE(closed->GetPoint(0)->IsEndpoint());
    EXPECT_FALSE(closed->GetPoint(2)->IsEndpoint());

    // A point that ends two open curves is a junction, not an end point.
    K_Curve* second = mesh.AddCurve();
    second->AddPoint(open->GetPoint(5), 0, 0);
    second->AddPoint(mesh.NewPoint(QV_Vector2(6, 1), 0), 1, 0);
    EXPECT_FALSE(open->GetPoint(5)->IsEndpoint());
}

TEST_F(KPointTest, SetCurvatureReachesEveryCurveThroughThePoint)
{
    K_Mesh mesh;
    K_Curve* first = test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    K_Point* shared = first->GetPoint(1);
    K_Curve* second = mesh.AddCurve();
    second->AddPoint(mesh.NewPoint(QV_Vector2(1, -1), 0), 0, 0);
    second->AddPoint(shared, 1, 0);
    // The value is set at frame 4 on each curve the point belongs to, at the point's own position
    // there. Curvature is kept by curve and position, so point 0 of the first curve stays at 0.3.
    shared->SetCurvature(0.001f, 4);
    EXPECT_FLOAT_EQ(first->GetCurvature(1, 4), 0.001f);
    EXPECT_FLOAT_EQ(second->GetCurvature(1, 4), 0.001f);
    EXPECT_FLOAT_EQ(first->GetCurvature(0, 4), 0.3f);
}

TEST_F(KPointTest, ThePointRecordIsWrittenLineByLine)
{
    K_Point point(0);
    // Frame 0 already has a key from the constructor, so this replaces its value and the record
    // still says one key.
    point.fAnimPos.SetValue(0, QV_Vector2(1.5f, -2));
    point.fCurveIDs = {0, 1};
    point.fCurvePositions = {3, 0};
    point.fSelected = true;
    point.fParent = 4;
    std::string text = test::WrittenText([&](QV_IoStream& stream) { point.Save(stream); }, 1);
    // The order is position channel, width channel, parent, selected flag, membership count, then
    // one line of curve index and position pairs. Memberships 0 at 3 and 1 at 0 give "0 3 1 0 ",
    // with a space after the last number.
    EXPECT_EQ(text,
              "\t[\n\t\tkeys 1\n\t\t\t0 1 0.1 0.5 1.5 -2\n\t]\n"
              "\t[\n\t\tkeys 1\n\t\t\t0 1 0.1 0.5 -1\n\t]\n"
              "\t4\n\ttrue\n\t2\n\t\t0 3 1 0 \n");

    K_Point alone(0);
    std::string lone = test::WrittenText([&](QV_IoStream& stream) { alone.Save(stream); });
    // The last 13 characters hold the parent, the flag, the count and the membership line, which
    // is written even when it is empty.
    EXPECT_EQ(lone.substr(lone.size() - 13), "-2\nfalse\n0\n\t\n");
}

TEST_F(KPointTest, APointRecordReadsBackWithTheCurveBaseAdded)
{
    K_Point point(0);
    point.fAnimPos.SetValue(0, QV_Vector2(1, 2));
    point.fAnimPos.SetValue(8, QV_Vector2(3, 4));
    point.fWidth.SetValue(5, 0.25f);
    point.fPos = QV_Vector2(9, 9);
    point.fParent = 2;
    point.fCurveIDs = {0, 2};
    point.fCurvePositions = {1, 7};
    std::string text = test::WrittenText([&](QV_IoStream& stream) { point.Save(stream); });

    K_Point copy(0);
    ASSERT_TRUE(ReadPoint(copy, text, 3));
    EXPECT_EQ(copy.fParent, 2);
    EXPECT_FALSE(copy.fSelected);
    // Only the curve indices move with the base: 0 and 2 become 3 and 5, while the positions on
    // those curves stay as written.
    EXPECT_EQ(copy.fCurveIDs, (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(copy.fCurvePositions, (std::vector<int32_t>{1, 7}));
    // The current position is the one at frame 0, whatever it was when written.
    EXPECT_FLOAT_EQ(copy.fPos.x, 1.0f);
    EXPECT_FLOAT_EQ(copy.fPos.y, 2.0f);
    EXPECT_TRUE(copy.fWidth.WidthFlag());
    EXPECT_EQ(copy.fWidth.CountKeys(), 2);

    // Read without a base, it writes the same bytes again.
    K_Point same(0);
    ASSERT_TRUE(ReadPoint(same, text, 0));
    EXPECT_EQ(test::WrittenText([&](QV_IoStream& stream) { same.Save(stream); }), text);
}

TEST_F(KPointTest, AVersion12RecordHoldsAPlainWidth)
{
    // In this version a bare number, 0.5, stands where later records have a width channel block.
    // Load turns it into a channel with a single key at frame 0.
    const std::string text = "[\n\tkeys 1\n\t\t0 1 0.1 0.5 1 2\n]\n0.5\n-1\nfalse\n1\n\t0 0 \n";
    K_Point point(0);
    ASSERT_TRUE(ReadPoint(point, text, 0, 12));
    ASSERT_EQ(point.fWidth.CountKeys(), 1);
    EXPECT_EQ(point.fWidth.GetKeyWhen(0), 0);
    EXPECT_FLOAT_EQ(point.fWidth.GetValue(0), 0.5f);
    EXPECT_TRUE(point.fWidth.WidthFlag());
    EXPECT_EQ(point.fParent, -1);
}

TEST_F(KPointTest, ARecordThatCannotNameItsCurvesFailsToRead)
{
    // This part is valid up to the selected flag, so each failure below comes from the membership
    // data that follows it.
    const std::string head = "[\n\tkeys 1\n\t\t0 1 0.1 0.5 1 2\n]\n[\n\tkeys 1\n\t\t0 1 0.1 0.5 -1\n]\n-2\nfalse\n";
    const char* tails[] = {
        "-1\n\t\n",       // negative count
        "1\n\t-1 0 \n",   // negative curve index
        "1\n\t0 -3 \n",   // negative position
        "2\n\t0 1 \n",    // fewer memberships than counted
        "1\n\t2147483647 0 \n", // an index the base would overflow
    };
    for (const char* tail : tails) {
        // A fresh point for each tail keeps what a failed read left behind out of the next case.
        K_Point point(0);
        EXPECT_FALSE(ReadPoint(point, head + tail, 1)) << tail;
    }
    K_Point point(0);
    // The channel block announces one key and then ends, so the read already fails in the first
    // channel.
    EXPECT_FALSE(ReadPoint(point, "[\n\tkeys 1\n", 0));
}
