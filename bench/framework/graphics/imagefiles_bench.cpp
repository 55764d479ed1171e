// Decoding and encoding image files: what opening a document with pictures and exporting costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/imagefiles/packbits.h"
#include "framework/graphics/imagefiles/qv_cachedimage.h"
#include "framework/graphics/imagefiles/qv_imagecache.h"
#include "framework/graphics/imagefiles/qv_psdwriter.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/qv_baseimage.h"

namespace {

// A photo-like picture: smooth gradients with some texture, alpha solid or half cut away.
void FillPicture(QV_BaseImage& image, int32_t width, int32_t height, bool transparentHalf)
{
    image.Allocate(width, height, 32);
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* pixel = buffer.Row(y);
        for (int32_t x = 0; x < width; ++x, pixel += 4) {
            // Multiplying before dividing keeps the integer ramp from collapsing to 0: at width
            // 1920 the last column gives 1919 * 255 / 1920 = 254.
            pixel[0] = static_cast<uint8_t>(x * 255 / width);
            pixel[1] = static_cast<uint8_t>(y * 255 / height);
            // The low five bits of x ^ y add 0 to 31, so this channel stays between 100 and 131
            // and changes from pixel to pixel.
            pixel[2] = static_cast<uint8_t>(((x ^ y) & 31) + 100);
            // A checkerboard of 16-pixel squares: x = 16, y = 0 sums to 1, which is odd, so alpha
            // is 0; x = 16, y = 16 sums to 2 and stays at 255.
            pixel[3] = transparentHalf && ((x / 16 + y / 16) & 1) ? 0 : 255;
        }
    }
}

// Called first by the benchmarks that load or save through the codecs. The benchmark library may
// enter a function several times while it settles on an iteration count, so this setup can run
// repeatedly in one process.
void PrepareCodecs()
{
    BuildAlphaTables();
    RegisterImageCodecs();
}

// Returns the string by value; callers keep it in a local, because the pointers they take with
// c_str() are valid only as long as that string lives.
std::string TempPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string("imagefiles_bench_") + name)).string();
}

// Writes a 1920 x 1080 picture once per format and loads it in the loop.
void BM_LoadImageFile(benchmark::State& state)
{
    PrepareCodecs();
    const int format = static_cast<int>(state.range(0));
    const int maxSize = static_cast<int>(state.range(1));
    QV_BaseImage picture;
    FillPicture(picture, 1920, 1080, false);
    const std::string path = TempPath((std::string("load.") + ImageWriteFormatExtension(format)).c_str());
    if (SaveImageFile(picture, path.c_str(), format, 90) != 0) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    // Declared outside the loop, so every iteration loads into the same image object instead of a
    // new one.
    QV_BaseImage image;
    for (auto _ : state) {
        if (LoadImageFile(path.c_str(), image, maxSize, false) != 0)
            state.SkipWithError("cannot read the picture");
        benchmark::DoNotOptimize(image.Width());
    }
    // Counts the pixels of the written picture whatever maxSize is, so runs with and without a
    // size limit are rated on the same 1920 x 1080 basis.
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
    state.SetLabel(ImageWriteFormatName(format));
    std::remove(path.c_str());
}

// Saves the same picture to one path in every iteration, so from the second on the file already
// exists. File access is part of the measured time; painting the picture and removing the file are
// not.
void BM_SaveImageFile(benchmark::State& state)
{
    PrepareCodecs();
    const int format = static_cast<int>(state.range(0));
    QV_BaseImage picture;
    FillPicture(picture, 1920, 1080, false);
    const std::string path = TempPath((std::string("save.") + ImageWriteFormatExtension(format)).c_str());
    for (auto _ : state) {
        if (SaveImageFile(picture, path.c_str(), format, 95) != 0)
            state.SkipWithError("cannot write the picture");
    }
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
    state.SetLabel(ImageWriteFormatName(format));
    std::remove(path.c_str());
}

