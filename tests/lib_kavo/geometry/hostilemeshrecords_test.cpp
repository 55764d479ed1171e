// Point, curve, shape and group records and the whole mesh block, written from a mesh with a
// junction, a dangling tail, animated widths and curvatures, a profile link, styled shapes and a
// group, then read back cut, with absurd numbers, broken brackets and random edits. Each read
// ends with true or false, the mesh block leaves a failure text when false, and the object reads
// the intact record again.
#include "lib_kavo/geometry/k_mesh.h"

#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_pointgroup.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/lib_kavo/record_corruptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Checks what reading a mesh does with damaged or very large text. SetUp fills one mesh. The
// corruption tests save a record or the whole block from it, derive damaged texts with
// Corruptions, and pass these to a shared check along with a HostileReader, which holds the steps
// to make, read and use an object. Record readers tie each new record to the fixture's mesh, so
// that mesh has to outlive them. The later tests build oversized or deliberately broken meshes and
// compare exactly what is left: counts, order, names and renumbered curve indices.
class HostileMeshRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both globals are set before BuildFixture runs, so the mesh is built under the same
        // settings whatever an earlier test left behind.
        KavoGlobals::CurveInterpretation = CURVE_INTERP_V7;
        KavoGlobals::DefaultInterp = INTERP_SMOOTH;
        BuildFixture(fMesh);
    }
    void TearDown() override
    {
        // These globals outlive the fixture, so they are put back here for the tests that follow
        // in the same process.
        KavoGlobals::CurveInterpretation = CURVE_INTERP_V7;
        KavoGlobals::NewShapeProperties = nullptr;
    }

    // A closed square with a three-point tail hanging off corner 2, a filled shape over the
    // square and an outline over the tail (both named "Leaf", so that reading renames one),
    // and a group of the two right-hand corners.
    static void BuildFixture(K_Mesh& mesh)
    {
        // Gives curve 0 on points 0 to 3. The indices used below, and in the tests that pick
        // records by number, rest on this order of construction.
        test::MakeCurve(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
        K_Curve* tail = mesh.AddCurve();
        tail->AddPoint(mesh.GetPoint(2), 0, 0);
        // Adds points 4, 5 and 6 at (2, 1), (3, 1) and (4, 1). With corner 2 in front, curve 1 has
        // four points, and point 2 lies on both curves.
        for (int32_t k = 1; k <= 3; ++k)
            tail->AddPoint(mesh.NewPoint(QV_Vector2(1.0f + k, 1), 0), k, 0);
        tail->SetCurvature(1, K_Curve::PEAKED, 12);
        tail->SetSegmentOn(1, false);
        // Curve 1 takes the square, curve 0, as its profile, so the saved text holds a reference
        // from one curve to another.
        tail->fProfileCurveID = 0;
        tail->fStartPercent.SetValue(6, 0.25f);
        K_Point* corner = mesh.GetPoint(1);
        // Point 1 starts at (1, 0). The keys at frame 8 here and at frame 4 for the width give its
        // record animated channels and not just start values.
        corner->SetPos(QV_Vector2(1.5f, -0.5f), 8);
        corner->fWidth.SetValue(4, 2.5f);
        corner->fParent = 0;
        // The position key at frame 6 is set while the action is active, and the action is cleared
        // again afterwards so that later edits do not go into it.
        mesh.GetPoint(5)->fAnimPos.ActivateAction("wave");
        mesh.GetPoint(5)->SetPos(QV_Vector2(3, 2), 6);
        mesh.GetPoint(5)->fAnimPos.ClearActiveAction();

        K_Shape* fill = new K_Shape(0);
        fill->SetName("Leaf");
        fill->fHasFill = true;
        // The closed square has as many segments as points, so segments 0 to 3 go all the way
        // round.
        for (int32_t segment = 0; segment < 4; ++segment)
            fill->AppendEdge(0, segment, 0);
        fill->fMyStyle.SetSoftEdge(0.125f);
        fill->fEffectScale.SetValue(10, 2.0f);
        fill->fInheritedStyleName = "Skin";
        mesh.AddShape(fill);
        K_Shape* outline = new K_Shape(0);
        outline->SetName("Leaf");
        outline->fHasFill = false;
        outline->fHasOutline = true;
        // The tail is open: four points make three segments, 0 to 2.
        for (int32_t segment = 0; segment < 3; ++segment)
            outline->AppendEdge(1, segment, 0);
        mesh.AddShape(outline);

        // AddGroup is given only a name and works from the selection, so the selection is emptied
        // first and then holds just points 1 and 2.
        mesh.SelectNone();
        mesh.GetPoint(1)->fSelected = true;
        mesh.GetPoint(2)->fSelected = true;
        mesh.AddGroup("Right");
    }

    K_Mesh fMesh;
};

