// The textured polygon filler under brush dabs and image quads: a full-HD quad per kind and
// filter, brush strokes of many dabs, and the dab filler's whole-dab kernels one against another.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/draw/dabfiller.h"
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

// 100,000 dabs through the dab filler at a kernel level (0 scalar, 1 SSE2, 2 AVX2), the brush
// width in pixels the second argument: each dab turned at random and half a width on from the
// last along a wandering path, as the crayon stamps hundreds of dabs a stroke. Items are dabs.
void DabFill(benchmark::State& state)
{
    const KernelLevel level = static_cast<KernelLevel>(state.range(0));
    const DabSpanKernels* kernels = DabSpanKernelsAt(level);
    if (!kernels) {
        state.SkipWithError("this processor lacks the kernel level");
        return;
    }
    Images images;
    const float width = static_cast<float>(state.range(1));
    constexpr int32_t kDabs = 100000;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> turn(-3.1415927f, 3.1415927f), bend(-0.3f, 0.3f);
    std::vector<DabCorners> dabs(kDabs);
    const float half = width * 1.25f / kHeight, center = kHeight * 0.5f;
    float x = kWidth * 0.5f, y = center, heading = 0.0f;
    for (DabCorners& dab : dabs) {
        heading += bend(random);
        x = std::fmod(x + 0.5f * width * std::cos(heading) + kWidth, static_cast<float>(kWidth));
        y = std::fmod(y + 0.5f * width * std::sin(heading) + kHeight, static_cast<float>(kHeight));
        const float viewX = (x - kWidth * 0.5f) / center, viewY = (center - y) / center;
        const float angle = turn(random), c = std::cos(angle), s = std::sin(angle);
        // The corner vector, a quarter turn on for each next corner.
        float cornerX = half * (c - s), cornerY = half * (s + c);
        for (int32_t i = 0; i < 4; ++i) {
            dab.x[i] = viewX + cornerX;
            dab.y[i] = viewY + cornerY;
            const float turned = -cornerY;
            cornerY = cornerX;
            cornerX = turned;
        }
    }
    std::vector<uint8_t*> rows;
    for (int32_t y = 0; y < images.brushBuffer.height; ++y)
        rows.push_back(images.brushBuffer.Row(y));
    // The context's state for a brush: no mask, fill mode 1, nearest texels.
    const TexturedFillState fill = {images.targetBuffer, images.brushBuffer, rows.data(), nullptr, 0, 0, 1, false,
                                    kWidth * 0.5f, center};
    for (auto _ : state) {
        DabFiller filler(fill, *kernels);
        for (const DabCorners& dab : dabs)
            filler.Add(dab.x, dab.y);
        filler.Flush();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kDabs);
}
BENCHMARK(DabFill)
    ->ArgNames({"level", "width"})
    ->ArgsProduct({{KERNEL_SCALAR, KERNEL_AVX2}, {1, 10}})
    ->Unit(benchmark::kMillisecond);

} // namespace
