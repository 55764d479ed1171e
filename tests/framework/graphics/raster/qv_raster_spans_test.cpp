// The textured spans drawn a block at a time: the row samplers against the one-point samplers,
// and whole polygons against a rasteriser that samples and blends pixel by pixel.
#include "framework/graphics/raster/qv_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "framework/graphics/images/pixelformat.h"
#include "framework/graphics/images/pixelsample.h"
#include "framework/graphics/raster/rasterpixels.h"
#include "tests/framework/graphics/kerneltestsupport.h"
#include "tests/framework/graphics/rastertestsupport.h"

namespace {

using test::TestImage;

// The textured spans as they were drawn one pixel at a time: sample, then blend or key.
class PixelByPixelRaster : public QV_Raster {
public:
    // Replaces the blended texture modes when both target and texture have four bytes per pixel,
    // and hands everything else to the base class. Only the drawing is done here: the span's
    // limits, start values and steps still come from PrepareSpan, so the comparison covers
    // sampling and blending, not the edge setup.
    void FillSpan(int32_t row, const QV_RasterEdge& left, const QV_RasterEdge& right, int32_t mode) override
    {
        const bool blended = mode == RASTER_TEXTURE_SMOOTH_BLEND || mode == RASTER_TEXTURE_BLEND;
        if (!blended || Target().bytesPerPixel != 4 || !HasTexture() || fTexture.bytesPerPixel != 4) {
            QV_Raster::FillSpan(row, left, right, mode);
            return;
        }
        Span span;
        // A false result means that the span has no pixels to draw.
        if (!PrepareSpan(left, right, span))
            return;
        // Texture coordinates are in 16.16 texels. The shift by 16 below rounds down for negative
        // values too, so -1 gives column -1 and not 0, and TexelAt has to bring such a column into
        // the texture.
        int32_t u = span.value[RASTER_CHANNEL_U];
        int32_t v = span.value[RASTER_CHANNEL_V];
        for (int32_t x = span.first; x <= span.last; ++x) {
            const uint32_t texel = mode == RASTER_TEXTURE_BLEND ? RasterPixels::Load32(TexelAt(u >> 16, v >> 16))
                                                                : PackPixel32(SampleTexture(u, v));
            RasterPixels::BlendTexel(Target().PixelAt(x, row), texel);
            // The sum may pass the 32-bit range on long spans with steep steps. It then wraps
            // round, where a plain signed addition would be undefined.
            u = RasterPixels::AddWrapping(u, span.step[RASTER_CHANNEL_U]);
            v = RasterPixels::AddWrapping(v, span.step[RASTER_CHANNEL_V]);
        }
    }

