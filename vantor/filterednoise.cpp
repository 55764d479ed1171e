// The lattice draws from the shared reproduction of the C library's generator, so that a texture
// comes out the same as where the documents were made.
#include "vantor/filterednoise.h"

#include "platform/crandom/qv_crandom.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// GLEW's loader cannot answer under every context (an off-screen one reports "Missing GL version"
// and leaves its pointer empty); the GL library itself exports the GL 1.2 upload.
#undef glTexImage3D
// Fills a lattice with pseudo-random values, samples it and uploads the result as a 3D texture.
// The constructor draws the lattice once, and all lookups go through noise3D, which wraps the
// coordinates. The cubic lookups turn each coordinate into four taps and weights, then sum rows,
// columns and, in 3D, planes. createNoiseTexture3D evaluates one mode per voxel, clamps, converts
// to bytes and uploads, so it needs a current GL context. This declaration names the library's own
// symbol, used when GLEW's pointer is null.
extern "C" void glTexImage3D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                             GLsizei depth, GLint border, GLenum format, GLenum type, const void* pixels);

namespace {

constexpr uint32_t kTextureSeed = 250673u;

// Cubic convolution weight for a sample at distance t. Both pieces give 0 at t = 1 and the outer
// one gives 0 at t = 2, so the curve has no jumps; at t = 0 the weight is 1, so lattice points are
// reproduced exactly.
float Kernel(float a, float t)
{
    if (t >= 0.0f && t < 1.0f) {
        return (a + 2.0f) * t * t * t - (a + 3.0f) * t * t + 1.0f;
    }
    if (t >= 1.0f && t <= 2.0f) {
        return a * t * t * t - 5.0f * a * t * t + 8.0f * a * t - 4.0f * a;
    }
    return 0.0f;
}

struct Taps {
    int first;  // the lattice index of the first of the four samples
    float weight[4];
};

Taps TapsAt(float a, float x)
{
    // Floor, not truncation, keeps f in 0..1 for negative x too. For x = 2.25, first is 1 and the
    // four distances are 1.25, 0.25, 0.75 and 1.75.
    const float xi = std::floor(x);
    const float f = x - xi;
    return {static_cast<int>(xi) - 1, {Kernel(a, f + 1.0f), Kernel(a, f), Kernel(a, 1.0f - f), Kernel(a, 2.0f - f)}};
}

float Clamped(float v)
{
    // The outer weights are negative (at f = 0.5 and a = -1 the four are -0.125, 0.625, 0.625,
    // -0.125), so a sum can overshoot the lattice's range.
    return std::min(1.0f, std::max(-1.0f, v));
}

// The low 8 bits of the value truncated toward zero; values beyond any integer keep none.
unsigned char VoxelByte(float v, float gain)
{
    const double scaled = std::trunc(static_cast<double>(v) * gain * 255.0);
    // Written as a negated comparison so that NaN is caught too; the bound lies below the int64
    // limit, which keeps the cast defined. Gain can push the value past 255, and it then wraps: v
    // = 1 with gain 2 gives 510, stored as 254.
    if (!(std::fabs(scaled) < 9.0e18)) {
        return 0;
    }
    return static_cast<unsigned char>(static_cast<uint64_t>(static_cast<int64_t>(scaled)) & 0xFFu);
}

// One plane of the lattice: each of the four rows along x, then the rows along y.
float Plane(const FilteredNoise& noise, const Taps& tx, const Taps& ty, int k)
{
    float sum = 0.0f;
    for (int r = 0; r < 4; ++r) {
        float row = 0.0f;
        for (int c = 0; c < 4; ++c) {
            row += tx.weight[c] * noise.noise3D(tx.first + c, ty.first + r, k);
        }
        sum += ty.weight[r] * row;
    }
    return sum;
}

} // namespace

FilteredNoise::FilteredNoise(int sizeX, int sizeY, int sizeZ)
    : fSizeX(std::max(sizeX, 1)), fSizeY(std::max(sizeY, 1)), fSizeZ(std::max(sizeZ, 1))
{
    // Widened before multiplying, so that the product is not computed in int.
    const std::size_t count = static_cast<std::size_t>(fSizeX) * static_cast<std::size_t>(fSizeY) *
                              static_cast<std::size_t>(fSizeZ);
    fLattice = new float[count];
    for (std::size_t i = 0; i < count; ++i) {
        // Converting to float before doubling avoids integer overflow. A draw of 0 gives -1 and
        // QV_RAND_MAX gives 1. The values are drawn with x running fastest, so another fill order
        // would change every texture.
        fLattice[i] = static_cast<float>(QV_Rand()) * 2.0f / static_cast<float>(QV_RAND_MAX) - 1.0f;
    }
}

FilteredNoise::~FilteredNoise()
{
    delete[] fLattice;
}

float FilteredNoise::noise2D(int x, int y) const
{
    return noise3D(x, y, 0);
}

