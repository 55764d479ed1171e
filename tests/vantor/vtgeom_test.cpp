/*
 * Checks the basic behaviour of VTGeom: what an empty geometry answers, who owns the GEOM record,
 * how the polygon cursor moves, and how reading a Wavefront file succeeds or fails. SetGeom and
 * Clone either borrow a record or copy it, and the tests compare record pointers to tell the two
 * apart. SetCurrentPoly or BeginPolyVertexLoop chooses the polygon, NextPolyVert steps through its
 * corners, and the texture coordinate queries depend on that state. Some tests edit the record's
 * coordinate table directly to reach edge cases.
 */
#include "vantor/vtgeom.h"

#include "platform/brevik/bmem.h"
#include "tests/vantor/vantor_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

namespace {

using test::SameVertex;

// A geometry shares its GEOM and arrays; a copy would free them twice.
static_assert(!std::is_copy_constructible<VTGeom>::value, "VTGeom is not copyable");
static_assert(!std::is_copy_assignable<VTGeom>::value, "VTGeom is not assignable");

// Without a GEOM, counts come back as 0, lookups as null and CopyGroupsAndMaterials as -1, while
// ComputeAllNormals still reports success. Callers may rely on these answers before anything is
// loaded.
TEST(VTGeomTest, NewGeometryAnswersNeutralValues)
{
    VTGeom geom;
    EXPECT_EQ(geom.Flags(), 0x82u);
    EXPECT_TRUE(geom.UseCreaseAngle());
    EXPECT_TRUE(geom.GenerateCreases());
    EXPECT_FLOAT_EQ(geom.CreaseAngle(), 80.0f);
    EXPECT_EQ(geom.Geom(), nullptr);
    EXPECT_EQ(geom.CurPolyPosition(), 0);
    EXPECT_EQ(geom.CurPolyIndex(), 0);
    EXPECT_EQ(geom.CurPolyLength(), 0);
    EXPECT_EQ(geom.NumPolys(), 0);
    EXPECT_EQ(geom.NumVerts(true), 0);
    EXPECT_EQ(geom.PolyLength(0), 0);
    EXPECT_EQ(geom.PolySmoothingGroup(0), 0u);
    EXPECT_EQ(geom.Polygon(0), nullptr);
    EXPECT_EQ(geom.Vertex(0), nullptr);
    EXPECT_EQ(geom.VertNormal(0), nullptr);
    EXPECT_EQ(geom.Verts(), nullptr);
    EXPECT_EQ(geom.PolyNormals(), nullptr);
    EXPECT_EQ(geom.TransformedVerts(), nullptr);
    EXPECT_EQ(geom.NumbCreaseVerts(), 0);
    EXPECT_EQ(geom.NumGeomMaterials(), 0);
    EXPECT_EQ(geom.MaterialName(0), nullptr);
    EXPECT_EQ(geom.MaterialPointer(0), nullptr);
    EXPECT_FALSE(geom.VerifyGeomMaterials());
    EXPECT_EQ(geom.EdgeList()->GetEdgeCount(), 0);
    EXPECT_EQ(geom.CopyGroupsAndMaterials(&geom), -1);
    EXPECT_TRUE(geom.ComputeAllNormals());

    float out[9];
    // Fills the outputs with a nonzero pattern, so that zeros afterwards prove GetBounds writes
    // its nine results even when it returns false.
    std::memset(out, 0x7f, sizeof(out));
    EXPECT_FALSE(geom.GetBounds(&out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6], &out[7], &out[8]));
    for (float value : out)
        EXPECT_EQ(value, 0.0f);

    // There is no polygon 0, so nothing gets selected. Starting a loop still moves the position to
    // -1, the place before the first corner, whereas a new geometry begins at 0.
    geom.SetCurrentPoly(0);
    EXPECT_EQ(geom.CurPoly(), nullptr);
    EXPECT_EQ(geom.PolySetStart(), nullptr);
    EXPECT_EQ(geom.BeginPolyVertexLoop(0), 0);
    EXPECT_EQ(geom.CurPolyPosition(), -1);
    EXPECT_EQ(geom.NextPolyVert(), nullptr);
    EXPECT_FALSE(geom.CurPolyIsFace());
    // Operations that need a GEOM leave the empty geometry alone.
    geom.Weld(0.1f);
    geom.Scale(2);
    geom.Center();
    EXPECT_FALSE(geom.GeomChanged());
}

