// The clean-up of an older mesh, in passes, against the rule of deleting the first offending
// record again and again; and the deletion of single points and curves.
#include "legacy/mesh/k_mesh.h"

#include "tests/legacy/mesh/broken_mesh.h"
#include "tests/legacy/mesh/mesh_fixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct ShapeLayout {
    bool fill;
    // Curve and segment per edge.
    std::vector<std::pair<int32_t, int32_t>> edges;
};

// Curve points must be numbers from 0 to points - 1, because Build uses them as indexes unchecked.
// Shape edges and group points are only copied and may be out of range, which the clean-up cases
// rely on.
struct MeshLayout {
    int32_t points;
    // The points of each curve, and whether it is closed.
    std::vector<std::pair<std::vector<int32_t>, bool>> curves;
    std::vector<ShapeLayout> shapes;
    std::vector<std::vector<int32_t>> groups;
};

// The mesh the layout describes, its memberships made from the curves, not cleaned.
void Build(kavo_v4::K_Mesh& mesh, const MeshLayout& layout)
{
    mesh.Empty();
    // One empty slot stays past the last record in this array and in those of the curves, shapes
    // and groups, so the count field and not the array's size says how many records there are.
    mesh.fPoints.resize(static_cast<size_t>(layout.points) + 1);
    for (int32_t p = 0; p < layout.points; ++p) {
        mesh.fPoints[static_cast<size_t>(p)] = std::make_unique<kavo_v4::K_Point>(&mesh);
        mesh.fPoints[static_cast<size_t>(p)]->fAnimPos.SetValue(0, QV_Vector2(static_cast<float>(p), 0.0f));
    }
    mesh.fNumPoints = layout.points;
    mesh.fCurves.resize(layout.curves.size() + 1);
    for (size_t c = 0; c < layout.curves.size(); ++c) {
        auto curve = std::make_unique<kavo_v4::K_Curve>(&mesh);
        curve->fClosed = layout.curves[c].second;
        for (int32_t id : layout.curves[c].first) {
            mesh.fPoints[static_cast<size_t>(id)]->fCurveIDs.push_back(static_cast<int32_t>(c));
            // NumPoints is read before the point is added to the curve, and so is the place the
            // point is about to take. A point listed twice on a curve gets two memberships.
            mesh.fPoints[static_cast<size_t>(id)]->fCurvePositions.push_back(curve->NumPoints());
            curve->fPointIDs.push_back(id);
            // The curvature equals the point's number in the layout, so after deletions it still
            // tells which point a place on the curve came from.
            curve->fCurvatures.push_back(static_cast<float>(id));
            curve->fCurvatureChannels.push_back(std::make_unique<kavo_v4::AnimVal>());
            curve->fCurvatureChannels.back()->SetValue(0, static_cast<float>(id));
        }
        mesh.fCurves[c] = std::move(curve);
    }
    mesh.fNumCurves = static_cast<int32_t>(layout.curves.size());
    mesh.fShapes.resize(layout.shapes.size() + 1);
    for (size_t s = 0; s < layout.shapes.size(); ++s) {
        auto shape = std::make_unique<kavo_v4::K_Shape>(&mesh);
        shape->fName.Set(("S" + std::to_string(s)).c_str());
        shape->fHasFill = layout.shapes[s].fill;
        for (const auto& edge : layout.shapes[s].edges) {
            shape->fEdgeCurves.push_back(edge.first);
            shape->fEdgeSegments.push_back(edge.second);
        }
        mesh.fShapes[s] = std::move(shape);
    }
    mesh.fNumShapes = static_cast<int32_t>(layout.shapes.size());
    mesh.fGroups.resize(layout.groups.size() + 1);
    for (size_t g = 0; g < layout.groups.size(); ++g) {
        mesh.fGroups[g] = std::make_unique<kavo_v4::K_PointGroup>();
        mesh.fGroups[g]->fName.Set(("G" + std::to_string(g)).c_str());
        mesh.fGroups[g]->fPointIDs = layout.groups[g];
    }
    mesh.fNumGroups = static_cast<int32_t>(layout.groups.size());
}

void CleanedAsWhenRead(kavo_v4::K_Mesh& mesh)
{
    // Bad edges are taken out first, while the curve numbers still are those the shape was given;
    // deleting curves renumbers them. CleanOneByOne starts the same way, so the two differ in the
    // deletion alone.
    for (int32_t s = 0; s < mesh.fNumShapes; ++s)
        mesh.fShapes[static_cast<size_t>(s)]->ValidateEdges();
    mesh.CleanUp();
}

// The empty slot appended makes up for the erased one, so the array keeps its size and its spare
// end. No reference elsewhere is renumbered; points and curves, which others refer to by number,
// go through DeletePoint and DeleteCurve instead.
template <typename T>
void EraseRecord(std::vector<std::unique_ptr<T>>& records, int32_t& count, int32_t index)
{
    records.erase(records.begin() + index);
    records.emplace_back();
    --count;
}

