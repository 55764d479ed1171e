/*
 * Checks the operations that change a whole VTGeom: reshaping, transforming, swapping in another
 * vertex array, finding polygon centres, copying groups and materials between geometries, and
 * resizing. Reshaping also has an effect outside the geometry, since it marks the current scene
 * and its lights as changed. Several tests follow ownership: an array lent by the host is used in
 * place of the geometry's own but is not freed by it. Others pin down the results for null, empty,
 * mismatched and out-of-range input, and for failed allocations.
 */
#include "vantor/vtgeom.h"

#include "platform/brevik/bmatrix.h"
#include "platform/brevik/bmem.h"
#include "tests/vantor/vantor_fixtures.h"
#include "vantor/vtlight.h"
#include "vantor/vtscene.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using test::SameVertex;

// A current scene with two lights whose change bits are all clear.
class QuietScene {
public:
    QuietScene()
    {
        fScene.AddLight(new VTLight);
        fScene.AddLight(new VTLight);
        // Cleared only after the lights are added, so that nothing set by adding them can be taken
        // for the effect of a later step.
        fScene.SetChanged(false);
        fScene.SetNeedsShadowRedraw(false);
        for (int i = 0; i < fScene.NumLights(); ++i)
            fScene.Light(i)->SetHWShadowDirty(false);
    }
    // Expects all the marks a reshaping step must leave: both scene flags and the shadow flag of
    // each light, not just the first.
    void ExpectChangedStep() const
    {
        EXPECT_TRUE(fScene.Changed());
        EXPECT_TRUE(fScene.NeedsShadowRedraw());
        for (int i = 0; i < fScene.NumLights(); ++i)
            EXPECT_TRUE(fScene.Light(i)->HWShadowDirty()) << "light " << i;
    }
    VTScene& Scene() { return fScene; }

private:
    VTScene fScene;
};

// Two triangles whose shared edge has its own two vertices in each.
test::GeomPtr SplitQuad()
{
    // Vertices 3 and 4 repeat 0 and 2 exactly. Vertex 5 is raised by 0.000001, which gives the
    // quad a small depth but brings it near no other vertex.
    return test::MakeGeom({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0.000001f}},
                          {{0, 1, 2}, {3, 4, 5}});
}

