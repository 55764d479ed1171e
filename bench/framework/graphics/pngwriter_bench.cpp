// Encoding full-HD frames as PNG, as an image-sequence export does for every frame: flat-colour
// vector drawings on white and on a clear background, a smooth gradient, a noisy photo-like
// picture and a vector frame with a photo in one quarter. The counter "bytes" is the file's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/framework/graphics/randomshapes.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/imagefiles/pngwriter.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/qv_baseimage.h"

namespace {

const int kWidth = 1920;
const int kHeight = 1080;

enum FrameKind { kVectorOnWhite, kVectorOnClear, kGradient, kPhoto, kVectorWithPhoto };

uint8_t Clamped(int value)
{
    return static_cast<uint8_t>(std::min(255, std::max(0, value)));
}

// A diagonal gradient; with noise of +-12 in every pixel it stands for a photo.
void PaintPicture(const QV_PixelBuffer& buffer, int32_t width, int32_t height, bool noisy)
{
    std::mt19937 random(7);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* pixel = buffer.Row(y);
        for (int32_t x = 0; x < width; ++x, pixel += 4) {
            const int noise = noisy ? static_cast<int>(random() % 25) - 12 : 0;
            pixel[0] = Clamped(x * 255 / kWidth + noise);
            pixel[1] = Clamped(y * 255 / kHeight + noise / 2);
            pixel[2] = Clamped((x + y) * 255 / (kWidth + kHeight) - noise);
            pixel[3] = 255;
        }
    }
}

// 300 anti-aliased random shapes, some translucent.
void DrawShapes(QV_PixelBuffer& buffer)
{
    QV_Graphics graphics;
    graphics.SetTarget(&buffer);
    graphics.SetAntialiasedShapes(true);
    for (const bench::RandomShape& shape : bench::RandomShapes(300, kWidth, kHeight)) {
        graphics.SetColor(shape.r, shape.g, shape.b, shape.a);
        graphics.BeginShape();
        for (int i = 0; i < shape.SegmentCount(); ++i) {
            const bench::ShapePoint* p = &shape.points[3 * i];
            graphics.AddBezier(QV_Vector2(p[0].x, p[0].y), QV_Vector2(p[1].x, p[1].y), QV_Vector2(p[2].x, p[2].y),
                               QV_Vector2(p[3].x, p[3].y));
        }
        graphics.EndShape();
    }
}

bool MakeFrame(FrameKind kind, QV_BaseImage& image, QV_PixelBuffer& buffer)
{
    BuildAlphaTables();
    if (image.Allocate(kWidth, kHeight, 32) != 0 || image.GetPixelBuffer(buffer) != 0)
        return false;
    const uint8_t background = kind == kVectorOnClear ? 0 : 255;
    for (int32_t y = 0; y < kHeight; ++y)
        std::fill(buffer.Row(y), buffer.Row(y) + 4 * kWidth, background);
    if (kind == kGradient || kind == kPhoto)
        PaintPicture(buffer, kWidth, kHeight, kind == kPhoto);
    if (kind == kVectorWithPhoto)
        PaintPicture(buffer, kWidth / 2, kHeight / 2, true);
    if (kind == kVectorOnWhite || kind == kVectorOnClear || kind == kVectorWithPhoto)
        DrawShapes(buffer);
    return true;
}

// range(0): the FrameKind. Encodes into memory, so that the disk's speed stays out of it.
void BM_EncodePng(benchmark::State& state)
{
    QV_BaseImage image;
    QV_PixelBuffer buffer;
    if (!MakeFrame(static_cast<FrameKind>(state.range(0)), image, buffer)) {
        state.SkipWithError("cannot allocate the frame");
        return;
    }
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        if (!WritePngImage(buffer, &bytes))
            state.SkipWithError("cannot encode the frame");
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    const char* names[] = { "vector on white", "vector on clear", "gradient", "photo-like", "vector with a photo" };
    state.SetLabel(names[state.range(0)]);
}

} // namespace

BENCHMARK(BM_EncodePng)->DenseRange(kVectorOnWhite, kVectorWithPhoto)->Unit(benchmark::kMillisecond);
