// The edge index behind seam strokes: the first filled shape holding an edge, as asking every
// earlier shape would find it.
#include "lib_kavo/geometry/shapeedgeindex.h"

#include <gtest/gtest.h>

#include "framework/core/values/qv_crandom.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_shape.h"

namespace {

// The lowest shape below end that has a fill and holds the edge, by asking each in turn.
int32_t FirstHolderBySearch(const K_Mesh& mesh, int32_t end, int32_t curve, int32_t segment)
{
    for (int32_t j = 0; j < end; ++j) {
        const K_Shape* shape = mesh.GetShape(j);
        if (shape->fHasFill && shape->ContainsEdge(curve, segment))
            return j;
    }
    return -1;
}

// Shapes over a few curves, so that many share edges, some repeat an edge, some have no fill.
void AddRandomShapes(K_Mesh& mesh, QV_CRandom& random, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        auto* shape = new K_Shape;
        const int32_t edges = static_cast<int32_t>(random.Next() % 7);
        for (int32_t e = 0; e < edges; ++e)
            shape->AppendEdge(static_cast<int32_t>(random.Next() % 6), static_cast<int32_t>(random.Next() % 5), 0);
        shape->fHasFill = random.Next() % 3 != 0;
        mesh.AddShape(shape);
    }
}

TEST(ShapeEdgeIndex, FindsTheFirstFilledHolderAsSearchingEveryEarlierShapeDoes)
{
    QV_CRandom random(77u);
    K_Mesh mesh;
    AddRandomShapes(mesh, random, 60);
    ShapeEdgeIndex index;
    // Grown in uneven steps, as items without seams skip the lookup.
    for (int32_t end : {0, 1, 2, 5, 6, 20, 21, 40, 60}) {
        index.Extend(mesh, end);
        ASSERT_EQ(index.Covered(), end);
        for (int32_t curve = -1; curve < 7; ++curve) {
            for (int32_t segment = -1; segment < 6; ++segment)
                EXPECT_EQ(index.FirstHolder(curve, segment), FirstHolderBySearch(mesh, end, curve, segment))
                    << "end " << end << " edge " << curve << ":" << segment;
        }
    }
}

TEST(ShapeEdgeIndex, StopsAtTheMeshsShapesAndStartsAgainWhenCleared)
{
    K_Mesh mesh;
    auto* shape = new K_Shape;
    shape->AppendEdge(3, 1, 0);
    shape->fHasFill = true;
    mesh.AddShape(shape);
    ShapeEdgeIndex index;
    index.Extend(mesh, 10);
    EXPECT_EQ(index.Covered(), 1);
    EXPECT_EQ(index.FirstHolder(3, 1), 0);
    // Neither half of the key stands in for the other.
    EXPECT_EQ(index.FirstHolder(1, 3), -1);

    shape->fHasFill = false;
    index.Clear();
    EXPECT_EQ(index.Covered(), 0);
    index.Extend(mesh, 1);
    EXPECT_EQ(index.FirstHolder(3, 1), -1);
}

} // namespace
