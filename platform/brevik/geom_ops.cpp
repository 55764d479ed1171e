// Operations over a whole GEOM: repair, polygon normals and centres, bounds, scaling and
// centring. Welding is in geom_weld.cpp.
#include "platform/brevik/geom.h"

#include "platform/brevik/bmem.h"
#include "platform/brevik/geom_blocks.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A count cut to [0, capacity].
int32_t Clamped(int32_t count, std::size_t capacity)
{
    // The negative case must go first, because the cast to size_t below would turn -1 into a huge
    // number and yield the full capacity.
    if (count < 0)
        return 0;
    return static_cast<std::size_t>(count) > capacity ? static_cast<int32_t>(capacity) : count;
}

// Whether the corners of polygon p lie inside the index list; puts them in first and count.
bool CornerRange(const GEOM& geom, int p, int32_t& first, int32_t& count)
{
    const ELEMENT* e = geom.Element(p);
    first = ELEM_FirstIndex(e);
    count = ELEM_Count(e);
    // The sum is taken in 64 bits, so a damaged first near the top of int32_t cannot wrap round to
    // a small value. An empty range is accepted even when first equals numIndices.
    return first >= 0 && count >= 0 && int64_t(first) + count <= geom.numIndices;
}

// Relies on numVerts and numIndices having been cut to their blocks; before that, reading the
// index list here could run past its end.
bool PolygonIsSound(const GEOM& geom, int p)
{
    int32_t first, count;
    if (!CornerRange(geom, p, first, count))
        return false;
    // With an empty material table every material number passes; otherwise a GEOM without
    // materials would lose all its polygons.
    if (geom.numMaterials > 0 && ELEM_Material(geom.Element(p)) >= geom.numMaterials)
        return false;
    for (int32_t k = first; k < first + count; ++k) {
        if (geom.indices[k] < 0 || geom.indices[k] >= geom.numVerts)
            return false;
    }
    return true;
}

// Entries are overwritten with -1 rather than removed, so positions hold and lists parallel to
// this one stay in step.
void ClearIndicesOutside(int32_t* list, int32_t count, int32_t limit)
{
    for (int32_t i = 0; list && i < count; ++i) {
        if (list[i] < 0 || list[i] >= limit)
            list[i] = -1;
    }
}

// Cuts the texture record's counts to its blocks, clears UV indices naming nothing and makes the
// pairs one per polygon, each inside the UV index list.
bool FixTexCoords(GEOM_TEXCOORDS& tex, int32_t polygons)
{
    tex.coordCount = Clamped(tex.coordCount, geomblocks::Capacity(tex.coords, std::size_t(tex.coordCount)));
    tex.uvIndexCount = Clamped(tex.uvIndexCount, geomblocks::Capacity(tex.uvIndices, std::size_t(tex.uvIndexCount)));
    // Capacity is asked about single integers while pairCount counts pairs, hence the doubling and
    // halving: a block with room for 7 integers holds 3 whole pairs.
    tex.pairCount = Clamped(tex.pairCount, geomblocks::Capacity(tex.pairs, 2 * std::size_t(tex.pairCount)) / 2);
    ClearIndicesOutside(tex.uvIndices, tex.uvIndexCount, tex.coordCount);
    if (tex.pairCount != polygons) {
        if (!geomblocks::Resize(tex.pairs, 2 * static_cast<std::size_t>(polygons)))
            return false;
        tex.pairCount = polygons;
    }
    for (int32_t p = 0; p < tex.pairCount; ++p) {
        int32_t& first = tex.pairs[2 * p];
        int32_t& count = tex.pairs[2 * p + 1];
        // A bad pair becomes an empty range instead of costing the polygon. With 12 UV indices,
        // first 10 and count 4 reach 14, so the pair is reset to 0, 0.
        if (first < 0 || count < 0 || int64_t(first) + count > tex.uvIndexCount) {
            first = 0;
            count = 0;
        }
    }
    return true;
}

// Must run before the other repairs, which use these counts as loop ends and limits.
void CutCountsToBlocks(GEOM& geom)
{
    geom.numVerts = Clamped(geom.numVerts, geomblocks::Capacity(geom.verts, std::size_t(geom.numVerts)));
    geom.numIndices = Clamped(geom.numIndices, geomblocks::Capacity(geom.indices, std::size_t(geom.numIndices)));
    geom.numNormals = Clamped(geom.numNormals, geomblocks::Capacity(geom.normals, std::size_t(geom.numNormals)));
    // Elements are held as raw bytes, so capacity is measured in bytes and divided by the record
    // size; a partial record at the end is dropped.
    std::size_t records = geomblocks::Capacity(geom.elements, std::size_t(geom.numElements) * geom.RecordSize());
    geom.numElements = Clamped(geom.numElements, records / static_cast<std::size_t>(geom.RecordSize()));
}