template <typename Writer>
std::string Written(Writer write)
{
    return test::WrittenText(write, 1);
}

// What the program does with a mesh it has read: draw its curves and shapes at a few frames,
// spread the selection, mark the loose points and write the block again.
void UseMesh(K_Mesh& mesh)
{
    // Frame 7 falls between keys of the fixture, such as those at 6 and 8, and frame 100000 lies
    // far beyond its last key.
    for (int32_t frame : {7, 100000}) {
        for (int32_t c = 0; c < mesh.GetNumCurves(); ++c) {
            K_Curve& curve = *mesh.GetCurve(c);
            // Drops the stored length, so that CurveLength below has to work it out again in each
            // round instead of returning an earlier result.
            curve.InvalidateLength();
            for (int32_t segment = 0; segment < curve.GetNumSegments(); ++segment) {
                QV_Vector2 control[4];
                curve.CalcControlPointsAtFrame(segment, control, frame, true);
                float start = 0, end = 0;
                curve.GetSegmentWidths(segment, start, end, 1.0f);
            }
            curve.CurveLength();
            curve.GetPercentLocation(0.5f, true);
        }
        for (int32_t s = 0; s < mesh.GetNumShapes(); ++s) {
            K_Shape& shape = *mesh.GetShape(s);
            shape.SetFrame(frame);
            QV_Vector2 lower, upper;
            shape.ShapeBounds(lower, upper, frame);
            shape.EffectHandle1();
        }
    }
    mesh.SelectConnected();
    mesh.MarkLoosePoints(true);
    // The returned text is not looked at. The call is there to run Save over whatever the read has
    // left in the mesh.
    test::WrittenText([&mesh](QV_IoStream& stream) { mesh.Save(stream); });
}

test::HostileReader<K_Mesh> MeshReader(bool skipCleanup)
{
    // The members are, in order, how to make an object, how to read it, how to use it after
    // reading, and whether a failed read must leave a failure text. skipCleanup is captured by
    // value because the reader is used after this function has returned.
    return {[] { return std::make_unique<K_Mesh>(); },
            [skipCleanup](K_Mesh& mesh, QV_IoStream& stream) { return mesh.Load(stream, skipCleanup); },
            // A block read without its clean-up is merged by the editor, which cleans up itself.
            [skipCleanup](K_Mesh& mesh) {
                // UseMesh walks curves, segments and shapes by index, so it runs only on a mesh
                // that has been through the clean-up. Without that, the mesh is merely saved.
                if (skipCleanup)
                    test::WrittenText([&mesh](QV_IoStream& stream) { mesh.Save(stream); });
                else
                    UseMesh(mesh);
            },
            true};
}

// A record reader inside the mesh, as the mesh block reader calls it; the record readers leave
// their messages to the channel blocks and to the mesh.
template <typename Record>
test::HostileReader<Record> RecordReader(K_Mesh* mesh, std::function<std::unique_ptr<Record>()> construct)
{
    // The mesh is captured as a plain pointer and is not owned, so it must live as long as the
    // reader. Each record gets it before Load is called and can reach its mesh while reading.
    return {[mesh, construct] {
                std::unique_ptr<Record> record = construct();
                record->fMesh = mesh;
                return record;
            },
            [](Record& record, QV_IoStream& stream) { return record.Load(stream, 0); },
            [](Record& record) { test::WrittenText([&record](QV_IoStream& stream) { record.Save(stream); }); },
            false};
}

} // namespace

