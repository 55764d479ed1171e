// ShapeEdgeIndex: for each edge of a mesh, the first filled shape that holds it.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "lib_kavo/forward.h"

// Seams between touching fills are found by looking each edge up here instead of asking every
// earlier shape. The index grows shape by shape in mesh order, as a drawing goes through its
// items, so it only ever covers the shapes before the one being drawn; a drawing that starts
// again from the first shape clears it first.
class ShapeEdgeIndex {
public:
    void Clear();
    // The shapes added so far are those below this index.
    int32_t Covered() const { return fCovered; }
    // Adds the mesh's shapes from Covered() up to, not including, end. Shapes without a fill
    // (and missing shapes) hold no edges here.
    void Extend(const K_Mesh& mesh, int32_t end);
    // The lowest index of an added filled shape holding the edge, -1 when there is none.
    int32_t FirstHolder(int32_t curve, int32_t segment) const;

private:
    static uint64_t Key(int32_t curve, int32_t segment)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(curve)) << 32) | static_cast<uint32_t>(segment);
    }

    std::unordered_map<uint64_t, int32_t> fFirstHolder;
    int32_t fCovered = 0;
};
