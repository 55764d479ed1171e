// Brush dabs, the texture squares a stroke stamps by the thousand, filled as the textured polygon
// filler fills them but without its per-polygon set-up.
#pragma once

#include <cstdint>

#include "lib_kavo/draw/dabspans.h"
#include "lib_kavo/draw/texturedpolygonfiller.h"

// Design note. A one-pixel crayon stroke stamps hundreds of dabs of a pixel or two, so the work
// per dab is the edges and a few texels. The filler is made once per stroke from the context's
// fill state and decides then whether its own path applies: a 32-bit target and texture, fill
// mode 1 and no bilinear sampling, the case every crayon and brush stroke draws in. Its path
// takes the vertices, edges, rows and spans of TexturedPolygonFiller::Fill step for step (the
// same single-precision and 16.16 arithmetic, the span's texture step divided in 32 bits, where
// it always fits; an edge that ends above its first row sets only its end, which is all the walk
// reads of it), so the bytes are the same. The whole dab is filled by the kernel chosen for the
// processor: the scalar one blends spans of a few pixels texel by texel and hands longer ones,
// all of a dab at once, to the span kernel; the AVX2 one keeps both edges in one register and
// works out eight rows' spans at once. Any other state fills the dab through
// TexturedPolygonFiller.
class DabFiller {
public:
    // The state is copied; its target, texture and rows must outlive the filler.
    explicit DabFiller(const TexturedFillState& state, const DabSpanKernels& kernels = ActiveDabSpanKernels());

    DabFiller(const DabFiller&) = delete;
    DabFiller& operator=(const DabFiller&) = delete;
    // Fills the dabs still kept.
    ~DabFiller();

    // The MP_TEXTURE_BLEND quad with corners (x[i], y[i]) in view units and texture corners
    // u = (1, 0, 0, 1), v = (0, 0, 1, 1), exactly as TexturedPolygonFiller fills it, now, after
    // the dabs still kept.
    void Fill(const float x[4], const float y[4]);
    // The same dab kept to be filled after those kept before it: kept dabs are filled together
    // when the store is full, by Flush, and at the latest when the filler goes.
    void Add(const float x[4], const float y[4]);
    void Flush();

    // That quad as a polygon for TexturedPolygonFiller.
    static MeshPolygon Polygon(const float x[4], const float y[4]);

    // Whether the state takes the dab path rather than the general filler.
    bool Direct() const { return fDirect; }

    static constexpr float kCornerU[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    static constexpr float kCornerV[4] = {0.0f, 0.0f, 1.0f, 1.0f};

private:
    TexturedFillState fState;
    const DabSpanKernels& fKernels;
    bool fDirect;
    DabShape fShape;
    static constexpr int32_t kKeptDabs = 64;
    DabCorners fKept[kKeptDabs];
    int32_t fKeptCount;
};