TEST_F(HostileMeshRecords, CorruptedPointRecordsEndCleanly)
{
    auto reader = RecordReader<K_Point>(&fMesh, [] { return std::make_unique<K_Point>(0); });
    // Point 1 carries the position and width keys and a parent, point 2 is the junction of the two
    // curves, and point 5 has the key set under an action.
    for (int32_t i : {1, 2, 5}) {
        SCOPED_TRACE("point " + std::to_string(i));
        std::string record = Written([this, i](QV_IoStream& stream) { fMesh.GetPoint(i)->Save(stream); });
        test::ExpectEveryCorruptionReadsCleanly(reader, record, test::Corruptions(record, 200 + i));
    }
}

TEST_F(HostileMeshRecords, CorruptedCurveRecordsEndCleanly)
{
    auto reader = RecordReader<K_Curve>(&fMesh, [] { return std::make_unique<K_Curve>(); });
    for (int32_t c = 0; c < fMesh.GetNumCurves(); ++c) {
        SCOPED_TRACE("curve " + std::to_string(c));
        std::string record = Written([this, c](QV_IoStream& stream) { fMesh.GetCurve(c)->Save(stream); });
        test::ExpectEveryCorruptionReadsCleanly(reader, record, test::Corruptions(record, 300 + c));
    }
}

TEST_F(HostileMeshRecords, CorruptedShapeRecordsEndCleanly)
{
    auto reader = RecordReader<K_Shape>(&fMesh, [] { return std::make_unique<K_Shape>(0); });
    for (int32_t s = 0; s < fMesh.GetNumShapes(); ++s) {
        SCOPED_TRACE("shape " + std::to_string(s));
        std::string record = Written([this, s](QV_IoStream& stream) { fMesh.GetShape(s)->Save(stream); });
        test::ExpectEveryCorruptionReadsCleanly(reader, record, test::Corruptions(record, 400 + s));
    }
}

TEST_F(HostileMeshRecords, CorruptedGroupRecordsEndCleanly)
{
    std::string record = Written([this](QV_IoStream& stream) { fMesh.GetGroup(0)->Save(stream); });
    test::ExpectEveryCorruptionReadsCleanly(RecordReader<K_PointGroup>(&fMesh, [] { return std::make_unique<K_PointGroup>(); }),
                                            record, test::Corruptions(record, 500));
}

TEST_F(HostileMeshRecords, CorruptedMeshBlocksEndCleanly)
{
    std::string block = Written([this](QV_IoStream& stream) { fMesh.Save(stream); });
    test::ExpectEveryCorruptionReadsCleanly(MeshReader(false), block, test::Corruptions(block, 600, 600, 50));
}

TEST_F(HostileMeshRecords, CorruptedMeshBlocksReadWithoutCleanUpEndCleanly)
{
    std::string block = Written([this](QV_IoStream& stream) { fMesh.Save(stream); });
    test::ExpectEveryCorruptionReadsCleanly(MeshReader(true), block, test::Corruptions(block, 601, 300, 40, 200));
}

TEST_F(HostileMeshRecords, CorruptedMeshBlocksReadIntoAFilledMeshEndCleanly)
{
    std::string block = Written([this](QV_IoStream& stream) { fMesh.Save(stream); });
    test::HostileReader<K_Mesh> reader = MeshReader(false);
    // Replaces only the way objects are made: each damaged block is now read into a mesh that
    // already holds curves, shapes and a group, so old content meets a read that may stop halfway.
    reader.make = [] {
        auto mesh = std::make_unique<K_Mesh>();
        BuildFixture(*mesh);
        return mesh;
    };
    test::ExpectEveryCorruptionReadsCleanly(reader, block, test::Corruptions(block, 602, 300, 40, 200));
}

