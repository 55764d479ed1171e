/*
 * Tests how a geometry splits vertices along creases and texture seams, and which normals result.
 * Reading or setting a geometry classifies its edges by smoothing group, crease angle, texture
 * coordinates or stored normals, then appends crease vertices after the original ones and points
 * the polygon corners at them. Numbers from NumVerts(false) upwards are such copies, and
 * OrigCreaseIndex leads back to their sources. Settings such as the crease angle must therefore be
 * made before the geometry is read, or be followed by a new generation. The later tests deal with
 * who owns the arrays and with what remains when memory runs out.
 */
#include "vantor/vtgeom.h"

#include "platform/brevik/bmem.h"
#include "tests/vantor/vantor_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using test::SameVertex;

const float kTolerance = 0.01f; // the fast inverse square root's accuracy

void ExpectNear(const VERTEX& v, const VERTEX& expected, const std::string& what)
{
    test::ExpectNear(v, expected, what, kTolerance);
}

// The cube of test::CubeVertices with one smoothing group per face.
std::string CubeObj(const std::vector<int>& groups)
{
    // Needs one group for each quad, as groups is indexed without a check. OBJ numbers its
    // vertices from 1, hence the + 1 on the indices.
    std::string text;
    for (const VERTEX& v : test::CubeVertices())
        text += "v " + std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + "\n";
    std::vector<std::vector<int32_t>> quads = test::CubeQuads();
    for (std::size_t p = 0; p < quads.size(); ++p) {
        text += "s " + std::to_string(groups[p]) + "\nf";
        for (int32_t v : quads[p])
            text += " " + std::to_string(v + 1);
        text += "\n";
    }
    return text;
}

// No two faces share a group, so all 12 edges of the cube are creases.
const std::vector<int> kSixGroups = {1, 2, 3, 4, 5, 6};
const std::vector<int> kOneGroup = {1, 1, 1, 1, 1, 1};

// Two unit squares side by side in one smoothing group, sharing the edge from (1, 0) to (1, 1).
const char* kFlatQuads = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\ns 1\nf 1 2 3 4\nf 2 5 6 3\n";

// The vertex indices the corners of polygon p use.
std::vector<int> CornerVerts(VTGeom& geom, int p)
{
    std::vector<int> corners;
    // The position of the loop is kept in the geometry, so two such loops can't be nested on one
    // VTGeom. Collecting the corners in a vector leaves callers free to nest theirs.
    geom.BeginPolyVertexLoop(p);
    while (geom.NextPolyVert())
        corners.push_back(geom.CurPolyVertIndex());
    return corners;
}

// Every corner has its own polygon's normal.
void ExpectFaceNormalsAtCorners(VTGeom& geom)
{
    for (int p = 0; p < geom.NumPolys(); ++p) {
        geom.BeginPolyVertexLoop(p);
        while (geom.NextPolyVert()) {
            const VERTEX* normal = geom.CurPolyVertNormalPerVert();
            // Stops before a null normal is dereferenced, but an ASSERT leaves only this helper;
            // the calling test carries on.
            ASSERT_NE(normal, nullptr) << "polygon " << p;
            ExpectNear(*normal, *geom.PolyNormal(p), "polygon " + std::to_string(p));
        }
    }
}

// Every vertex of the cube has the mean of its three faces' normals.
void ExpectAveragedCubeNormals(const VTGeom& geom)
{
    // The three face normals at a corner lie along the axes, so their mean, scaled to length 1,
    // has 0.577 in each component with the sign of the vertex's coordinate. This relies on
    // coordinates of 1 and -1.
    const float third = 1.0f / std::sqrt(3.0f);
    for (int v = 0; v < 8; ++v) {
        const VERTEX& at = geom.Verts()[v];
        ASSERT_NE(geom.VertNormal(v), nullptr);
        ExpectNear(*geom.VertNormal(v), VERTEX{at.x * third, at.y * third, at.z * third}, "vertex " + std::to_string(v));
    }
}

int CountCreaseEdges(VTGeom& geom)
{
    int creases = 0;
    for (int i = 0; i < geom.EdgeList()->GetEdgeCount(); ++i)
        creases += geom.EdgeList()->GetEdge(static_cast<unsigned>(i)).IsCreaseEdge();
    return creases;
}

