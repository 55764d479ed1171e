// The spots effect's per-pixel steps over whole rows: scalar reference and AVX2 form.
#pragma once

#include <cstdint>

#include "framework/graphics/images/pixelkernels.h"

// The spot lattice in pixels: half axes, spacings, the centres' jitter and its frequency, the
// odd rows' shift and the rows' direction.
struct SpotLattice {
    float halfLength, halfWidth;
    float lengthSpacing, widthSpacing;
    float jitter, frequency;
    float rowShift;
    float cosine, sine;
};

struct SpotRowKernels {
    // For wobbled points (u, v): the row k = nearest(v / width spacing) gives centreY; an odd
    // row shifts u by the row shift (in place); centreX is u's nearest spot along the row.
    void (*centres)(const SpotLattice& lattice, float* u, const float* v, float* centreX, float* centreY,
                    int32_t count);
    // 255 where the point lies inside its spot's ellipse about the jittered centre, else 0.
    void (*coverage)(const SpotLattice& lattice, const float* u, const float* v, const float* centreX,
                     const float* centreY, const float* shiftX, const float* shiftY, uint8_t* out, int32_t count);
};

// The rows of one kernel level (pixelkernels.h), null when the processor lacks it; the SSE2
// level uses the scalar rows.
const SpotRowKernels* SpotRowKernelsAt(KernelLevel level);
const SpotRowKernels& ActiveSpotRowKernels();

void SpotCentresAvx2(const SpotLattice& lattice, float* u, const float* v, float* centreX, float* centreY,
                     int32_t count);
void SpotCoverageAvx2(const SpotLattice& lattice, const float* u, const float* v, const float* centreX,
                      const float* centreY, const float* shiftX, const float* shiftY, uint8_t* out, int32_t count);
