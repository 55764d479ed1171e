// The dab spans, eight pixels per step: texels read by offsets worked out in a register, blended
// in 16-bit lanes with the exact division by 255 of the row kernels (which equals the alpha
// table), averaged where alpha is 128; spans shorter than a register go through a lane mask.
// Opaque texels are stored without reading the pixels.
#include "lib_kavo/draw/dabspans_avx2.h"

VELMO_AVX2_ENTRY void BlendDabSpansAvx2(const DabTexels& texels, const DabSpan* spans, int32_t count)
{
    if (!texels.evenRows) {
        BlendDabSpansScalar(texels, spans, count);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        dab_avx2::BlendSpan(texels, spans[i]);
}
