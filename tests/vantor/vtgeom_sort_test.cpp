/*
 * Checks how VTGeom groups polygons into batches by kind and material, and how VTSetIterator then
 * walks the resulting runs. The tests build a geometry from OBJ text, attach VTMaterial objects
 * where needed, call SortGeomData and compare the batches with expected values. Runs, Polygons and
 * Iterate turn the results into plain vectors so that they can be compared whole. Materials have
 * to be attached before the sort, because it takes the keys of the runs from them. The last test
 * sorts two geometries on two threads at once.
 */
#include "vantor/vtgeom.h"

#include "tests/vantor/vantor_fixtures.h"
#include "vantor/vtmaterial.h"
#include "vantor/vtsetiterator.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct BatchRun {
    int length, materialKey, sortKey;
    bool operator==(const BatchRun& other) const
    {
        return length == other.length && materialKey == other.materialKey && sortKey == other.sortKey;
    }
};

// Lets gtest print a failed comparison readably. Hex shows the keys' parts, since indices are
// packed from bit 16 up, and std::dec at the end is needed because std::hex would otherwise stick
// to the stream.
std::ostream& operator<<(std::ostream& out, const BatchRun& run)
{
    return out << "(" << run.length << ", 0x" << std::hex << run.materialKey << ", 0x" << run.sortKey << std::dec << ")";
}

std::vector<BatchRun> Runs(const VTGeom& geom, VTGeom::BatchKind kind)
{
    std::vector<BatchRun> runs;
    for (const VTGeom::SetState& state : geom.BatchRuns(kind))
        runs.push_back(BatchRun{state.fLength, state.fMaterialKey, state.fSortKey});
    return runs;
}

// A null list becomes an empty vector, so callers can compare the result without a null check.
std::vector<int> Polygons(const VTGeom& geom, VTGeom::BatchKind kind)
{
    const int32_t* list = geom.BatchPolygons(kind);
    return list ? std::vector<int>(list, list + geom.BatchCount(kind)) : std::vector<int>();
}

// The kinds and material keys of the runs an iterator gives.
std::vector<std::pair<int, int>> Iterate(VTGeom& geom)
{
    std::vector<std::pair<int, int>> order;
    VTSetIterator iterator(&geom);
    while (VTSetIterator::VTSortedSet* set = iterator.Next())
        order.emplace_back(set->fKind, set->fMaterialKey);
    return order;
}

// Seven vertices of a strip in the z = 0 plane. OBJ counts from 1 and VTGeom from 0, so a face "5
// 7 6" is stored as 4, 6, 5.
const char* kSquareVerts = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\nv 3 0 0\n";

TEST(VTGeomSortTest, QuadsAndATriangleOfTwoMaterials)
{
    VTGeom geom;
    test::ReadObjText(geom, std::string(kSquareVerts) + "usemtl a\nf 1 2 3 4\nf 2 5 6 3\nusemtl b\nf 5 7 6\n");
    geom.SortGeomData();
    ASSERT_TRUE(geom.DataSorted());
    EXPECT_EQ(geom.BatchCount(VTGeom::kQuadBatch), 2);
    // Both quads are opaque and use material 0, so they merge into one run of length 2.
    EXPECT_EQ(Runs(geom, VTGeom::kQuadBatch), (std::vector<BatchRun>{{2, 0, 0}}));
    EXPECT_EQ(geom.BatchCount(VTGeom::kTriangleBatch), 1);
    EXPECT_EQ(Runs(geom, VTGeom::kTriangleBatch), (std::vector<BatchRun>{{1, 1, 0}}));
    EXPECT_EQ(Polygons(geom, VTGeom::kTriangleBatch), std::vector<int>{2});
    const int32_t* triangle = geom.BatchVertexIndices(VTGeom::kTriangleBatch);
    EXPECT_EQ(std::vector<int>(triangle, triangle + 3), (std::vector<int>{4, 6, 5}));
    // Kind 2 is the triangle batch and kind 1 the quad batch; the set with material key 1 comes
    // out before the one with key 0.
    EXPECT_EQ(Iterate(geom), (std::vector<std::pair<int, int>>{{2, 1}, {1, 0}}));
    EXPECT_FALSE(geom.TransparentParts());

    // With nothing to sort, the geometry stays unsorted and the iterator ends at once, as it does
    // for a null geometry.
    VTGeom empty;
    empty.SortGeomData();
    EXPECT_FALSE(empty.DataSorted());
    EXPECT_TRUE(Iterate(empty).empty());
    VTSetIterator none(nullptr);
    EXPECT_EQ(none.Next(), nullptr);
}