// The rule the passes must match: the first offending record of the first kind that has one is
// deleted, and the search starts over.
void CleanOneByOne(kavo_v4::K_Mesh& mesh)
{
    for (int32_t s = 0; s < mesh.fNumShapes; ++s)
        mesh.fShapes[static_cast<size_t>(s)]->ValidateEdges();
    for (bool found = true; found;) {
        found = false;
        for (int32_t p = 0; p < mesh.fNumPoints && !found; ++p) {
            // The condition stores the result of the comparison in found, which then stops this
            // loop and skips the later ones until the search starts again with the points.
            if ((found = mesh.fPoints[static_cast<size_t>(p)]->NumMemberships() == 0))
                mesh.DeletePoint(p);
        }
        for (int32_t c = 0; c < mesh.fNumCurves && !found; ++c) {
            if ((found = mesh.fCurves[static_cast<size_t>(c)]->NumPoints() < 2))
                mesh.DeleteCurve(c);
        }
        for (int32_t s = 0; s < mesh.fNumShapes && !found; ++s) {
            const kavo_v4::K_Shape& shape = *mesh.fShapes[static_cast<size_t>(s)];
            // An unfilled shape may stay with a single edge; a filled one needs two.
            if ((found = shape.NumEdges() == 0 || (shape.fHasFill && shape.NumEdges() < 2)))
                EraseRecord(mesh.fShapes, mesh.fNumShapes, s);
        }
        for (int32_t g = 0; g < mesh.fNumGroups && !found; ++g) {
            const std::vector<int32_t>& ids = mesh.fGroups[static_cast<size_t>(g)]->fPointIDs;
            found = ids.empty();
            for (int32_t id : ids)
                found = found || id < 0 || id >= mesh.fNumPoints;
            if (found)
                EraseRecord(mesh.fGroups, mesh.fNumGroups, g);
        }
    }
}

struct CleanupCase {
    const char* what;
    MeshLayout mesh;
    int32_t points;
    int32_t curves;
    // Edge counts of the shapes that are left, in order, so the length also checks how many there
    // are.
    std::vector<int32_t> shapeEdges;
    int32_t groups;
};

TEST(LegacyMeshCleanUp, RemovesWhatTheCurrentMeshCannotHold)
{
    const std::vector<int32_t> none;
    // In the second case the curve holding only point 2 goes, and then point 2 is on no curve and
    // goes too. An edge with a bad number is dropped and its shape stays, whereas a shape with an
    // edge on a deleted curve goes whole, even though its other edge on curve 0 is good. In the
    // last case {0, 5}, {-1} and {} go and {1} stays.
    const CleanupCase cases[] = {
        {"a point on no curve", {3, {{{0, 1}, false}}, {}, {}}, 2, 1, none, 0},
        {"a curve of one point, and its point", {3, {{{0, 1}, false}, {{2}, false}}, {}, {}}, 2, 1, none, 0},
        {"a filled shape left with one edge", {3, {{{0, 1, 2}, false}}, {{true, {{0, 0}}}}, {}}, 3, 1, none, 0},
        {"an unfilled shape with one edge", {3, {{{0, 1, 2}, false}}, {{false, {{0, 0}}}}, {}}, 3, 1, {1}, 0},
        {"an edge naming a curve past the last", {3, {{{0, 1, 2}, false}}, {{false, {{0, 0}, {1, 0}}}}, {}}, 3, 1,
         {1}, 0},
        {"an edge at its curve's point count", {3, {{{0, 1, 2}, false}}, {{false, {{0, 3}, {0, 1}}}}, {}}, 3, 1,
         {1}, 0},
        {"a shape on a deleted curve goes whole",
         {3, {{{0, 1}, false}, {{2}, false}}, {{false, {{0, 0}, {1, 0}}}, {false, {{0, 0}}}}, {}}, 2, 1, {1}, 0},
        {"a group of a deleted point", {3, {{{0, 1}, false}}, {}, {{2}, {0, 1}}}, 2, 1, none, 1},
        {"a group naming a missing point", {2, {{{0, 1}, false}}, {}, {{0, 5}, {-1}, {}, {1}}}, 2, 1, none, 1},
    };
    for (const CleanupCase& c : cases) {
        kavo_v4::K_Mesh mesh;
        Build(mesh, c.mesh);
        CleanedAsWhenRead(mesh);
        EXPECT_EQ(mesh.fNumPoints, c.points) << c.what;
        EXPECT_EQ(mesh.fNumCurves, c.curves) << c.what;
        std::vector<int32_t> edges;
        for (int32_t s = 0; s < mesh.fNumShapes; ++s)
            edges.push_back(mesh.fShapes[static_cast<size_t>(s)]->NumEdges());
        EXPECT_EQ(edges, c.shapeEdges) << c.what;
        EXPECT_EQ(mesh.fNumGroups, c.groups) << c.what;
    }
}

