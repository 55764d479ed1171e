/*
 * Checks the normals and tangents VTGeom computes per vertex, with and without creases, and who
 * owns the arrays that hold them. Geometry comes either from OBJ text, which can mix lines, points
 * and faces, or from a ready-made cube. Creased geometry carries extra vertices behind the GEOM's
 * own, so the arrays must be sized by NumVerts(true) and not by the GEOM's count. When external
 * normals are switched on, the results go into the host's arrays, which the host then has to free.
 */
#include "vantor/vtgeom.h"

#include "platform/brevik/bmem.h"
#include "tests/vantor/vantor_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// ASSERT_NE returns from this helper alone, so a null normal is reported without being
// dereferenced and the calling test carries on.
void ExpectNear(const VERTEX* v, const VERTEX& expected, const std::string& what)
{
    ASSERT_NE(v, nullptr) << what;
    test::ExpectNear(*v, expected, what, 0.01f); // the fast inverse square root's accuracy
}

// A polyline of three vertices, a line of one, a point set, a triangle facing +x and a face of
// two corners, each on vertices of its own.
const char* kMixedElements = "v 0 0 0\nv 1 0 0\nv 1 1 0\n"
                             "v 5 5 5\n"
                             "v 7 0 0\nv 8 0 0\n"
                             "v 0 0 3\nv 0 1 3\nv 0 0 4\n"
                             "v 4 4 4\nv 5 4 4\n"
                             "l 1 2 3\nl 4\np 5 6\nf 7 8 9\nf 10 11\n";

TEST(VTGeomNormalsTest, LinesPointsAndFacesWithoutCreases)
{
    VTGeom geom;
    // OBJ indices start at 1, so "f 7 8 9" names the vertices checked below as 6, 7 and 8.
    test::ReadObjText(geom, kMixedElements);
    ASSERT_EQ(geom.NumPolys(), 5);
    ASSERT_EQ(geom.NumbCreaseVerts(), 0);
    // The second pass computes into a geometry that already has normals, so results left from the
    // first must not change the outcome.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "made with the geometry" : "computed again");
        if (pass == 1) {
            ASSERT_EQ(geom.ComputeNonCreasedNormals(), geom.VertNormals());
        }
        // The line lies in its plane (normal +z): each vertex's normal crosses its segment, the
        // last copies the middle's before the middle adds the first segment's.
        ExpectNear(geom.VertNormal(0), VERTEX{0, -1, 0}, "line start");
        // Segment (1, 0, 0) crossed with +z gives (0, -1, 0), and segment (0, 1, 0) gives (1, 0,
        // 0). Their sum (1, -1, 0) has length 1.414, which scales it to (0.7071, -0.7071, 0).
        ExpectNear(geom.VertNormal(1), VERTEX{0.70710678f, -0.70710678f, 0}, "line middle");
        ExpectNear(geom.VertNormal(2), VERTEX{1, 0, 0}, "line end");
        ExpectNear(geom.VertNormal(3), VERTEX{0, 0, 1}, "line of one vertex");
        for (int v : {4, 5})
            ExpectNear(geom.VertNormal(v), VERTEX{0, 0, 1}, "point set " + std::to_string(v));
        // The edges from the first corner are (0, 1, 0) and (0, 0, 1); their cross product is (1,
        // 0, 0).
        for (int v : {6, 7, 8})
            ExpectNear(geom.VertNormal(v), VERTEX{1, 0, 0}, "triangle " + std::to_string(v));
        for (int v : {9, 10})
            ExpectNear(geom.VertNormal(v), VERTEX{0, 0, 1}, "two corners " + std::to_string(v));
    }

    VTGeom empty;
    EXPECT_EQ(empty.ComputeNonCreasedNormals(), nullptr);
}

TEST(VTGeomNormalsTest, NonCreasedNormalsStillCoverTheCreaseVertices)
{
    test::GeomPtr cube = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    VTGeom geom(cube.get());
    int added = geom.NumbCreaseVerts();
    ASSERT_GT(added, 0);
    ASSERT_NE(geom.ComputeNonCreasedNormals(), nullptr);
    // The cube has 8 vertices of its own; the crease vertices take the indices from 8 up, and the
    // array must still reach them although this computation ignores creases.
    EXPECT_EQ(MEM_Size(geom.VertNormals()), sizeof(VERTEX) * (8 + added));
    for (int k = 0; k < added; ++k)
        ExpectNear(geom.VertNormal(8 + k), VERTEX{0, 0, 1}, "crease vertex " + std::to_string(k));
    for (int p = 0; p < geom.NumPolys(); ++p) {
        // BeginPolyVertexLoop sets the polygon that NextPolyVert then steps through, so it has to
        // be called again for each p.
        geom.BeginPolyVertexLoop(p);
        while (geom.NextPolyVert())
            EXPECT_NE(geom.CurPolyVertNormalPerVert(), nullptr);
    }
}

