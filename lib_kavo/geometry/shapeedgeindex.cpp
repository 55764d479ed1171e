// ShapeEdgeIndex: a hash of (curve, segment) to the first filled shape holding that edge.
#include "lib_kavo/geometry/shapeedgeindex.h"

#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_shape.h"

// Walks the filled shapes of a mesh in index order and hashes each edge to its first holder; the
// covered count remembers where the walk stopped, so Clear resets both together.
void ShapeEdgeIndex::Clear()
{
    fFirstHolder.clear();
    fCovered = 0;
}

void ShapeEdgeIndex::Extend(const K_Mesh& mesh, int32_t end)
{
    if (end > mesh.GetNumShapes())
        end = mesh.GetNumShapes();
    for (; fCovered < end; ++fCovered) {
        const K_Shape* shape = mesh.GetShape(fCovered);
        if (!shape || !shape->fHasFill)
            continue;
        // An existing key is left alone: when shapes 2 and 5 share an edge, 2 stays.
        for (int32_t e = 0; e < shape->GetNumEdges(); ++e)
            fFirstHolder.emplace(Key(shape->fEdgeCurveIDs[e], shape->fEdgeSegmentIDs[e]), fCovered);
    }
}

int32_t ShapeEdgeIndex::FirstHolder(int32_t curve, int32_t segment) const
{
    const auto found = fFirstHolder.find(Key(curve, segment));
    return found == fFirstHolder.end() ? -1 : found->second;
}
