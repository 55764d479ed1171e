/*
 * Tests how a geometry's polygons become a list of shared edges, and how that list is searched and
 * walked. Building a VTGeom from a source also builds its list: the first polygon to use an edge
 * is recorded as P1, a second one as P2, and each edge is linked into a chain at both of its
 * vertices. FindEdge and the corner walker work on those chains. The later tests cover the crease
 * record an edge may own, which names the vertices that its two polygons use after a split, and
 * what becomes of the list when the geometry is replaced.
 */
#include "vantor/vtedgelist.h"

#include "tests/vantor/vantor_fixtures.h"
#include "vantor/vertlinkedgewalker.h"
#include "vantor/vtgeom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// Six vertices of two unit squares side by side.
std::vector<VERTEX> TwoSquares()
{
    // 0-1-2-3 is the left square and 1-4-5-2 the right one, so 1-2 is the edge they share.
    return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
}

// Gives a reference into the geometry's own list, so changes made through it stick; don't hold it
// across a rebuild of the list.
VTEdge& Edge(VTGeom& geom, int i)
{
    return geom.EdgeList()->GetEdge(static_cast<unsigned>(i));
}

std::set<int> EdgesAt(VTEdgeList& list, unsigned v)
{
    std::set<int> edges;
    // Links are not edge numbers: a link is an entry in the vertex's chain and has to be
    // translated to its edge. The chain ends with -1.
    for (int link = list.GetFirstVertexLink(v); link != -1; link = list.GetNextVertexLink(link))
        edges.insert(list.GetEdgefromVertexLink(link));
    return edges;
}

TEST(VTEdgeListTest, TwoQuadsShareOneEdge)
{
    // relV1 and relV2 are the positions, in the second polygon's corner list, of the edge's first
    // and second vertex.
    struct Case {
        const char* name;
        std::vector<int32_t> second;
        bool ordered;
        int relV1, relV2;
        bool starting, closing;
    };
    // In {1, 4, 5, 2} vertex 1 is at position 0 and vertex 2 at 3, so the second quad runs the
    // edge from 2 to 1, against the first quad, which is the proper order. Reversed, it runs from
    // 1 to 2 like the first quad. An edge from the last corner back to position 0 is closing; one
    // between positions 0 and 1 is starting.
    const std::vector<Case> cases = {
        {"consistent", {1, 4, 5, 2}, true, 0, 3, false, true},
        {"reversed", {2, 5, 4, 1}, false, 3, 0, false, true},
        {"shared edge first", {2, 1, 4, 5}, true, 1, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GeomPtr source = test::MakeGeom(TwoSquares(), {{0, 1, 2, 3}, c.second});
        VTGeom geom(source.get());
        VTEdgeList& list = *geom.EdgeList();
        // Four sides for each quad, less the one that both share.
        ASSERT_EQ(list.GetEdgeCount(), 7);
        int shared = list.FindEdge(1, 2, -1);
        ASSERT_GE(shared, 0);
        const VTEdge& edge = Edge(geom, shared);
        EXPECT_EQ(edge.VertIndex1(), 1);
        EXPECT_EQ(edge.VertIndex2(), 2);
        EXPECT_EQ(edge.PolyIndex1(), 0);
        EXPECT_EQ(edge.PolyIndex2(), 1);
        EXPECT_FALSE(edge.IsOpenEdge());
        EXPECT_EQ(edge.IsEdgeOrderedProperly(), c.ordered);
        EXPECT_EQ(edge.RelIndexP1V1(), 1);
        EXPECT_EQ(edge.RelIndexP1V2(), 2);
        EXPECT_EQ(edge.RelIndexP2V1(), c.relV1);
        EXPECT_EQ(edge.RelIndexP2V2(), c.relV2);
        EXPECT_EQ(edge.IsStartingEdgeP2(), c.starting);
        EXPECT_EQ(edge.IsClosingEdgeP2(), c.closing);
        for (int i = 0; i < list.GetEdgeCount(); ++i) {
            const VTEdge& e = Edge(geom, i);
            EXPECT_EQ(e.OwnIndex(), i);
            EXPECT_EQ(e.IsOpenEdge(), i != shared) << "edge " << i;
            // In the first polygon the edge's vertices follow the corner order, so V1 at position
            // 0 means the first side and V2 at position 0 the side that wraps round.
            EXPECT_EQ(e.IsStartingEdgeP1(), e.RelIndexP1V1() == 0) << "edge " << i;
            EXPECT_EQ(e.IsClosingEdgeP1(), e.RelIndexP1V2() == 0) << "edge " << i;
        }
    }
}

TEST(VTEdgeListTest, CubeChainsAndQueries)
{
    test::GeomPtr source = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    VTGeom geom(source.get());
    VTEdgeList& list = *geom.EdgeList();
    ASSERT_EQ(list.GetEdgeCount(), 12);
    // This counts vertices, not links: 12 edges with two ends each make 24 links, three at each of
    // the 8 corners.
    EXPECT_EQ(list.GetVertexLinkCount(), 8);
    for (int i = 0; i < 12; ++i) {
        EXPECT_FALSE(Edge(geom, i).IsOpenEdge()) << "edge " << i;
        EXPECT_NE(Edge(geom, i).PolyIndex2(), -1) << "edge " << i;
    }
    for (unsigned v = 0; v < 8; ++v) {
        EXPECT_EQ(list.GetVertexLinkCountVertex(v), 3) << "vertex " << v;
        // Starts above any edge number in the cube. Strictly falling numbers also show that no
        // edge is linked twice at a vertex.
        int previous = 1 << 30;
        for (int link = list.GetFirstVertexLink(v); link != -1; link = list.GetNextVertexLink(link)) {
            EXPECT_LT(list.GetEdgefromVertexLink(link), previous) << "newest edge first at vertex " << v;
            previous = list.GetEdgefromVertexLink(link);
        }
    }
    BArray<unsigned> neighbours;
    // A leftover entry, to show that GetNeighborVerts empties the array before filling it.
    neighbours.Append(99);
    list.GetNeighborVerts(0, neighbours);
    std::vector<unsigned> found(neighbours.begin(), neighbours.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<unsigned>{1, 2, 4}));

    int edge = list.FindEdge(0, 2, -1);
    ASSERT_GE(edge, 0);
    // The order of the two vertices doesn't matter, and -1 as the polygon accepts an edge of any
    // polygon.
    EXPECT_EQ(list.FindEdge(2, 0, -1), edge);
    EXPECT_EQ(list.FindEdge(0, 2, 0), edge); // quad 0 runs 0-2
    EXPECT_EQ(list.FindEdge(0, 2, 1), -1);   // quad 1 does not touch it
    EXPECT_EQ(list.FindEdge(0, 7, -1), -1);

    VTEdge& e = Edge(geom, edge);
    // The last argument chooses the end to turn around: true for the edge's first vertex.
    // Comparing VertIndex1 with 0 picks vertex 0 whichever way the edge was stored.
    int next = list.NextEdgePoly(&e, 0, e.VertIndex1() == 0);
    EXPECT_EQ(next, list.FindEdge(0, 1, 0)); // the other side of quad 0 at vertex 0
    // A null edge answers 0, unlike the -1 given below for a polygon that doesn't touch the edge.
    EXPECT_EQ(list.NextEdgePoly(nullptr, 0, true), 0);
    EXPECT_EQ(list.GetAttachedEdgeP1V1(nullptr), 0);
    EXPECT_EQ(list.NextEdgePoly(&e, 1, true), -1);
}

