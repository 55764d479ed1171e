/*
 * Checks how VTGeom answers questions about its edges: which vertices an edge joins, which
 * unflagged edge lies nearest to a point, and which edges separate faces turned towards an eye
 * from those turned away. The tests build a small GEOM, wrap it in a VTGeom and work on its edge
 * list. The flags on those edges are shared state: the search skips edges whose app flag is set,
 * and ComputeBackfacingToVertex rewrites the facing and boundary flags.
 */
#include "vantor/vtgeom.h"

#include "tests/vantor/vantor_fixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using test::SameVertex;

TEST(VTGeomEdgesTest, EdgeIncludesVertex)
{
    test::GeomPtr source = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    VTGeom geom(source.get());
    int edge = geom.EdgeList()->FindEdge(0, 2, -1);
    EXPECT_TRUE(geom.EdgeIncludesVertex(edge, 0));
    EXPECT_TRUE(geom.EdgeIncludesVertex(edge, 2));
    EXPECT_FALSE(geom.EdgeIncludesVertex(edge, 1));
    // A cube has 12 edges, numbered 0 to 11, so 12 is the first index past the end. Both it and -1
    // must give false.
    EXPECT_FALSE(geom.EdgeIncludesVertex(12, 0));
    EXPECT_FALSE(geom.EdgeIncludesVertex(-1, 0));
}

TEST(VTGeomEdgesTest, ClosestUnflaggedEdgeByMidpoint)
{
    test::GeomPtr source = test::MakeGeom({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
    VTGeom geom(source.get());
    VTEdgeList& list = *geom.EdgeList();
    // The midpoint of edge 2-3 is (0.5, 1, 0), about 0.22 away; the next nearest, (1, 0.5, 0), is
    // about 0.81 away.
    VERTEX nearTop{0.6f, 1.2f, 0};
    int top = list.FindEdge(2, 3, -1);
    EXPECT_EQ(geom.FindClosestUnflaggedEdge(&nearTop), top);
    list.GetEdge(static_cast<unsigned>(top)).SetAppFlagged(true);
    EXPECT_NE(geom.FindClosestUnflaggedEdge(&nearTop), top);
    list.GetEdge(static_cast<unsigned>(top)).SetAppFlagged(false);

    VERTEX centre{0.5f, 0.5f, 0};
    EXPECT_EQ(geom.FindClosestUnflaggedEdge(&centre), 0); // four equal distances: the lowest index
    for (int i = 0; i < list.GetEdgeCount(); ++i)
        list.GetEdge(static_cast<unsigned>(i)).SetAppFlagged(true);
    EXPECT_EQ(geom.FindClosestUnflaggedEdge(&centre), -1);

    VTGeom empty;
    EXPECT_EQ(empty.FindClosestUnflaggedEdge(&centre), -1);
}

TEST(VTGeomEdgesTest, BackfacingFromTheFront)
{
    test::GeomPtr source = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    VTGeom geom(source.get());
    ELEM_SetMaterial(geom.Geom()->Element(0), 1); // the back face, z = -1
    VTEdgeList& list = *geom.EdgeList();
    // A flag left from earlier must not survive the computation: the loop below accepts it on the
    // front face's edges alone.
    list.GetEdge(0).SetFacingForward(true);
    VERTEX eye{0, 0, 5};
    geom.ComputeBackfacingToVertex(&eye);
    std::vector<int32_t> front = test::CubeQuads()[1];
    std::vector<int32_t> back = test::CubeQuads()[0];
    auto onFace = [&list](const std::vector<int32_t>& face, int edge) {
        // The modulus closes the outline: with four corners, i = 3 pairs face[3] with face[0].
        for (std::size_t i = 0; i < face.size(); ++i) {
            if (list.FindEdge(static_cast<unsigned>(face[i]), static_cast<unsigned>(face[(i + 1) % face.size()]),
                              -1)
                == edge)
                return true;
        }
        return false;
    };
    for (int i = 0; i < list.GetEdgeCount(); ++i) {
        const VTEdge& edge = list.GetEdge(static_cast<unsigned>(i));
        EXPECT_EQ(edge.IsBoundaryEdge(), onFace(front, i)) << "edge " << i;
        EXPECT_EQ(edge.IsFacingForward(), onFace(front, i)) << "edge " << i;
        EXPECT_EQ(edge.IsMtlBoundaryEdge(), onFace(back, i)) << "edge " << i;
    }
}

TEST(VTGeomEdgesTest, FlatPolygonsFacePlusZ)
{
    // The quad is tilted on purpose: its first three corners span a plane with normal along (0,
    // -1, 1), so a result of +z cannot come from its shape. It has to come from the element having
    // two corners or being a point set.
    test::GeomPtr source = test::MakeGeom({{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 2}}, {{0, 1}, {0, 1, 2, 3}});
    VTGeom geom(source.get());
    ELEM_SetKind(geom.Geom()->Element(1), ELEM_POINTS);
    VERTEX eye{0, 0, 5};
    geom.ComputeBackfacingToVertex(&eye);
    EXPECT_TRUE(SameVertex(geom.PolyNormal(0), VERTEX{0, 0, 1}));
    EXPECT_TRUE(SameVertex(geom.PolyNormal(1), VERTEX{0, 0, 1}));
    VTGeom empty;
    empty.ComputeBackfacingToVertex(&eye);
    EXPECT_EQ(empty.PolyNormals(), nullptr);
}

} // namespace