    // The float counterpart, which does its own edge setup and clipping. It covers the keyed mode
    // as well as the two blended ones.
    void FillSpanFiltered(int32_t row, const QV_RasterEdgeFloat& left, const QV_RasterEdgeFloat& right,
                          int32_t mode) override
    {
        // The range test depends on the keyed and blended texture modes having neighbouring
        // values; a mode inserted between them would be caught here too.
        const bool textured = mode >= RASTER_TEXTURE_KEYED && mode <= RASTER_TEXTURE_SMOOTH_BLEND;
        if (!textured || Target().bytesPerPixel != 4) {
            QV_Raster::FillSpanFiltered(row, left, right, mode);
            return;
        }
        const float leftX = left.value[RASTER_CHANNEL_X];
        const float rightX = right.value[RASTER_CHANNEL_X];
        // Covers the columns x with leftX < x <= rightX. A span from 2.0 to 5.0 draws 3, 4 and 5,
        // and its neighbour from 5.0 to 8.0 starts at 6, so spans sharing an edge neither overlap
        // nor leave a gap.
        int32_t first = RasterPixels::FloorToInt(leftX) + 1;
        int32_t last = RasterPixels::FloorToInt(rightX);
        if (last < first || first >= Target().width || last < 0)
            return;
        const float width = rightX - leftX;
        float value[RASTER_CHANNEL_COUNT];
        float step[RASTER_CHANNEL_COUNT];
        for (int32_t c = 0; c < RASTER_CHANNEL_COUNT; ++c) {
            const float gradient = width > 0.0f ? (right.value[c] - left.value[c]) / width : 0.0f;
            const float atFirst = left.value[c] + (first - leftX) * gradient;
            const float atLast = left.value[c] + (last - leftX) * gradient;
            // The step is worked out again from the values at the first and last pixel, before
            // either is clipped to the target. A span of one pixel has no distance to divide by
            // and gets 0.
            step[c] = last > first ? (atLast - atFirst) / (last - first) : 0.0f;
            // Moves the start on to column 0 when the span begins left of the target: with first =
            // -3 that adds three steps. It has to be done before first is set to 0 below.
            value[c] = first < 0 ? atFirst + step[c] * -first : atFirst;
        }
        if (first < 0)
            first = 0;
        if (last >= Target().width)
            last = Target().width - 1;
        // Without a four-byte texture the span is left undrawn and is not passed on to the base
        // class.
        if (!HasTexture() || fTexture.bytesPerPixel != 4)
            return;
        for (int32_t x = first; x <= last; ++x) {
            uint8_t* pixel = Target().PixelAt(x, row);
            const float u = value[RASTER_CHANNEL_U];
            const float v = value[RASTER_CHANNEL_V];
            if (mode == RASTER_TEXTURE_SMOOTH_BLEND) {
                RasterPixels::BlendTexel(pixel, SampleImageBilinear(fTexture, u, v, fWrapTexture));
            } else {
                // Takes the nearest texel, whereas the fixed-point path above cuts the coordinate
                // down to a whole number.
                const uint32_t texel =
                    RasterPixels::Load32(TexelAt(RasterPixels::RoundToInt(u), RasterPixels::RoundToInt(v)));
                // What remains after the blended modes is the keyed one: a texel with alpha 128 or
                // more replaces the pixel whole, and a lower one leaves it as it is.
                if (mode == RASTER_TEXTURE_BLEND)
                    RasterPixels::BlendTexel(pixel, texel);
                else if ((texel >> 24) >= 128)
                    RasterPixels::Store32(pixel, texel);
            }
            // The values grow by repeated addition. Computing start + x * step would round
            // differently, and the polygon test compares bytes exactly.
            for (int32_t c = 0; c < RASTER_CHANNEL_COUNT; ++c)
                value[c] += step[c];
        }
    }
};

// A random convex polygon: points on an ellipse around a centre that may lie off the target,
// with texture coordinates from a random affine map reaching well outside 0 .. 1.
QV_RasterPolygon RandomPolygon(uint8_t mode, int32_t width, int32_t height, std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Between 3 and 8 vertices.
    const int32_t count = 3 + static_cast<int32_t>(random() % 6);
    // The centre ranges from -0.2 to 1.2 of the target size and the radii from 0.1 to 1.1 of it,
    // so many polygons cross the border and get clipped.
    const float centreX = (unit(random) * 1.4f - 0.2f) * width;
    const float centreY = (unit(random) * 1.4f - 0.2f) * height;
    const float radiusX = (0.1f + unit(random)) * width;
    const float radiusY = (0.1f + unit(random)) * height;
    const float uScale = (unit(random) - 0.5f) * 6.0f, vScale = (unit(random) - 0.5f) * 6.0f;
    const float shear = unit(random) - 0.5f;
    const float uOrigin = (unit(random) - 0.5f) * 4.0f, vOrigin = (unit(random) - 0.5f) * 4.0f;
    const float start = unit(random) * 6.2831853f;
    std::vector<QV_RasterVertex> vertices;
    for (int32_t i = 0; i < count; ++i) {
        // Evenly spaced angles taken in rising order keep the polygon convex and its winding the
        // same from call to call.
        const float angle = start + 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        const float s = std::cos(angle), t = std::sin(angle);
        QV_RasterVertex vertex = test::VertexAt(centreX + radiusX * s, centreY + radiusY * t, width, height);
        // Position and texture coordinates are both affine in s and t, so one map holds over the
        // whole polygon. With scales up to 3, shear up to 0.5 and origin up to 2, u and v stay
        // within -5.5 .. 5.5.
        vertex.u = uOrigin + uScale * s + shear * t;
        vertex.v = vOrigin + vScale * t - shear * s;
        vertices.push_back(vertex);
    }
    return test::MakePolygon(mode, vertices);
}

// One texture to test: its size, whether coordinates wrap or clamp, and whether its rows are
// stored from the bottom up.
struct Case {
    int32_t textureWidth, textureHeight;
    bool wrap;
    bool bottomUp;
};

// Sizes from a single texel to more than 256 columns, with odd sizes next to powers of two. The
// polygon test derives its target size from the position in this list, and the random sequence
// runs on from case to case, so inserting an entry changes the data of those after it.
const Case kCases[] = {
    { 1, 1, true, false },  { 7, 5, true, false },    { 7, 5, false, true },  { 33, 17, true, true },
    { 33, 17, false, false }, { 256, 3, true, false }, { 300, 257, true, true }, { 2, 64, false, true },
};

// The scalar level first, then every vector level the processor runs.
std::vector<KernelLevel> AllLevels()
{
    // With no vector level to run, the list still holds the scalar one, so the tests do not pass
    // by doing nothing.
    std::vector<KernelLevel> levels = test::VectorLevels();
    levels.insert(levels.begin(), KERNEL_SCALAR);
    return levels;
}

class TextureSpansTest : public ::testing::Test {
protected:
    void SetUp() override { BuildAlphaTables(); }
};

} // namespace

