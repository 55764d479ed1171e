// Per-vertex tangents and binormals of VTGeom, and the worker that computes them.
#include "platform/brevik/bmatrix.h"
#include "vantor/vtgeom.h"
#include "vantor/vttangentthread.h"

#include <initializer_list>

namespace {

// Builds a tangent and a binormal for each vertex from positions and texture coordinates.
// ComputeTangents first fills both arrays with a default frame, then walks the elements and hands
// each usable corner, with its two neighbours, to ComputeCornerFrame, which overwrites the default
// where it finds a direction. A vertex shared by several corners keeps the frame written last;
// nothing is averaged. The thread class only runs this same computation from DoWork.
VERTEX Minus(const VERTEX& a, const VERTEX& b)
{
    return VERTEX{a.x - b.x, a.y - b.y, a.z - b.z};
}

VERTEX Combine(float s, const VERTEX& a, float t, const VERTEX& b)
{
    return VERTEX{s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z};
}

// Scaled to unit length; false for a zero (or unusable) vector, which has no direction.
bool Normalise(VERTEX& v)
{
    float length2 = v.x * v.x + v.y * v.y + v.z * v.z;
    // Written as a negated test so that a NaN length fails too; the upper bound catches sums that
    // overflow to infinity.
    if (!(length2 > 0.0f) || length2 > 3.0e38f)
        return false;
    float scale = MATH_FastSqrtInv(length2);
    v = VERTEX{v.x * scale, v.y * scale, v.z * scale};
    return true;
}

} // namespace

void VTGeom::ComputeTangents()
{
    if (!fGeom)
        return;
    int total = TotalVerts();
    if (!SizeVertBlock(fVertTangents, total) || !SizeVertBlock(fVertBinormals, total))
        return;
    // The defaults come before every later exit, so a vertex without usable texture coordinates
    // still has a valid frame.
    for (int i = 0; i < total; ++i) {
        fVertTangents[i] = VERTEX{1, 0, 0};
        fVertBinormals[i] = VERTEX{0, 1, 0};
    }
    const GEOM_TEXCOORDS* tex = fGeom->texCoords;
    if (!tex)
        return;
    for (int p = 0; p < fGeom->numElements; ++p) {
        const ELEMENT* e = fGeom->Element(p);
        int kind = ELEM_Kind(e);
        int n = ELEM_Count(e);
        int first = ELEM_FirstIndex(e);
        if (kind == ELEM_LINE || kind == ELEM_POINTS || first < 0 || n < 0 || first + n > fGeom->numIndices)
            continue;
        const int32_t* corners = fGeom->indices + first;
        if (n < 2) {
            // A lone corner has no neighbours, so its vertex goes back to the default frame, even
            // if an earlier element had set another.
            if (n == 1 && corners[0] >= 0 && corners[0] < total) {
                fVertTangents[corners[0]] = VERTEX{1, 0, 0};
                fVertBinormals[corners[0]] = VERTEX{0, 1, 0};
            }
            continue;
        }
        // Pairs hold the first uv index and the corner count of each element; the count must equal
        // n, since corners and uvs are read in step.
        if (p >= tex->pairCount || !tex->pairs || !tex->uvIndices || tex->pairs[2 * p + 1] != n)
            continue;
        int uvFirst = tex->pairs[2 * p];
        if (uvFirst < 0 || uvFirst + n > tex->uvIndexCount)
            continue;
        const int32_t* uvs = tex->uvIndices + uvFirst;
        // Inner corners first, then the two that wrap round. With n = 4 the loop does corners 1
        // and 2, the next call corner 0 (between 3 and 1), the last one corner 3 (between 2 and
        // 0).
        for (int i = 1; i + 1 < n; ++i)
            ComputeCornerFrame(corners, uvs, i - 1, i, i + 1);
        ComputeCornerFrame(corners, uvs, n - 1, 0, 1);
        ComputeCornerFrame(corners, uvs, n - 2, n - 1, 0);
    }
}

// The frame at corner `at` from its neighbours; a degenerate corner keeps the frame it has.
void VTGeom::ComputeCornerFrame(const int32_t* corners, const int32_t* uvs, int prev, int at, int next)
{
    const GEOM_TEXCOORDS* tex = fGeom->texCoords;
    int count = fGeom->numVerts;
    for (int i : {prev, at, next}) {
        if (corners[i] < 0 || corners[i] >= count || uvs[i] < 0 || uvs[i] >= tex->coordCount)
            return;
    }
    const VERTEX* verts = fGeom->verts;
    VERTEX e1 = Minus(verts[corners[at]], verts[corners[prev]]);
    VERTEX e2 = Minus(verts[corners[next]], verts[corners[prev]]);
    const T_VERTEX& c = tex->coords[uvs[at]];
    const T_VERTEX& p = tex->coords[uvs[prev]];
    const T_VERTEX& q = tex->coords[uvs[next]];
    float du1 = c.u - p.u, dv1 = c.v - p.v, du2 = q.u - p.u, dv2 = q.v - p.v;
    // Solves the two edges for the u and v directions, without dividing by the determinant. With
    // prev, at and next at (0,0,0), (1,0,0), (0,1,0) and uvs (0,0), (1,0), (0,1), the tangent is
    // (1,0,0) and the binormal (0,1,0).
    VERTEX tangent = Combine(dv2, e1, -dv1, e2);
    VERTEX binormal = Combine(du1, e2, -du2, e1);
    // Both must have a direction before either is stored, so a vertex never gets half of a new
    // frame.
    if (!Normalise(tangent) || !Normalise(binormal))
        return;
    fVertTangents[corners[at]] = tangent;
    fVertBinormals[corners[at]] = binormal;
}

VTTangentThread::VTTangentThread(VTGeom* geom) : BThread(false), fGeom(geom) {}

VTTangentThread::~VTTangentThread() = default;

void VTTangentThread::DoWork()
{
    if (fGeom)
        fGeom->ComputeTangents();
}
