// Text into shapes in DejaVu Sans, one shape per glyph and one for the whole text, and the font
// list filled from the machine's fontconfig list.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/importexport/texttoshapes.h"
#include "framework/core/application/qv_app.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/graphics/fonts/systemfonts.h"
#include "lib_kavo/geometry/k_mesh.h"

namespace {

const char kFontFolder[] = "/usr/share/fonts/truetype/dejavu";

std::string Text220()
{
    const std::string words = "The quick brown fox jumps over the lazy dog. ";
    std::string text;
    while (text.size() < 220)
        text += words;
    text.resize(220);
    return text;
}

void TextToShapesBench(benchmark::State& state)
{
    StartFreeType();
    QV_App app;
    app.fUserSettings.Set("FontDir", kFontFolder);
    const std::string text = Text220();
    const bool oneShape = state.range(0) != 0;
    for (auto _ : state) {
        K_Mesh mesh;
        ShapeBuildOptions options(0, &mesh, -1.0f);
        TextToShapes(text.c_str(), "DejaVu Sans Book", &options, 480, true, false, oneShape, true, 0, nullptr);
        benchmark::DoNotOptimize(mesh.GetNumPoints());
    }
    StopFreeType();
}
BENCHMARK(TextToShapesBench)->Arg(0)->Arg(1)->ArgName("oneShape")->Unit(benchmark::kMillisecond);

// The list is kept for the run, so each round fills it in a fresh process's way: the system
// list and one open of each file, as FillFontList does.
void FillFontListBench(benchmark::State& state)
{
    StartFreeType();
    for (auto _ : state) {
        int32_t opened = 0;
        for (const std::string& path : SystemTrueTypeFiles()) {
            std::unique_ptr<QV_Font> font(QV_Font::OpenTrueType(path.c_str(), 0));
            opened += font != nullptr;
            if (font)
                benchmark::DoNotOptimize(font->FontName());
        }
        benchmark::DoNotOptimize(opened);
    }
    state.counters["files"] = static_cast<double>(SystemTrueTypeFiles().size());
    StopFreeType();
    ReleaseSystemFonts();
}
BENCHMARK(FillFontListBench)->Unit(benchmark::kMillisecond);

} // namespace
