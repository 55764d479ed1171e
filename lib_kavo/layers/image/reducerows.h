// Reducing a supersampled picture a row of blocks at a time: each pixel the per-channel mean,
// rounded down, of its factor x factor block. The scalar row is the reference the vector row
// matches byte for byte.
#pragma once

#include <cstdint>

#include "framework/graphics/images/pixelkernels.h"

struct ReduceRows {
    // count pixels from the blocks that start at rows[0 .. factor - 1] (factor 2 or 4 rows of
    // 32-bit pixels, count * factor pixels each) into out, which may be rows[0] itself.
    void (*reduce)(const uint8_t* const* rows, int32_t factor, uint8_t* out, int32_t count);
};

// The rows of one kernel level (pixelkernels.h), null when the processor lacks it; the AVX2
// level uses the SSE2 row.
const ReduceRows* ReduceRowsAt(KernelLevel level);
const ReduceRows& ActiveReduceRows();