// The constructor makes its own record, and the polygon normals are there without a further call.
TEST(VTGeomTest, ConstructionFromARecordCopiesIt)
{
    test::GeomPtr cube = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    VTGeom geom(cube.get());
    ASSERT_NE(geom.Geom(), nullptr);
    EXPECT_NE(geom.Geom(), cube.get());
    EXPECT_EQ(geom.NumPolys(), 6);
    ASSERT_NE(geom.PolyNormal(0), nullptr);
    EXPECT_FLOAT_EQ(geom.PolyNormal(0)->z, -1.0f);

    VTGeom fromNull(static_cast<GEOM*>(nullptr));
    EXPECT_EQ(fromNull.Geom(), nullptr);
}

TEST(VTGeomTest, SetGeomBorrowsOrCopies)
{
    test::GeomPtr cube = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    {
        VTGeom geom;
        EXPECT_EQ(geom.SetGeom(cube.get(), false), 0);
        EXPECT_TRUE(geom.GeomIsGeom(cube.get()));
        // Setting the record that is already held, even when it is marked as changed, must neither
        // free nor replace it.
        geom.SetGeomChanged(true);
        EXPECT_EQ(geom.SetGeom(cube.get(), false), 0);
        EXPECT_TRUE(geom.GeomIsGeom(cube.get()));
    }
    // The borrowed record outlives the geometry that held it.
    EXPECT_EQ(cube->numElements, 6);
    EXPECT_EQ(cube->verts[7].x, 1.0f);

    VTGeom owner;
    ASSERT_EQ(owner.SetGeom(cube.get(), true), 0);
    GEOM* first = owner.Geom();
    EXPECT_NE(first, cube.get());
    // The argument is the geometry's own record, so the copy must be finished before the old
    // record is freed. The corners of polygon 5 are compared with the cube to show that the
    // content survived.
    ASSERT_EQ(owner.SetGeom(first, true), 0);
    ASSERT_NE(owner.Geom(), nullptr);
    EXPECT_EQ(owner.NumPolys(), 6);
    EXPECT_EQ(test::Corners(*owner.Geom(), 5), test::Corners(*cube, 5));

    // This clone uses the owner's record. Being declared later, it is destroyed before the owner,
    // so the record outlives it.
    std::unique_ptr<VTGeom> borrowed(owner.Clone(false));
    EXPECT_TRUE(borrowed->GeomIsGeom(owner.Geom()));
    std::unique_ptr<VTGeom> copied(owner.Clone(true));
    EXPECT_FALSE(copied->GeomIsGeom(owner.Geom()));
    EXPECT_EQ(copied->NumPolys(), 6);
}

