/*
 * Checks FilteredNoise at two levels: the lattice and its bicubic lookups as plain arithmetic,
 * then the 3D textures made from them by reading voxels back through OpenGL. Expected values are
 * recomputed here from the generator, the cubic kernel and each mode's formula, then compared with
 * what the class answers. QV_Srand seeds the generator that a FilteredNoise constructor draws
 * from, so each test that needs known values seeds before it builds. The texture tests share a
 * fixture with an off-screen context, and they read whichever 3D texture createNoiseTexture3D left
 * bound.
 */
#include "vantor/filterednoise.h"

#include "platform/crandom/qv_crandom.h"
#include "tests/vantor/gl/osmesa_target.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Takes one number from the generator and maps 0 to -1 and 32767 to 1, so the order of calls must
// match the order in which the lattice was filled.
float LatticeValue(QV_CRandom& random)
{
    return static_cast<float>(random.Next()) * 2.0f / 32767.0f - 1.0f;
}

// Cubic convolution weight for a lattice point at distance t, with t from 0 to 2 and not negative.
// It gives 1 at t = 0 and 0 at t = 1 and 2 whatever a is, which is why lookups on lattice points
// return the stored value.
float Kernel(float a, float t)
{
    return t < 1.0f ? (a + 2.0f) * t * t * t - (a + 3.0f) * t * t + 1.0f
                    : a * t * t * t - 5.0f * a * t * t + 8.0f * a * t - 4.0f * a;
}

TEST(FilteredNoise, FillsItsLatticeInStorageOrderFromTheGenerator)
{
    QV_Srand(4321);
    FilteredNoise noise(4, 4, 4);
    // A second generator with the same seed replays the sequence. It is read once per point with x
    // innermost, so a lattice filled in another order would not match.
    QV_CRandom expected(4321);
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i) {
                const float v = noise.noise3D(i, j, k);
                EXPECT_EQ(v, LatticeValue(expected)) << i << "," << j << "," << k;
                EXPECT_GE(v, -1.0f);
                EXPECT_LE(v, 1.0f);
            }
        }
    }
}

TEST(FilteredNoise, LookupsWrapByMasking)
{
    QV_Srand(7);
    const FilteredNoise noise(4, 4, 4);
    // With size 4 the mask is 3, so -1 becomes 3, 5 becomes 1 and -3 becomes 1. A remainder would
    // leave the negative indices negative. The 2D lookup reads the plane z = 0.
    EXPECT_EQ(noise.noise2D(-1, 0), noise.noise3D(3, 0, 0));
    EXPECT_EQ(noise.noise2D(5, -3), noise.noise3D(1, 1, 0));
    EXPECT_EQ(noise.noise3D(4, 9, -1), noise.noise3D(0, 1, 3));
}

TEST(FilteredNoise, BicubicLookupsAtLatticePointsAnswerTheLatticeValue)
{
    QV_Srand(99);
    const FilteredNoise noise(4, 4, 4);
    // The range runs two points past each side of the 4-wide lattice, so the wrap of the kernel's
    // neighbours is covered along with whole coordinates below zero.
    for (int x = -2; x < 6; ++x) {
        for (int y = -2; y < 6; ++y) {
            EXPECT_FLOAT_EQ(noise.bicubicNoise2D(static_cast<float>(x), static_cast<float>(y)), noise.noise2D(x, y));
            EXPECT_FLOAT_EQ(noise.bicubicNoise3D(static_cast<float>(x), static_cast<float>(y), 2.0f),
                            noise.noise3D(x, y, 2));
        }
    }
}

