// Tessellator over GLU. The edge-flag callback is installed only so that GLU emits separate
// triangles instead of fans and strips; its flags mean nothing to us.
#include "platform/tessellator.h"

#include <cstdlib>

#include <GL/glu.h>

namespace Platform {

namespace {

using GluCallback = void (*)();

GLUtesselator* AsTess(void* tess)
{
    return static_cast<GLUtesselator*>(tess);
}

} // namespace

Tessellator::Tessellator(VertexFunction vertex, CombineFunction combine)
    : fTess(gluNewTess()), fVertex(vertex), fCombine(combine)
{
    GLUtesselator* tess = AsTess(fTess);
    if (!tess)
        return;
    // A point enclosed by an odd number of contours is filled: with three nested rings the first
    // and third bands are painted and the second stays empty, whichever way each ring runs.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    // The _DATA forms hand each callback the pointer given to gluTessBeginPolygon as its last
    // argument; that is how these static functions reach their object.
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<GluCallback>(&Tessellator::Vertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<GluCallback>(&Tessellator::Combine));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<GluCallback>(&Tessellator::EdgeFlag));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<GluCallback>(&Tessellator::Error));
}

Tessellator::~Tessellator()
{
    if (fTess)
        gluDeleteTess(AsTess(fTess));
    // Records remain here only when a polygon was begun but EndPolygon never ran for it.
    for (void* record : fCombined)
        std::free(record);
}

void Tessellator::BeginPolygon(void* polygonData)
{
    if (!fTess)
        return;
    fPolygonData = polygonData;
    // Cleared at the start rather than the end, so HadError still answers for a polygon after
    // EndPolygon.
    fError = 0;
    // GLU carries this object as its polygon data; the caller's own pointer waits in fPolygonData
    // until Vertex or Combine passes it on.
    gluTessBeginPolygon(AsTess(fTess), this);
}

void Tessellator::BeginContour()
{
    if (fTess)
        gluTessBeginContour(AsTess(fTess));
}

void Tessellator::AddVertex(double* position, void* vertexData)
{
    if (fTess)
        gluTessVertex(AsTess(fTess), position, vertexData);
}

void Tessellator::EndContour()
{
    if (fTess)
        gluTessEndContour(AsTess(fTess));
}

void Tessellator::EndPolygon()
{
    if (!fTess)
        return;
    // Vertex can still be handed combined records during this call, so they may be freed only
    // after it returns.
    gluTessEndPolygon(AsTess(fTess));
    for (void* record : fCombined)
        std::free(record);
    fCombined.clear();
}

void Tessellator::Vertex(void* vertexData, void* self)
{
    Tessellator* tess = static_cast<Tessellator*>(self);
    if (tess->fVertex)
        tess->fVertex(vertexData, tess->fPolygonData);
}

void Tessellator::Combine(double position[3], void* neighbours[4], float weights[4], void** out, void* self)
{
    Tessellator* tess = static_cast<Tessellator*>(self);
    void* record = nullptr;
    if (tess->fCombine)
        record = tess->fCombine(position, neighbours, weights, tess->fPolygonData);
    // Reached without a combine function or when it returns null. The vertex function later gets
    // this record as its vertexData, with nothing in it beyond the three doubles. It comes from
    // malloc because fCombined is released with free.
    if (!record) {
        // GLU needs a vertex here; a plain copy of the position keeps it going.
        double* copy = static_cast<double*>(std::malloc(3 * sizeof(double)));
        if (copy) {
            copy[0] = position[0];
            copy[1] = position[1];
            copy[2] = position[2];
        }
        record = copy;
    }
    if (record)
        tess->fCombined.push_back(record);
    *out = record;
}

void Tessellator::EdgeFlag(unsigned char, void*) {}

void Tessellator::Error(unsigned int code, void* self)
{
    static_cast<Tessellator*>(self)->fError = static_cast<int32_t>(code);
}

} // namespace Platform