TEST(VTGeomTest, CursorWalksTheCornersOfAPolygon)
{
    VTGeom geom;
    ASSERT_EQ(geom.ReadWavefront(test::ModelPath("cube.obj").c_str(), nullptr), 0);
    // The call returns the number of corners and puts the cursor at -1, so that the first
    // NextPolyVert lands on corner 0.
    ASSERT_EQ(geom.BeginPolyVertexLoop(2), 4);
    EXPECT_EQ(geom.CurPolyPosition(), -1);
    EXPECT_EQ(geom.CurPolyVert(), nullptr);
    const VERTEX corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    for (const VERTEX& corner : corners) {
        EXPECT_TRUE(SameVertex(geom.NextPolyVert(), corner));
        EXPECT_TRUE(SameVertex(geom.CurPolyVert(), corner));
    }
    // This still gives the first corner, although the cursor is on the fourth.
    EXPECT_TRUE(SameVertex(geom.CurPolyVertCoords(), corners[0]));
    EXPECT_TRUE(geom.CurPolyIsFace());
    EXPECT_EQ(geom.CurPolyIndex(), 2);
    // Stepping past the last corner returns null and puts the cursor back to -1, which ends a loop
    // over the corners.
    EXPECT_EQ(geom.NextPolyVert(), nullptr);
    EXPECT_EQ(geom.CurPolyPosition(), -1);
    EXPECT_EQ(geom.CurPolyVert(), nullptr);
    EXPECT_EQ(geom.CurPolyVertIndex(), -1);

    // The cube has polygons 0 to 5, so 6 is the first index past the end. Polygon 2 is selected
    // first, so that anything left over from an earlier selection would be noticed.
    for (int outside : {6, -1}) {
        geom.SetCurrentPoly(2);
        geom.SetCurrentPoly(outside);
        EXPECT_EQ(geom.CurPoly(), nullptr);
        EXPECT_EQ(geom.PolySetStart(), nullptr);
        EXPECT_EQ(geom.PolyUVSetStart(), nullptr);
        EXPECT_EQ(geom.CurPolyUVIndices(), nullptr);
        EXPECT_EQ(geom.CurPolyIndex(), 0);
        EXPECT_EQ(geom.CurPolyLength(), 0);
        EXPECT_EQ(geom.CurPolyNormal(), nullptr);
    }
}

TEST(VTGeomTest, UVSliceIsClampedToTheIndexList)
{
    VTGeom geom;
    test::ReadObjText(geom, test::TexturedQuadsObj());
    GEOM_TEXCOORDS* tex = geom.Geom()->texCoords;
    ASSERT_NE(tex, nullptr);
    geom.SetCurrentPoly(1);
    // The first quad uses entries 0 to 3 of the index list, so the second one starts at 4.
    EXPECT_EQ(geom.CurPolyUVIndices(), tex->uvIndices + 4);

    // Entry 2 of the table is the second polygon's start. A start 50 past the list is limited to
    // its end, and -3 to its beginning, so the pointer stays within the list's bounds.
    tex->pairs[2] = tex->uvIndexCount + 50;
    geom.SetCurrentPoly(1);
    EXPECT_EQ(geom.CurPolyUVIndices(), tex->uvIndices + tex->uvIndexCount);
    tex->pairs[2] = -3;
    geom.SetCurrentPoly(1);
    EXPECT_EQ(geom.CurPolyUVIndices(), tex->uvIndices);
}

TEST(VTGeomTest, TextureCoordinatesUnderTheCursor)
{
    VTGeom geom;
    test::ReadObjText(geom, test::TexturedQuadsObj());
    float u = -1, v = -1;
    EXPECT_FALSE(geom.CurPolyVertTexCoord(u, v)); // no polygon

    geom.BeginPolyVertexLoop(1);
    // Two steps from -1 put the cursor on corner 1, whose coordinate is read below.
    geom.NextPolyVert();
    geom.NextPolyVert();
    ASSERT_TRUE(geom.CurPolyVertTexCoord(u, v));
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(v, 0.5f);
    float us[4], vs[4];
    ASSERT_TRUE(geom.CurPolyTexCoords(us, vs, 4));
    EXPECT_FLOAT_EQ(us[3], 0.75f);
    EXPECT_FLOAT_EQ(vs[0], 0.0f);
    // Reading the whole polygon leaves the cursor where it was. Room for 3 values is too little
    // for four corners, so the next call is refused.
    EXPECT_EQ(geom.CurPolyPosition(), 1);
    EXPECT_FALSE(geom.CurPolyTexCoords(us, vs, 3));

    // A pair shorter than the polygon: corners beyond it give (0, 0).
    GEOM_TEXCOORDS* tex = geom.Geom()->texCoords;
    // Entry 3 is the second polygon's count, and the cursor on corner 1 is now just past the one
    // coordinate left. The single lookup still succeeds, while the query for the whole polygon
    // fails.
    tex->pairs[3] = 1;
    ASSERT_TRUE(geom.CurPolyVertTexCoord(u, v));
    EXPECT_EQ(u, 0.0f);
    EXPECT_EQ(v, 0.0f);
    EXPECT_FALSE(geom.CurPolyTexCoords(us, vs, 4));

    // The table now covers polygon 0 only, so polygon 1 has no pair and both queries fail.
    tex->pairCount = 1;
    EXPECT_FALSE(geom.CurPolyVertTexCoord(u, v));
    EXPECT_FALSE(geom.CurPolyTexCoords(us, vs, 1));

    VTGeom plain;
    ASSERT_EQ(plain.ReadWavefront(test::ModelPath("cube.obj").c_str(), nullptr), 0);
    plain.BeginPolyVertexLoop(0);
    plain.NextPolyVert();
    EXPECT_FALSE(plain.CurPolyVertTexCoord(u, v));
    EXPECT_FALSE(plain.CurPolyTexCoords(us, vs, 4));
}