TEST_F(TextureSpansTest, RowSamplerGivesTheOnePointSampleEverywhere)
{
    for (KernelLevel level : AllLevels()) {
        test::KernelLevelScope scope(level);
        SCOPED_TRACE(test::LevelName(level));
        // Seeded anew for each level, so all levels see the same textures and the same points.
        std::mt19937 random(1914);
        for (const Case& c : kCases) {
            TestImage texture(c.textureWidth, c.textureHeight, 32, c.bottomUp);
            test::Randomise(texture, random);
            QV_Raster raster;
            raster.fWrapTexture = c.wrap;
            raster.SetTexture(&texture.Buffer());
            // Starting points in and far outside the texture, steps up to several texels, and sums
            // that run over the 32-bit range.
            const int32_t starts[] = { 0, 65535, -1, -65536 * 3 - 7, c.textureWidth * 65536, 2147480000, -2147483647 - 1 };
            for (int32_t start : starts) {
                for (int trial = 0; trial < 6; ++trial) {
                    // Shifts the start by -100000 to 99999, about one and a half texels either
                    // way. The sum is unsigned because the starts at the ends of the range would
                    // overflow a signed one.
                    const int32_t u = static_cast<int32_t>(static_cast<uint32_t>(start) + random() % 200000 - 100000);
                    const int32_t v = static_cast<int32_t>(random());
                    // Steps of up to about three texels (200000 / 65536) in either direction.
                    const int32_t du = static_cast<int32_t>(random() % 400000) - 200000;
                    const int32_t dv = static_cast<int32_t>(random() % 400000) - 200000;
                    // Lengths from 0 to 70 take in the empty row and rows that do not fill a whole
                    // number of blocks.
                    const int32_t count = static_cast<int32_t>(random() % 71);
                    // One extra element holds a marker, which shows a write past the end of the
                    // row.
                    std::vector<uint32_t> row(static_cast<size_t>(count) + 1, 0xDEADBEEFu);
                    raster.SampleTextureRow(u, v, du, dv, count, row.data());
                    for (int32_t i = 0; i < count; ++i) {
                        // The position of sample i, modulo 2^32. The row sampler has to wrap in
                        // the same way when its running sum leaves the 32-bit range.
                        const int32_t atU = static_cast<int32_t>(static_cast<uint32_t>(u) + static_cast<uint32_t>(du) * i);
                        const int32_t atV = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(dv) * i);
                        ASSERT_EQ(row[i], PackPixel32(raster.SampleTexture(atU, atV)))
                            << c.textureWidth << "x" << c.textureHeight << " wrap " << c.wrap << " at " << atU << ", " << atV;
                    }
                    EXPECT_EQ(row[count], 0xDEADBEEFu);
                }
            }
            // Whole multiples of the size on both sides of 0, where the remainder is 0 and a
            // rounded quotient could be one off, and points just beside them.
            for (int32_t offset : { 0, 1, -1, 65535 }) {
                const int32_t period = c.textureWidth * 65536;
                std::vector<uint32_t> row(24);
                // Runs from 12 widths left of 0 to 11 widths right of it, one width per sample,
                // while v moves the other way. The largest product, 12 * 300 * 65536 = 235929600,
                // still fits in 32 bits.
                raster.SampleTextureRow(-12 * period + offset, offset, period, -period, 24, row.data());
                for (int32_t i = 0; i < 24; ++i) {
                    ASSERT_EQ(row[i], PackPixel32(raster.SampleTexture((i - 12) * period + offset, offset - i * period)))
                        << c.textureWidth << "x" << c.textureHeight << " wrap " << c.wrap << " multiple " << i - 12;
                }
            }
            // The guard bytes around the texture must be unchanged after all the sampling.
            EXPECT_TRUE(texture.GuardsIntact());
        }
    }

    // Without a 32-bit texture every sample is clear.
    TestImage words(4, 4, 16);
    QV_Raster raster;
    raster.SetTexture(&words.Buffer());
    std::vector<uint32_t> row(5, 0xDEADBEEFu);
    raster.SampleTextureRow(0, 0, 65536, 0, 5, row.data());
    // All five markers are replaced by 0, so the row is written even when there is nothing to
    // sample.
    EXPECT_EQ(row, std::vector<uint32_t>(5, 0u));
}