// Compares bit for bit, without the tolerance of ExpectNear. Two null pointers count as different,
// so arrays that were not made cannot pass as equal. The count is in vertices, not bytes.
bool SameBytes(const VERTEX* a, const VERTEX* b, int count)
{
    return a && b && std::memcmp(a, b, sizeof(VERTEX) * static_cast<std::size_t>(count)) == 0;
}

TEST(VTGeomNormalsTest, TangentWorkerGivesTheSameResults)
{
    // A textured cube of six smoothing groups: crease vertices, a tangent frame per face.
    std::string obj = "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    for (const VERTEX& v : test::CubeVertices())
        obj += "v " + std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + "\n";
    int group = 0;
    for (const std::vector<int32_t>& quad : test::CubeQuads()) {
        // Each face gets a smoothing group of its own, so no edge of the cube is smoothed over.
        // Corner k takes texture coordinate k + 1: a quad {0, 2, 3, 1} is written as "f 1/1 3/2
        // 4/3 2/4".
        obj += "s " + std::to_string(++group) + "\nf";
        for (int k = 0; k < 4; ++k)
            obj += " " + std::to_string(quad[std::size_t(k)] + 1) + "/" + std::to_string(k + 1);
        obj += "\n";
    }
    VTGeom alone, worked;
    test::ReadObjText(alone, obj);
    test::ReadObjText(worked, obj);
    ASSERT_GT(worked.NumbCreaseVerts(), 0);
    int count = worked.NumVerts(true);

    // With false as the last argument no tangents are made, so this geometry needs the separate
    // ComputeTangents call. With true, below, one call has to deliver both.
    ASSERT_NE(alone.ComputeCreasedNormals(nullptr, nullptr, false), nullptr);
    EXPECT_EQ(alone.VertTangents(), nullptr);
    alone.ComputeTangents();
    VERTEX* normals = worked.ComputeCreasedNormals(nullptr, nullptr, true);
    ASSERT_EQ(normals, worked.VertNormals());
    // Joined before returning: the tangents are all there.
    ASSERT_NE(worked.VertTangents(), nullptr);
    EXPECT_EQ(MEM_Size(worked.VertTangents()), sizeof(VERTEX) * std::size_t(count));
    EXPECT_TRUE(SameBytes(worked.VertNormals(), alone.VertNormals(), count));
    EXPECT_TRUE(SameBytes(worked.VertTangents(), alone.VertTangents(), count));
    EXPECT_TRUE(SameBytes(worked.VertBinormals(), alone.VertBinormals(), count));
}

TEST(VTGeomNormalsTest, HostNormalArraysAreNeverMadeOrFreedHere)
{
    test::GeomPtr cube = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    VTGeom geom(cube.get());
    auto* polyNormals = static_cast<VERTEX*>(MEM_Calloc(6, sizeof(VERTEX)));
    ASSERT_EQ(GEOM_CalcPolyNormals(geom.Geom(), polyNormals), 0);
    geom.SetUseExternalNormals(true);
    geom.SetExternalPolyNormals(polyNormals);
    EXPECT_EQ(geom.ComputeCreasedNormals(nullptr, nullptr, false), nullptr); // no array of the host's
    EXPECT_EQ(geom.ComputeNonCreasedNormals(), nullptr);
    EXPECT_EQ(geom.VertNormals(), nullptr);

    // This memory comes from the vector and not from MEM_Calloc, so it cannot be resized as a MEM
    // block. It has to be turned down even though 64 entries would be plenty.
    std::vector<VERTEX> notABlock(64);
    geom.SetExternalVertexNormals(notABlock.data());
    EXPECT_EQ(geom.ComputeCreasedNormals(nullptr, nullptr, false), nullptr);
    EXPECT_EQ(geom.VertNormals(), notABlock.data()); // refused, not freed

    // Room for the cube's own 8 vertices only; the array that comes back must also cover the
    // crease vertices.
    auto* hostNormals = static_cast<VERTEX*>(MEM_Calloc(8, sizeof(VERTEX)));
    geom.SetExternalVertexNormals(hostNormals);
    // Growing the block may move it, so the returned pointer replaces the old one, which must not
    // be used or freed any more.
    hostNormals = geom.ComputeCreasedNormals(nullptr, nullptr, false);
    ASSERT_NE(hostNormals, nullptr);
    EXPECT_EQ(MEM_Size(hostNormals), sizeof(VERTEX) * std::size_t(geom.NumVerts(true)));
    // Both arrays are freed here while geom still points at them, so its destructor must not free
    // or read them.
    MEM_Free(hostNormals);
    MEM_Free(polyNormals);
}

} // namespace
