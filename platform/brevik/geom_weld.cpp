// Welding: vertices within the tolerance of an earlier surviving vertex merge into the
// lowest-numbered such vertex. The vertices are sorted into a grid of cells no smaller than the
// tolerance, so each vertex looks only at the 27 cells around its own.
#include "platform/brevik/geom.h"

#include "platform/brevik/bmem.h"
#include "platform/brevik/geom_blocks.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

namespace {

std::atomic<float> gWeldTolerance(0.0f);

struct CellEntry {
    int64_t x, y, z;
    int32_t vertex;

    bool operator<(const CellEntry& other) const
    {
        if (x != other.x)
            return x < other.x;
        if (y != other.y)
            return y < other.y;
        if (z != other.z)
            return z < other.z;
        return vertex < other.vertex;
    }
};

bool IsFinite(const VERTEX& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Cells at least as wide as the tolerance, and wide enough that every cell number fits 2^40.
double CellSize(const GEOM& geom, float tolerance)
{
    double largest = 0;
    for (int32_t v = 0; v < geom.numVerts; ++v) {
        if (IsFinite(geom.verts[v]))
            largest = std::max({largest, std::fabs(double(geom.verts[v].x)), std::fabs(double(geom.verts[v].y)),
                                std::fabs(double(geom.verts[v].z))});
    }
    return std::max({double(tolerance), largest / double(int64_t(1) << 40), 1e-30});
}

CellEntry CellOf(const VERTEX& v, double size, int32_t vertex)
{
    return CellEntry{int64_t(std::floor(v.x / size)), int64_t(std::floor(v.y / size)), int64_t(std::floor(v.z / size)),
                     vertex};
}

bool Near(const VERTEX& a, const VERTEX& b, double tolerance)
{
    double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return dx * dx + dy * dy + dz * dz <= tolerance * tolerance;
}

// The lowest-numbered surviving vertex below v within the tolerance, or v itself.
int32_t Survivor(const GEOM& geom, const std::vector<CellEntry>& cells, const std::vector<int32_t>& target,
                 int32_t v, double size, double tolerance)
{
    CellEntry home = CellOf(geom.verts[v], size, 0);
    int32_t best = v;
    for (int64_t dx = -1; dx <= 1; ++dx) {
        for (int64_t dy = -1; dy <= 1; ++dy) {
            for (int64_t dz = -1; dz <= 1; ++dz) {
                CellEntry start{home.x + dx, home.y + dy, home.z + dz, 0};
                auto at = std::lower_bound(cells.begin(), cells.end(), start);
                for (; at != cells.end() && at->x == start.x && at->y == start.y && at->z == start.z
                       && at->vertex < best;
                     ++at) {
                    if (target[at->vertex] == at->vertex && Near(geom.verts[at->vertex], geom.verts[v], tolerance))
                        best = at->vertex;
                }
            }
        }
    }
    return best;
}

// For each vertex, the vertex it merges into (itself when it survives).
void FindSurvivors(const GEOM& geom, double tolerance, std::vector<int32_t>& target)
{
    double size = CellSize(geom, float(tolerance));
    std::vector<CellEntry> cells;
    cells.reserve(static_cast<std::size_t>(geom.numVerts));
    for (int32_t v = 0; v < geom.numVerts; ++v) {
        if (IsFinite(geom.verts[v]))
            cells.push_back(CellOf(geom.verts[v], size, v));
    }
    std::sort(cells.begin(), cells.end());
    target.resize(static_cast<std::size_t>(geom.numVerts));
    for (int32_t v = 0; v < geom.numVerts; ++v)
        target[v] = IsFinite(geom.verts[v]) ? Survivor(geom, cells, target, v, size, tolerance) : v;
}

} // namespace

void GEOM_SetWeldTolerance(float tolerance) { gWeldTolerance = tolerance > 0 ? tolerance : 0.0f; }

float GEOM_WeldTolerance() { return gWeldTolerance; }

int GEOM_Weld(GEOM* geom, void*, void*, void*)
{
    if (!geom)
        return -1;
    std::vector<int32_t> target, renumbered;
    try {
        FindSurvivors(*geom, gWeldTolerance, target);
        renumbered.resize(target.size());
    } catch (const std::bad_alloc&) {
        return -1;
    }
    int32_t kept = 0;
    for (int32_t v = 0; v < geom->numVerts; ++v) {
        if (target[v] == v) {
            geom->verts[kept] = geom->verts[v];
            renumbered[v] = kept++;
        } else {
            renumbered[v] = renumbered[target[v]];
        }
    }
    geom->numVerts = kept;
    for (int32_t k = 0; k < geom->numIndices; ++k) {
        int32_t v = geom->indices[k];
        geom->indices[k] = v >= 0 && v < int32_t(renumbered.size()) ? renumbered[v] : -1;
    }
    return 0;
}
