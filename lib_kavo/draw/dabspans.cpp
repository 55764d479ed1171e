// The dab span's scalar reference: the textured polygon filler's texel by texel blend.
#include "lib_kavo/draw/dabspans.h"

#include "lib_kavo/draw/polygonsteps.h"

namespace {

const DabSpanKernels kScalar = {BlendDabSpanScalar};
const DabSpanKernels kAvx2 = {BlendDabSpanAvx2};

} // namespace

void BlendDabSpanScalar(const DabTexels& texels, uint8_t* pixel, int32_t count, uint32_t u, uint32_t v, uint32_t du,
                        uint32_t dv)
{
    for (int32_t i = 0; i < count; ++i, pixel += 4, u += du, v += dv)
        polygonsteps::BlendNearestTexel(pixel, polygonsteps::Load32(texels.rows[v >> 16] + (u >> 16) * 4));
}

const DabSpanKernels* DabSpanKernelsAt(KernelLevel level)
{
    if (level > BestKernelLevel())
        return nullptr;
    return level == KERNEL_AVX2 ? &kAvx2 : &kScalar;
}

const DabSpanKernels& ActiveDabSpanKernels()
{
    return *DabSpanKernelsAt(ActiveKernelLevel());
}