VTEdge& SharedEdge(VTGeom& geom)
{
    int edge = geom.EdgeList()->FindEdge(1, 2, -1);
    // ASSERT can't be used in a function that returns a value. If the edge isn't found, the
    // failure is noted here and the cast of -1 makes an index far out of range.
    EXPECT_GE(edge, 0);
    return geom.EdgeList()->GetEdge(static_cast<unsigned>(edge));
}

TEST(VTGeomCreasesTest, SixSmoothingGroupsSplitEveryCorner)
{
    VTGeom geom;
    test::ReadObjText(geom, CubeObj(kSixGroups));
    ASSERT_TRUE(geom.EdgesClassified());
    ASSERT_EQ(geom.EdgeList()->GetEdgeCount(), 12);
    for (int i = 0; i < 12; ++i) {
        const VTEdge& edge = geom.EdgeList()->GetEdge(static_cast<unsigned>(i));
        EXPECT_TRUE(edge.IsCreaseEdge()) << "edge " << i;
        EXPECT_FALSE(edge.IsSmoothEdge()) << "edge " << i;
    }
    // The cube has 24 corners and 8 vertices. The test fixes no exact count, but the loop below
    // asks for a different vertex at each corner, which takes at least 16 new ones.
    int added = geom.NumbCreaseVerts();
    EXPECT_GT(added, 0);
    EXPECT_LE(added, 24);
    EXPECT_EQ(geom.NumVerts(true), geom.NumVerts(false) + added);
    for (int i = 0; i < geom.NumVerts(true); ++i)
        EXPECT_NE(geom.Vertex(i), nullptr) << "vertex " << i;
    // One past the last crease vertex gives null and doesn't run off the array.
    EXPECT_EQ(geom.Vertex(geom.NumVerts(true)), nullptr);

    std::set<int> used;
    for (int p = 0; p < 6; ++p) {
        for (int v : CornerVerts(geom, p)) {
            // insert reports false for a number already present, so a vertex shared by two corners
            // is named here.
            EXPECT_TRUE(used.insert(v).second) << "vertex " << v << " shared, polygon " << p;
            EXPECT_TRUE(SameVertex(geom.Vertex(v), geom.Verts()[geom.OrigVertIndex(v)])) << "vertex " << v;
        }
    }
    ExpectFaceNormalsAtCorners(geom);
}

TEST(VTGeomCreasesTest, CreaseVerticesFollowTheirSources)
{
    VTGeom geom;
    test::ReadObjText(geom, CubeObj(kSixGroups));
    int n = geom.NumVerts(false);
    int added = geom.NumbCreaseVerts();
    ASSERT_GT(added, 0);
    for (int k = 0; k < added; ++k) {
        int source = geom.OrigCreaseIndex(k);
        ASSERT_GE(source, 0);
        ASSERT_LT(source, n);
        EXPECT_TRUE(SameVertex(geom.Vertex(n + k), *geom.Vertex(source))) << "crease vertex " << k;
        EXPECT_EQ(geom.OrigVertIndex(n + k), source);
    }
    EXPECT_EQ(geom.OrigVertIndex(3), 3);
    // Numbers outside the range, and any number in an empty geometry, give 0, which is also a
    // valid vertex. Callers have to check the range themselves.
    EXPECT_EQ(geom.OrigVertIndex(n + added), 0);
    EXPECT_EQ(geom.OrigVertIndex(-1), 0);
    VTGeom empty;
    EXPECT_EQ(empty.OrigVertIndex(3), 0);

    // The host moves its vertices; the crease vertices catch up.
    for (int v = 0; v < n; ++v)
        geom.Verts()[v].x += 10;
    // Crease vertices are copies, so moving the originals leaves them behind until this call
    // copies the positions again.
    geom.UpdateCreaseVerts();
    for (int k = 0; k < added; ++k)
        EXPECT_TRUE(SameVertex(geom.Vertex(n + k), *geom.Vertex(geom.OrigCreaseIndex(k)))) << "crease vertex " << k;

    // A host's per-vertex array grows to cover them, each entry copied from its source's.
    VERTEX* host = static_cast<VERTEX*>(MEM_Alloc(sizeof(VERTEX) * n));
    for (int v = 0; v < n; ++v)
        host[v] = VERTEX{float(v), float(2 * v), float(3 * v)};
    // The block is enlarged and may move, so the returned pointer replaces the old one. It must
    // come from MEM_Alloc, because its size is read from the block.
    host = geom.UpdateArbVertArrayForCreases(host);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(MEM_Size(host), sizeof(VERTEX) * (n + added));
    for (int k = 0; k < added; ++k) {
        float s = float(geom.OrigCreaseIndex(k));
        EXPECT_TRUE(SameVertex(host + n + k, VERTEX{s, 2 * s, 3 * s})) << "crease vertex " << k;
    }
    EXPECT_EQ(geom.UpdateArbVertArrayForCreases(nullptr), nullptr);
    std::vector<VERTEX> notABlock(n + added);
    // Large enough, but not a block of the memory manager, so it is refused with null.
    EXPECT_EQ(geom.UpdateArbVertArrayForCreases(notABlock.data()), nullptr);

    // Without crease vertices, or without a GEOM, the array stays as it is.
    VTGeom flat;
    test::ReadObjText(flat, kFlatQuads);
    ASSERT_EQ(flat.NumbCreaseVerts(), 0);
    EXPECT_EQ(flat.UpdateArbVertArrayForCreases(host), host);
    EXPECT_EQ(empty.UpdateArbVertArrayForCreases(host), host);
    EXPECT_EQ(MEM_Size(host), sizeof(VERTEX) * (n + added));
    MEM_Free(host);
}