TEST(FilteredNoise, BicubicKernelsUseTheirOwnParameterAndClamp)
{
    QV_Srand(12345);
    const FilteredNoise noise(8, 8, 8);
    // Halfway between lattice points along x only: the weights are kernel(1.5), kernel(0.5) twice
    // and kernel(1.5), with a = -0.75 in 2D and -1 in 3D.
    for (float a : {-0.75f, -1.0f}) {
        // For distance 1.5 the kernel reduces to 0.125a and for 0.5 to 0.5 - 0.125a. With a = -1
        // that is -0.125 and 0.625, with a = -0.75 it is -0.09375 and 0.59375; the four weights
        // add up to 1 in both cases.
        const float far = Kernel(a, 1.5f);
        const float near = Kernel(a, 0.5f);
        const float expected = far * noise.noise3D(-1, 2, 3) + near * noise.noise3D(0, 2, 3) +
                               near * noise.noise3D(1, 2, 3) + far * noise.noise3D(2, 2, 3);
        // The outer weights are negative, so the sum can leave the lattice's range: at a = -1,
        // near values of 1 and far values of -1 give 1.5.
        const float clamped = std::fmin(1.0f, std::fmax(-1.0f, expected));
        if (a == -1.0f) {
            EXPECT_NEAR(noise.bicubicNoise3D(0.5f, 2.0f, 3.0f), clamped, 1e-6f);
        }
    }
    const float far = Kernel(-0.75f, 1.5f);
    const float near = Kernel(-0.75f, 0.5f);
    const float expected2D = far * noise.noise2D(-1, 2) + near * noise.noise2D(0, 2) + near * noise.noise2D(1, 2) +
                             far * noise.noise2D(2, 2);
    EXPECT_NEAR(noise.bicubicNoise2D(0.5f, 2.0f), std::fmin(1.0f, std::fmax(-1.0f, expected2D)), 1e-6f);
    // The uneven steps land between lattice points and the range crosses both edges of the 8-wide
    // lattice, so clamping is tried with many mixtures of weights.
    for (float x = -3.0f; x < 9.0f; x += 0.37f) {
        for (float y = -3.0f; y < 9.0f; y += 0.41f) {
            const float v2 = noise.bicubicNoise2D(x, y);
            const float v3 = noise.bicubicNoise3D(x, y, x * 0.5f - y);
            EXPECT_TRUE(v2 >= -1.0f && v2 <= 1.0f) << x << "," << y;
            EXPECT_TRUE(v3 >= -1.0f && v3 <= 1.0f) << x << "," << y;
        }
    }
}

class NoiseTextureTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no GL call is made without a
    // context.
    void SetUp() override { ASSERT_TRUE(target.IsCurrent()); }

    // The voxels of the bound 3D texture, z outermost and x innermost.
    static std::vector<uint8_t> ReadBack(int width, int height, int depth)
    {
        std::vector<uint8_t> voxels(static_cast<std::size_t>(width) * height * depth);
        // The default alignment of 4 pads rows whose width is no multiple of 4, which would shift
        // later voxels and write past the end of the vector.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_3D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, voxels.data());
        return voxels;
    }

    // Asks about level 0 of the bound 3D texture, so it must follow the createNoiseTexture3D call
    // it is meant to check.
    static int Level0(GLenum what)
    {
        GLint value = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, what, &value);
        return value;
    }

    OSMesaTarget target{16, 16};
};

TEST_F(NoiseTextureTest, RawLatticeReadsTruncatedPointsWithZOutermost)
{
    QV_Srand(5);
    FilteredNoise noise(4, 4, 4);
    const unsigned name = noise.createNoiseTexture3D(4, 4, 4, 1.0f, 1.0f, FilteredNoise::kRawLattice);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(Level0(GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(Level0(GL_TEXTURE_HEIGHT), 4);
    EXPECT_EQ(Level0(GL_TEXTURE_DEPTH), 4);
    const std::vector<uint8_t> voxels = ReadBack(4, 4, 4);
    // x - 0.5 truncates to 0, 0, 1, 2.
    const int lattice[4] = {0, 0, 1, 2};
    // Runs through the voxels in storage order, so the loops must keep z outermost and x
    // innermost.
    std::size_t at = 0;
    for (int z = 0; z < 4; ++z) {
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const float v = (noise.noise3D(lattice[x], lattice[y], lattice[z]) + 1.0f) * 0.5f;
                // The byte is truncated, not rounded: v = 0.5 gives 127.5 and is stored as 127.
                EXPECT_EQ(voxels[at++], static_cast<uint8_t>(static_cast<int>(v * 255.0f)))
                    << x << "," << y << "," << z;
            }
        }
    }
}