TEST_F(HostileMeshRecords, CorruptedMeshBlocksThroughAFileEndCleanly)
{
    test::TempFolder folder;
    const std::string path = folder.Join("mesh.txt");
    const std::string text = test::WrittenToFile(path, [this](QV_IoStream& stream) { fMesh.Save(stream); });
    // Makes sure the undamaged file has CRLF line ends and both shapes before anything is derived
    // from it. Otherwise the damaged versions would be made from the wrong text.
    ASSERT_NE(text.find("shapes 2\r\n"), std::string::npos);
    test::ExpectEveryCorruptionReadsCleanlyFromAFile(path, test::Corruptions(text, 603, 300, 40, 200), true,
                                                     [](QV_IoStream& stream) {
                                                         // A fresh mesh for each text keeps one damaged read
                                                         // from affecting the next. It is used only when Load
                                                         // reports success.
                                                         K_Mesh mesh;
                                                         if (!mesh.Load(stream, false))
                                                             return false;
                                                         UseMesh(mesh);
                                                         return true;
                                                     });
}

namespace {

std::string Repeated(const std::string& text, int32_t n)
{
    std::string out;
    for (int32_t i = 0; i < n; ++i)
        out += text;
    return out;
}

// Returns what Load returned and, whatever that is, expects the stream to hold no error text. That
// expectation does not stop the test, so callers wrap the result in ASSERT_TRUE.
bool ReadMesh(K_Mesh& mesh, const std::string& text, bool skipCleanup = false)
{
    QV_MemStream stream;
    test::FillStream(stream, text);
    bool ok = mesh.Load(stream, skipCleanup);
    EXPECT_STREQ(stream.ErrorText().Buffer(), "");
    return ok;
}

} // namespace

// Blocks that once took time growing with the square of their size: the clean-up after reading
// deleted each broken element on its own, walking or shifting the whole mesh every time.
TEST_F(HostileMeshRecords, ABlockOfTwentyThousandEmptyGroupsDropsThemAll)
{
    K_Mesh mesh;
    // Each group record is a name followed by a point count of 0. ReadMesh runs the clean-up by
    // default, and that is what drops them.
    ASSERT_TRUE(ReadMesh(mesh, "[ groups 20000 " + Repeated("\"g\" 0 ", 20000) + "]"));
    EXPECT_EQ(mesh.GetNumGroups(), 0);
}

TEST_F(HostileMeshRecords, FiveThousandOnePointCurvesGoAndTheCurveAfterThemTakesIndexZero)
{
    // Curves 0 to 4999 hold point 0 alone, which thus lies on 5001 curves; curve 5000 runs from
    // point 0 to point 1 under a shape and names itself as its profile.
    const int32_t n = 5000;
    // Membership pairs are a curve index and the point's position on that curve. Point 0 gets 5001
    // of them, each at position 0, while point 1 gets the single pair 5000 1.
    std::string memberships = std::to_string(n + 1) + " ";
    for (int32_t c = 0; c < n; ++c)
        memberships += std::to_string(c) + " 0 ";
    memberships += std::to_string(n) + " 0\n";
    const std::string channel = "[ keys 1 0 1 0.1 0.5 0 0 ] [ keys 1 0 1 0.1 0.5 -1 ] -2 false ";
    const std::string curvature = "[ keys 1 0 1 0.1 0.5 0.3 ] ";
    const std::string ends = "[ keys 1 0 1 0.1 0.5 -0.1 ] [ keys 1 0 1 0.1 0.5 1.1 ]\n";
    std::string text = "[ points 2 " + channel + memberships + channel + "1 " + std::to_string(n) + " 1\n";
    text += "curves " + std::to_string(n + 1) + " " + Repeated("1 false -1 -1 16 0 true " + curvature + ends, n);
    // The two-point curve gives its own index, 5000, as its profile. That reference has to be
    // renumbered along with the curve and must not be dropped.
    text += "2 false -1 " + std::to_string(n) + " 16 0 true " + curvature + "1 true " + curvature + ends;
    // The shape has one edge: curve 5000, segment 0, flags 0.
    text += "shapes 1 \"Line\" false false false true true [ ] [ ] [ ] [ ] 1 " + std::to_string(n) +
            " 0 0 \"\" false [ ] false 1 false [ ] 1 \"\" false 0 0 false false -1 -1 -1 \"\" \"\"\n]";
    K_Mesh mesh;
    ASSERT_TRUE(ReadMesh(mesh, text));
    ASSERT_EQ(mesh.GetNumCurves(), 1);
    ASSERT_EQ(mesh.GetNumPoints(), 2);
    // With 5000 curves gone from in front of it, curve 5000 becomes 5000 - 5000 = 0. Both points'
    // memberships, the curve's own profile and the shape's edge must all follow, and point 0 must
    // lose its other 5000 memberships.
    EXPECT_EQ(mesh.GetPoint(0)->fCurveIDs, (std::vector<int32_t>{0}));
    EXPECT_EQ(mesh.GetPoint(1)->fCurveIDs, (std::vector<int32_t>{0}));
    EXPECT_EQ(mesh.GetCurve(0)->fProfileCurveID, 0);
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    EXPECT_EQ(mesh.GetShape(0)->fEdgeCurveIDs, (std::vector<int32_t>{0}));
}