struct AngleCase {
    float angle;
    bool useAngle;
    bool creases;
};

TEST(VTGeomCreasesTest, CreaseAngleOfOneSmoothingGroup)
{
    // The cube's faces meet at 90 degrees: an angle of 80 is exceeded and makes creases, 95 is
    // not. With the angle switched off, only the groups count, and one common group stays smooth.
    const AngleCase cases[] = {{80, true, true}, {95, true, false}, {0, true, true}, {80, false, false}};
    for (const AngleCase& c : cases) {
        SCOPED_TRACE("crease angle " + std::to_string(c.angle) + (c.useAngle ? "" : ", not used"));
        VTGeom geom;
        // Both settings come before the reading, which already classifies the edges.
        geom.SetCreaseAngle(c.angle);
        geom.SetUseCreaseAngle(c.useAngle);
        test::ReadObjText(geom, CubeObj(kOneGroup));
        EXPECT_EQ(CountCreaseEdges(geom), c.creases ? 12 : 0);
        if (c.creases) {
            ExpectFaceNormalsAtCorners(geom);
        } else {
            EXPECT_EQ(geom.NumbCreaseVerts(), 0);
            ExpectAveragedCubeNormals(geom);
        }
    }
}

TEST(VTGeomCreasesTest, ParallelNormalsStillMeetAtASmallAngle)
{
    // The cosine is held below 0.9999, about 0.81 degrees, even for coplanar polygons.
    const std::pair<float, bool> cases[] = {{0, true}, {0.79f, true}, {0.83f, false}, {80, false}};
    for (const auto& c : cases) {
        VTGeom geom;
        geom.SetCreaseAngle(c.first);
        test::ReadObjText(geom, kFlatQuads);
        EXPECT_EQ(SharedEdge(geom).IsCreaseEdge(), c.second) << "crease angle " << c.first;
        EXPECT_EQ(geom.NumbCreaseVerts() > 0, c.second) << "crease angle " << c.first;
    }
}

