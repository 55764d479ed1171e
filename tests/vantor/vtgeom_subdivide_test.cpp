/*
 * Checks Catmull-Clark subdivision from one VTGeom into another. A source is read from OBJ text,
 * Target clones it, and SubdivideCatmullClark refills the clone while the source stays available
 * for comparison. The tests rely on a fixed order of vertices in the result: the source's
 * vertices, then its crease slots if it has them, then one face point per polygon, then one point
 * per edge in the order of the source's edge list.
 */
#include "vantor/vtgeom.h"

#include "tests/vantor/vantor_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// On a null vertex the assertion leaves only this helper, which keeps the dereference below from
// running; the calling test goes on.
void ExpectNear(const VERTEX* v, const VERTEX& expected, const std::string& what)
{
    ASSERT_NE(v, nullptr) << what;
    test::ExpectNear(*v, expected, what, 1e-5f);
}

std::string CubeObj(bool sixGroups)
{
    std::string text;
    for (const VERTEX& v : test::CubeVertices())
        text += "v " + std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + "\n";
    int group = 0;
    for (const std::vector<int32_t>& quad : test::CubeQuads()) {
        // Either the sides get smoothing groups 1 to 6, one each, or they share group 1.
        text += "s " + std::to_string(sixGroups ? ++group : 1) + "\nf";
        for (int32_t v : quad)
            text += " " + std::to_string(v + 1);
        text += "\n";
    }
    return text;
}

// A cube without crease vertices, so that every level keeps the counts of a closed quad mesh.
void ReadSmoothCube(VTGeom& geom)
{
    // The sides meet at 90 degrees, so a limit of 95 prevents creases. It has to be set before the
    // read, which already creates the crease vertices.
    geom.SetCreaseAngle(95);
    test::ReadObjText(geom, CubeObj(false));
    ASSERT_EQ(geom.NumbCreaseVerts(), 0);
}

// The target of a step, as the objects make it: a clone of the source.
std::unique_ptr<VTGeom> Target(VTGeom& source)
{
    return std::unique_ptr<VTGeom>(source.Clone(true));
}

TEST(VTGeomSubdivideTest, CubeLevelOne)
{
    VTGeom cube;
    ReadSmoothCube(cube);
    std::unique_ptr<VTGeom> target = Target(cube);
    VTGeom& out = *target;
    cube.SubdivideCatmullClark(&out);
    // 8 corners + 6 face points + 12 edge points = 26 vertices, and 6 sides with 4 corners each
    // give 24 quads.
    ASSERT_EQ(out.NumVerts(false), 26);
    ASSERT_EQ(out.NumPolys(), 24);
    // A cube corner touches n = 3 faces. At (1, 1, 1) the mean face point F is 1/3 and the mean
    // edge midpoint R is 2/3 on each axis, so (F + 2R + (n - 3)P) / n = (1/3 + 4/3 + 0) / 3 = 5/9.
    const float corner = 5.0f / 9.0f;
    for (int v = 0; v < 8; ++v) {
        const VERTEX& at = cube.Verts()[v];
        ExpectNear(out.Vertex(v), VERTEX{at.x * corner, at.y * corner, at.z * corner}, "corner " + std::to_string(v));
    }
    const std::vector<std::vector<int32_t>> quads = test::CubeQuads();
    for (int p = 0; p < 6; ++p) {
        VERTEX centre{0, 0, 0};
        for (int32_t v : quads[std::size_t(p)]) {
            centre.x += cube.Verts()[v].x / 4;
            centre.y += cube.Verts()[v].y / 4;
            centre.z += cube.Verts()[v].z / 4;
        }
        ExpectNear(out.Vertex(8 + p), centre, "face point " + std::to_string(p));
    }
    VTEdgeList& edges = *cube.EdgeList();
    ASSERT_EQ(edges.GetEdgeCount(), 12);
    for (int i = 0; i < 12; ++i) {
        const VTEdge& edge = edges.GetEdge(static_cast<unsigned>(i));
        const VERTEX* a = cube.Vertex(edge.VertIndex1());
        const VERTEX* b = cube.Vertex(edge.VertIndex2());
        // Face points start at 8, so adding a polygon index finds the one on that side of the
        // edge. The loop above has already checked these points, so they can serve as input for
        // the expected edge point.
        const VERTEX* f1 = out.Vertex(8 + edge.PolyIndex1());
        const VERTEX* f2 = out.Vertex(8 + edge.PolyIndex2());
        VERTEX expected{(a->x + b->x + f1->x + f2->x) / 4, (a->y + b->y + f1->y + f2->y) / 4,
                        (a->z + b->z + f1->z + f2->z) / 4};
        ExpectNear(out.Vertex(14 + i), expected, "edge point " + std::to_string(i));
    }
    // Every quad: its corner, an edge point, its face point and another edge point.
    for (int q = 0; q < 24; ++q) {
        const int32_t* corners = out.Geom()->indices + ELEM_FirstIndex(out.Polygon(q));
        ASSERT_EQ(out.PolyLength(q), 4);
        EXPECT_LT(corners[0], 8);
        EXPECT_GE(corners[1], 14);
        EXPECT_TRUE(corners[2] >= 8 && corners[2] < 14);
        EXPECT_GE(corners[3], 14);
    }
    // The 12 old edges are split in two, and each of the 6 face points is joined to 4 edge points:
    // 24 + 24 = 48.
    EXPECT_EQ(out.EdgeList()->GetEdgeCount(), 48);
    EXPECT_NE(out.VertNormals(), nullptr);
}

