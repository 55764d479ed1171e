/*
 * Checks the tangents and binormals that ComputeTangents stores per vertex from positions and
 * texture coordinates. Vertices begin with a default frame of +x and +y; polygons that qualify
 * then overwrite it in turn, so a shared vertex shows the last write. Small OBJ models set up the
 * cases, and one test edits the coordinate table and the element kinds between calls. The last
 * test runs the computation through VTTangentThread and compares it with a direct call.
 */
#include "vantor/vtgeom.h"

#include "tests/vantor/vantor_fixtures.h"
#include "vantor/vttangentthread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

void ExpectNear(const VERTEX& v, const VERTEX& expected, const std::string& what)
{
    test::ExpectNear(v, expected, what, 0.01f); // the fast inverse square root's accuracy
}

// The defaults are plain constants, so they are compared without the 0.01 tolerance that computed
// frames need.
void ExpectDefaultFrame(const VTGeom& geom, int v)
{
    EXPECT_TRUE(test::SameVertex(geom.VertTangents() + v, VERTEX{1, 0, 0})) << "vertex " << v;
    EXPECT_TRUE(test::SameVertex(geom.VertBinormals() + v, VERTEX{0, 1, 0})) << "vertex " << v;
}

// Two unit squares side by side; the second's u runs the other way, which turns its binormal to -y.
const char* kMirroredQuads = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\n"
                             "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                             "f 1/1 2/2 3/3 4/4\nf 2/2 5/1 6/4 3/3\n";

TEST(VTGeomTangentsTest, DefaultsWithoutTextureCoordinates)
{
    test::GeomPtr source = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    VTGeom geom(source.get());
    // Raising the crease count by hand makes the arrays longer: 8 cube vertices plus 3 give the 11
    // entries checked below.
    geom.SetNumbCreaseVerts(3);
    geom.ComputeTangents();
    ASSERT_NE(geom.VertTangents(), nullptr);
    for (int v = 0; v < 11; ++v)
        ExpectDefaultFrame(geom, v);
    geom.SetNumbCreaseVerts(0);

    VTGeom empty;
    empty.ComputeTangents();
    EXPECT_EQ(empty.VertTangents(), nullptr);
}