TEST(VTGeomCreasesTest, TextureSeamSplitsButSharesTheNormal)
{
    VTGeom geom;
    test::ReadObjText(geom, test::TexturedQuadsObj());
    VTEdge& seam = SharedEdge(geom);
    // Both flags at once mark a texture seam: the vertices are split because the coordinates
    // differ, for instance (1, 0) against (0.5, 0) at vertex 1, while the shading runs on across
    // the edge.
    EXPECT_TRUE(seam.IsCreaseEdge());
    EXPECT_TRUE(seam.IsSmoothEdge());
    int n = geom.NumVerts(false);
    ASSERT_EQ(geom.NumbCreaseVerts(), 2);
    // Asked with true, the seam gives the original vertices, as for a smooth edge; asked with
    // false, the first quad's corner is one of the appended vertices.
    EXPECT_EQ(seam.CreaseVertexP1V1(true), seam.VertIndex1());
    EXPECT_EQ(seam.CreaseVertexP1V2(true), seam.VertIndex2());
    EXPECT_GE(seam.CreaseVertexP1V1(false), n);
    for (int k = 0; k < 2; ++k) {
        // Compared exactly: the copies take their source's normal and don't compute a slightly
        // different one.
        EXPECT_TRUE(SameVertex(geom.VertNormal(n + k), *geom.VertNormal(geom.OrigCreaseIndex(k)))) << "vertex " << k;
        ExpectNear(*geom.VertNormal(n + k), VERTEX{0, 0, 1}, "crease vertex " + std::to_string(k));
    }

    // Each quad reads its own texture coordinates through the vertices its corners now use.
    const T_VERTEX expected[2][4] = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}},
                                     {{0.5f, 0}, {0.5f, 0.5f}, {0.25f, 0.25f}, {0.75f, 0.75f}}};
    for (int p = 0; p < 2; ++p) {
        std::vector<int> corners = CornerVerts(geom, p);
        for (int k = 0; k < 4; ++k) {
            // The texture list has one entry per vertex, so it can hold two coordinates at one
            // position only because the corners now use different vertices.
            const T_VERTEX& uv = geom.UvsPerVertex()[corners[k]];
            EXPECT_EQ(uv.u, expected[p][k].u) << "polygon " << p << " corner " << k;
            EXPECT_EQ(uv.v, expected[p][k].v) << "polygon " << p << " corner " << k;
        }
    }

    // The same coordinates on both sides make no seam.
    VTGeom joined;
    test::ReadObjText(joined, "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                              "vt 2 0\nvt 2 1\nf 1/1 2/2 3/3 4/4\nf 2/2 5/5 6/6 3/3\n");
    EXPECT_FALSE(SharedEdge(joined).IsCreaseEdge());
    EXPECT_EQ(joined.NumbCreaseVerts(), 0);
}

// Restores the class-wide switch when a test ends.
class ObeyNormalsScope {
public:
    // The initialiser list saves the old value before the body changes it. The switch belongs to
    // the class, so without restoring it a failed ASSERT would leave it changed for later tests.
    explicit ObeyNormalsScope(bool on) : fSaved(VTGeom::ObeyNormals()) { VTGeom::SetObeyNormals(on); }
    ~ObeyNormalsScope() { VTGeom::SetObeyNormals(fSaved); }

private:
    bool fSaved;
};

TEST(VTGeomCreasesTest, StoredNormalsCreaseOnlyWhenObeyed)
{
    struct Case {
        bool obey;
        const char* second; // the stored normal of the second quad's corners on the shared edge
        bool crease;
    };
    // A difference of 0.00001 is enough for a crease, far less than a crease angle would notice,
    // while one of about 0.0000001, the rounding step of a float near 1, is not. When the stored
    // normals are ignored, even a large difference has no effect.
    const Case cases[] = {{true, "0 0.00001 1", true}, {true, "0 0 1.0000001", false}, {false, "0 0.5 0.8", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.obey ? "obeyed, " : "ignored, ") + c.second);
        ObeyNormalsScope obey(c.obey);
        VTGeom geom;
        test::ReadObjText(geom, std::string("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\nvn 0 0 1\nvn ")
                                    + c.second + "\nf 1//1 2//1 3//1 4//1\nf 2//2 5//1 6//1 3//2\n");
        VTEdge& edge = SharedEdge(geom);
        EXPECT_EQ(edge.IsCreaseEdge(), c.crease);
        // Here crease and smooth exclude each other, unlike at a texture seam, since differing
        // normals must not be shared.
        EXPECT_EQ(edge.IsSmoothEdge(), !c.crease);
    }
}

