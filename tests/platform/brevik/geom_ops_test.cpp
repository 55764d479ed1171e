// Operations over a GEOM: repair, normals, centres, welding, bounds, scaling and centring.
#include "platform/brevik/geom.h"

#include "tests/platform/brevik/geom_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Returns the minimum, the maximum and the centre, each as x, y, z. The array starts at -99 so
// that a value GEOM_Bounds leaves unwritten shows up in the comparison.
std::array<float, 9> Bounds(const GEOM* geom, bool allVertices = true)
{
    std::array<float, 9> b;
    b.fill(-99);
    GEOM_Bounds(geom, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &b[8], allVertices);
    return b;
}

// Two triangles sharing an edge through copies of its vertices moved by offset.
test::GeomPtr TwoTriangles(float offset)
{
    // Vertices 3 and 4 are the moved copies of 1 and 2. Vertices 0 and 5 have no twin, so a full
    // weld goes from six vertices to four.
    return test::MakeGeom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1 + offset, 0, 0}, {0, 1 + offset, 0}, {1, 1, 0}},
                          {{0, 1, 2}, {3, 5, 4}});
}

} // namespace

TEST(GeomOps, WeldMergesVerticesWithinTheTolerance)
{
    struct Case {
        float tolerance;
        int vertices;
        std::vector<int32_t> second;
    };
    // With 1e-5, vertex 3 joins 1 and 4 joins 2, then 5 moves up to number 3, turning {3, 5, 4}
    // into {1, 3, 2}. The other two tolerances are below the gap of about 1e-6 and change nothing.
    const Case cases[] = {{1e-5f, 4, {1, 3, 2}}, {1e-7f, 6, {3, 5, 4}}, {0, 6, {3, 5, 4}}};
    for (const Case& c : cases) {
        test::GeomPtr geom = TwoTriangles(1e-6f);
        ASSERT_TRUE(geom);
        // The tolerance is global and stays set until the next call, so each use sets its own.
        GEOM_SetWeldTolerance(c.tolerance);
        ASSERT_EQ(GEOM_Weld(geom.get(), nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(geom->numVerts, c.vertices) << c.tolerance;
        EXPECT_EQ(test::Corners(*geom, 0), (std::vector<int32_t>{0, 1, 2})) << c.tolerance;
        EXPECT_EQ(test::Corners(*geom, 1), c.second) << c.tolerance;
    }
    // Exact copies merge at tolerance 0, into the lowest-numbered; a chain does not carry a
    // vertex beyond the tolerance of the one it would join.
    test::GeomPtr geom = test::MakeGeom({{5, 5, 5}, {0, 0, 0}, {0.6f, 0, 0}, {5, 5, 5}, {1.2f, 0, 0}},
                                        {{3, 1, 2}, {4, 2, 0}});
    GEOM_SetWeldTolerance(0);
    ASSERT_EQ(GEOM_Weld(geom.get(), nullptr, nullptr, nullptr), 0);
    // Vertex 3 equals vertex 0 and joins it, and vertex 4 becomes 3. The second polygon is now {3,
    // 2, 0}.
    EXPECT_EQ(geom->numVerts, 4);
    EXPECT_EQ(test::Corners(*geom, 0), (std::vector<int32_t>{0, 1, 2}));
    // The points at x = 0, 0.6 and 1.2 form the chain. 0.6 joins 0, but 1.2 is measured against
    // the kept point at 0, not the one that merged, and stays because 1.2 is more than 0.7.
    GEOM_SetWeldTolerance(0.7f);
    ASSERT_EQ(GEOM_Weld(geom.get(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(geom->numVerts, 3);
    EXPECT_EQ(test::Corners(*geom, 1), (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(geom->verts[2].x, 1.2f);
    GEOM_SetWeldTolerance(-1);
    // A negative tolerance is stored as 0, which still merges exact copies.
    EXPECT_EQ(GEOM_WeldTolerance(), 0);
    EXPECT_EQ(GEOM_Weld(nullptr, nullptr, nullptr, nullptr), -1);
}

TEST(GeomOps, WeldCopesWithHugeAndNonFiniteCoordinates)
{
    test::GeomPtr geom = test::MakeGeom({{3e38f, 0, 0}, {3e38f, 0, 0}, {-3e38f, 1e-30f, 0}, {NAN, 0, 0}, {NAN, 0, 0}},
                                        {{0, 1, 2}, {2, 3, 4}});
    GEOM_SetWeldTolerance(1e-7f);
    ASSERT_EQ(GEOM_Weld(geom.get(), nullptr, nullptr, nullptr), 0);
    // Only the two equal points at 3e38 merge. The distance from there to -3e38 overflows a float,
    // and NaN equals nothing, not even another NaN, so both NaN vertices stay.
    EXPECT_EQ(geom->numVerts, 4);
    EXPECT_EQ(test::Corners(*geom, 1), (std::vector<int32_t>{1, 2, 3}));
    // Puts the global tolerance back so that later tests do not inherit it.
    GEOM_SetWeldTolerance(0);
}

TEST(GeomOps, BoundsScaleAndCenter)
{
    test::GeomPtr cube = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    EXPECT_EQ(Bounds(cube.get()), (std::array<float, 9>{-1, -1, -1, 1, 1, 1, 0, 0, 0}));
    GEOM_Scale(cube.get(), 2);
    EXPECT_EQ(Bounds(cube.get()), (std::array<float, 9>{-2, -2, -2, 2, 2, 2, 0, 0, 0}));

    test::GeomPtr shifted = test::MakeGeom(test::CubeVertices(0, 2, 10, -4, 1), test::CubeQuads());
    // The box from 0 to 2 is moved by (10, -4, 1), so x runs from 10 to 12 with its centre at 11,
    // and y and z follow in the same way.
    EXPECT_EQ(Bounds(shifted.get()), (std::array<float, 9>{10, -4, 1, 12, -2, 3, 11, -3, 2}));
    GEOM_Center(shifted.get());
    EXPECT_EQ(Bounds(shifted.get()), (std::array<float, 9>{-1, -1, -1, 1, 1, 1, 0, 0, 0}));

    // A vertex no polygon names counts only for all vertices.
    test::GeomPtr loose = test::MakeGeom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {50, 50, 50}}, {{0, 1, 2}});
    // Entry 3 is the largest x, which here comes from the loose vertex.
    EXPECT_EQ(Bounds(loose.get(), true)[3], 50);
    EXPECT_EQ(Bounds(loose.get(), false), (std::array<float, 9>{0, 0, 0, 1, 1, 0, 0.5f, 0.5f, 0}));

    test::GeomPtr empty(new GEOM);
    // The expected array is all zeros, not -99: with no vertices or no geometry, GEOM_Bounds must
    // still write all nine values.
    EXPECT_EQ(Bounds(empty.get()), (std::array<float, 9>{}));
    EXPECT_EQ(Bounds(nullptr), (std::array<float, 9>{}));
    GEOM_Center(empty.get());
    GEOM_Scale(nullptr, 2);
}

TEST(GeomOps, PolygonNormalsAreUnitNewellNormals)
{
    test::GeomPtr cube = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    std::vector<VERTEX> normals(6);
    ASSERT_EQ(GEOM_CalcPolyNormals(cube.get(), normals.data()), 0);
    // The rows follow the order of CubeQuads. Its corners run counter-clockwise seen from outside,
    // so each normal points away from the cube.
    const float expected[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (int p = 0; p < 6; ++p) {
        EXPECT_FLOAT_EQ(normals[p].x, expected[p][0]) << p;
        EXPECT_FLOAT_EQ(normals[p].y, expected[p][1]) << p;
        EXPECT_FLOAT_EQ(normals[p].z, expected[p][2]) << p;
    }
    // A tilted triangle is unit length; lines, point sets and degenerate faces face +z.
    test::GeomPtr mixed = test::MakeGeom({{0, 0, 0}, {3, 0, 0}, {0, 3, 4}, {6, 0, 0}}, {{0, 1, 2}, {0, 1}, {0, 1, 3}});
    // MakeGeom gives all polygons one kind, so the line is marked afterwards.
    ELEM_SetKind(mixed->Element(1), ELEM_LINE);
    std::vector<VERTEX> more(3);
    ASSERT_EQ(GEOM_CalcPolyNormals(mixed.get(), more.data()), 0);
    EXPECT_NEAR(std::sqrt(more[0].x * more[0].x + more[0].y * more[0].y + more[0].z * more[0].z), 1, 1e-6);
    // The edges (3, 0, 0) and (0, 3, 4) have the cross product (0, -12, 9) of length 15, which
    // gives (0, -0.8, 0.6).
    EXPECT_NEAR(more[0].y, -0.8, 1e-6);
    EXPECT_NEAR(more[0].z, 0.6, 1e-6);
    for (int p : {1, 2})
        EXPECT_EQ((std::array<float, 3>{more[p].x, more[p].y, more[p].z}), (std::array<float, 3>{0, 0, 1})) << p;
    // The same three corners now give +z, so the kind decides before the shape does.
    ELEM_SetKind(mixed->Element(0), ELEM_POINTS);
    ASSERT_EQ(GEOM_CalcPolyNormals(mixed.get(), more.data()), 0);
    EXPECT_EQ(more[0].z, 1);
    EXPECT_EQ(GEOM_CalcPolyNormals(mixed.get(), nullptr), -1);
    EXPECT_EQ(GEOM_CalcPolyNormals(nullptr, more.data()), -1);
}

TEST(GeomOps, CentroidsAreTheMeanOfTheCorners)
{
    test::GeomPtr geom = test::MakeGeom({{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {0, 0, 6}}, {{0, 1, 2}, {3}, {0, 3, 0, 3}});
    std::vector<VERTEX> centres(3);
    GEOM_CalcPolyCentroids(geom.get(), centres.data());
    EXPECT_EQ((std::array<float, 3>{centres[0].x, centres[0].y, centres[0].z}), (std::array<float, 3>{1, 1, 0}));
    EXPECT_EQ((std::array<float, 3>{centres[1].x, centres[1].y, centres[1].z}), (std::array<float, 3>{0, 0, 6}));
    // A corner counts as often as it is listed: (0 + 6 + 0 + 6) / 4 = 3.
    EXPECT_EQ((std::array<float, 3>{centres[2].x, centres[2].y, centres[2].z}), (std::array<float, 3>{0, 0, 3}));
}

TEST(GeomOps, VerifyAndFixDropsWhatIsInconsistent)
{
    struct Case {
        const char* what;
        std::function<void(GEOM&)> damage;
        int polygons;
        std::function<void(const GEOM&)> check;
    };
    // Each case damages a fresh cube of 6 quads and 24 indices. Slot 5 belongs to polygon 1, so
    // dropping that one moves the next quad into its place. A count of 5 on the last quad reaches
    // 20 + 5 = 25, one past the list.
    const std::vector<Case> cases = {
        {"intact", [](GEOM&) {}, 6, nullptr},
        {"a corner beyond the vertices", [](GEOM& g) { g.indices[5] = 8; }, 5,
         [](const GEOM& g) { EXPECT_EQ(test::Corners(g, 1), (std::vector<int32_t>{0, 1, 5, 4})); }},
        {"a negative corner", [](GEOM& g) { g.indices[0] = -1; }, 5, nullptr},
        {"corners past the index list", [](GEOM& g) { ELEM_SetCount(g.Element(5), 5); }, 5, nullptr},
        {"a negative first index", [](GEOM& g) { ELEM_SetFirstIndex(g.Element(2), -4); }, 5, nullptr},
        {"a negative count", [](GEOM& g) { ELEM_SetCount(g.Element(2), -1); }, 5, nullptr},
        {"a material beyond the table",
         [](GEOM& g) {
             // The table has one entry, so 1 is already beyond it and the polygon goes. The next
             // case has no table at all, and there even material 9 is accepted.
             g.AddMaterial("only");
             ELEM_SetMaterial(g.Element(3), 1);
         },
         5, nullptr},
        {"materials without a table", [](GEOM& g) { ELEM_SetMaterial(g.Element(3), 9); }, 6, nullptr},
        {"counts beyond their blocks",
         [](GEOM& g) {
             g.numVerts = 1000;
             g.numElements = 1000;
             g.numIndices = 1000;
         },
         6,
         [](const GEOM& g) {
             // Counts that are too large are cut back to what the blocks hold, and no polygon is
             // lost.
             EXPECT_EQ(g.numVerts, 8);
             EXPECT_EQ(g.numIndices, 24);
         }},
        {"negative counts", [](GEOM& g) { g.numVerts = -5; }, 0, nullptr},
        {"stored normals and texture coordinates naming nothing",
         [](GEOM& g) {
             // The lists are short on purpose: 20 normal indices for 24 corners and 2 pairs for 6
             // polygons. They come from MEM_Calloc like the geometry's own blocks, so the repair
             // can replace them.
             g.normals = static_cast<VERTEX*>(MEM_Calloc(2, sizeof(VERTEX)));
             g.numNormals = 2;
             g.normalIndices = static_cast<int32_t*>(MEM_Calloc(20, sizeof(int32_t)));
             g.normalIndices[3] = 2;
             g.texCoords = static_cast<GEOM_TEXCOORDS*>(MEM_Calloc(1, sizeof(GEOM_TEXCOORDS)));
             g.texCoords->coords = static_cast<T_VERTEX*>(MEM_Calloc(1, sizeof(T_VERTEX)));
             g.texCoords->coordCount = 1;
             g.texCoords->uvIndices = static_cast<int32_t*>(MEM_Calloc(4, sizeof(int32_t)));
             g.texCoords->uvIndices[2] = 1;
             g.texCoords->uvIndexCount = 4;
             g.texCoords->pairs = static_cast<int32_t*>(MEM_Calloc(4, sizeof(int32_t)));
             // Polygon 0 gets (0, 4), which fits the four texture indices. Polygon 1 gets (3, 9),
             // which would end at 12.
             g.texCoords->pairs[1] = 4;
             g.texCoords->pairs[2] = 3;
             g.texCoords->pairs[3] = 9;
             g.texCoords->pairCount = 2;
         },
         6,
         [](const GEOM& g) {
             // Index 2 is beyond the two normals and becomes -1, while the 0 next to it is valid
             // and stays.
             EXPECT_EQ(g.normalIndices[3], -1);
             EXPECT_EQ(g.normalIndices[4], 0);
             EXPECT_EQ(g.normalIndices[23], -1) << "the list grew to the index count";
             EXPECT_EQ(g.texCoords->uvIndices[2], -1);
             ASSERT_EQ(g.texCoords->pairCount, 6);
             // The pair that fits is kept, the one that ran past the list becomes (0, 0), and the
             // added pairs are (0, 0) too.
             EXPECT_EQ(std::vector<int32_t>(g.texCoords->pairs, g.texCoords->pairs + 6),
                       (std::vector<int32_t>{0, 4, 0, 0, 0, 0}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::GeomPtr geom = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
        c.damage(*geom);
        ASSERT_EQ(GEOM_VerifyAndFix(geom.get()), 0);
        EXPECT_EQ(geom->numElements, c.polygons);
        if (c.check)
            c.check(*geom);
    }
    EXPECT_EQ(GEOM_VerifyAndFix(nullptr), -1);
}

TEST(GeomOps, VerifyAndFixTrustsTheCountOfAHostsVertexArray)
{
    test::GeomPtr geom = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    std::vector<VERTEX> host = test::CubeVertices();
    VERTEX* own = geom->verts;
    // This array belongs to the vector and not to the MEM allocator, so its block size cannot
    // limit numVerts, and the count of 8 has to be taken as given.
    geom->verts = host.data();
    ASSERT_EQ(GEOM_VerifyAndFix(geom.get()), 0);
    EXPECT_EQ(geom->numVerts, 8);
    EXPECT_EQ(geom->numElements, 6);
    test::GeomPtr copy(GEOM_Copy(geom.get(), 0));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->verts[7].z, 1);
    // The geometry must have its own block back before it is freed, or GEOM_Free would be handed
    // the vector's memory.
    geom->verts = own;
}

TEST(GeomOps, VerifyAndFixFailsOnlyWhenItCannotAllocate)
{
    test::GeomPtr geom = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    // A zeroed texture record has no pairs, so the repair has to allocate a list for the six
    // polygons. Without this an intact cube might need no allocation that could fail.
    geom->texCoords = static_cast<GEOM_TEXCOORDS*>(MEM_Calloc(1, sizeof(GEOM_TEXCOORDS)));
    MEM_FailAllocation(1);
    EXPECT_EQ(GEOM_VerifyAndFix(geom.get()), -1);
    MEM_FailAllocation(0);
    // Both the simulated failure and the global flag are reset, so the second call and later tests
    // start from a normal state.
    gMemAllocFailed = false;
    EXPECT_EQ(GEOM_VerifyAndFix(geom.get()), 0);
    EXPECT_EQ(geom->texCoords->pairCount, 6);
}