TEST(LegacyMeshCleanUp, DeletingAPointTakesItOffItsCurves)
{
    kavo_v4::K_Mesh mesh;
    // A closed triangle with a shape on all three segments, and a point shared with an open line.
    Build(mesh, {4, {{{0, 1, 2}, true}, {{2, 3}, false}}, {{false, {{0, 0}, {0, 1}, {0, 2}}}}, {{3, 0}}});
    // Points 2 and 3 become 1 and 2. The triangle {0, 1, 2} keeps the old points 0 and 2, now {0,
    // 1}, and their curvatures 0 and 2 move along unchanged.
    mesh.DeletePoint(1);
    ASSERT_EQ(mesh.fNumPoints, 3);
    ASSERT_EQ(mesh.fNumCurves, 2);
    EXPECT_FALSE(mesh.fCurves[0]->fClosed) << "fewer than 3 points cannot close";
    EXPECT_EQ(mesh.fCurves[0]->fPointIDs, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(mesh.fCurves[0]->fCurvatures, (std::vector<float>{0.0f, 2.0f}));
    EXPECT_EQ(mesh.fCurves[1]->fPointIDs, (std::vector<int32_t>{1, 2}));
    // The old point 2 moves from place 2 to place 1 on the triangle and keeps place 0 on the line.
    EXPECT_EQ(mesh.fPoints[1]->fCurvePositions, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(mesh.fShapes[0]->fEdgeSegments, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(mesh.fGroups[0]->fPointIDs, (std::vector<int32_t>{2, 0}));
    // The open line loses a point and, with one left, goes with its shapes.
    mesh.DeletePoint(2);
    EXPECT_EQ(mesh.fNumCurves, 1);
    // Only the old point 3 goes: the other end of the line is still on the first curve, and the
    // shape has no edge on the deleted one.
    EXPECT_EQ(mesh.fNumPoints, 2);
    EXPECT_EQ(mesh.fShapes[0]->fEdgeCurves, (std::vector<int32_t>{0, 0}));
}

// Random small meshes, some with records out of range: the passes leave what the one-by-one rule
// leaves.
TEST(LegacyMeshCleanUp, PassesMatchTheOneByOneRule)
{
    // The seed is fixed, so a failing round number names the same mesh on the next run.
    std::mt19937 random(155);
    // Gives 0 to n - 1. n must be above 0, which is why a layout has at least one point.
    auto below = [&random](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
    for (int32_t round = 0; round < 400; ++round) {
        MeshLayout layout{1 + below(7), {}, {}, {}};
        for (int32_t c = below(5); c > 0; --c) {
            std::vector<int32_t> ids;
            for (int32_t k = below(5); k > 0; --k)
                ids.push_back(below(layout.points));
            layout.curves.push_back({ids, below(2) == 0});
        }
        for (int32_t s = below(5); s > 0; --s) {
            ShapeLayout shape{below(2) == 0, {}};
            // With 2 curves the curve number runs from -1 to 2 and the segment from -1 to 3, so
            // both can be out of range at either end.
            for (int32_t e = below(4); e > 0; --e)
                shape.edges.push_back({below(static_cast<int32_t>(layout.curves.size()) + 2) - 1, below(5) - 1});
            layout.shapes.push_back(shape);
        }
        for (int32_t g = below(4); g > 0; --g) {
            std::vector<int32_t> ids;
            // The candidates run from -1 to the point count, one past the last point, and about
            // one in three is taken, without repeats.
            for (int32_t k = 0; k < layout.points + 2; ++k) {
                if (below(3) == 0)
                    ids.push_back(k - 1);
            }
            layout.groups.push_back(ids);
        }
        kavo_v4::K_Mesh passes;
        Build(passes, layout);
        CleanedAsWhenRead(passes);
        kavo_v4::K_Mesh oneByOne;
        Build(oneByOne, layout);
        CleanOneByOne(oneByOne);
        ASSERT_EQ(test::WrittenMesh(passes), test::WrittenMesh(oneByOne)) << "round " << round;
    }
}

// Many one-point curves and edgeless shapes: each pass goes over the mesh once.
TEST(LegacyMeshCleanUp, AMeshOfOnlyBrokenRecordsCleansToNothing)
{
    kavo_v4::K_Mesh mesh;
    // The mesh is cleaned while it is read; no clean-up is called here. Once the curves of one
    // point are gone, the 50000 points are on no curve and go too. Broken records do not make the
    // load fail.
    ASSERT_TRUE(test::LoadMesh(mesh, test::BrokenMeshBlock(50000)));
    EXPECT_EQ(mesh.fNumPoints, 0);
    EXPECT_EQ(mesh.fNumCurves, 0);
    EXPECT_EQ(mesh.fNumShapes, 0);
}

} // namespace