TEST(VTGeomCreasesTest, FanBetweenTwoCreasesSharesOneCreaseVertex)
{
    // Four squares around vertex 5 (1-based): the lower two in one smoothing group, the upper two
    // in another, so the creases run from (0, 1) through (1, 1) to (2, 1).
    VTGeom geom;
    test::ReadObjText(geom, "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 0 1 0\nv 1 1 0\nv 2 1 0\nv 0 2 0\nv 1 2 0\nv 2 2 0\n"
                            "s 1\nf 1 2 5 4\nf 2 3 6 5\ns 2\nf 4 5 8 7\nf 5 6 9 8\n");
    EXPECT_EQ(CountCreaseEdges(geom), 2);
    const int centre = 4;
    // At the centre one fan keeps the original vertex and the other gets a copy. Making one copy
    // per polygon or per crease edge would raise the count above 3.
    ASSERT_EQ(geom.NumbCreaseVerts(), 3); // one at each end of the crease line and one at the centre
    int atCentre = 0;
    for (int k = 0; k < 3; ++k)
        atCentre += geom.OrigCreaseIndex(k) == centre;
    EXPECT_EQ(atCentre, 1);

    auto centreCorner = [&geom](int p) {
        for (int v : CornerVerts(geom, p))
            if (geom.OrigVertIndex(v) == 4)
                return v;
        // If no corner were found, all four results would be -1 and the two equalities would hold,
        // but the inequality after them would fail.
        return -1;
    };
    EXPECT_EQ(centreCorner(0), centreCorner(1));
    EXPECT_EQ(centreCorner(2), centreCorner(3));
    EXPECT_NE(centreCorner(0), centreCorner(2));
    // Every crease vertex made is used by some corner.
    std::set<int> used;
    for (int p = 0; p < 4; ++p)
        for (int v : CornerVerts(geom, p))
            used.insert(v);
    // Catches vertices that were appended but that no polygon uses.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(used.count(geom.NumVerts(false) + k), 1u) << "crease vertex " << k;
}

TEST(VTGeomCreasesTest, AnotherGenerationDropsTheEarlierSplit)
{
    VTGeom geom;
    test::ReadObjText(geom, CubeObj(kSixGroups));
    ASSERT_GT(geom.NumbCreaseVerts(), 8);
    // Five faces join one group; only the edges around the sixth stay creases.
    for (int p = 0; p < 5; ++p)
        ELEM_SetSmoothingGroup(geom.Geom()->Element(p), 1);
    // Drops the old classification and split, so that the next call takes the changed groups into
    // account.
    geom.ClearEdgeSmoothing();
    // The five faces meet at 90 degrees, so within their common group the angle must be larger
    // than that to keep them smooth.
    geom.SetCreaseAngle(95);
    ASSERT_EQ(geom.MakeVertexNormals(nullptr), 0);
    EXPECT_EQ(CountCreaseEdges(geom), 4);
    for (int i = 0; i < geom.EdgeList()->GetEdgeCount(); ++i) {
        const VTCreaseVertexData* data = geom.EdgeList()->GetEdge(static_cast<unsigned>(i)).CreaseData();
        if (!data)
            continue;
        // A record left from the first split could name a vertex beyond the new, smaller total.
        for (int v : {data->fP1V1, data->fP1V2, data->fP2V1, data->fP2V2})
            EXPECT_LT(v, geom.NumVerts(true)) << "edge " << i;
    }
    std::set<int> others;
    for (int p = 0; p < 5; ++p)
        for (int v : CornerVerts(geom, p))
            others.insert(v);
    geom.BeginPolyVertexLoop(5);
    while (geom.NextPolyVert()) {
        EXPECT_EQ(others.count(geom.CurPolyVertIndex()), 0u);
        ExpectNear(*geom.CurPolyVertNormalPerVert(), *geom.PolyNormal(5), "the sixth face");
    }
}