TEST(VTGeomSortTest, TransparentPolygonsComeLastInARunOfTheirOwn)
{
    // The first quad's material is transparent: it must end its batch.
    VTGeom geom;
    test::ReadObjText(geom, std::string(kSquareVerts) + "v 3 1 0\nusemtl glass\nf 1 2 3 4\nusemtl plain\nf 2 5 6 3\n"
                                                        "f 5 7 8 6\n");
    VTMaterial glass, plain;
    glass.SetTMax(0.5f);
    // The transparency index goes into the sort key from bit 16 up, so 3 gives 0x30000. Opaque
    // polygons have sort key 0 and therefore come first.
    glass.SetTransparencyIndex(3);
    geom.SetMaterialPointer(0, &glass);
    geom.SetMaterialPointer(1, &plain);
    geom.SortGeomData();
    EXPECT_EQ(Runs(geom, VTGeom::kQuadBatch), (std::vector<BatchRun>{{2, 1, 0}, {1, 0, 0x30000}}));
    EXPECT_EQ(Polygons(geom, VTGeom::kQuadBatch), (std::vector<int>{1, 2, 0}));
    EXPECT_TRUE(geom.TransparentParts());
    // The runs must cover the batch without gap or overlap: 2 + 1 = 3 quads.
    int sum = 0;
    for (const BatchRun& run : Runs(geom, VTGeom::kQuadBatch))
        sum += run.length;
    EXPECT_EQ(sum, geom.BatchCount(VTGeom::kQuadBatch));

    // Texture indices above 1 join the material key.
    VTMaterial textured;
    // Texture index 3 on material 2 gives the key (3 << 16) | 2 = 0x30002.
    textured.SetTextureIndex(3);
    VTGeom three;
    test::ReadObjText(three, std::string(kSquareVerts) + "usemtl a\nf 1 2 3 4\nusemtl b\nf 2 5 6 3\nusemtl c\nf 5 7 6\n");
    three.SetMaterialPointer(2, &textured);
    three.SortGeomData();
    EXPECT_EQ(Runs(three, VTGeom::kTriangleBatch), (std::vector<BatchRun>{{1, 0x30002, 0}}));
    // A second sort has to read the material afresh: with index 1 the key falls back to the bare
    // material number 2.
    textured.SetTextureIndex(1);
    three.SortGeomData();
    EXPECT_EQ(Runs(three, VTGeom::kTriangleBatch), (std::vector<BatchRun>{{1, 2, 0}}));
    EXPECT_FALSE(three.TransparentParts());
}

TEST(VTGeomSortTest, LinesPointsAndPolygonsOutsideTheBatches)
{
    VTGeom geom;
    // Elements 0 to 4 are a face of two corners, a single point, a line, a set of two points and a
    // face of six corners. The first two end up in none of the batches.
    test::ReadObjText(geom, std::string(kSquareVerts) + "f 1 2\np 7\nl 1 2 3\np 4 5\nf 1 2 5 7 6 3\n");
    ASSERT_EQ(geom.NumPolys(), 5);
    geom.SortGeomData();
    for (VTGeom::BatchKind kind : {VTGeom::kQuadBatch, VTGeom::kTriangleBatch})
        EXPECT_EQ(geom.BatchCount(kind), 0);
    EXPECT_EQ(Polygons(geom, VTGeom::kLineBatch), std::vector<int>{2});
    EXPECT_EQ(Polygons(geom, VTGeom::kPointBatch), std::vector<int>{3}); // not the point set of one corner
    EXPECT_EQ(Polygons(geom, VTGeom::kPolygonBatch), std::vector<int>{4});
    EXPECT_EQ(geom.BatchVertexIndices(VTGeom::kLineBatch), nullptr);
    EXPECT_TRUE(geom.IncludesLines());
    EXPECT_TRUE(geom.IncludesPoints());
    // Lines and points have polygon lists, but the iterator does not hand them out; it gives only
    // the polygon batch, kind 3.
    EXPECT_EQ(Iterate(geom), (std::vector<std::pair<int, int>>{{3, 0}}));
}

TEST(VTGeomSortTest, OneStateIsGivenForAllThreeKindsInARow)
{
    VTGeom geom;
    // Polygons 0 and 1 are quads, 2 is a pentagon and 3 a triangle, all of material 0; polygon 4
    // is a triangle of material 1. The triangle kind thus has two runs, which the iterator must
    // give apart so that the three runs of key 0 stay together.
    test::ReadObjText(geom, std::string(kSquareVerts) + "usemtl a\nf 1 2 3 4\nf 2 5 6 3\nf 2 5 7 6 3\nf 5 7 6\n"
                                                        "usemtl b\nf 1 2 3\n");
    geom.SortGeomData();
    // Material key 1 first; then key 0 of every kind, the later kind first on equal states.
    EXPECT_EQ(Iterate(geom), (std::vector<std::pair<int, int>>{{2, 1}, {3, 0}, {1, 0}, {2, 0}}));
}

