// Measuring and drawing a widget-sized label with a built-in font and with a FreeType face.
#include <benchmark/benchmark.h>

#include <memory>

#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/fonts/qv_font.h"

namespace {

// Times two operations on one fixed label, measuring its width and drawing it, each with argument
// 0 for the built-in font and 1 for the FreeType face. Both benchmarks get their font from
// MakeFont before the timing loop, so opening it stays out of the measured time. A null font ends
// the run with an error instead of a result.
const char kLabel[] = "Layer settings: Blur radius (frames)";
const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Font 0 for the built-in font, 1 for the FreeType face at 9 points.
std::unique_ptr<QV_Font> MakeFont(int64_t which)
{
    StartFreeType();
    std::unique_ptr<QV_Font> font(which == 0 ? QV_Font::CreateBuiltin(0) : QV_Font::OpenTrueType(kDejaVuSans, 0));
    if (font)
        font->SetCharSize(9);
    return font;
}

void BM_TextWidth(benchmark::State& state)
{
    std::unique_ptr<QV_Font> font = MakeFont(state.range(0));
    if (!font) {
        state.SkipWithError("the font does not open");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(font->TextWidth(kLabel));
}

void BM_DrawText(benchmark::State& state)
{
    BuildAlphaTables();
    std::unique_ptr<QV_Font> font = MakeFont(state.range(0));
    QV_BaseImage image;
    if (!font || image.Allocate(400, 24, 32) != 0) {
        state.SkipWithError("the font or the image is missing");
        return;
    }
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    for (auto _ : state) {
        font->DrawText(rgb_color{ 20, 20, 20, 255 }, buffer, kLabel, 2, 16);
        // Nothing reads the pixels afterwards, so this makes the compiler treat them as observed
        // and keep the stores of each pass.
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_TextWidth)->Arg(0)->Arg(1);
BENCHMARK(BM_DrawText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