TEST(VTGeomCreasesTest, WithoutCreaseGenerationNormalsAreShared)
{
    VTGeom geom;
    geom.SetGenerateCreases(false);
    test::ReadObjText(geom, CubeObj(kSixGroups));
    EXPECT_EQ(geom.NumbCreaseVerts(), 0);
    EXPECT_FALSE(geom.EdgesClassified());
    ExpectAveragedCubeNormals(geom);
    // GenerateCreaseData returns true on failure, so false here means there was nothing to do and
    // no error.
    EXPECT_FALSE(geom.GenerateCreaseData(nullptr));
    EXPECT_EQ(geom.NumbCreaseVerts(), 0);
    EXPECT_EQ(geom.CreaseSets(), nullptr);

    VTGeom empty;
    // A count set by hand without any geometry behind it must be reset, not believed.
    empty.SetNumbCreaseVerts(3);
    EXPECT_FALSE(empty.GenerateCreaseData(nullptr));
    EXPECT_EQ(empty.NumbCreaseVerts(), 0);
    EXPECT_EQ(empty.MakeVertexNormals(nullptr), -1);
}

TEST(VTGeomCreasesTest, ClearEdgeSmoothingFreesOwnListsAndForgetsTheHosts)
{
    VTGeom geom;
    test::ReadObjText(geom, CubeObj(kSixGroups));
    ASSERT_NE(geom.CreaseSets(), nullptr);
    geom.ClearEdgeSmoothing(); // the leak checker sees whether the lists were freed
    EXPECT_EQ(geom.CreaseSets(), nullptr);
    EXPECT_EQ(geom.UvsPerVertex(), nullptr);
    EXPECT_EQ(geom.NumbCreaseVerts(), 0);
    EXPECT_FALSE(geom.EdgesClassified());

    // Sized for the cube with one crease vertex: 8 + 1 texture coordinates, 24 corners and 1
    // source.
    auto* uvs = static_cast<T_VERTEX*>(MEM_Calloc(9, sizeof(T_VERTEX)));
    auto* sets = static_cast<int32_t*>(MEM_Calloc(24, sizeof(int32_t)));
    auto* sources = static_cast<int32_t*>(MEM_Calloc(1, sizeof(int32_t)));
    // This switch says that the lists belong to the host. With it on, clearing forgets the
    // pointers and doesn't free them.
    geom.SetUseExternalCreaseInfo(true);
    geom.SetExternalUvsPerVertex(uvs);
    geom.SetExternalCreaseSets(sets);
    geom.SetExternalOrigCreaseIndexes(sources);
    geom.SetNumbCreaseVerts(1);
    geom.ClearEdgeSmoothing();
    EXPECT_EQ(geom.CreaseSets(), nullptr);
    EXPECT_EQ(geom.NumbCreaseVerts(), 0);
    EXPECT_TRUE(MEM_IsMemBlock(uvs) && MEM_IsMemBlock(sets) && MEM_IsMemBlock(sources));

    // A generation replaces the host's lists by lists of its own and leaves the host's alone.
    geom.SetExternalUvsPerVertex(uvs);
    geom.SetExternalCreaseSets(sets);
    geom.SetExternalOrigCreaseIndexes(sources);
    EXPECT_FALSE(geom.GenerateCreaseData(nullptr));
    // The switch must go off with the replacement, or the geometry would later take its own lists
    // for the host's and not free them.
    EXPECT_FALSE(geom.UseExternalCreaseInfo());
    EXPECT_NE(geom.CreaseSets(), sets);
    EXPECT_EQ(MEM_Size(sets), 24 * sizeof(int32_t));
    EXPECT_EQ(MEM_Size(sources), sizeof(int32_t));
    ExpectFaceNormalsAtCorners(geom);
    // Still the test's to free, as the geometry never took them over.
    MEM_Free(uvs);
    MEM_Free(sets);
    MEM_Free(sources);
}

TEST(VTGeomCreasesTest, EmptyingOrResizingDropsTheCreaseVertices)
{
    VTGeom geom;
    test::ReadObjText(geom, CubeObj(kSixGroups));
    ASSERT_GT(geom.NumbCreaseVerts(), 0);
    // The new size makes the old corner and source numbers meaningless, so the split must go and
    // only the 4 new vertices count.
    ASSERT_EQ(geom.SetSizeFor(4, 1, 4), 0);
    EXPECT_EQ(geom.NumbCreaseVerts(), 0);
    EXPECT_EQ(geom.NumVerts(true), 4);
    geom.RebuildLists();
    geom.Empty();
    EXPECT_EQ(geom.NumbCreaseVerts(), 0);
    EXPECT_EQ(geom.CreaseSets(), nullptr);
}