// The normal index list stays parallel to the index list; entries it lacked name no normal.
bool FixNormalIndices(GEOM& geom)
{
    if (!geom.normalIndices)
        return true;
    // If 12 indices are expected and the block holds 9, entries 9 to 11 are added and set to -1.
    std::size_t have = geomblocks::Capacity(geom.normalIndices, std::size_t(geom.numIndices));
    if (have < static_cast<std::size_t>(geom.numIndices)) {
        if (!geomblocks::Resize(geom.normalIndices, static_cast<std::size_t>(geom.numIndices)))
            return false;
        for (std::size_t i = have; i < static_cast<std::size_t>(geom.numIndices); ++i)
            geom.normalIndices[i] = -1;
    }
    ClearIndicesOutside(geom.normalIndices, geom.numIndices, geom.numNormals);
    return true;
}

// Closes the gaps in place and keeps the order: if polygon 1 of 0 to 3 is unsound, 2 moves to 1
// and 3 to 2. The UV pairs move with their records, which needs one pair per polygon beforehand.
// The index list is not compacted, so the other polygons' first indices stay valid.
void DropUnsoundPolygons(GEOM& geom)
{
    int32_t* pairs = geom.texCoords ? geom.texCoords->pairs : nullptr;
    std::size_t size = static_cast<std::size_t>(geom.RecordSize());
    int32_t kept = 0;
    for (int32_t p = 0; p < geom.numElements; ++p) {
        if (!PolygonIsSound(geom, p))
            continue;
        if (kept != p) {
            std::memmove(geom.elements + std::size_t(kept) * size, geom.elements + std::size_t(p) * size, size);
            if (pairs) {
                pairs[2 * kept] = pairs[2 * p];
                pairs[2 * kept + 1] = pairs[2 * p + 1];
            }
        }
        ++kept;
    }
    geom.numElements = kept;
    if (geom.texCoords)
        geom.texCoords->pairCount = kept;
}

// The position of corner k of the index list, or null when it names no vertex.
const VERTEX* CornerVertex(const GEOM& geom, int32_t k)
{
    int32_t v = geom.indices[k];
    return v >= 0 && v < geom.numVerts ? &geom.verts[v] : nullptr;
}

// Newell's method: each edge adds to three sums that together point along the normal, with a
// length of twice the area for a flat polygon. The unit square (0,0), (1,0), (1,1), (0,1) at z 0
// sums to (0, 0, 2) and gives (0, 0, 1). Reversing the corner order flips the normal.
VERTEX NewellNormal(const GEOM& geom, int p)
{
    const VERTEX up{0, 0, 1};
    int32_t first, count;
    if (!CornerRange(geom, p, first, count) || count < 3 || ELEM_Kind(geom.Element(p)) == ELEM_POINTS)
        return up;
    double x = 0, y = 0, z = 0;
    // Starting from the last corner makes the first step the closing edge.
    const VERTEX* a = CornerVertex(geom, first + count - 1);
    for (int32_t k = first; k < first + count; ++k) {
        const VERTEX* b = CornerVertex(geom, k);
        if (a && b) {
            x += (double(a->y) - b->y) * (double(a->z) + b->z);
            y += (double(a->z) - b->z) * (double(a->x) + b->x);
            z += (double(a->x) - b->x) * (double(a->y) + b->y);
        }
        // A corner without a vertex leaves a where it was, so the next good corner forms an edge
        // across the gap.
        a = b ? b : a;
    }
    double length = std::sqrt(x * x + y * y + z * z);
    // Written as a negation so that NaN fails too; a zero length comes from collinear or
    // coincident corners.
    if (!(length > 0) || !std::isfinite(length))
        return up;
    return VERTEX{float(x / length), float(y / length), float(z / length)};
}

// Marks the vertices some polygon names; used[v] is set for each.
void MarkUsedVertices(const GEOM& geom, unsigned char* used)
{
    for (int p = 0; p < geom.numElements; ++p) {
        int32_t first, count;
        if (!CornerRange(geom, p, first, count))
            continue;
        for (int32_t k = first; k < first + count; ++k) {
            if (CornerVertex(geom, k))
                used[geom.indices[k]] = 1;
        }
    }
}

} // namespace