TEST(VTEdgeListTest, RepeatedCornerMakesNoEdgeButCountsPosition)
{
    test::GeomPtr source = test::MakeGeom(TwoSquares(), {{0, 1, 1, 2, 3}});
    VTGeom geom(source.get());
    VTEdgeList& list = *geom.EdgeList();
    ASSERT_EQ(list.GetEdgeCount(), 4);
    // The pair 1-1 is skipped, yet the second 1 keeps its place, so edge 1-2 lies at positions 2
    // and 3 of the five corners. The positions index the polygon's corner list, so closing up the
    // gap would point at the wrong corners.
    const VTEdge& later = Edge(geom, list.FindEdge(1, 2, -1));
    EXPECT_EQ(later.RelIndexP1V1(), 2);
    EXPECT_EQ(later.RelIndexP1V2(), 3);
    const VTEdge& closing = Edge(geom, list.FindEdge(3, 0, -1));
    EXPECT_EQ(closing.RelIndexP1V1(), 4);
    EXPECT_EQ(closing.RelIndexP1V2(), 0);
    // AddEdge itself refuses equal ends and leaves the list as it was.
    EXPECT_FALSE(list.AddEdge(2, 2, 0, -1, -1, 0, 1, true));
    EXPECT_EQ(list.GetEdgeCount(), 4);
}

