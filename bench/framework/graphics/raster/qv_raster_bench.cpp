// The software polygon fillers: a full-HD quad per fill mode, plain and depth-tested.
#include <benchmark/benchmark.h>

#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/raster/qv_raster.h"
#include "framework/graphics/raster/qv_raster3d.h"

namespace {

// Times the fixed-point, filtered and depth-tested polygon fillers on a quad that covers the
// target, one run per fill mode given by Arg. Images and raster are set up once before the timed
// loop, while the polygon is rebuilt in each iteration, so its small set-up cost is part of the
// result. The 2D benchmarks share RunQuads; the depth-tested one has its own loop because it
// clears the depth before each draw. Items are target pixels, so the reported rate is pixels per
// second.
constexpr int32_t kWidth = 1920, kHeight = 1080;

// A quad covering the whole target, in normalised device space with w 1.
QV_RasterPolygon FullQuad(uint8_t mode)
{
    // The cast forces a float division, since 1920 / 1080 in integers would give 1. The quad then
    // spans -1.778 to 1.778 in x and -1 to 1 in y.
    const float aspect = static_cast<float>(kWidth) / kHeight;
    const float corners[4][2] = { { -aspect, 1.0f }, { -aspect, -1.0f }, { aspect, -1.0f }, { aspect, 1.0f } };
    QV_RasterPolygon polygon;
    polygon.mode = mode;
    polygon.count = 4;
    for (int32_t i = 0; i < 4; ++i) {
        QV_RasterVertex& vertex = polygon.vertices[i];
        vertex = QV_RasterVertex{};
        vertex.x = corners[i][0];
        vertex.y = corners[i][1];
        vertex.w = 1.0f;
        // Shade runs 0, 0.3, 0.6, 0.9 over the corners, while red climbs from 0 to 0.6 and blue
        // falls from 1 to 0.4, so the interpolated values differ at each corner.
        vertex.shade = i * 0.3f;
        // The right-hand corners 2 and 3 get u 1 and the lower corners 1 and 2 get v 1, which lays
        // the texture over the quad exactly once.
        vertex.u = i >= 2 ? 1.0f : 0.0f;
        vertex.v = (i == 1 || i == 2) ? 1.0f : 0.0f;
        vertex.r = 0.2f * i;
        vertex.g = 0.5f;
        vertex.b = 1.0f - 0.2f * i;
        vertex.a = 1.0f;
    }
    return polygon;
}

struct Images {
    Images()
    {
        BuildAlphaTables();
        target.Allocate(kWidth, kHeight, 32);
        texture.Allocate(256, 256, 32);
        target.GetPixelBuffer(targetBuffer);
        texture.GetPixelBuffer(textureBuffer);
        // Alpha 160 lies between clear and opaque, so the blending modes meet translucent texels.
        // DrawTiledQuads overwrites this fill with noise.
        FillImage(textureBuffer, rgb_color{ 200, 100, 50, 160 });
    }
    QV_BaseImage target, texture;
    QV_PixelBuffer targetBuffer, textureBuffer;
};

// The full quad in the mode of the argument, each iteration; tiled spreads its texture
// coordinates over several repeats of the texture.
void RunQuads(benchmark::State& state, QV_Raster& raster, bool filtered, bool tiled)
{
    const uint8_t mode = static_cast<uint8_t>(state.range(0));
    for (auto _ : state) {
        QV_RasterPolygon polygon = FullQuad(mode);
        // With tiled false the condition fails at once and the coordinates stay in 0 to 1.
        // Otherwise u becomes -0.3 to 3.7 and v 0.1 to 2.35, so the caller must have turned
        // wrapping on.
        for (int32_t i = 0; tiled && i < polygon.count; ++i) {
            polygon.vertices[i].u = polygon.vertices[i].u * 4.0f - 0.3f;
            polygon.vertices[i].v = polygon.vertices[i].v * 2.25f + 0.1f;
        }
        if (filtered)
            raster.DrawPolygonFiltered(polygon);
        else
            raster.DrawPolygon(polygon);
        // Makes the compiler treat the pixels as read, so it cannot drop the drawing as having no
        // effect.
        benchmark::ClobberMemory();
    }
    // The iteration count is 64-bit and comes first, which keeps the whole product in 64 bits; one
    // iteration alone is 2,073,600 pixels.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The fixed-point path, or with filtered set the float path, in the mode of the argument.
void DrawQuads(benchmark::State& state, bool filtered)
{
    // The raster is handed the address of textureBuffer, so the images are declared first and are
    // destroyed after it.
    Images images;
    QV_Raster raster;
    raster.SetTarget(images.targetBuffer, nullptr);
    raster.SetTexture(&images.textureBuffer);
    raster.SetColor(10, 200, 30);
    RunQuads(state, raster, filtered, false);
}

void BM_DrawPolygon(benchmark::State& state)
{
    DrawQuads(state, false);
}

void BM_DrawPolygonFiltered(benchmark::State& state)
{
    DrawQuads(state, true);
}

void BM_DrawPolygon3D(benchmark::State& state)
{
    Images images;
    QV_Raster3D raster;
    raster.SetTarget(images.targetBuffer);
    raster.SetTexture(&images.textureBuffer);
    raster.SetColor(10, 200, 30);
    const uint8_t mode = static_cast<uint8_t>(state.range(0));
    for (auto _ : state) {
        // Each quad has the same depth as the last one, so without the clear later iterations
        // would be tested against their own earlier result. The clear is inside the measured time.
        raster.ClearDepth();
        QV_RasterPolygon polygon = FullQuad(mode);
        raster.DrawPolygon(polygon);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// A photograph-like texture: a random 256 x 256 image whose alphas cover every weight, tiled
// four times across a full-HD quad as the texture effects draw it.
void DrawTiledQuads(benchmark::State& state, bool filtered)
{
    Images images;
    // The fixed seed gives the same texture on every run, so timings can be compared.
    uint32_t seed = 12345;
    for (int32_t y = 0; y < images.textureBuffer.height; ++y) {
        uint8_t* row = images.textureBuffer.Row(y);
        for (int32_t x = 0; x < images.textureBuffer.width * 4; ++x) {
            // The arithmetic wraps at 32 bits by design of such a generator. The top byte is used
            // because the low bits repeat after short periods.
            seed = seed * 1664525u + 1013904223u;
            row[x] = static_cast<uint8_t>(seed >> 24);
        }
    }
    QV_Raster raster;
    raster.SetTarget(images.targetBuffer, nullptr);
    raster.SetTexture(&images.textureBuffer);
    // Needed because the tiled coordinates leave 0 to 1 on both sides in u.
    raster.fWrapTexture = true;
    RunQuads(state, raster, filtered, true);
}

void BM_DrawTiledTexture(benchmark::State& state)
{
    DrawTiledQuads(state, false);
}

void BM_DrawTiledTextureFiltered(benchmark::State& state)
{
    DrawTiledQuads(state, true);
}

} // namespace

// Each Arg arrives as state.range(0) and is narrowed to uint8_t, so a mode has to be below 256.
BENCHMARK(BM_DrawTiledTexture)
    ->Arg(RASTER_TEXTURE_KEYED)
    ->Arg(RASTER_TEXTURE_BLEND)
    ->Arg(RASTER_TEXTURE_SMOOTH_BLEND)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTiledTextureFiltered)
    ->Arg(RASTER_TEXTURE_KEYED)
    ->Arg(RASTER_TEXTURE_BLEND)
    ->Arg(RASTER_TEXTURE_SMOOTH_BLEND)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawPolygon)
    ->Arg(RASTER_FLAT)
    ->Arg(RASTER_SHADED)
    ->Arg(RASTER_GOURAUD)
    ->Arg(RASTER_TEXTURE)
    ->Arg(RASTER_TEXTURE_KEYED)
    ->Arg(RASTER_TEXTURE_BLEND)
    ->Arg(RASTER_TEXTURE_SMOOTH_BLEND)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawPolygonFiltered)
    ->Arg(RASTER_GOURAUD_ALPHA)
    ->Arg(RASTER_TEXTURE_KEYED)
    ->Arg(RASTER_TEXTURE_SMOOTH_BLEND)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawPolygon3D)
    ->Arg(RASTER_FLAT)
    ->Arg(RASTER_SHADED)
    ->Arg(RASTER_TEXTURE)
    ->Arg(RASTER_TEXTURE_PERSPECTIVE)
    ->Unit(benchmark::kMicrosecond);
