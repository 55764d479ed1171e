// The Windows C library's 15-bit random generator, reproduced so that noise and particles
// come out the same as in documents made on Windows.
#include "platform/crandom/qv_crandom.h"

namespace {

thread_local QV_CRandom tThreadRandom;

} // namespace

void QV_Srand(uint32_t seed)
{
    tThreadRandom.Seed(seed);
}

int32_t QV_Rand()
{
    return tThreadRandom.Next();
}
