// The movie texture over a shape that covers a whole 1920 x 1080 frame, the movie advancing one
// frame per rendered frame (its rate is the document's), as a final render and as the editor's
// live drawing.
#include <filesystem>
#include <string>

#include "bench/lib_kavo/styles/effectframe.h"
#include "lib_kavo/styles/ss_texture2.h"
#include "platform/media/platform_moviewriter.h"

namespace {

using bench::EffectFrame;

// At 30 frames a second these last 1.6 seconds. The same count wraps the document frame in Run, so
// the benchmark does not ask for a frame past the last one written.
constexpr int32_t kMovieFrames = 48;
constexpr int kMovieRate = 30;

// A 640 x 360 Motion-JPEG movie of moving stripes, written once into the temporary folder.
std::string MoviePath()
{
    // The static's initializer runs on the first call and later calls return the stored path. A
    // failed open stores an empty path, and it is not tried again in this process.
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() / "velmo_texture2_bench.avi").string();
        Platform::MovieWriterSetup setup;
        setup.width = 640;
        setup.height = 360;
        setup.timeScale = kMovieRate;
        QV_BaseImage image;
        image.Allocate(setup.width, setup.height, 32);
        QV_PixelBuffer frame;
        image.GetPixelBuffer(frame);
        Platform::MovieWriter writer;
        if (writer.Open(file.c_str(), setup) != 0)
            return std::string();
        for (int32_t k = 0; k < kMovieFrames; ++k) {
            FillImage(frame, rgb_color{30, 60, 200, 255});
            // Stripes are 24 pixels wide and 64 apart, and move 8 pixels to the right per frame:
            // frame 1 starts them at 8, frame 7 at 56, and frame 8 is back at 0.
            for (int32_t x = (k * 8) % 64; x < setup.width; x += 64)
                FillImageRect(frame, rgb_color{250, 220, 40, 255}, x, 0, x + 23, setup.height - 1);
            writer.AddFrame(frame.pixels, frame.rowBytes);
        }
        // The path is handed out after Finish, so the texture opens a movie that has been
        // completed.
        writer.Finish();
        return file;
    }();
    return path;
}

void Run(benchmark::State& state, bool finalRender)
{
    EffectFrame frame;
    frame.graphics.fViewMode = VIEW_FRAME;
    frame.graphics.BeginDraw();
    frame.document.SetFps(static_cast<float>(kMovieRate));
    SS_Texture2 texture;
    texture.fPath = MoviePath().c_str();
    // Loading comes before the loop, so opening the movie is not timed. On failure the benchmark
    // is marked as skipped and returns without rendering.
    if (!texture.LoadMedia()) {
        state.SkipWithError("the movie could not be written or opened");
        return;
    }
    // In view units the frame's half height is 1, so x runs from about -1.78 to 1.78 and the
    // shape's bounds match the target.
    const float aspect = static_cast<float>(EffectFrame::kWidth) / static_cast<float>(EffectFrame::kHeight);
    QV_BoundingBox bounds;
    bounds.Include(QV_Vector2(-aspect, -1.0f));
    bounds.Include(QV_Vector2(aspect, 1.0f));
    int32_t documentFrame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FillImage(frame.target, rgb_color{200, 120, 40, 255});
        // Moves on while the clock is paused: passes 0 to 47 show frames 0 to 47, and pass 48
        // jumps back to frame 0. What Render does to fetch the new movie frame is part of the
        // measured time.
        frame.document.fCurFrame = documentFrame++ % kMovieFrames;
        state.ResumeTiming();
        texture.Render(&frame.graphics, &frame.target, frame.Whole(), bounds, &frame.scratch, &frame.document, nullptr,
                       1.0f, nullptr, finalRender);
        benchmark::DoNotOptimize(frame.target.pixels);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(EffectFrame::kWidth) * EffectFrame::kHeight);
}

void MovieTextureFinalRender(benchmark::State& state) { Run(state, true); }
BENCHMARK(MovieTextureFinalRender)->Unit(benchmark::kMillisecond);

void MovieTextureEditorDrawing(benchmark::State& state) { Run(state, false); }
BENCHMARK(MovieTextureEditorDrawing)->Unit(benchmark::kMillisecond);

} // namespace