TEST(VTGeomCreasesTest, TargetReceivesTheCreaseVertices)
{
    VTGeom geom;
    test::ReadObjText(geom, CubeObj(kSixGroups));
    const int n = 8;
    EDGELIST target{};
    // Allocated with MEM_Alloc because the generation enlarges this array for the crease vertices
    // and may store a new pointer in the target.
    target.verts = static_cast<VERTEX*>(MEM_Alloc(n * sizeof(VERTEX)));
    for (int v = 0; v < n; ++v)
        target.verts[v] = VERTEX{geom.Verts()[v].x + 10, geom.Verts()[v].y, geom.Verts()[v].z};
    geom.ClearEdgeSmoothing();
    // False means success, here and below.
    ASSERT_FALSE(geom.GenerateCreaseData(&target));
    int added = geom.NumbCreaseVerts();
    ASSERT_GT(added, 0);
    ASSERT_GE(MEM_Size(target.verts), (n + added) * sizeof(VERTEX));
    for (int k = 0; k < added; ++k) {
        int source = geom.OrigCreaseIndex(k);
        EXPECT_TRUE(SameVertex(target.verts + n + k, target.verts[source])) << "crease vertex " << k;
        EXPECT_TRUE(SameVertex(geom.Vertex(n + k), geom.Verts()[source])) << "crease vertex " << k;
    }
    EXPECT_EQ(target.normalOutput, nullptr);

    // With external normals and a normal source, the target's output gets the creased normals.
    auto* hostNormals = static_cast<VERTEX*>(MEM_Calloc(n, sizeof(VERTEX)));
    auto* hostPolyNormals = static_cast<VERTEX*>(MEM_Calloc(6, sizeof(VERTEX)));
    ASSERT_EQ(GEOM_CalcPolyNormals(geom.Geom(), hostPolyNormals), 0);
    geom.SetUseExternalNormals(true);
    geom.SetExternalVertexNormals(hostNormals);
    geom.SetExternalPolyNormals(hostPolyNormals);
    // Without a normal source the output stayed null above; setting it asks for creased normals as
    // well.
    target.normalSource = hostPolyNormals;
    geom.ClearEdgeSmoothing();
    ASSERT_FALSE(geom.GenerateCreaseData(&target));
    ASSERT_NE(target.normalOutput, nullptr);
    EXPECT_EQ(target.normalOutput, geom.VertNormals());
    EXPECT_EQ(MEM_Size(target.normalOutput), (n + geom.NumbCreaseVerts()) * sizeof(VERTEX));
    ExpectFaceNormalsAtCorners(geom);
    // The host's array was enlarged and possibly moved, so hostNormals may no longer be used or
    // freed; only the pointer in the target is valid.
    MEM_Free(target.normalOutput); // the host's array, moved
    MEM_Free(hostPolyNormals);
    MEM_Free(target.verts);
}