// The LZW decoder on a fixture whose codes grow to 12 bits.
void BM_LoadGif(benchmark::State& state)
{
    PrepareCodecs();
    const std::string path = std::string(VELMO_TEST_DATA) + "/images/codes_grow.gif";
    QV_BaseImage image;
    for (auto _ : state) {
        if (LoadImageFile(path.c_str(), image, 0, false) != 0)
            state.SkipWithError("cannot read the fixture");
    }
    // The 100 x 80 is written in by hand, not read from the image, so it has to change together
    // with the fixture.
    state.SetItemsProcessed(state.iterations() * 100 * 80);
}

// The picture is painted once and not restored between iterations, so each pass after the first
// starts from whatever the previous one left in the buffer.
void BM_AlphaBleed(benchmark::State& state)
{
    QV_BaseImage picture;
    FillPicture(picture, 1024, 1024, true);
    QV_PixelBuffer buffer;
    picture.GetPixelBuffer(buffer);
    for (auto _ : state) {
        AlphaBleed(buffer);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}

void BM_PackBitsRow(benchmark::State& state)
{
    QV_BaseImage picture;
    FillPicture(picture, 1920, 1, false);
    QV_PixelBuffer buffer;
    picture.GetPixelBuffer(buffer);
    std::vector<uint8_t> packed;
    for (auto _ : state) {
        // Drops the previous output but keeps the vector's capacity, so later iterations seldom
        // need to allocate.
        packed.clear();
        // Takes one channel out of the interleaved pixels: start at byte 1, step 4. The picture is
        // one row high, so FillPicture computes that channel as 0 * 255 / 1 and the input is 1920
        // zero bytes.
        PackBitsRow(buffer.pixels + 1, 1920, 4, packed);
        benchmark::DoNotOptimize(packed.data());
    }
    // Counts the bytes going in, one per pixel, not the packed size.
    state.SetBytesProcessed(state.iterations() * 1920);
}

// A layered Photoshop export of eight full-HD layers.
void BM_PsdWriter(benchmark::State& state)
{
    QV_BaseImage layer;
    FillPicture(layer, 1920, 1080, true);
    QV_PixelBuffer buffer;
    layer.GetPixelBuffer(buffer);
    const std::string path = TempPath("layers.psd");
    for (auto _ : state) {
        // A new writer per iteration, so its construction and destruction are timed along with the
        // export. The calls go in file order: header, all eight layer records, then the pixels of
        // the eight layers, then Finish. One buffer serves for every layer.
        QV_PsdWriter writer;
        writer.Open(path.c_str());
        writer.WriteHeader(1920, 1080);
        for (int i = 0; i < 8; ++i)
            writer.WriteLayerRecord("Layer", "norm", 255);
        for (int i = 0; i < 8; ++i)
            writer.WriteLayerPixels(buffer);
        if (writer.Finish() != 0)
            state.SkipWithError("cannot write the file");
    }
    state.SetItemsProcessed(state.iterations() * 8 * 1920 * 1080);
    std::remove(path.c_str());
}

// A picture that many layers show: after the first decode every request only shares.
void BM_ImageCacheHit(benchmark::State& state)
{
    PrepareCodecs();
    QV_BaseImage picture;
    FillPicture(picture, 256, 256, false);
    const std::string path = TempPath("cached.png");
    SaveImageFile(picture, path.c_str(), PngFormatIndex, 0);
    // keeper is loaded before the loop and held until after it, so the picture remains in use
    // while image is requested again and again.
    QV_CachedImage keeper, image;
    GetImageCache()->LoadImage(path.c_str(), &keeper, 0);
    for (auto _ : state) {
        if (GetImageCache()->LoadImage(path.c_str(), &image, 0) != 0)
            state.SkipWithError("cannot read the picture");
    }
    // Both handles are released before the cache they were loaded through is deleted.
    image.Free();
    keeper.Free();
    DeleteImageCache();
    std::remove(path.c_str());
}

}  // namespace

// Arguments: write format (0 JPEG, 1 BMP, 2 Targa, 3 PNG) and the size limit (0 none).
BENCHMARK(BM_LoadImageFile)
    ->Args({ 0, 0 })
    ->Args({ 0, 256 })
    ->Args({ 1, 0 })
    ->Args({ 2, 0 })
    ->Args({ 3, 0 })
    ->Args({ 3, 256 })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveImageFile)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGif)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlphaBleed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackBitsRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PsdWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageCacheHit)->Unit(benchmark::kMicrosecond);