// Each step adds one vertex per polygon and per edge and turns every quad into four. Level one has
// 48 edges, so level two has 26 + 24 + 48 = 98 vertices; that level has 192 edges, so level three
// has 98 + 96 + 192 = 386.
TEST(VTGeomSubdivideTest, CubeLevelsTwoAndThree)
{
    VTGeom level0;
    ReadSmoothCube(level0);
    std::unique_ptr<VTGeom> level1 = Target(level0);
    level0.SubdivideCatmullClark(level1.get());
    std::unique_ptr<VTGeom> level2 = Target(*level1);
    level1->SubdivideCatmullClark(level2.get());
    std::unique_ptr<VTGeom> level3 = Target(*level2);
    level2->SubdivideCatmullClark(level3.get());
    EXPECT_EQ(level2->NumVerts(false), 98);
    EXPECT_EQ(level2->NumPolys(), 96);
    EXPECT_EQ(level3->NumVerts(false), 386);
    EXPECT_EQ(level3->NumPolys(), 384);
}

// Covers an open boundary. For corner (1, 1, 0) with n = 2, each of x and y gives F = 0.5, R =
// 0.75 and P = 1, so (0.5 + 1.5 - 1) / 2 = 0.5, which is the face point.
TEST(VTGeomSubdivideTest, LoneQuadCollapsesItsCorners)
{
    VTGeom quad;
    test::ReadObjText(quad, "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    std::unique_ptr<VTGeom> target = Target(quad);
    VTGeom& out = *target;
    quad.SubdivideCatmullClark(&out);
    ASSERT_EQ(out.NumVerts(false), 9);
    ASSERT_EQ(out.NumPolys(), 4);
    ExpectNear(out.Vertex(4), VERTEX{0.5f, 0.5f, 0}, "face point");
    // A border edge has only one face point to average with its ends: x = (0 + 1 + 0.5) / 3 = 0.5
    // and y = (0 + 0 + 0.5) / 3. The edge's index is also the offset of its point, behind 4
    // corners and 1 face point.
    int bottom = quad.EdgeList()->FindEdge(0, 1, -1);
    ExpectNear(out.Vertex(5 + bottom), VERTEX{0.5f, 0.5f / 3, 0}, "bottom edge point");
    // n = 2 on the open boundary puts every corner on the face point.
    for (int v = 0; v < 4; ++v)
        ExpectNear(out.Vertex(v), VERTEX{0.5f, 0.5f, 0}, "corner " + std::to_string(v));
}

// A triangle gives 3 quads and a pentagon 5. The source's material name, smoothing group and
// texture coordinates must not carry over: the result has the single material "Default", group 0
// and no coordinates.
TEST(VTGeomSubdivideTest, EveryPolygonGivesAQuadPerCorner)
{
    struct Case {
        const char* obj;
        int quads;
    };
    const Case cases[] = {{"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl red\ns 4\nf 1/1 2/2 3/3\n", 3},
                          {"v 0 0 0\nv 2 0 0\nv 3 1 0\nv 1 2 0\nv -1 1 0\nusemtl red\ns 2\nf 1 2 3 4 5\n", 5}};
    for (const Case& c : cases) {
        VTGeom source;
        test::ReadObjText(source, c.obj);
        std::unique_ptr<VTGeom> target = Target(source);
        VTGeom& out = *target;
        source.SubdivideCatmullClark(&out);
        ASSERT_EQ(out.NumPolys(), c.quads) << c.obj;
        ASSERT_EQ(out.NumGeomMaterials(), 1);
        EXPECT_STREQ(out.MaterialName(0), "Default");
        EXPECT_EQ(out.Geom()->texCoords, nullptr);
        for (int q = 0; q < c.quads; ++q) {
            EXPECT_EQ(ELEM_Material(out.Polygon(q)), 0);
            EXPECT_EQ(out.PolySmoothingGroup(q), 0u);
        }
    }
    // An empty source leaves the target without a GEOM. The last two calls, with a null target and
    // with a geometry as its own target, only have to return.
    VTGeom empty, out;
    empty.SubdivideCatmullClark(&out);
    EXPECT_EQ(out.Geom(), nullptr);
    empty.SubdivideCatmullClark(nullptr);
    out.SubdivideCatmullClark(&out);
}

TEST(VTGeomSubdivideTest, CreaseVertexSlotsTakeTheirSourcesPositions)
{
    VTGeom cube;
    test::ReadObjText(cube, CubeObj(true));
    int added = cube.NumbCreaseVerts();
    ASSERT_GT(added, 0);
    std::unique_ptr<VTGeom> target = Target(cube);
    VTGeom& out = *target;
    cube.SubdivideCatmullClark(&out);
    // The crease slots lie between the 8 corners and the face points, so here the face points
    // start at 8 + added.
    ASSERT_EQ(out.NumVerts(false), 8 + added + 6 + 12);
    std::set<int> used;
    for (int q = 0; q < out.NumPolys(); ++q) {
        const int32_t* corners = out.Geom()->indices + ELEM_FirstIndex(out.Polygon(q));
        used.insert(corners, corners + 4);
    }
    for (int k = 0; k < added; ++k) {
        // A slot repeats the new position of the vertex it was made from, yet no quad may refer to
        // it.
        EXPECT_TRUE(test::SameVertex(out.Vertex(8 + k), *out.Vertex(cube.OrigCreaseIndex(k)))) << "slot " << k;
        EXPECT_EQ(used.count(8 + k), 0u) << "slot " << k;
    }
}

} // namespace