// A failed read must keep the record held before: the same pointer with the same 6 polygons.
// Besides a missing file and one with no model in it, the folder's own path is tried, which exists
// but is not a file.
TEST(VTGeomTest, ReadWavefrontFailuresLeaveTheGeometry)
{
    VTGeom geom;
    ASSERT_EQ(geom.ReadWavefront(test::ModelPath("cube.obj").c_str(), nullptr), 0);
    GEOM* held = geom.Geom();
    test::TempFolder folder("vantor");
    std::string garbage = folder.Join("garbage.obj");
    test::WriteFile(garbage, "this is no model\n\x01\x02\n");
    for (const std::string& path : {folder.Join("missing.obj"), garbage, folder.Path()}) {
        EXPECT_EQ(geom.ReadWavefront(path.c_str(), nullptr), -1) << path;
        EXPECT_EQ(geom.Geom(), held);
        EXPECT_EQ(geom.NumPolys(), 6);
    }
    EXPECT_EQ(geom.ReadWavefront(nullptr, nullptr), -1);
}

TEST(VTGeomTest, ReadWavefrontMaterials)
{
    VTGeom plain;
    ASSERT_EQ(plain.ReadWavefront(test::ModelPath("cube.obj.gz").c_str(), nullptr), 0);
    ASSERT_EQ(plain.NumGeomMaterials(), 1);
    EXPECT_STREQ(plain.MaterialName(0), "Default");
    EXPECT_TRUE(plain.VerifyGeomMaterials());

    VTGeom named;
    // Blue replaces Red before a face uses it, so only Blue becomes a material, at index 0.
    test::ReadObjText(named, "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Red\nusemtl Blue\nf 1 2 3\n");
    ASSERT_EQ(named.NumGeomMaterials(), 1);
    EXPECT_STREQ(named.MaterialName(0), "Blue");
    // The geometry hands back the pointer it was given, so the address of an int will do here.
    // Index 1 lies past the single material, and setting it has no effect.
    int host = 0;
    named.SetMaterialPointer(0, &host);
    named.SetMaterialPointer(1, &host);
    named.BeginPolyVertexLoop(0);
    EXPECT_EQ(named.CurrentPolyMaterial(), &host);
    EXPECT_EQ(named.MaterialPointer(1), nullptr);
}

// Each geometry that read a file frees the record (the leak checker watches), also when a
// second file or another record replaces it.
TEST(VTGeomTest, TheRecordReadIsOwned)
{
    test::GeomPtr cube = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    VTGeom geom;
    ASSERT_EQ(geom.ReadWavefront(test::ModelPath("cube.obj").c_str(), nullptr), 0);
    ASSERT_EQ(geom.ReadWavefront(test::ModelPath("cube.obj").c_str(), nullptr), 0);
    // The borrowed cube takes the place of a record the geometry owned. The next read replaces the
    // cube in turn but must not free it, which is why its element count is read at the end.
    ASSERT_EQ(geom.SetGeom(cube.get(), false), 0);
    ASSERT_EQ(geom.ReadWavefront(test::ModelPath("cube.obj").c_str(), nullptr), 0);
    EXPECT_FALSE(geom.GeomIsGeom(cube.get()));
    EXPECT_EQ(cube->numElements, 6);
}

} // namespace