TEST(VTGeomCreasesTest, AllocationFailureKeepsTheEarlierSplit)
{
    for (bool splitBefore : {false, true}) {
        SCOPED_TRACE(splitBefore ? "after a split" : "before any split");
        bool creaseSetsFailed = false;
        // Makes the first allocation fail, then the second and so on, each time on a new geometry,
        // until a generation succeeds. This reaches each allocation without the test having to
        // know how many there are.
        for (long failing = 1;; ++failing) {
            VTGeom geom;
            test::ReadObjText(geom, CubeObj(kSixGroups));
            // Clearing the flag leaves the earlier split in place but asks for a new
            // classification; rebuilding the edge list instead leaves edges that have no crease
            // records.
            if (splitBefore)
                geom.SetEdgesClassified(false);
            else
                geom.BuildEdgeList();
            int before = geom.NumbCreaseVerts();
            std::vector<int32_t> sets;
            if (geom.CreaseSets())
                sets.assign(geom.CreaseSets(), geom.CreaseSets() + geom.Geom()->numIndices);
            gMemAllocFailed = false;
            // Armed only around the one call, so that reading the model isn't hit; 0 switches it
            // off again.
            MEM_FailAllocation(failing);
            bool failed = geom.GenerateCreaseData(nullptr);
            MEM_FailAllocation(0);
            if (!failed)
                break;
            SCOPED_TRACE("allocation " + std::to_string(failing));
            EXPECT_TRUE(gMemAllocFailed);
            EXPECT_FALSE(geom.EdgesClassified());
            EXPECT_EQ(geom.NumbCreaseVerts(), before);
            // The edges are already marked as creases when the allocation fails, so the marks
            // alone don't prove that there are split vertices. The cleared classified flag and the
            // unchanged count do the telling.
            EXPECT_EQ(CountCreaseEdges(geom), 12);
            for (int i = 0; i < 12; ++i)
                EXPECT_EQ(geom.EdgeList()->GetEdge(static_cast<unsigned>(i)).CreaseData() != nullptr, splitBefore);
            if (splitBefore) {
                ASSERT_NE(geom.CreaseSets(), nullptr);
                // The corner numbers must be the old ones throughout; a partly rewritten list
                // would mix two splits.
                EXPECT_EQ(std::vector<int32_t>(geom.CreaseSets(), geom.CreaseSets() + geom.Geom()->numIndices), sets);
            }
            creaseSetsFailed = creaseSetsFailed || (!splitBefore && geom.UvsPerVertex() && !geom.CreaseSets());
        }
        if (!splitBefore) {
            EXPECT_TRUE(creaseSetsFailed);
        } // a case where the texture list was had and the crease sets not
    }

    // A generation that fails inside MakeVertexNormals still leaves normals for every vertex.
    VTGeom unsplit;
    test::ReadObjText(unsplit, CubeObj(kSixGroups));
    unsplit.BuildEdgeList();
    MEM_FailAllocation(1);
    // Returns 0 although the split failed: the normals are then averaged over the shared vertices,
    // so the model is drawn smooth instead of without normals.
    EXPECT_EQ(unsplit.MakeVertexNormals(nullptr), 0);
    MEM_FailAllocation(0);
    EXPECT_EQ(unsplit.NumbCreaseVerts(), 0);
    ExpectAveragedCubeNormals(unsplit);

    VTGeom geom;
    test::ReadObjText(geom, CubeObj(kSixGroups));
    MEM_FailAllocation(1);
    EXPECT_EQ(geom.ComputeCreasedNormals(nullptr, nullptr, false), nullptr);
    MEM_FailAllocation(0);
    // A failed computation must not leave a stale array behind; the next call, with memory
    // available, succeeds.
    EXPECT_EQ(geom.VertNormals(), nullptr);
    EXPECT_NE(geom.ComputeCreasedNormals(nullptr, nullptr, false), nullptr);
    // The failure flag is global and would otherwise still be set for later tests.
    gMemAllocFailed = false;
}

TEST(VTGeomCreasesTest, EveryWayOfSettingTheGeometryMakesTheNormals)
{
    // The constructor, SetGeom, RebuildLists and Weld each have to classify and compute normals
    // without a further call.
    test::GeomPtr cube = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    VTGeom made(cube.get());
    EXPECT_TRUE(made.EdgesClassified());
    ExpectFaceNormalsAtCorners(made);

    VTGeom set;
    ASSERT_EQ(set.SetGeom(cube.get(), true), 0);
    EXPECT_TRUE(set.EdgesClassified());
    ExpectFaceNormalsAtCorners(set);

    // Above the cube's 90 degrees, so the rebuild has to remove the existing split and average the
    // normals.
    set.SetCreaseAngle(95);
    ASSERT_TRUE(set.RebuildLists());
    EXPECT_EQ(set.NumbCreaseVerts(), 0);
    ExpectAveragedCubeNormals(set);

    // Takes effect through Weld alone, which shows that it generates again. The tolerance is far
    // below the cube's side, so no corners merge.
    set.SetCreaseAngle(80);
    set.Weld(0.001f);
    EXPECT_TRUE(set.EdgesClassified());
    ExpectFaceNormalsAtCorners(set);
}

} // namespace
