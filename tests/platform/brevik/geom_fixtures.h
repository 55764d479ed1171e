// Geometry records built by hand for the GEOM tests, and OBJ texts of a cube.
#pragma once

#include "platform/brevik/bmem.h"
#include "platform/brevik/geom.h"

#include <memory>
#include <string>
#include <vector>

namespace test {

struct GeomDeleter {
    void operator()(GEOM* geom) const { GEOM_Free(geom); }
};
using GeomPtr = std::unique_ptr<GEOM, GeomDeleter>;

// Vertices and polygons (each a list of vertex indices, all of one kind), no materials.
inline GeomPtr MakeGeom(const std::vector<VERTEX>& vertices, const std::vector<std::vector<int32_t>>& polygons,
                        int kind = ELEM_FACE)
{
    GeomPtr geom(new GEOM);
    int32_t indexCount = 0;
    for (const std::vector<int32_t>& polygon : polygons)
        indexCount += static_cast<int32_t>(polygon.size());
    if (GEOM_ReallocMembers(geom.get(), static_cast<int>(polygons.size()), static_cast<int>(vertices.size()),
                            indexCount, 0)
        != 0)
        return nullptr;
    for (std::size_t v = 0; v < vertices.size(); ++v)
        geom->verts[v] = vertices[v];
    int32_t next = 0;
    for (std::size_t p = 0; p < polygons.size(); ++p) {
        ELEMENT* e = geom->Element(static_cast<int>(p));
        ELEM_SetFirstIndex(e, next);
        ELEM_SetCount(e, static_cast<int32_t>(polygons[p].size()));
        ELEM_SetKind(e, kind);
        for (int32_t v : polygons[p])
            geom->indices[next++] = v;
    }
    return geom;
}

// The eight corners of the box from (lo, lo, lo) to (hi, hi, hi), shifted by (dx, dy, dz).
inline std::vector<VERTEX> CubeVertices(float lo = -1, float hi = 1, float dx = 0, float dy = 0, float dz = 0)
{
    std::vector<VERTEX> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(VERTEX{(i & 1 ? hi : lo) + dx, (i & 2 ? hi : lo) + dy, (i & 4 ? hi : lo) + dz});
    return corners;
}

// The six quads of CubeVertices, counter-clockwise seen from outside.
inline std::vector<std::vector<int32_t>> CubeQuads()
{
    return {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
}

// The same cube as an OBJ text.
inline std::string CubeObj()
{
    std::string text = "# a cube\n";
    for (const VERTEX& v : CubeVertices())
        text += "v " + std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + "\n";
    for (const std::vector<int32_t>& quad : CubeQuads()) {
        text += "f";
        for (int32_t v : quad)
            text += " " + std::to_string(v + 1);
        text += "\n";
    }
    return text;
}

inline std::vector<int32_t> Corners(const GEOM& geom, int p)
{
    const ELEMENT* e = geom.Element(p);
    return std::vector<int32_t>(geom.indices + ELEM_FirstIndex(e), geom.indices + ELEM_FirstIndex(e) + ELEM_Count(e));
}

} // namespace test
