// Exporting through the export window: frames per second of 48 frames of a document of 40 vector
// layers of 100 shapes at 1280 x 720, into a Motion JPEG AVI, a PNG-in-MOV movie and an SWF file,
// with the window's pause after every frame it shows (what the user waits) and without it (the
// workers' rendering and writing alone); and into a PNG sequence, the AVI and the MOV with 1, 2, 4
// and 8 render workers, without the pauses; a second document whose stepping is costly (200
// particles with children, a tracked movie) to a PNG sequence with 1, 2, 4 and 8 workers; the
// movie encoders' milliseconds per frame, the PNG encoder also with the movie library's own
// threads; the memory a copy takes against the estimate; and copies read one after another
// against copies read at once. The render manager's own benchmark times frames without a window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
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
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/image/trackingpoint.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "platform/media/platform_moviewriter.h"
#include "platform/system/platform_sleep.h"
#include "platform/windows/platform_events.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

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

// Frames 1 to kFrames of the document exported through the window into the output folder's
// file name, to the window's end.
void ExportOnce(KavoDoc& doc, int32_t format, const char* name)
{
    auto* settings = new RenderSettings;
    settings->Reset();
    settings->fFormat = format;
    settings->fStartFrame = 1;
    settings->fEndFrame = kFrames;
    settings->fOutputPath = QV_Path((OutputFolder() + "/" + name).c_str());
    auto* window = new AnimWnd(settings, &doc, nullptr, QV_Rect(0, 0, kWidth + 31, kHeight + 31));
    while (QV_Wnd::IsLiveWindow(window))
        QV_App::ProcessEvent();
    while (Platform::EventWaiting())
        QV_App::ProcessEvent();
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
    for (auto _ : state)
        ExportOnce(doc, output == 3 ? PngFormatIndex : images + static_cast<int32_t>(output), names[output]);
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

// A movie of the frames of a bright spot moving across a dark picture, for a tracking point.
bool WriteSpotMovie(const std::string& path, int32_t width, int32_t height, int32_t frames)
{
    Platform::MovieWriterSetup setup;
    setup.encoder = "rawvideo";
    setup.width = width;
    setup.height = height;
    setup.timeScale = 24;
    QV_PlatformImage image;
    QV_PixelBuffer frame;
    Platform::MovieWriter writer;
    if (image.Allocate(width, height, 32) != 0 || image.GetPixelBuffer(frame) != 0 ||
        writer.Open(path.c_str(), setup) != 0)
        return false;
    for (int32_t k = 0; k < frames; ++k) {
        for (int32_t y = 0; y < height; ++y)
            std::fill_n(frame.Row(y), width * 4, static_cast<uint8_t>(40));
        for (int32_t y = height / 2 - 3; y <= height / 2 + 3; ++y)
            std::fill_n(frame.PixelAt(20 + 3 * k, y), 7 * 4, static_cast<uint8_t>(250));
        if (!writer.AddFrame(frame.pixels, frame.rowBytes))
            return false;
    }
    return writer.Finish();
}

// The second fixture, whose stepping is costly: 200 particles with three kinds of child and a
// 320 x 240 movie whose tracking point follows its spot, over the vector document's layers.
bool BuildSteppingDocument(KavoDoc& doc, const std::string& moviePath)
{
    bench::BuildShapeDocument(doc, kWidth, kHeight, 40, 100);
    doc.SetStartFrame(1);
    doc.SetEndFrame(kFrames);
    auto* particles = new ParticleLayer;
    doc.AddLayer(particles);
    for (int32_t kind = 0; kind < 3; ++kind) {
        auto* child = new MeshLayer;
        particles->AddLayer(child);
        QV_CRandom random(static_cast<uint32_t>(kind + 1));
        for (int32_t shape = 0; shape < 4; ++shape)
            bench::AddGeneratedShape(child->fMesh, random, shape);
    }
    particles->fSeed = 4711;
    particles->fLifetime = 24;
    particles->SetNumParticles(200, 200);
    particles->FinalizeSettings();
    if (!WriteSpotMovie(moviePath, 320, 240, kFrames + 2))
        return false;
    auto* movie = new ImageLayer;
    doc.AddLayer(movie);
    if (movie->SetSourceImage(moviePath.c_str()) != 0)
        return false;
    doc.SetCurFrame(1);
    TrackingPoint* point = movie->AddTrackingPoint(QV_Vector2(23, 120), 1);
    if (!point)
        return false;
    point->StartTracking(1);
    doc.SetCurFrame(0);
    return true;
}

// The costly-stepping fixture to a PNG sequence with range(0) render workers; the counter
// step_ms is what stepping one copy through the 48 frames takes alone, which every worker pays.
void BM_ExportStepping(benchmark::State& state)
{
    const int64_t workers = state.range(0);
    SetExportMachine(static_cast<int32_t>(workers + 1), 0);
    BuildAlphaTables();
    KavoDoc doc;
    if (!BuildSteppingDocument(doc, OutputFolder() + "/spot.avi")) {
        state.SkipWithError("the fixture was not built");
        return;
    }
    std::filesystem::create_directories(OutputFolder() + "/stepping");
    Platform::SetSleepHook(NoPause);
    for (auto _ : state)
        ExportOnce(doc, PngFormatIndex, "stepping/export.png");
    Platform::SetSleepHook(nullptr);
    SetExportMachine(0, 0);
    std::unique_ptr<KavoDoc> copy = doc.CopyThroughMemory(AnimWnd::kCopyHeader);
    if (copy) {
        copy->UseBakedPhysics(true);
        const auto start = std::chrono::steady_clock::now();
        for (int32_t frame = 1; frame <= kFrames; ++frame)
            copy->SetCurFrame(frame);
        state.counters["step_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(kFrames * state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportStepping)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Frame 1 of the vector fixture, rendered into frame.
void RenderFixtureFrame(QV_PlatformImage& frame)
{
    BuildAlphaTables();
    KavoDoc doc;
    bench::BuildShapeDocument(doc, kWidth, kHeight, 40, 100);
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
}

// The one writing thread's share: milliseconds per frame the movie writer takes for a rendered
// frame of the fixture (range(0): 0 Motion JPEG AVI, 1 PNG in MOV), frames written as they come.
void BM_MovieEncoder(benchmark::State& state)
{
    QV_PlatformImage frame;
    RenderFixtureFrame(frame);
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
// Real time: the PNG encoder codes on the movie library's own threads.
BENCHMARK(BM_MovieEncoder)
    ->ArgName("output")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(24);

// The PNG encoder of the movie library alone, on a rendered frame of the fixture: milliseconds
// per frame with one thread (range(0) 1, as the movie writer opens it) and with the library's own
// threads chosen automatically (0), frames sent as fast as it takes them.
void BM_PngEncoderThreads(benchmark::State& state)
{
    QV_PlatformImage rendered;
    RenderFixtureFrame(rendered);
    const AVCodec* png = avcodec_find_encoder(AV_CODEC_ID_PNG);
    AVCodecContext* codec = png ? avcodec_alloc_context3(png) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ready = codec && frame && packet;
    if (ready) {
        codec->width = kWidth;
        codec->height = kHeight;
        codec->pix_fmt = AV_PIX_FMT_RGB24;
        codec->time_base = AVRational{ 1, 24 };
        codec->thread_count = static_cast<int>(state.range(0));
        if (png->capabilities & AV_CODEC_CAP_FRAME_THREADS)
            codec->thread_type = FF_THREAD_FRAME;
        frame->format = AV_PIX_FMT_RGB24;
        frame->width = kWidth;
        frame->height = kHeight;
        ready = avcodec_open2(codec, png, nullptr) >= 0 && av_frame_get_buffer(frame, 0) >= 0;
    }
    if (!ready) {
        state.SkipWithError("the encoder did not open");
    } else {
        const QV_PixelBuffer pixels = BufferOf(rendered);
        for (int32_t y = 0; y < kHeight; ++y) {
            const uint8_t* in = pixels.Row(y);
            uint8_t* out = frame->data[0] + y * frame->linesize[0];
            for (int32_t x = 0; x < kWidth; ++x, in += 4, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        }
        int64_t pts = 0;
        for (auto _ : state) {
            frame->pts = pts++;
            avcodec_send_frame(codec, frame);
            while (avcodec_receive_packet(codec, packet) >= 0)
                av_packet_unref(packet);
        }
        avcodec_send_frame(codec, nullptr);
        while (avcodec_receive_packet(codec, packet) >= 0)
            av_packet_unref(packet);
        state.counters["threads"] = codec->thread_count;
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
}
BENCHMARK(BM_PngEncoderThreads)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(48);

// The resident memory a copy of the fixture takes, read back from one memory stream as the
// export workers' copies are, against the window's estimate (counters in bytes).
int64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<int64_t>(sysconf(_SC_PAGESIZE));
}

// The vector fixture written into memory for its copies.
bool WriteFixtureCopies(KavoDoc& doc, ExportCopies& copies, benchmark::State& state)
{
    bench::BuildShapeDocument(doc, kWidth, kHeight, 40, 100);
    if (copies.Write(doc, AnimWnd::kCopyHeader))
        return true;
    state.SkipWithError("the document was not written");
    return false;
}

void BM_CopyMemory(benchmark::State& state)
{
    KavoDoc doc;
    ExportCopies copies;
    if (!WriteFixtureCopies(doc, copies, state))
        return;
    constexpr int32_t kCopies = 4;
    int64_t taken = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<KavoDoc>> held;
        const int64_t before = ResidentBytes();
        for (int32_t i = 0; i < kCopies; ++i)
            held.push_back(copies.Read());
        taken = (ResidentBytes() - before) / kCopies;
    }
    state.counters["per_copy"] = static_cast<double>(taken);
    state.counters["estimate"] = static_cast<double>(EstimateCopyBytes(doc, copies.StreamBytes()));
}
BENCHMARK(BM_CopyMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// range(0) copies of the vector fixture read back from the one written stream, one after another
// on one thread (range(1) 0, as the window once read them before its workers started) or each on
// a thread of its own at once (1, as the workers read them now).
void BM_CopyReads(benchmark::State& state)
{
    KavoDoc doc;
    ExportCopies copies;
    if (!WriteFixtureCopies(doc, copies, state))
        return;
    const auto count = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        std::vector<std::unique_ptr<KavoDoc>> read(count);
        if (state.range(1)) {
            std::vector<std::thread> threads;
            for (auto& copy : read)
                threads.emplace_back([&copies, &copy] { copy = copies.Read(); });
            for (auto& thread : threads)
                thread.join();
        } else {
            for (auto& copy : read)
                copy = copies.Read();
        }
        state.PauseTiming();
        read.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyReads)
    ->ArgNames({ "copies", "at_once" })
    ->Args({ 1, 0 })
    ->Args({ 8, 0 })
    ->Args({ 8, 1 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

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