TEST_F(HostileMeshRecords, TwentyThousandShapesOfOneNameAreNumberedInOrder)
{
    const std::string shape = "\"Leaf\" false false false true true [ ] [ ] [ ] [ ] 0 \"\" false [ ] false 1 false "
                              "[ ] 1 \"\" false 0 0 false false -1 -1 -1 \"\" \"\"\n";
    K_Mesh mesh;
    // Clean-up is skipped because these shapes have no edges and would not survive it. The
    // renaming therefore happens during reading itself: the first shape keeps the plain name, and
    // the one at index i gets the number i + 1.
    ASSERT_TRUE(ReadMesh(mesh, "[ shapes 20000 " + Repeated(shape, 20000) + "]", true));
    ASSERT_EQ(mesh.GetNumShapes(), 20000);
    EXPECT_EQ(mesh.GetShape(0)->Name(), "Leaf");
    EXPECT_EQ(mesh.GetShape(1)->Name(), "Leaf 2");
    EXPECT_EQ(mesh.GetShape(19999)->Name(), "Leaf 20000");
}

TEST_F(HostileMeshRecords, TwentyThousandBrokenEdgesLeaveTheGoodOnesInOrder)
{
    K_Shape* shape = new K_Shape(0);
    shape->AppendEdge(0, 2, 0);
    // Odd steps name curve -1 and even steps curve 9, neither of which exists, as the fixture has
    // only curves 0 and 1. The good edges stand at the two ends, so the last one has to move from
    // slot 20001 to slot 1.
    for (int32_t e = 0; e < 20000; ++e)
        shape->AppendEdge(e % 2 ? -1 : 9, 0, 0);
    shape->AppendEdge(1, 1, K_Shape::EDGE_LOOSE);
    fMesh.AddShape(shape);
    shape->RemoveInvalidEdges();
    // Curve, segment and flags sit in three parallel arrays. Checking all three shows that they
    // were closed up in step and that the loose flag stayed with its edge.
    EXPECT_EQ(shape->fEdgeCurveIDs, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(shape->fEdgeSegmentIDs, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(shape->fEdgeFlags, (std::vector<uint8_t>{0, K_Shape::EDGE_LOOSE}));
}

// The short curves go in one pass; what is left must be what deleting them one by one leaves.
TEST_F(HostileMeshRecords, ShortCurvesGoneTogetherLeaveWhatDeletingThemOneByOneLeaves)
{
    K_Mesh built;
    // Kept off while building, so that the curves that are too short stay until the comparison
    // needs them.
    built.fAutoCleanup = false;
    // Added first to get index 0, but it can take its point only once the line has made it. The
    // order is 0 lone, 1 line, 2 an empty curve, 3 square, 4 far; curves 0 and 2 are the ones to
    // go.
    K_Curve* lone = built.AddCurve();
    K_Curve* line = test::MakeCurve(built, {{0, 0}, {1, 0}, {2, 0}}, false);
    lone->AddPoint(built.GetPoint(1), 0, 0);
    built.AddCurve();
    K_Curve* square = test::MakeCurve(built, {{0, 1}, {1, 1}, {1, 2}, {0, 2}}, true);
    K_Curve* far = test::MakeCurve(built, {{5, 5}, {6, 6}}, false);
    square->fProfileCurveID = 1;
    line->fProfileCurveID = 2;
    lone->fProfileCurveID = 3;
    // With a layer set, the curve index counts in that layer and not in this mesh, so removing
    // curves here must leave this 2 alone.
    far->fProfileLayerID = 4;
    far->fProfileCurveID = 2;
    auto addShape = [&built](std::initializer_list<std::pair<int32_t, int32_t>> edges, bool fill) {
        K_Shape* shape = new K_Shape(0);
        shape->fHasFill = fill;
        shape->fHasOutline = true;
        for (const auto& edge : edges)
            shape->AppendEdge(edge.first, edge.second, 0);
        built.AddShape(shape);
    };
    // Loses its middle edge with curve 0, and the other two then refer to curve 0, the line's new
    // index.
    addShape({{1, 0}, {0, 0}, {1, 1}}, false);
    // The only edge lies on the empty curve, so the shape is left with no edges and goes too.
    addShape({{2, 0}}, false);
    addShape({{3, 0}, {3, 1}, {3, 2}, {3, 3}}, true);
    addShape({}, false);
    // Curve 7 does not exist. That edge is dropped, while the one on curve 4 stays and becomes
    // curve 2.
    addShape({{4, 0}, {7, 0}}, false);
    const std::string text = Written([&built](QV_IoStream& stream) { built.Save(stream); });

    K_Mesh together, oneByOne;
    for (K_Mesh* mesh : {&together, &oneByOne}) {
        mesh->fAutoCleanup = false;
        ASSERT_TRUE(ReadMesh(*mesh, text, true));
        // The pointers are set by hand in each mesh, to that mesh's own curves. Both targets are
        // about to be removed, so a pointer left in place would dangle.
        mesh->GetCurve(3)->fResolvedProfile = mesh->GetCurve(2);
        mesh->GetCurve(4)->fProfileCurve = mesh->GetCurve(0);
    }
    oneByOne.DeleteCurve(0);
    // This is the empty curve, which stood at index 2 and moved down to 1 when curve 0 was
    // deleted.
    oneByOne.DeleteCurve(1);
    for (K_Mesh* mesh : {&together, &oneByOne}) {
        mesh->fAutoCleanup = true;
        // Both meshes get the same final clean-up. In one it still has to remove the two short
        // curves, in the other they are already gone.
        mesh->RemoveInvalidElements();
    }
    EXPECT_EQ(Written([&together](QV_IoStream& stream) { together.Save(stream); }),
              Written([&oneByOne](QV_IoStream& stream) { oneByOne.Save(stream); }));
    ASSERT_EQ(together.GetNumCurves(), 3);
    // The line pointed at the removed curve 2 and now has no profile. The square's 1 became 0 with
    // the line, and the far curve keeps its 2 because of its layer.
    EXPECT_EQ(together.GetCurve(0)->fProfileCurveID, -1);
    EXPECT_EQ(together.GetCurve(1)->fProfileCurveID, 0);
    EXPECT_EQ(together.GetCurve(2)->fProfileCurveID, 2);
    EXPECT_EQ(together.GetCurve(1)->fResolvedProfile, nullptr);
    EXPECT_EQ(together.GetCurve(2)->fProfileCurve, nullptr);
    // Five shapes went in. The one on the empty curve and the one made without edges are gone.
    EXPECT_EQ(together.GetNumShapes(), 3);
}
