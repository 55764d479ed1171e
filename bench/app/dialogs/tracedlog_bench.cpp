// Tracing a 400 x 400 line drawing from OK to the imported layer: through the built-in tracer,
// and through Debian's potrace started as the dialog starts it (skipped where it is missing).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "app/dialogs/tracedlog.h"
#include "framework/core/application/qv_app.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/widgets/fields/qv_slider.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

constexpr int kPng = 3;
constexpr int32_t kSide = 400;

// Blackens a 2 x 2 block whose top left pixel is (x, y). Each pixel is checked on its own, so a
// block at x = 399 still draws its left column.
void Dot(const QV_PixelBuffer& image, int32_t x, int32_t y)
{
    for (int32_t dy = 0; dy < 2; ++dy)
        for (int32_t dx = 0; dx < 2; ++dx)
            if (image.Contains(x + dx, y + dy)) {
                uint8_t* p = image.PixelAt(x + dx, y + dy);
                // Only the three colour bytes are cleared; the alpha stays at the 255 of the white
                // fill.
                p[0] = p[1] = p[2] = 0;
            }
}

// Two-pixel lines: a frame, a grid of crossing strokes, rings and a spiral, as a scanned
// drawing would have them.
std::string WriteLineDrawing(const std::string& folder)
{
    QV_BaseImage image;
    image.Allocate(kSide, kSide, 32);
    const QV_PixelBuffer pixels = BufferOf(image);
    FillImage(pixels, rgb_color { 255, 255, 255, 255 });
    for (int32_t i = 0; i < kSide; ++i) {
        // The frame's lines cover pixels 4 to 5 and 394 to 395, leaving a white margin of four
        // pixels on every side.
        Dot(pixels, i, 4), Dot(pixels, i, kSide - 6), Dot(pixels, 4, i), Dot(pixels, kSide - 6, i);
        // Lines near 100, 200 and 300 in both directions. The remainder terms push them aside by 0
        // to 4 pixels and then snap back, every 40 or 30 pixels, so the tracer meets small steps
        // instead of straight edges.
        for (int32_t k = 1; k < 4; ++k) {
            Dot(pixels, i, k * kSide / 4 + (i % 40) / 8);
            Dot(pixels, k * kSide / 4 + (i % 30) / 6, i);
        }
    }
    // 4000 steps make 40 radians, over six turns, so the rings are closed many times over.
    for (int32_t step = 0; step < 4000; ++step) {
        const double angle = step * 0.01;
        // Radii of 18, 36, 54 and 72 pixels around (100, 100).
        for (int32_t ring = 1; ring <= 4; ++ring)
            Dot(pixels, static_cast<int32_t>(100 + ring * 18 * std::cos(angle)),
                static_cast<int32_t>(100 + ring * 18 * std::sin(angle)));
        // The radius grows from 4 to about 92, which keeps the spiral inside the frame. At the
        // outer end a step moves about 1.6 pixels, less than a dot's width, so the line has no
        // gaps.
        const double radius = 4.0 + step * 0.022;
        Dot(pixels, static_cast<int32_t>(300 + radius * std::cos(angle * 1.7)),
            static_cast<int32_t>(300 + radius * std::sin(angle * 1.7)));
    }
    const std::string path = folder + "/drawing.png";
    SaveImageFile(image, path.c_str(), kPng, 100);
    return path;
}

std::string MakeFolder(const char* prefix)
{
    // mkdtemp replaces the six X characters in place, so it needs a writable string; on failure
    // the result is empty.
    std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
    return mkdtemp(&pattern[0]) ? pattern : std::string();
}

void Trace(benchmark::State& state, bool external)
{
    // Skipped before anything is made, so that nothing is left behind.
    if (external && access("/usr/bin/potrace", X_OK) != 0) {
        state.SkipWithError("potrace is not installed");
        return;
    }
    // Paired with DeleteFonts at the end.
    CreateBuiltinFonts();
    const std::string files = MakeFolder("velmo_trace_bench_");
    const std::string program = MakeFolder("velmo_trace_program_");
    const std::string drawing = WriteLineDrawing(files);
    if (external) {
        // The link puts the installed program where the dialog looks for it, below the program
        // folder. The built-in run leaves that folder empty.
        std::filesystem::create_directories(program + "/Tools/potrace");
        std::filesystem::create_symlink("/usr/bin/potrace", program + "/Tools/potrace/potrace");
    }
    QV_App::OverrideProgramFolder(program.c_str());
    for (auto _ : state) {
        // Building the document and the dialog is not part of the measured time.
        state.PauseTiming();
        auto document = std::make_unique<KavoDoc>();
        document->SetShape(640, 480);
        auto* layer = new ImageLayer;
        layer->SetSourceImage(drawing.c_str());
        layer->SetShape(2.0f, 2.0f);
        document->AddLayer(layer);
        document->SetSelLayer(layer);
        TraceDlog dialog(document.get(), layer, nullptr);
        // Fills the widgets first, so that the timed call below has values to read back.
        dialog.UpdateWidgets(false);
        state.ResumeTiming();
        // The timed part does what OK does, reading the widgets and then closing, without running
        // the dialog modally.
        dialog.UpdateWidgets(true);
        dialog.OnClose(MSG_OK);
        state.PauseTiming();
        // The image layer was selected before the trace, so the cast succeeds only if a new vector
        // layer has taken its place.
        auto* traced = dynamic_cast<MeshLayer*>(document->fSelLayer);
        if (!traced) {
            state.SkipWithError("the trace made no layer");
            // Leaves the loop rather than the function, so that the folders and fonts are still
            // cleaned up.
            break;
        }
        // The size of the result, so that a change in time can be told from a change in output.
        // The last pass's values remain.
        state.counters["shapes"] = traced->Mesh().GetNumShapes();
        state.counters["points"] = traced->Mesh().GetNumPoints();
        state.ResumeTiming();
    }
    QV_App::OverrideProgramFolder("");
    // With an error code remove_all reports failures there instead of throwing.
    std::error_code ignored;
    std::filesystem::remove_all(files, ignored);
    // remove_all deletes the link itself and does not follow it, so the installed potrace stays.
    std::filesystem::remove_all(program, ignored);
    DeleteFonts();
}

void BM_TraceBuiltIn(benchmark::State& state)
{
    Trace(state, false);
}
BENCHMARK(BM_TraceBuiltIn)->Unit(benchmark::kMillisecond);

void BM_TraceProgram(benchmark::State& state)
{
    Trace(state, true);
}
BENCHMARK(BM_TraceProgram)->Unit(benchmark::kMillisecond);

} // namespace