float FilteredNoise::noise3D(int x, int y, int z) const
{
    // Masking wraps negative indices as well: with size 8, -1 reads 7 and 8 reads 0. This holds
    // only for power-of-two sizes, which the constructor does not enforce.
    const std::size_t i = static_cast<std::size_t>(x & (fSizeX - 1));
    const std::size_t j = static_cast<std::size_t>(y & (fSizeY - 1));
    const std::size_t k = static_cast<std::size_t>(z & (fSizeZ - 1));
    return fLattice[static_cast<std::size_t>(fSizeX) * (static_cast<std::size_t>(fSizeY) * k + j) + i];
}

float FilteredNoise::bicubicNoise2D(float x, float y) const
{
    // The 3D lookup uses a different constant, so between lattice points this does not match
    // bicubicNoise3D at z = 0.
    constexpr float kA = -0.75f;
    return Clamped(Plane(*this, TapsAt(kA, x), TapsAt(kA, y), 0));
}

float FilteredNoise::bicubicNoise3D(float x, float y, float z) const
{
    constexpr float kA = -1.0f;
    const Taps tx = TapsAt(kA, x);
    const Taps ty = TapsAt(kA, y);
    const Taps tz = TapsAt(kA, z);
    float sum = 0.0f;
    for (int p = 0; p < 4; ++p) {
        // The x and y taps are the same for all four planes, so they are computed once; the lookup
        // reads 64 samples.
        sum += tz.weight[p] * Plane(*this, tx, ty, tz.first + p);
    }
    return Clamped(sum);
}

unsigned FilteredNoise::createNoiseTexture3D(int width, int height, int depth, float scale, float gain,
                                             NoiseMode mode)
{
    glewInit();
    // Reseeds the shared generator, even when the call then returns 0. This object's lattice was
    // already drawn, so only later draws are affected.
    QV_Srand(kTextureSeed);
    if (mode < kSignedNoise || mode > kRadialGradient) {
        std::fputs("Noise mode not supported\n", stderr);
        return 0;
    }
    if (width <= 0 || height <= 0 || depth <= 0) {
        return 0;
    }
    std::vector<unsigned char> voxels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                      static_cast<std::size_t>(depth));
    std::size_t at = 0;
    for (int z = 0; z < depth; ++z) {
        // Scale is the number of voxels per lattice step: with scale 4, z = 6 lands at 1.5 - 0.5 =
        // 1.0.
        const float pz = static_cast<float>(z) / scale - 0.5f;
        for (int y = 0; y < height; ++y) {
            const float py = static_cast<float>(y) / scale - 0.5f;
            for (int x = 0; x < width; ++x) {
                const float px = static_cast<float>(x) / scale - 0.5f;
                float v = 0.0f;
                switch (mode) {
                case kSignedNoise: v = (bicubicNoise3D(px, py, pz) + 1.0f) * 0.5f; break;
                case kAbsoluteNoise: v = std::fabs(bicubicNoise3D(px, py, pz)); break;
                // Peaks at 1 where the noise crosses zero; from a magnitude of 0.5 upward the
                // result is 0 or less and is clamped to 0 below.
                case kRidgedNoise: v = 1.0f - 2.0f * std::fabs(bicubicNoise3D(px, py, pz)); break;
                case kRawLattice:
                    // Points off any integer (a zero scale) read the origin.
                    v = (noise3D(std::isfinite(px) ? static_cast<int>(px) : 0, std::isfinite(py) ? static_cast<int>(py) : 0,
                                 std::isfinite(pz) ? static_cast<int>(pz) : 0) + 1.0f) * 0.5f;
                    break;
                case kRadialGradient: {
                    // Distance from a centre in x and y, with y weighted more; pz plays no part,
                    // so all slices are alike.
                    const float u = py / static_cast<float>(height) - 0.5f;
                    const float w = px / static_cast<float>(width) - 0.5f;
                    v = 2.0f * std::sqrt(2.0f * u * u + w * w);
                    break;
                }
                }
                v = std::isnan(v) ? 0.0f : std::min(1.0f, std::max(0.0f, v));
                // Voxels are appended with x fastest, then y, then z, the order the upload
                // expects. The gain is applied after the clamp.
                voxels[at++] = VoxelByte(v, gain);
            }
        }
    }
    // A name of our own, kept for later calls, so that no texture of the host is overwritten.
    if (fTextureName == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        fTextureName = name;
    }
    glBindTexture(GL_TEXTURE_3D, fTextureName);
    glTexParameteri(GL_TEXTURE_3D, GL_GENERATE_MIPMAP, GL_FALSE);
    // Only level 0 is uploaded, and GL's default minifying filter needs mipmaps; without this line
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_REPEAT);
    // Rows are packed without padding. With the default alignment of 4, a width of 5 would be read
    // as 8 bytes per row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (__glewTexImage3D != nullptr) {
        __glewTexImage3D(GL_TEXTURE_3D, 0, GL_LUMINANCE, width, height, depth, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                         voxels.data());
    } else {
        glTexImage3D(GL_TEXTURE_3D, 0, GL_LUMINANCE, width, height, depth, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                     voxels.data());
    }
    return fTextureName;
}