TEST(VTEdgeListTest, ThirdFaceOnAnEdgeGetsAnEdgeOfItsOwn)
{
    test::GeomPtr source = test::MakeGeom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}},
                                          {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}});
    VTGeom geom(source.get());
    VTEdgeList& list = *geom.EdgeList();
    // Three triangles have nine sides. The first two share 0-1, but an edge has room for two
    // polygons, so the third gets a second record between the same vertices.
    EXPECT_EQ(list.GetEdgeCount(), 8);
    int shared = list.FindEdge(0, 1, 0);
    // The polygon argument is what tells the two 0-1 edges apart.
    int third = list.FindEdge(0, 1, 2);
    ASSERT_GE(third, 0);
    EXPECT_NE(shared, third);
    EXPECT_EQ(Edge(geom, shared).PolyIndex2(), 1);
    EXPECT_EQ(Edge(geom, third).PolyIndex1(), 2);
    EXPECT_TRUE(Edge(geom, third).IsOpenEdge());
    EXPECT_EQ(Edge(geom, third).VertIndex1(), 0);
    EXPECT_EQ(Edge(geom, third).VertIndex2(), 1);
}

TEST(VTEdgeListTest, LinesAndPointSetsAreNeitherMatchedNorClosed)
{
    struct Case {
        int kind;
        bool lines, points;
    };
    for (const Case& c : {Case{ELEM_LINE, true, false}, Case{ELEM_POINTS, false, true}, Case{ELEM_FACE2, false, false}}) {
        SCOPED_TRACE(c.kind);
        test::GeomPtr source = test::MakeGeom(TwoSquares(), {{0, 1, 2, 3}, {0, 1, 2}});
        // The kind must be set before the VTGeom is built, since the edge list made there depends
        // on it.
        ELEM_SetKind(source->Element(1), c.kind);
        VTGeom geom(source.get());
        VTEdgeList& list = *geom.EdgeList();
        EXPECT_EQ(geom.IncludesLines(), c.lines);
        EXPECT_EQ(geom.IncludesPoints(), c.points);
        if (c.kind == ELEM_FACE2) {
            EXPECT_EQ(list.GetEdgeCount(), 5); // two shared edges and the closing 2-0
            continue;
        }
        // Four sides of the quad plus 0-1 and 1-2 of the second element, which has no closing 2-0
        // and stays unmatched although the quad has the same pairs.
        ASSERT_EQ(list.GetEdgeCount(), 6);
        EXPECT_EQ(list.FindEdge(2, 0, 1), -1);
        int own = list.FindEdge(0, 1, 1);
        ASSERT_GE(own, 0);
        EXPECT_NE(own, list.FindEdge(0, 1, 0));
        EXPECT_TRUE(Edge(geom, own).IsOpenEdge());
        EXPECT_TRUE(Edge(geom, list.FindEdge(0, 1, 0)).IsOpenEdge());
    }
}

TEST(VTEdgeListTest, WalkerCirclesACubeCorner)
{
    test::GeomPtr source = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    VTGeom geom(source.get());
    VTEdgeList& list = *geom.EdgeList();
    std::set<int> around = EdgesAt(list, 0);
    // Marks left by an earlier walk; the walker's constructor has to clear them around its vertex,
    // and then marks only the starting edge.
    for (int e : around)
        list.GetEdge(static_cast<unsigned>(e)).SetEdgeWalkDone(true);
    VTEdge& start = list.GetEdge(static_cast<unsigned>(*around.begin()));
    VertLinkEdgeWalker walker(0, list, &start, start.PolyIndex1());
    for (int e : around)
        EXPECT_EQ(list.GetEdge(static_cast<unsigned>(e)).IsEdgeWalkDone(), e == start.OwnIndex()) << "edge " << e;
    std::set<int> walked{start.OwnIndex()};
    for (int step = 0; step < 2; ++step) {
        int next = walker.NextEdgeIndex();
        ASSERT_GE(next, 0);
        walked.insert(next);
    }
    EXPECT_EQ(walked, around);
    // Three edges meet at the corner, so after the start and two steps the walk is back at a
    // marked edge and ends.
    EXPECT_EQ(walker.NextEdgeIndex(), -1);

    // Without a starting edge, the first step yields the head of the vertex's chain.
    VertLinkEdgeWalker fromFirst(0, list, nullptr, -1);
    EXPECT_EQ(fromFirst.NextEdgeIndex(), list.GetEdgefromVertexLink(list.GetFirstVertexLink(0)));
}

TEST(VTEdgeListTest, WalkerStopsWhereTheFanOpens)
{
    test::GeomPtr source = test::MakeGeom(TwoSquares(), {{0, 1, 2, 3}, {1, 4, 5, 2}});
    VTGeom geom(source.get());
    VTEdgeList& list = *geom.EdgeList();
    // Starting on an open edge lets the walk cross the whole fan: through quad 0 to 1-2, then
    // through quad 1 to 1-4, where no polygon follows. Asking again keeps giving -1.
    VTEdge& open = list.GetEdge(static_cast<unsigned>(list.FindEdge(0, 1, -1)));
    VertLinkEdgeWalker walker(1, list, &open, 0);
    EXPECT_EQ(walker.NextEdgeIndex(), list.FindEdge(1, 2, -1));
    EXPECT_EQ(walker.NextEdgeIndex(), list.FindEdge(1, 4, -1));
    EXPECT_EQ(walker.NextEdgeIndex(), -1);
    EXPECT_EQ(walker.NextEdgeIndex(), -1);
}

