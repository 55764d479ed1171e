// The spots effect's per-pixel steps: the scalar reference, which the vector form must match.
#include "lib_kavo/styles/spotrows.h"

#include <cmath>

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Zero and NaN fail the comparison and
// take the second form.
float Nearest(float value) { return value > 0.0f ? std::trunc(value + 0.5f) : std::trunc(value - 0.5f); }

void SpotCentresScalar(const SpotLattice& lattice, float* u, const float* v, float* centreX, float* centreY,
                       int32_t count)
{
    // With width spacing 10, length spacing 20 and row shift 5, the point (8, 27) falls in row 3,
    // so centreY is 30. The row is odd, u becomes 13, and centreX is 20; unshifted it would be 0.
    // Coverage must be given the u changed here.
    for (int32_t i = 0; i < count; ++i) {
        const float row = Nearest(v[i] / lattice.widthSpacing);
        centreY[i] = lattice.widthSpacing * row;
        if (std::fmod(row, 2.0f) != 0.0f)
            u[i] += lattice.rowShift;
        centreX[i] = lattice.lengthSpacing * Nearest(u[i] / lattice.lengthSpacing);
    }
}

void SpotCoverageScalar(const SpotLattice& lattice, const float* u, const float* v, const float* centreX,
                        const float* centreY, const float* shiftX, const float* shiftY, uint8_t* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const float a = std::fabs(u[i] - (centreX[i] + shiftX[i])) / lattice.halfLength;
        const float b = std::fabs(v[i] - (centreY[i] + shiftY[i])) / lattice.halfWidth;
        // The comparison is strict, so a point exactly on the ellipse counts as outside, as does
        // any NaN.
        out[i] = a * a + b * b < 1.0f ? 255 : 0;
    }
}

const SpotRowKernels kScalar = {SpotCentresScalar, SpotCoverageScalar};
const SpotRowKernels kAvx2 = {SpotCentresAvx2, SpotCoverageAvx2};

} // namespace

const SpotRowKernels* SpotRowKernelsAt(KernelLevel level)
{
    if (level > BestKernelLevel())
        return nullptr;
    return level == KERNEL_AVX2 ? &kAvx2 : &kScalar;
}

const SpotRowKernels& ActiveSpotRowKernels()
{
    return *SpotRowKernelsAt(ActiveKernelLevel());
}