TEST_F(NoiseTextureTest, AGainAboveOneKeepsTheLowEightBits)
{
    QV_Srand(11);
    FilteredNoise noise(4, 4, 4);
    ASSERT_NE(noise.createNoiseTexture3D(4, 4, 4, 1.0f, 2.0f, FilteredNoise::kRawLattice), 0u);
    const std::vector<uint8_t> voxels = ReadBack(4, 4, 4);
    const int lattice[4] = {0, 0, 1, 2};
    int wrapped = 0;
    std::size_t at = 0;
    for (int z = 0; z < 4; ++z) {
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const float v = (noise.noise3D(lattice[x], lattice[y], lattice[z]) + 1.0f) * 0.5f;
                // A gain of 2 takes the product up to 510. For v = 0.75 it is 382, and the stored
                // byte is 382 & 255 = 126 rather than a clamped 255.
                const int full = static_cast<int>(v * 2.0f * 255.0f);
                wrapped += full > 255;
                EXPECT_EQ(voxels[at++], full & 0xFF);
            }
        }
    }
    // Without a value above 255 the masking would go untested, so the seed has to produce at least
    // one.
    EXPECT_GT(wrapped, 0) << "no bright voxel in the fixture";
}

TEST_F(NoiseTextureTest, RadialGradientCountsYTwiceAndIgnoresZ)
{
    FilteredNoise noise(2, 2, 2);
    ASSERT_NE(noise.createNoiseTexture3D(8, 8, 3, 1.0f, 1.0f, FilteredNoise::kRadialGradient), 0u);
    EXPECT_EQ(Level0(GL_TEXTURE_WIDTH), 8);
    EXPECT_EQ(Level0(GL_TEXTURE_HEIGHT), 8);
    EXPECT_EQ(Level0(GL_TEXTURE_DEPTH), 3);
    const std::vector<uint8_t> voxels = ReadBack(8, 8, 3);
    // One slice holds 8 * 8 = 64 voxels, which gives the step for z.
    auto voxel = [&](int x, int y, int z) { return voxels[static_cast<std::size_t>(z) * 64 + y * 8 + x]; };
    // (x 6, y 4): u = -0.0625, w = 0.1875, 2 sqrt(2 u^2 + w^2) = 0.4146; swapped: 0.5449.
    EXPECT_EQ(voxel(6, 4, 0), 105);
    // The same two offsets with x and y exchanged. The different byte shows that y carries the
    // doubled weight.
    EXPECT_EQ(voxel(4, 6, 0), 138);
    EXPECT_EQ(voxel(4, 4, 0), 55);
    // The corner's offsets are both -0.5625, so the formula gives about 1.95. The 255 shows that
    // this mode clamps; keeping the low eight bits of 496 would give 240.
    EXPECT_EQ(voxel(0, 0, 0), 255);
    for (int z = 1; z < 3; ++z) {
        for (int i = 0; i < 64; ++i) {
            EXPECT_EQ(voxels[static_cast<std::size_t>(z) * 64 + i], voxels[static_cast<std::size_t>(i)]);
        }
    }
}