TEST_F(TextureSpansTest, PointSamplerGivesTheOnePointSampleForAnyPoint)
{
    for (KernelLevel level : AllLevels()) {
        test::KernelLevelScope scope(level);
        SCOPED_TRACE(test::LevelName(level));
        std::mt19937 random(69);
        std::uniform_real_distribution<float> spread(-1000.0f, 1000.0f);
        // Both zeros, values too small or too large to matter as texel positions, infinity and
        // NaN. The loops below pair each with each, giving 100 points.
        const float special[] = { 0.0f, -0.0f, 0.5f, -0.5f, 1e-7f, -1e-7f, 1e30f, -3e38f,
                                  std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };
        for (const Case& c : kCases) {
            TestImage texture(c.textureWidth, c.textureHeight, 32, c.bottomUp);
            test::Randomise(texture, random);
            std::vector<float> xs, ys;
            for (float x : special) {
                for (float y : special) {
                    xs.push_back(x);
                    ys.push_back(y);
                }
            }
            // Exact multiples of the width in x, and in y a quarter texel before a multiple of the
            // height, for 40 periods on both sides of 0.
            for (int k = -40; k <= 40; ++k) {
                xs.push_back(static_cast<float>(k * c.textureWidth));
                ys.push_back(static_cast<float>(k * c.textureHeight) - 0.25f);
            }
            for (int i = 0; i < 300; ++i) {
                // Near the edges as often as anywhere.
                xs.push_back(i % 2 ? spread(random) : c.textureWidth * (i % 3) + spread(random) * 0.001f);
                // One in five lies within one texel of the bottom edge, the rest within ten texels
                // of 0. In x the even entries lie within one texel of 0, the width or twice the
                // width.
                ys.push_back(i % 5 ? spread(random) * 0.01f : c.textureHeight + spread(random) * 0.001f);
            }
            std::vector<uint32_t> out(xs.size() + 1, 0xDEADBEEFu);
            SampleImageBilinearPoints(texture.Buffer(), xs.data(), ys.data(), static_cast<int32_t>(xs.size()), c.wrap,
                                      out.data());
            for (size_t i = 0; i < xs.size(); ++i) {
                // The results must be equal for infinity and NaN too, so a vector version has to
                // turn such coordinates into texel positions exactly as the single-point sampler
                // does. The list has 481 points, an odd number, so blocks of an even size leave a
                // remainder.
                ASSERT_EQ(out[i], SampleImageBilinear(texture.Buffer(), xs[i], ys[i], c.wrap))
                    << c.textureWidth << "x" << c.textureHeight << " wrap " << c.wrap << " at " << xs[i] << ", " << ys[i];
            }
            EXPECT_EQ(out.back(), 0xDEADBEEFu);
        }
    }
}