// The sides of a cube meet at 90 degrees, above the default crease angle of 80, so reading it adds
// crease vertices. The sorted indices must then match CreaseSets, not just the polygon's original
// corners.
TEST(VTGeomSortTest, QuadsUseTheCreaseVertices)
{
    std::string obj;
    for (const VERTEX& v : test::CubeVertices())
        obj += "v " + std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + "\n";
    for (const std::vector<int32_t>& quad : test::CubeQuads())
        obj += "f " + std::to_string(quad[0] + 1) + " " + std::to_string(quad[1] + 1) + " " + std::to_string(quad[2] + 1)
               + " " + std::to_string(quad[3] + 1) + "\n";
    VTGeom geom;
    test::ReadObjText(geom, obj);
    ASSERT_GT(geom.NumbCreaseVerts(), 0);
    geom.SortGeomData();
    ASSERT_EQ(geom.BatchCount(VTGeom::kQuadBatch), 6);
    for (int i = 0; i < 6; ++i) {
        int p = geom.BatchPolygons(VTGeom::kQuadBatch)[i];
        // Position i in the batch need not be polygon i: the sorted corners start at 4 * i, while
        // the crease set is found through the first index of polygon p.
        const int32_t* sorted = geom.BatchVertexIndices(VTGeom::kQuadBatch) + 4 * i;
        const int32_t* corners = geom.CreaseSets() + ELEM_FirstIndex(geom.Polygon(p));
        EXPECT_EQ(std::vector<int>(sorted, sorted + 4), std::vector<int>(corners, corners + 4)) << "quad " << p;
    }
}

// A grid of quads and triangles over four materials, two of them transparent.
std::string MixedGrid(int side)
{
    std::string obj;
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
            obj += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
    for (int p = 0; p < side * side; ++p) {
        // Corners in OBJ's counting from 1, with side + 1 vertices in a row. For side 2 and p 3
        // (row 1, column 1) this gives a = 5, b = 6, c = 9 and d = 8, in order around the cell.
        int a = (p / side) * (side + 1) + p % side + 1, b = a + 1, c = a + side + 2, d = a + side + 1;
        // The digit runs 0, 3, 2, 1 and repeats, so consecutive cells differ in material and the
        // names first appear out of numeric order.
        obj += "usemtl m" + std::to_string((p * 7) % 4) + "\n";
        if (p % 3 == 0)
            obj += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + "\n";
        else
            obj += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d)
                   + "\n";
    }
    return obj;
}

// Sorts both geometries one after the other, then 20 times each on a thread of its own, and
// expects the same polygon order. Working state shared between sorts could show up here as a
// changed order. Both geometries point to the same materials, which the test leaves unchanged
// while the threads run.
TEST(VTGeomSortTest, TwoGeometriesSortAtTheSameTime)
{
    VTMaterial materials[4];
    materials[1].SetTMax(0.5f);
    materials[1].SetTransparencyIndex(2);
    materials[3].SetTextureIndex(5);
    materials[2].SetTMax(0.9f);
    materials[2].SetTransparencyIndex(1);
    VTGeom geoms[2];
    test::ReadObjText(geoms[0], MixedGrid(60));
    test::ReadObjText(geoms[1], MixedGrid(45));
    // Picks the material by the digit in its name, so "m3" gets materials[3]. The index i would
    // not do, as the geometry's numbering need not follow the digits.
    for (VTGeom& geom : geoms)
        for (int i = 0; i < geom.NumGeomMaterials(); ++i)
            geom.SetMaterialPointer(i, &materials[geom.MaterialName(i)[1] - '0']);
    std::vector<int> expected[2][2];
    for (int g = 0; g < 2; ++g) {
        geoms[g].SortGeomData();
        expected[g][0] = Polygons(geoms[g], VTGeom::kQuadBatch);
        expected[g][1] = Polygons(geoms[g], VTGeom::kTriangleBatch);
    }
    std::vector<std::thread> threads;
    // The lambda takes g by value, because the loop changes g while the threads are starting.
    for (int g = 0; g < 2; ++g)
        threads.emplace_back([&geoms, g] {
            for (int round = 0; round < 20; ++round)
                geoms[g].SortGeomData();
        });
    // The batches may be read only after both threads have ended.
    for (std::thread& thread : threads)
        thread.join();
    for (int g = 0; g < 2; ++g) {
        EXPECT_TRUE(geoms[g].DataSorted());
        EXPECT_EQ(Polygons(geoms[g], VTGeom::kQuadBatch), expected[g][0]) << "geometry " << g;
        EXPECT_EQ(Polygons(geoms[g], VTGeom::kTriangleBatch), expected[g][1]) << "geometry " << g;
    }
}

} // namespace