TEST_F(NoiseTextureTest, FilteredModesMapTheBicubicValue)
{
    QV_Srand(3);
    FilteredNoise noise(8, 8, 8);
    // Each mode is paired with its own mapping of the bicubic value n. For n = -0.5 they give
    // 0.25, 0.5 and 0, stored as 63, 127 and 0.
    const struct {
        FilteredNoise::NoiseMode mode;
        float (*map)(float);
    } cases[] = {
        {FilteredNoise::kSignedNoise, [](float n) { return (n + 1.0f) * 0.5f; }},
        {FilteredNoise::kAbsoluteNoise, [](float n) { return std::fabs(n); }},
        {FilteredNoise::kRidgedNoise, [](float n) { return 1.0f - 2.0f * std::fabs(n); }},
    };
    for (const auto& c : cases) {
        ASSERT_NE(noise.createNoiseTexture3D(4, 4, 4, 2.0f, 1.0f, c.mode), 0u);
        const std::vector<uint8_t> voxels = ReadBack(4, 4, 4);
        for (int i = 0; i < 64; ++i) {
            // Undoes the storage order: voxel 27 is x = 3, y = 2, z = 1, since 16 + 8 + 3 = 27.
            const int x = i % 4, y = (i / 4) % 4, z = i / 16;
            // The frequency of 2 divides the voxel index before the half step is taken off, so x =
            // 0 to 3 samples at -0.5, 0, 0.5 and 1.
            const float n = noise.bicubicNoise3D(x / 2.0f - 0.5f, y / 2.0f - 0.5f, z / 2.0f - 0.5f);
            // The ridged mapping falls below zero once |n| exceeds 0.5, so the expected value is
            // clamped before it is scaled to a byte.
            const float v = std::fmin(1.0f, std::fmax(0.0f, c.map(n)));
            EXPECT_EQ(voxels[static_cast<std::size_t>(i)], static_cast<int>(v * 255.0f)) << c.mode << " voxel " << i;
        }
    }
}

TEST_F(NoiseTextureTest, AnUnknownModeIsReportedAndCreatesNoTexture)
{
    FilteredNoise noise(4, 4, 4);
    testing::internal::CaptureStderr();
    EXPECT_EQ(noise.createNoiseTexture3D(4, 4, 4, 1.0f, 1.0f, static_cast<FilteredNoise::NoiseMode>(7)), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Noise mode not supported\n");
    // Starts at -1 so that a query which wrote nothing cannot pass for "no texture bound".
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_3D, &bound);
    EXPECT_EQ(bound, 0);
    // No name was taken: the first one is still free.
    GLuint next = 0;
    glGenTextures(1, &next);
    EXPECT_EQ(next, 1u);
    // An empty dimension is refused with 0 even though the mode is valid.
    EXPECT_EQ(noise.createNoiseTexture3D(0, 4, 4, 1.0f, 1.0f, FilteredNoise::kRawLattice), 0u);
}

TEST_F(NoiseTextureTest, LatticesBuiltAfterATextureStartFromItsSeed)
{
    QV_Srand(1);
    FilteredNoise noise(4, 4, 4);
    ASSERT_NE(noise.createNoiseTexture3D(4, 4, 4, 1.0f, 1.0f, FilteredNoise::kSignedNoise), 0u);
    // Built without a new QV_Srand, so its values show the state the texture call left in the
    // shared generator: the sequence of seed 250673, not a continuation of seed 1.
    const FilteredNoise after(4, 1, 1);
    QV_CRandom expected(250673);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(after.noise3D(i, 0, 0), LatticeValue(expected));
    }
}

TEST_F(NoiseTextureTest, TheTextureNameNeverMeetsAHostTexture)
{
    // A host texture under the number a fixed name would take.
    const uint8_t texel[4] = {1, 2, 3, 4};
    // Binding an unused number creates that texture as a 2D one. GL refuses to bind it as a 3D
    // texture afterwards, so a noise texture could not share the number.
    glBindTexture(GL_TEXTURE_2D, 95062);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    FilteredNoise noise(4, 4, 4);
    const unsigned first = noise.createNoiseTexture3D(4, 4, 4, 1.0f, 1.0f, FilteredNoise::kRawLattice);
    ASSERT_NE(first, 0u);
    EXPECT_NE(first, 95062u);
    // A second call replaces its own texture.
    EXPECT_EQ(noise.createNoiseTexture3D(2, 2, 2, 1.0f, 1.0f, FilteredNoise::kRawLattice), first);
    EXPECT_EQ(Level0(GL_TEXTURE_WIDTH), 2);
    // Reads the host's single texel again after both noise calls; its first and last bytes must be
    // unchanged.
    glBindTexture(GL_TEXTURE_2D, 95062);
    uint8_t back[4] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back);
    EXPECT_EQ(back[0], 1);
    EXPECT_EQ(back[3], 4);
}

} // namespace