TEST(VTGeomOpsTest, ReshapingMarksTheGeometryAndTheCurrentScene)
{
    struct Case {
        const char* name;
        std::function<void(VTGeom&)> run;
        int vertsAfter;
        VERTEX lastVertex;
    };
    // Welding removes the two repeated vertices, 6 - 2 = 4, and the old vertex 5 becomes the last.
    // Scaling doubles its coordinates. Centring subtracts the middle of the bounds, (0.5, 0.5,
    // 0.0000005), so (0, 1, 0.000001) becomes (-0.5, 0.5, 0.0000005).
    const std::vector<Case> cases = {
        {"weld", [](VTGeom& g) { g.Weld(0.00001f); }, 4, {0, 1, 0.000001f}},
        {"scale", [](VTGeom& g) { g.Scale(2); }, 6, {0, 2, 0.000002f}},
        {"center", [](VTGeom& g) { g.Center(); }, 6, {-0.5f, 0.5f, 0.0000005f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, so that flags set by one operation cannot satisfy the check
        // of the next. It has to exist before the operation runs, because the current scene is the
        // one that gets marked.
        QuietScene scene;
        test::GeomPtr quad = SplitQuad();
        VTGeom geom(quad.get());
        c.run(geom);
        EXPECT_TRUE(geom.GeomChanged());
        scene.ExpectChangedStep();
        ASSERT_EQ(geom.NumVerts(false), c.vertsAfter);
        VERTEX* last = geom.Vertex(c.vertsAfter - 1);
        ASSERT_NE(last, nullptr);
        EXPECT_NEAR(last->x, c.lastVertex.x, 1e-6);
        EXPECT_NEAR(last->y, c.lastVertex.y, 1e-6);
        EXPECT_NEAR(last->z, c.lastVertex.z, 1e-6);
        EXPECT_EQ(geom.NumPolys(), 2);
        EXPECT_NE(geom.PolyNormal(1), nullptr);
    }
}

TEST(VTGeomOpsTest, WeldRenumbersTheCorners)
{
    test::GeomPtr quad = SplitQuad();
    VTGeom geom(quad.get());
    geom.Weld(0.00001f);
    // Triangle {3, 4, 5} becomes {0, 2, 3}: vertex 3 merges into 0, 4 into 2, and 5 moves down to
    // 3 to close the gap.
    EXPECT_EQ(test::Corners(*geom.Geom(), 1), (std::vector<int32_t>{0, 2, 3}));
    EXPECT_TRUE(geom.PolyIncludesVertex(1, 3));
    EXPECT_FALSE(geom.PolyIncludesVertex(1, 1));
    // There are two polygons, so index 2 is out of range and must give false.
    EXPECT_FALSE(geom.PolyIncludesVertex(2, 0));
}

TEST(VTGeomOpsTest, WithoutACurrentSceneReshapingStillWorks)
{
    // A precondition for the rest of the test: a scene still current from elsewhere would hide the
    // case of having none to mark.
    ASSERT_EQ(VTScene::CurrentScene(), nullptr);
    test::GeomPtr quad = SplitQuad();
    VTGeom geom(quad.get());
    geom.Weld(0.00001f);
    EXPECT_EQ(geom.NumVerts(false), 4);
}

TEST(VTGeomOpsTest, TransformCoversTheCreaseVertices)
{
    test::GeomPtr cube = test::MakeGeom(test::CubeVertices(0, 1), test::CubeQuads());
    VTGeom geom(cube.get());
    // Two crease vertices behind the GEOM's own, as the crease step appends them.
    GEOM* g = geom.Geom();
    // The size is the new total in bytes, not an addition. The block may move, so the result is
    // stored back before slots 8 and 9 are written.
    g->verts = static_cast<VERTEX*>(MEM_TotalSize(g->verts, 10 * sizeof(VERTEX)));
    ASSERT_NE(g->verts, nullptr);
    g->verts[8] = VERTEX{2, 3, 4};
    g->verts[9] = VERTEX{-1, 0, 1};
    // The count must match the block: 8 own vertices and 2 more make index 9 the last valid one,
    // and index 10 gives null.
    geom.SetNumbCreaseVerts(2);
    EXPECT_EQ(geom.NumVerts(true), 10);
    EXPECT_NE(geom.Vertex(9), nullptr);
    EXPECT_EQ(geom.Vertex(10), nullptr);

    float m[4][4];
    MAT_Identity(m);
    m[0][0] = 2;            // x doubled
    m[1][0] = 1;            // x gains y
    m[3][2] = 10;           // then moved along z
    // Points are row vectors, with the translation in row 3: x' = 2x + y, y' = y, z' = z + 10.
    // Vertex 8, (2, 3, 4), therefore goes to (4 + 3, 3, 14) = (7, 3, 14).
    geom.Transform(m);
    ASSERT_NE(geom.TransformedVerts(), nullptr);
    EXPECT_EQ(MEM_Size(geom.TransformedVerts()), 10 * sizeof(VERTEX));
    EXPECT_TRUE(SameVertex(geom.TransformedVerts() + 7, VERTEX{3, 1, 11}));
    EXPECT_TRUE(SameVertex(geom.TransformedVerts() + 8, VERTEX{7, 3, 14}));
    EXPECT_TRUE(SameVertex(geom.TransformedVerts() + 9, VERTEX{-2, 0, 11}));
}

TEST(VTGeomOpsTest, TemporaryVertexArrayIsUndoneOnce)
{
    test::GeomPtr cube = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    VTGeom geom(cube.get());
    VERTEX* own = geom.Verts();
    std::vector<VERTEX> first(8, VERTEX{5, 5, 5}), second(8, VERTEX{6, 6, 6});
    geom.SetTemporaryVertArray(first.data());
    // The second call must not save first as the array to go back to; the geometry's own pointer
    // has to stay remembered across both calls.
    geom.SetTemporaryVertArray(second.data());
    EXPECT_EQ(geom.Verts(), second.data());
    geom.RestoreOrigVertArray();
    EXPECT_EQ(geom.Verts(), own);
    // With nothing left to undo, a further restore must leave the geometry's own array in place.
    geom.RestoreOrigVertArray();
    EXPECT_EQ(geom.Verts(), own);

    // A geometry destroyed with the host's array installed frees its own array, not the host's.
    VTGeom other(cube.get());
    other.SetTemporaryVertArray(first.data());
}

TEST(VTGeomOpsTest, PolygonCentres)
{
    test::GeomPtr cube = test::MakeGeom(test::CubeVertices(0, 2), test::CubeQuads());
    VTGeom geom(cube.get());
    // No centres have been computed yet, so the answer is the zero vertex and not the polygon's
    // real centre.
    EXPECT_TRUE(SameVertex(&static_cast<const VERTEX&>(geom.PolyCenter(0)), VERTEX{0, 0, 0}));
    geom.ComputePolyCenters();
    VERTEX centre = geom.PolyCenter(1);
    EXPECT_TRUE(SameVertex(&centre, VERTEX{1, 1, 2}));
    // The cube has polygons 0 to 5. The centres exist at this point, so zero here comes from the
    // range check alone.
    for (int outside : {-1, 6}) {
        VERTEX none = geom.PolyCenter(outside);
        EXPECT_TRUE(SameVertex(&none, VERTEX{0, 0, 0}));
    }
    geom.ClearPolyCenters();
    centre = geom.PolyCenter(1);
    EXPECT_TRUE(SameVertex(&centre, VERTEX{0, 0, 0}));
    // A null output array is accepted. With a real one the results go to the caller, and this
    // works after the stored centres have been cleared.
    geom.ComputePolyCentroids(nullptr);
    std::vector<VERTEX> out(6);
    geom.ComputePolyCentroids(out.data());
    EXPECT_TRUE(SameVertex(&out[2], VERTEX{1, 0, 1}));

    float b[9];
    EXPECT_TRUE(geom.GetBounds(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &b[8]));
    // The cube runs from 0 to 2 on each axis: 2 is its upper bound and 1 lies midway.
    EXPECT_EQ(b[3], 2.0f);
    EXPECT_EQ(b[8], 1.0f);
}

// Source: two quads far from the origin, the first in "arm" and "left", the second in "leg",
// with materials A and B.
test::GeomPtr GroupedSource(float offset)
{
    // The offset is the z of both quads: 0 puts them near the cubes used as targets, 20000 puts
    // them out of reach.
    test::GeomPtr source = test::MakeGeom({{0, 0, offset}, {1, 0, offset}, {1, 1, offset}, {0, 1, offset},
                                           {5, 0, offset}, {6, 0, offset}, {6, 1, offset}, {5, 1, offset}},
                                          {{0, 1, 2, 3}, {4, 5, 6, 7}});
    GEOM_GroupAddElem(source.get(), "arm", 0, nullptr);
    GEOM_GroupAddElem(source.get(), "left", 0, nullptr);
    GEOM_GroupAddElem(source.get(), "leg", 1, nullptr);
    source->AddMaterial("A");
    source->AddMaterial("B");
    // Only polygon 1 is given a material here, index 1, which is "B".
    ELEM_SetMaterial(source->Element(1), 1);
    return source;
}

std::vector<std::string> GroupsOf(const GEOM& geom, int p)
{
    std::vector<std::string> names;
    // Names come out in the order of the group bits, so the expected lists must follow that order
    // as well.
    for (int group = 0; group < geom.groupBits; ++group)
        if (ELEM_InGroup(&geom, p, group))
            names.push_back(geom.GroupName(group));
    return names;
}

TEST(VTGeomOpsTest, CopyGroupsAndMaterials)
{
    test::GeomPtr sourceRecord = GroupedSource(0);
    VTGeom source(sourceRecord.get());
    int host = 0;
    // The host's pointer is attached to the source's material only. The target must get the
    // material names but keep null pointers.
    source.SetMaterialPointer(1, &host);
    // The polygon count matches the source's two although the shapes have nothing in common: the
    // copy goes by polygon index, not by position.
    test::GeomPtr twoQuads = test::MakeGeom(test::CubeVertices(), {{0, 2, 3, 1}, {4, 5, 7, 6}});
    test::GeomPtr cube = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    VTGeom target(twoQuads.get());
    VTGeom other(cube.get());
    VTGeom empty;

    EXPECT_EQ(target.CopyGroupsAndMaterials(nullptr), -1);
    EXPECT_EQ(target.CopyGroupsAndMaterials(&empty), -1);
    EXPECT_EQ(empty.CopyGroupsAndMaterials(&source), -1);
    // Six polygons against the source's two: the counts differ, so the copy is refused.
    EXPECT_EQ(other.CopyGroupsAndMaterials(&source), -1);

    ASSERT_EQ(target.CopyGroupsAndMaterials(&source), 0);
    ASSERT_EQ(target.NumGeomMaterials(), 2);
    EXPECT_STREQ(target.MaterialName(1), "B");
    EXPECT_EQ(target.MaterialPointer(0), nullptr);
    EXPECT_EQ(target.MaterialPointer(1), nullptr);
    EXPECT_EQ(ELEM_Material(target.Polygon(1)), 1);
    EXPECT_EQ(GroupsOf(*target.Geom(), 0), (std::vector<std::string>{"arm", "left"}));
    EXPECT_EQ(GroupsOf(*target.Geom(), 1), (std::vector<std::string>{"leg"}));
}

TEST(VTGeomOpsTest, GroupsByProximity)
{
    test::GeomPtr cube = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    VTGeom empty;
    VTGeom target(cube.get());
    EXPECT_EQ(target.CreateGroupsByProximity(nullptr), -1);
    EXPECT_EQ(target.CreateGroupsByProximity(&empty), -1);

    // Every source centre is beyond 10,000 units: polygon 0's groups for all.
    test::GeomPtr farRecord = GroupedSource(20000);
    VTGeom far(farRecord.get());
    ASSERT_EQ(target.CreateGroupsByProximity(&far), 0);
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(GroupsOf(*target.Geom(), p), (std::vector<std::string>{"arm", "left"})) << p;
    // The cube's polygon 0 lies at z = -1, so a z of 0 shows that centres made for the search are
    // not kept.
    EXPECT_EQ(target.PolyCenter(0).z, 0.0f); // the centres are gone again
    // Unlike CopyGroupsAndMaterials, the match by proximity brings over groups without materials.
    EXPECT_EQ(target.NumGeomMaterials(), 0);

    // Two source polygons with one centre: the first wins.
    test::GeomPtr twins = test::MakeGeom(test::CubeVertices(), {{0, 2, 3, 1}, {1, 3, 2, 0}});
    GEOM_GroupAddElem(twins.get(), "first", 0, nullptr);
    GEOM_GroupAddElem(twins.get(), "second", 1, nullptr);
    VTGeom twinSource(twins.get());
    test::GeomPtr one = test::MakeGeom(test::CubeVertices(), {{0, 2, 3, 1}});
    VTGeom near(one.get());
    ASSERT_EQ(near.CreateGroupsByProximity(&twinSource), 0);
    EXPECT_EQ(GroupsOf(*near.Geom(), 0), (std::vector<std::string>{"first"}));
}

TEST(VTGeomOpsTest, ExternalNormalsBelongToTheHost)
{
    test::GeomPtr cube = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    std::vector<VERTEX> hostVertexNormals(8), hostPolyNormals(6);
    VTGeom geom(cube.get());
    ASSERT_NE(geom.PolyNormals(), nullptr);
    geom.SetUseExternalNormals(true);
    // Switching to external normals drops the geometry's own arrays, and until the host supplies
    // some there are none.
    EXPECT_EQ(geom.PolyNormals(), nullptr);
    EXPECT_EQ(geom.VertNormals(), nullptr);
    geom.SetExternalVertexNormals(hostVertexNormals.data());
    geom.SetExternalPolyNormals(hostPolyNormals.data());
    // Switching on again when already on must not clear the pointers the host has just set.
    geom.SetUseExternalNormals(true);
    EXPECT_EQ(geom.PolyNormals(), hostPolyNormals.data());
    EXPECT_TRUE(geom.ComputeAllNormals());
    geom.Empty();
    EXPECT_EQ(geom.NumPolys(), 0);
    // Destroying the geometry leaves the host's arrays alone (the checker would see a bad free).
}

TEST(VTGeomOpsTest, SetSizeForResizesAndDropsTextureCoordinates)
{
    VTGeom geom;
    // A geometry that holds nothing yet has nothing to resize, so the call fails.
    EXPECT_EQ(geom.SetSizeFor(4, 1, 4), -1);
    test::ReadObjText(geom, test::TexturedQuadsObj());
    ASSERT_NE(geom.Geom()->texCoords, nullptr);
    ASSERT_EQ(geom.SetSizeFor(10, 3, 12), 0);
    EXPECT_EQ(geom.NumVerts(false), 10);
    EXPECT_EQ(geom.NumPolys(), 3);
    EXPECT_EQ(geom.Geom()->texCoords, nullptr);
    EXPECT_EQ(MEM_Size(geom.TransformedVerts()), 10 * sizeof(VERTEX));
    EXPECT_EQ(MEM_Size(geom.VertNormals()), 10 * sizeof(VERTEX));

    // Makes the first, second and third allocation fail in turn. The sizes are far above the
    // current 10 vertices and 3 polygons, so the arrays have to grow. After each failure the
    // geometry must still stand another call and its own destruction.
    for (long failing = 1; failing <= 3; ++failing) {
        MEM_FailAllocation(failing);
        int result = geom.SetSizeFor(4000, 3000, 12000);
        // Zero turns the forced failure off before anything else allocates.
        MEM_FailAllocation(0);
        EXPECT_EQ(result, -1) << "allocation " << failing;
    }
    // The flag is global and the forced failures may have set it, so it is cleared for the tests
    // that run later.
    gMemAllocFailed = false;
}

} // namespace
