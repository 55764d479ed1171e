// Exporting through the export window: frames per second of 48 frames of a document of 40 vector
// layers of 100 shapes at 1280 x 720, into a Motion JPEG AVI, a PNG-in-MOV movie and an SWF file,
// with the window's pause after every frame it shows (what the user waits) and without it (the
// workers' rendering and writing alone); and into a PNG sequence, the AVI and the MOV with 1, 2, 4
// and 8 render workers, without the pauses. The render manager's own benchmark times frames
// without a window.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "app/exportwindows/animwnd.h"
#include "app/exportwindows/exportteam.h"
#include "framework/graphics/images/qv_platformimage.h"
#include "lib_kavo/render/rendermanager.h"
#include "framework/media/moviefiles/qv_movie.h"
#include "framework/media/moviefiles/qv_moviewriter.h"
#include "app/exportwindows/outputformats.h"
#include "bench/lib_kavo/layers/vector/shapedocument.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/application/qv_framework.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/media/moviefiles/avicompressor.h"
#include "framework/media/moviefiles/qtcompression.h"
#include "lib_kavo/document/kavodoc.h"
#include "platform/system/platform_sleep.h"
#include "platform/windows/platform_events.h"

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720, kFrames = 48;

std::string& OutputFolder()
{
    static std::string folder;
    return folder;
}

void NoPause(int32_t)
{
}

// The movies' compressions, taken without asking: Motion JPEG and PNG.
void ChooseCompressions()
{
    SavedAviOptions = AviCompressOptions();
    SavedAviOptions.compressor = FindAviCompressor("mjpeg", "");
    SavedAviOptionsHeld = true;
    SavedQtSettings = QtCompressionSettings();
    SavedQtSettings.codec = QtFourCharCode("png ");
    SavedQtSettings.depth = 24;
    SavedQtSettingsHeld = true;
}

// range(0): 0 Motion JPEG AVI, 1 PNG in MOV, 2 SWF, 3 a PNG sequence; range(1): 1 with the
// window's pauses; range(2): the render workers, 0 as many as the machine gives.
void BM_ExportWindow(benchmark::State& state)
{
    const int64_t workers = state.range(2);
    SetExportMachine(workers > 0 ? static_cast<int32_t>(workers + 1) : 0, 0);
    BuildAlphaTables();
    KavoDoc doc;
    bench::BuildShapeDocument(doc, kWidth, kHeight, 40, 100);
    doc.SetStartFrame(1);
    doc.SetEndFrame(kFrames);
    ChooseCompressions();
    const int32_t images = CountImageWriteFormats();
    const char* names[] = { "export.avi", "export.mov", "export.swf", "frames/export.png" };
    std::filesystem::create_directories(OutputFolder() + "/frames");
    const int64_t output = state.range(0);
    Platform::SetSleepHook(state.range(1) ? nullptr : NoPause);
    for (auto _ : state) {
        auto* settings = new RenderSettings;
        settings->Reset();
        settings->fFormat = output == 3 ? PngFormatIndex : images + static_cast<int32_t>(output);
        settings->fStartFrame = 1;
        settings->fEndFrame = kFrames;
        settings->fOutputPath = QV_Path((OutputFolder() + "/" + names[output]).c_str());
        auto* window = new AnimWnd(settings, &doc, nullptr, QV_Rect(0, 0, kWidth + 31, kHeight + 31));
        while (QV_Wnd::IsLiveWindow(window))
            QV_App::ProcessEvent();
        while (Platform::EventWaiting())
            QV_App::ProcessEvent();
    }
    Platform::SetSleepHook(nullptr);
    SetExportMachine(0, 0);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(kFrames * state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportWindow)
    ->ArgNames({ "output", "pauses", "workers" })
    ->Args({ 0, 0, 0 })
    ->Args({ 1, 0, 0 })
    ->Args({ 2, 0, 0 })
    ->Args({ 0, 1, 0 })
    ->Args({ 1, 1, 0 })
    ->Args({ 2, 1, 0 })
    ->ArgsProduct({ { 3, 0, 1 }, { 0 }, { 1, 2, 4, 8 } })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// The one writing thread's share: milliseconds per frame the movie writer takes for a rendered
// frame of the fixture (range(0): 0 Motion JPEG AVI, 1 PNG in MOV), frames written as they come.
void BM_MovieEncoder(benchmark::State& state)
{
    BuildAlphaTables();
    KavoDoc doc;
    bench::BuildShapeDocument(doc, kWidth, kHeight, 40, 100);
    QV_PlatformImage frame;
    frame.Allocate(kWidth, kHeight, 32);
    RenderSettings settings;
    settings.Reset();
    settings.fDocument = &doc;
    settings.fTarget = &frame;
    settings.fStartFrame = settings.fEndFrame = 1;
    KavoRenderMgr manager;
    manager.SetSettings(&settings);
    while (manager.RenderFrame()) {
    }
    ChooseCompressions();
    const int32_t kind = MovieKindOfFormat(CountImageWriteFormats() + static_cast<int32_t>(state.range(0)));
    const std::string path = OutputFolder() + (state.range(0) ? "/encoder.mov" : "/encoder.avi");
    QV_MovieWriter writer;
    if (writer.Open(frame, path.c_str(), 24.0f, 1000000, kind, nullptr, true) != MOVIE_OPENED) {
        state.SkipWithError("the movie did not open");
        return;
    }
    const QV_PixelBuffer pixels = BufferOf(frame);
    for (auto _ : state)
        writer.AddFrame(pixels);
    writer.Close();
}
BENCHMARK(BM_MovieEncoder)->ArgName("output")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(24);

// The resident memory a copy of the fixture takes, read back from one memory stream as the
// export workers' copies are, against the window's estimate (counters in bytes).
int64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<int64_t>(sysconf(_SC_PAGESIZE));
}

void BM_CopyMemory(benchmark::State& state)
{
    KavoDoc doc;
    bench::BuildShapeDocument(doc, kWidth, kHeight, 40, 100);
    ExportCopies copies;
    if (!copies.Write(doc, AnimWnd::kCopyHeader)) {
        state.SkipWithError("the document was not written");
        return;
    }
    constexpr int32_t kCopies = 4;
    int64_t taken = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<KavoDoc>> held;
        const int64_t before = ResidentBytes();
        for (int32_t i = 0; i < kCopies; ++i)
            held.push_back(copies.Read(doc));
        taken = (ResidentBytes() - before) / kCopies;
    }
    state.counters["per_copy"] = static_cast<double>(taken);
    state.counters["estimate"] = static_cast<double>(EstimateCopyBytes(doc, copies.StreamBytes()));
}
BENCHMARK(BM_CopyMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    // Windows without a display; the finished files go to a private folder, and the desktop's
    // opener, which a complete export calls, is one that does nothing.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    char pattern[] = "/tmp/velmo_export_bench_XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    OutputFolder() = pattern;
    const std::string opener = OutputFolder() + "/xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nexit 0\n";
    chmod(opener.c_str(), 0755);
    const char* path = std::getenv("PATH");
    setenv("PATH", (OutputFolder() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    int result = 0;
    {
        QV_App app;
        RegisterImageCodecs();
        QuickTimeAvailable = true;
        benchmark::Initialize(&argc, argv);
        if (!benchmark::ReportUnrecognizedArguments(argc, argv))
            benchmark::RunSpecifiedBenchmarks();
        else
            result = 1;
        benchmark::Shutdown();
    }
    std::error_code ignored;
    fs::remove_all(OutputFolder(), ignored);
    return result;
}