TEST(VTEdgeListTest, CopiesOwnTheirCreaseRecords)
{
    VTEdge edge;
    edge.CreateCreaseData(1, 2, 3, 4);
    VTEdge copy(edge);
    ASSERT_NE(copy.CreaseData(), nullptr);
    EXPECT_NE(copy.CreaseData(), edge.CreaseData());
    EXPECT_EQ(copy.CreaseVertexP2V2(false), 4);
    VTEdge assigned;
    // Gives the target a record of its own first, so that the assignment has one to replace.
    assigned.SetCreaseDataP1V2(7);
    assigned = edge;
    EXPECT_EQ(assigned.CreaseVertexP1V2(false), 2);

    // Edges are copied on their way into the array and again when the array is copied. A bytewise
    // copy would leave two edges with the same record.
    BArray<VTEdge> edges(1, 1);
    for (int i = 0; i < 20; ++i) {
        VTEdge e;
        e.CreateCreaseData(i, i + 1, i + 2, i + 3);
        ASSERT_TRUE(edges.Append(e));
    }
    BArray<VTEdge> copied(edges);
    for (int i = 0; i < 20; ++i) {
        const VTCreaseVertexData* data = copied[i].CreaseData();
        ASSERT_NE(data, nullptr);
        EXPECT_NE(data, edges[i].CreaseData());
        EXPECT_EQ(data->fP1V1, i);
        EXPECT_EQ(data->fP2V2, i + 3);
    }
}

TEST(VTEdgeListTest, CreaseVerticesHonourSeams)
{
    test::GeomPtr source = test::MakeGeom(TwoSquares(), {{0, 1, 2, 3}, {1, 4, 5, 2}});
    VTGeom geom(source.get());
    VTEdge& edge = Edge(geom, geom.EdgeList()->FindEdge(1, 2, -1));
    // Without a crease record, the edge's own vertices are the answer.
    EXPECT_EQ(edge.CreaseVertexP1V1(false), 1);
    EXPECT_EQ(edge.CreaseVertexP2V2(true), 2);
    edge.SetCreaseDataP2V1(9);
    EXPECT_EQ(edge.CreaseVertexP1V1(false), 1); // the record starts from the edge's own vertices
    EXPECT_EQ(edge.CreaseVertexP2V1(false), 9);
    edge.CreateCreaseData(10, 11, 12, 13);
    edge.SetCreaseEdge(true);
    edge.SetSmoothEdge(false); // the classification made the shared edge of the flat squares smooth
    EXPECT_EQ(edge.CreaseVertexP1V1(true), 10); // a crease that is not smooth
    edge.SetSmoothEdge(true);
    // With true, a smooth edge answers with its own vertices even though it has a record; with
    // false, the record's numbers come back. A texture seam needs both: split vertices for its
    // coordinates, shared ones for its normal.
    EXPECT_EQ(edge.CreaseVertexP1V1(true), 1);
    EXPECT_EQ(edge.CreaseVertexP1V2(true), 2);
    EXPECT_EQ(edge.CreaseVertexP2V1(true), 1);
    EXPECT_EQ(edge.CreaseVertexP2V2(true), 2);
    EXPECT_EQ(edge.CreaseVertexP1V1(false), 10);
    EXPECT_EQ(edge.CreaseVertexP1V2(false), 11);
    EXPECT_EQ(edge.CreaseVertexP2V1(false), 12);
    EXPECT_EQ(edge.CreaseVertexP2V2(false), 13);
}

TEST(VTEdgeListTest, EdgeListIsRebuiltOrDroppedWithTheGeometry)
{
    VTGeom empty;
    // Building fails without a geometry, yet the list is still there to be asked and has no edges.
    EXPECT_EQ(empty.BuildEdgeList(), -1);
    EXPECT_EQ(empty.EdgeList()->GetEdgeCount(), 0);
    test::GeomPtr source = test::MakeGeom(test::CubeVertices(), test::CubeQuads());
    VTGeom geom(source.get());
    // A second build starts over; adding to the old list would give more than 12.
    EXPECT_EQ(geom.BuildEdgeList(), 0);
    EXPECT_EQ(geom.EdgeList()->GetEdgeCount(), 12);
    geom.SetGeom(nullptr, false);
    EXPECT_EQ(geom.EdgeList()->GetEdgeCount(), 0);
}

} // namespace
