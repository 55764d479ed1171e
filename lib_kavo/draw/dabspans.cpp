// The dab span's scalar reference: the textured polygon filler's texel by texel blend.
#include "lib_kavo/draw/dabspans.h"

namespace {

const DabSpanKernels kScalar = {BlendDabSpansScalar, FillDabsScalar};
const DabSpanKernels kAvx2 = {BlendDabSpansAvx2, FillDabsAvx2};

} // namespace

void BlendDabSpansScalar(const DabTexels& texels, const DabSpan* spans, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        BlendDabSpanScalar(texels, spans[i]);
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