// The order matters: counts first, then the lists that are checked against them, then the
// polygons, whose UV pairs must already match them one for one. A return of -1 can leave the
// earlier repairs in place.
int GEOM_VerifyAndFix(GEOM* geom)
{
    if (!geom)
        return -1;
    CutCountsToBlocks(*geom);
    if (!FixNormalIndices(*geom))
        return -1;
    if (geom->texCoords && !FixTexCoords(*geom->texCoords, geom->numElements))
        return -1;
    DropUnsoundPolygons(*geom);
    return 0;
}

// The caller provides room for numElements normals; a polygon with no usable normal still gets (0,
// 0, 1), so entry p belongs to polygon p.
int GEOM_CalcPolyNormals(const GEOM* geom, VERTEX* normals)
{
    if (!geom || !normals)
        return -1;
    for (int p = 0; p < geom->numElements; ++p)
        normals[p] = NewellNormal(*geom, p);
    return 0;
}

// The plain mean of the corners, not weighted by area. A polygon with no usable corner gets the
// origin.
void GEOM_CalcPolyCentroids(const GEOM* geom, VERTEX* centroids)
{
    if (!geom || !centroids)
        return;
    for (int p = 0; p < geom->numElements; ++p) {
        double x = 0, y = 0, z = 0;
        int32_t first, count, n = 0;
        // CornerRange stands in the condition because it fills first and count before k is
        // compared, and ends the loop at once on a bad range.
        for (int32_t k = 0; CornerRange(*geom, p, first, count) && k < count; ++k) {
            if (const VERTEX* v = CornerVertex(*geom, first + k)) {
                x += v->x;
                y += v->y;
                z += v->z;
                ++n;
            }
        }
        centroids[p] = n > 0 ? VERTEX{float(x / n), float(y / n), float(z / n)} : VERTEX{0, 0, 0};
    }
}

void GEOM_Scale(GEOM* geom, float factor)
{
    for (int32_t v = 0; geom && v < geom->numVerts; ++v) {
        geom->verts[v].x *= factor;
        geom->verts[v].y *= factor;
        geom->verts[v].z *= factor;
    }
}

// The centre is the middle of the bounding box, not the mean of the vertices, and includes
// vertices no polygon uses.
void GEOM_Center(GEOM* geom)
{
    if (!geom)
        return;
    float minimum[3], maximum[3], centre[3];
    GEOM_Bounds(geom, &minimum[0], &minimum[1], &minimum[2], &maximum[0], &maximum[1], &maximum[2], &centre[0],
                &centre[1], &centre[2], true);
    for (int32_t v = 0; v < geom->numVerts; ++v) {
        geom->verts[v].x -= centre[0];
        geom->verts[v].y -= centre[1];
        geom->verts[v].z -= centre[2];
    }
}

void GEOM_Bounds(const GEOM* geom, float* minX, float* minY, float* minZ, float* maxX, float* maxY, float* maxZ,
                 float* centerX, float* centerY, float* centerZ, bool allVertices)
{
    float low[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max()};
    // The box starts inside out, so the first vertex sets both ends of each axis.
    float high[3] = {-low[0], -low[1], -low[2]};
    unsigned char* used = nullptr;
    if (geom && !allVertices && geom->numVerts > 0) {
        // While used is null, the loop below counts every vertex.
        used = static_cast<unsigned char*>(MEM_Calloc(static_cast<std::size_t>(geom->numVerts), 1));
        if (used)
            MarkUsedVertices(*geom, used);
    }
    bool any = false;
    for (int32_t v = 0; geom && v < geom->numVerts; ++v) {
        if (used && !used[v])
            continue;
        const float at[3] = {geom->verts[v].x, geom->verts[v].y, geom->verts[v].z};
        for (int axis = 0; axis < 3; ++axis) {
            // fmin and fmax return the other operand when one is NaN, so a NaN coordinate leaves
            // the bound unchanged.
            low[axis] = std::fmin(low[axis], at[axis]);
            high[axis] = std::fmax(high[axis], at[axis]);
        }
        any = true;
    }
    MEM_Free(used);
    float* outputs[9] = {minX, minY, minZ, maxX, maxY, maxZ, centerX, centerY, centerZ};
    for (int axis = 0; axis < 3; ++axis) {
        float a = any ? low[axis] : 0, b = any ? high[axis] : 0;
        // Adding in double keeps two bounds near the largest float from overflowing before the
        // halving.
        const float values[3] = {a, b, float((double(a) + b) / 2)};
        for (int i = 0; i < 3; ++i) {
            // i picks minimum, maximum or centre: i 2 with axis 1 is slot 7, centerY. A caller may
            // pass null for values it does not want.
            if (outputs[3 * i + axis])
                *outputs[3 * i + axis] = values[i];
        }
    }
}