TEST(VTGeomTangentsTest, UnitQuadGivesTheAxes)
{
    VTGeom geom;
    test::ReadObjText(geom, "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                            "f 1/1 2/2 3/3 4/4\n");
    geom.ComputeTangents();
    for (int v = 0; v < 4; ++v) {
        ExpectNear(geom.VertTangents()[v], VERTEX{1, 0, 0}, "tangent " + std::to_string(v));
        ExpectNear(geom.VertBinormals()[v], VERTEX{0, 1, 0}, "binormal " + std::to_string(v));
    }
}

// Vertices 1 and 2 belong to both quads. Frames are not averaged: the second quad comes later and
// replaces the first one's +y binormal with -y.
TEST(VTGeomTangentsTest, SharedVertexKeepsTheLastFrameWritten)
{
    VTGeom geom;
    test::ReadObjText(geom, kMirroredQuads);
    geom.ComputeTangents();
    for (int v : {0, 3})
        ExpectNear(geom.VertBinormals()[v], VERTEX{0, 1, 0}, "first quad only, vertex " + std::to_string(v));
    for (int v : {1, 2, 4, 5}) {
        ExpectNear(geom.VertTangents()[v], VERTEX{1, 0, 0}, "second quad, vertex " + std::to_string(v));
        ExpectNear(geom.VertBinormals()[v], VERTEX{0, -1, 0}, "second quad, vertex " + std::to_string(v));
    }
}

TEST(VTGeomTangentsTest, CornerZeroIsComputedAfterTheInnerCorners)
{
    // Vertex 1 is corner 0 and the inner corner 2: corner 0's frame (+x, +y) must be the one kept,
    // not the inner corner's (-x-y diagonal).
    VTGeom geom;
    test::ReadObjText(geom, "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0.5 0.5\nvt 0 1\n"
                            "f 1/1 2/2 1/3 3/4\n");
    // Guards the setup: if the reader dropped the repeated vertex, corners 0 and 2 would no longer
    // compete for vertex 0.
    ASSERT_EQ(test::Corners(*geom.Geom(), 0), (std::vector<int32_t>{0, 1, 0, 2}));
    geom.ComputeTangents();
    ExpectNear(geom.VertTangents()[0], VERTEX{1, 0, 0}, "tangent of the repeated vertex");
    ExpectNear(geom.VertBinormals()[0], VERTEX{0, 1, 0}, "binormal of the repeated vertex");
    // The frame expected at vertex 0 equals the default, so those checks would also pass if the
    // polygon had been skipped. A changed tangent at vertex 1 rules that out.
    EXPECT_FALSE(test::SameVertex(geom.VertTangents() + 1, VERTEX{1, 0, 0})); // the polygon was computed
}

TEST(VTGeomTangentsTest, MismatchedPairsAndLinesKeepTheDefaults)
{
    VTGeom geom;
    test::ReadObjText(geom, kMirroredQuads);
    GEOM_TEXCOORDS* tex = geom.Geom()->texCoords;
    ASSERT_NE(tex, nullptr);
    ASSERT_EQ(tex->pairCount, 2);
    // The table holds a start and a count for each polygon, so entry 3 is the second polygon's
    // count. A count that differs from the number of corners makes ComputeTangents pass over the
    // polygon.
    tex->pairs[3] = 3; // the second quad now lists three coordinates for four corners
    geom.ComputeTangents();
    for (int v : {4, 5})
        ExpectDefaultFrame(geom, v);
    ExpectNear(geom.VertBinormals()[1], VERTEX{0, 1, 0}, "first quad wins vertex 1");

    // Restores the count, so that only the element kind can now keep the second polygon from being
    // computed.
    tex->pairs[3] = 4;
    ELEM_SetKind(geom.Geom()->Element(1), ELEM_LINE);
    geom.ComputeTangents();
    for (int v : {4, 5})
        ExpectDefaultFrame(geom, v);
    ELEM_SetKind(geom.Geom()->Element(1), ELEM_POINTS);
    geom.ComputeTangents();
    for (int v : {4, 5})
        ExpectDefaultFrame(geom, v);
}

// Vertices 0 and 1 share both position and texture coordinate, so the edge between them is zero in
// both spaces. No infinity or NaN may come out of that, and vertex 0 must keep its default frame.
TEST(VTGeomTangentsTest, DegenerateCornerKeepsTheDefaultFrame)
{
    VTGeom geom;
    test::ReadObjText(geom, "v 0 0 0\nv 0 0 0\nv 1 1 0\nvt 0 0\nvt 1 1\nf 1/1 2/1 3/2\n");
    ASSERT_EQ(geom.NumPolys(), 1);
    geom.ComputeTangents();
    for (int v = 0; v < 3; ++v) {
        const VERTEX& t = geom.VertTangents()[v];
        const VERTEX& b = geom.VertBinormals()[v];
        EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z)) << "vertex " << v;
        EXPECT_TRUE(std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.z)) << "vertex " << v;
    }
    ExpectDefaultFrame(geom, 0);
}

// Both geometries come from the same text, so the frames must agree without a tolerance. Join has
// to come before the arrays are read, because the worker fills them.
TEST(VTGeomTangentsTest, ThreadGivesTheSameFrames)
{
    VTGeom direct;
    VTGeom threaded;
    test::ReadObjText(direct, kMirroredQuads);
    test::ReadObjText(threaded, kMirroredQuads);
    direct.ComputeTangents();
    VTTangentThread worker(&threaded);
    ASSERT_TRUE(worker.Run());
    worker.Join();
    ASSERT_NE(threaded.VertTangents(), nullptr);
    for (int v = 0; v < 6; ++v) {
        EXPECT_TRUE(test::SameVertex(threaded.VertTangents() + v, direct.VertTangents()[v])) << "vertex " << v;
        EXPECT_TRUE(test::SameVertex(threaded.VertBinormals() + v, direct.VertBinormals()[v])) << "vertex " << v;
    }
}

} // namespace
