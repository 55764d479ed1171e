// A lattice of random values with nearest-point and cubic-convolution lookups in two and three
// dimensions, from which a luminance 3D noise texture is built. Lattice sizes are powers of two:
// coordinates wrap by masking.
//
// Copying is not offered: a copy would share the lattice that both would free.
#pragma once

#include "vantor/vantor_export.h"

#include <cstdint>

class VANTOR_EXPORT FilteredNoise {
public:
    enum NoiseMode : int32_t {
        kSignedNoise = 0,  // mapped to 0..1
        kAbsoluteNoise = 1,
        kRidgedNoise = 2,
        kRawLattice = 3,
        kRadialGradient = 4,
    };

    // Fills the lattice from the C library's rand() with values from -1 to 1.
    FilteredNoise(int sizeX, int sizeY, int sizeZ);
    FilteredNoise(const FilteredNoise&) = delete;
    FilteredNoise& operator=(const FilteredNoise&) = delete;
    ~FilteredNoise();

    float noise2D(int x, int y) const;
    float noise3D(int x, int y, int z) const;
    // Clamped to -1 .. 1.
    float bicubicNoise2D(float x, float y) const;
    float bicubicNoise3D(float x, float y, float z) const;
    // The texture name, or 0 for a mode outside the enumeration.
    unsigned createNoiseTexture3D(int width, int height, int depth, float scale, float gain, NoiseMode mode);

private:
    uint32_t fTextureName = 0;
    int32_t fSizeX = 0;
    int32_t fSizeY = 0;
    int32_t fSizeZ = 0;
    float* fLattice = nullptr;  // owned; (i, j, k) at x * (y * k + j) + i
};
