// The textured polygon filler under brush dabs and image quads: a full-HD quad per kind and
// filter, and brush strokes of many dabs.
#include <benchmark/benchmark.h>

#include <cmath>

#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/draw/xgraphics.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;

// A round soft brush: solid in the middle, alpha falling to 0 at the rim, as dabs look.
struct Images {
    Images()
    {
        BuildAlphaTables();
        target.Allocate(kWidth, kHeight, 32);
        brush.Allocate(64, 64, 32);
        target.GetPixelBuffer(targetBuffer);
        brush.GetPixelBuffer(brushBuffer);
        for (int32_t y = 0; y < 64; ++y) {
            for (int32_t x = 0; x < 64; ++x) {
                const double distance = std::hypot(x - 31.5, y - 31.5) / 32.0;
                const uint32_t alpha = distance >= 1.0 ? 0 : distance < 0.5 ? 255 : static_cast<uint32_t>((1.0 - distance) * 510);
                const uint32_t pixel = (alpha << 24) | 0x00C86432;
                *reinterpret_cast<uint32_t*>(brushBuffer.PixelAt(x, y)) = pixel;
            }
        }
        graphics.SetTarget(&targetBuffer);
        graphics.SetTexture(&brushBuffer);
        graphics.BeginDraw();
    }
    QV_BaseImage target, brush;
    QV_PixelBuffer targetBuffer, brushBuffer;
    XGraphics graphics;
};

MeshPolygon FullQuad(uint8_t kind)
{
    const float aspect = static_cast<float>(kWidth) / kHeight;
    const float corners[4][4] = {{-aspect, 1, 0, 0}, {aspect, 1, 1, 0}, {aspect, -1, 1, 1}, {-aspect, -1, 0, 1}};
    MeshPolygon polygon;
    polygon.mode = kind;
    polygon.count = 4;
    for (int32_t i = 0; i < 4; ++i) {
        polygon.vertices[i] = MeshVertex{};
        polygon.vertices[i].x = corners[i][0];
        polygon.vertices[i].y = corners[i][1];
        polygon.vertices[i].u = corners[i][2];
        polygon.vertices[i].v = corners[i][3];
    }
    return polygon;
}

// Argument: 0 copy, 1 blend, 2 blend with the bilinear filter.
void FillQuad(benchmark::State& state)
{
    Images images;
    images.graphics.fBilinearFilter = state.range(0) == 2;
    const uint8_t kind = state.range(0) == 0 ? MP_TEXTURE_COPY : MP_TEXTURE_BLEND;
    for (auto _ : state) {
        MeshPolygon polygon = FullQuad(kind);
        images.graphics.FillMeshPolygon(polygon, true);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(FillQuad)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A curved stroke across the frame, argument the brush width in pixels, spacing 0.25, jitter on.
void BrushStroke(benchmark::State& state)
{
    Images images;
    const float width = static_cast<float>(state.range(0));
    const QV_Vector2 points[4] = {QV_Vector2(100, 900), QV_Vector2(600, 100), QV_Vector2(1300, 1000),
                                  QV_Vector2(1800, 200)};
    for (auto _ : state) {
        images.graphics.Random().Seed(1);
        images.graphics.StampBrushScreenBezier(points, width, width, true, 0.5f, 0.25f, 0.0f, 1.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BrushStroke)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);

} // namespace
