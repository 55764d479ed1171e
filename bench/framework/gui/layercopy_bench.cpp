// Redrawing a full-HD window of three layers: every window redraw copies the layers' back
// images through their clip regions. Run with SDL_VIDEODRIVER=dummy where there is no display.
#include "framework/gui/qv_layer.h"
#include "framework/gui/qv_wnd.h"

#include <benchmark/benchmark.h>

#include "bench/framework/gui/allocationcounter.h"
#include "framework/graphics/images/pixelfill.h"

namespace {

const int32_t kWidth = 1920;
const int32_t kHeight = 1080;

QV_Layer* MakeLayer(const QV_Rect& frame, const rgb_color& color)
{
    QV_Layer* layer = new QV_Layer;
    layer->MoveTo(frame.left, frame.top);
    layer->Resize(frame.bottom - frame.top + 1, frame.right - frame.left + 1);
    QV_PixelBuffer pixels;
    layer->BackImage().GetPixelBuffer(pixels);
    FillImage(pixels, color);
    return layer;
}

// The window with a full-size bottom layer, an open menu and a palette above it, overlapping.
struct HdWindow {
    HdWindow()
    {
        window = new QV_Wnd(0, "Bench", true, nullptr, QV_Rect(0, 0, kWidth - 1, kHeight - 1));
        window->AddLayer(MakeLayer(QV_Rect(0, 0, kWidth - 1, kHeight - 1), rgb_color { 200, 200, 200, 255 }));
        window->AddLayer(MakeLayer(QV_Rect(40, 20, 279, 459), rgb_color { 250, 250, 250, 255 }));
        window->AddLayer(MakeLayer(QV_Rect(200, 300, 519, 899), rgb_color { 90, 90, 120, 255 }));
    }
    ~HdWindow() { window->DestroyWindow(); }
    bool Usable() const { return window->NativeHandle() && window->ClientImage().Width() == kWidth; }

    QV_Wnd* window;
};

void FullRedraw(benchmark::State& state)
{
    HdWindow hd;
    if (!hd.Usable()) {
        state.SkipWithError("no window of 1920 x 1080 (set SDL_VIDEODRIVER=dummy without a display)");
        return;
    }
    const int64_t before = CountedAllocations();
    for (auto _ : state)
        hd.window->RedrawRect(QV_Rect(0, 0, kWidth - 1, kHeight - 1));
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(CountedAllocations() - before), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(state.iterations() * int64_t(kWidth) * kHeight * 4);
}
BENCHMARK(FullRedraw)->Unit(benchmark::kMillisecond);

// 64 x 64 rectangles in a walk over the window, so that some fall on the menu, the palette and
// their edges.
void SmallRedraw(benchmark::State& state)
{
    HdWindow hd;
    if (!hd.Usable()) {
        state.SkipWithError("no window of 1920 x 1080 (set SDL_VIDEODRIVER=dummy without a display)");
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    const int64_t before = CountedAllocations();
    for (auto _ : state) {
        hd.window->RedrawRect(QV_Rect(x, y, x + 63, y + 63));
        x = (x + 37) % (kWidth - 64);
        y = (y + 23) % (kHeight - 64);
    }
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(CountedAllocations() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(SmallRedraw)->Unit(benchmark::kMicrosecond);

// Showing the changed part: a full frame, then one 64 x 64 rectangle.
void PresentChanged(benchmark::State& state)
{
    HdWindow hd;
    if (!hd.Usable()) {
        state.SkipWithError("no window of 1920 x 1080 (set SDL_VIDEODRIVER=dummy without a display)");
        return;
    }
    const int32_t size = static_cast<int32_t>(state.range(0));
    hd.window->Present();
    for (auto _ : state) {
        hd.window->RedrawRect(QV_Rect(600, 500, 600 + size - 1, 500 + size - 1));
        hd.window->Present();
    }
}
BENCHMARK(PresentChanged)->Arg(64)->Arg(1080)->Unit(benchmark::kMicrosecond);

} // namespace