// Random polygons in every textured mode the blocks serve, over random targets with guard
// bytes, at every kernel level: the same bytes as sampling and blending pixel by pixel.
TEST_F(TextureSpansTest, TexturedPolygonsMatchThePixelByPixelDrawing)
{
    // A mode together with the path that draws it: the float path when filtered is set, otherwise
    // the fixed-point one.
    struct Draw {
        uint8_t mode;
        bool filtered;
    };
    const Draw draws[] = { { RASTER_TEXTURE_SMOOTH_BLEND, false }, { RASTER_TEXTURE_BLEND, false },
                           { RASTER_TEXTURE_KEYED, true },
                           { RASTER_TEXTURE_BLEND, true }, { RASTER_TEXTURE_SMOOTH_BLEND, true } };
    for (KernelLevel level : AllLevels()) {
        test::KernelLevelScope scope(level);
        // The level is part of the seed, so each level gets its own polygons. Within a level both
        // rasters are given the same ones.
        std::mt19937 random(2026 + level);
        int32_t caseIndex = 0;
        for (const Case& c : kCases) {
            const int32_t targetWidth = 37 + caseIndex * 11, targetHeight = 23 + caseIndex * 3;
            // The index goes up here, after the sizes above have used it. Targets alternate
            // between the two row orders, starting bottom-up, and grow from 37 x 23 to 114 x 44.
            const bool targetBottomUp = caseIndex++ % 2 == 0;
            TestImage texture(c.textureWidth, c.textureHeight, 32, c.bottomUp);
            test::Randomise(texture, random);
            TestImage expected(targetWidth, targetHeight, 32, targetBottomUp);
            test::Randomise(expected, random);
            TestImage actual(targetWidth, targetHeight, 32, targetBottomUp);
            // Both targets start from the same random pixels. Blending reads what is already
            // there, so a different start would show up as a difference in drawing.
            for (int32_t y = 0; y < targetHeight; ++y) {
                for (int32_t x = 0; x < targetWidth; ++x)
                    actual.Set(x, y, expected.Get(x, y));
            }
            PixelByPixelRaster reference;
            QV_Raster raster;
            for (QV_Raster* r : { static_cast<QV_Raster*>(&reference), &raster }) {
                r->SetTarget(r == &raster ? actual.Buffer() : expected.Buffer(), nullptr);
                r->SetTexture(&texture.Buffer());
                r->fWrapTexture = c.wrap;
            }
            // The targets are not reset between polygons, so later ones blend over earlier
            // results. Comparing after each draw stops at the first polygon that differs, before
            // the difference spreads.
            for (int trial = 0; trial < 12; ++trial) {
                for (const Draw& draw : draws) {
                    const QV_RasterPolygon polygon = RandomPolygon(draw.mode, targetWidth, targetHeight, random);
                    // Each raster gets its own copy, so nothing one of them does to its polygon
                    // can affect the other.
                    QV_RasterPolygon first = polygon, second = polygon;
                    if (draw.filtered) {
                        reference.DrawPolygonFiltered(first);
                        raster.DrawPolygonFiltered(second);
                    } else {
                        reference.DrawPolygon(first);
                        raster.DrawPolygon(second);
                    }
                    ASSERT_TRUE(test::SameBytes(expected, actual))
                        << test::LevelName(level) << " texture " << c.textureWidth << "x" << c.textureHeight
                        << " wrap " << c.wrap << " mode " << int(draw.mode) << " filtered " << draw.filtered;
                }
            }
            EXPECT_TRUE(expected.GuardsIntact());
        }
    }
}
