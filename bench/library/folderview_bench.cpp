// The folder view's listing of a folder of 200 JPEG and 200 PNG pictures of 1024 x 768 at icon
// size 64, pictures included (it runs on the interface thread). Beside it, the 200 JPEG files
// decoded at the icon size (the reader's scaled decoding) and at full size, to show what
// passing the icon size saves.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "framework/core/application/qv_app.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "library/folderview.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEach = 200;

// A folder of pictures with some structure (gradients and blocks), made once.
struct PictureFolder {
    PictureFolder()
    {
        fRoot = fs::temp_directory_path() / ("velmo_folderview_bench_" + std::to_string(::getpid()));
        fs::create_directories(fRoot / "home");
        fs::create_directories(fRoot / "pictures");
        // The library folder and the settings of the run go to the temporary folder too.
        setenv("XDG_DOCUMENTS_DIR", (fRoot / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (fRoot / "home").c_str(), 1);
        QV_BaseImage image;
        image.Allocate(1024, 768, 32);
        QV_PixelBuffer pixels;
        image.GetPixelBuffer(pixels);
        for (int32_t y = 0; y < 768; ++y)
            for (int32_t x = 0; x < 1024; ++x)
                FillImageRect(pixels,
                              rgb_color { static_cast<uint8_t>(x / 4), static_cast<uint8_t>(y / 3),
                                          static_cast<uint8_t>((x / 64 + y / 64) % 2 ? 200 : 40), 255 },
                              x, y, x, y);
        for (int i = 0; i < kEach; ++i) {
            SaveImageFile(image, Path("photo", i, ".jpg").c_str(), 0, 85);
            SaveImageFile(image, Path("drawing", i, ".png").c_str(), 3, 0);
        }
    }
    ~PictureFolder() { fs::remove_all(fRoot); }
    std::string Path(const char* stem, int i, const char* extension) const
    {
        return (fRoot / "pictures" / (stem + (" " + std::to_string(i)) + extension)).string();
    }
    fs::path fRoot;
};

PictureFolder& Pictures()
{
    static PictureFolder folder;
    return folder;
}

void BM_SetFolder(benchmark::State& state)
{
    QV_App app;
    BuildAlphaTables();
    RegisterImageCodecs();
    PictureFolder& folder = Pictures();
    FolderView view(nullptr, nullptr);
    view.SetIconSize(64);
    for (auto _ : state)
        view.SetFolder((folder.fRoot / "pictures").c_str());
    state.counters["items"] = view.CountItems();
}

void BM_DecodeJpegs(benchmark::State& state)
{
    RegisterImageCodecs();
    PictureFolder& folder = Pictures();
    const int maxSize = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < kEach; ++i) {
            QV_BaseImage image;
            LoadImageFile(folder.Path("photo", i, ".jpg").c_str(), image, maxSize, false);
            benchmark::DoNotOptimize(image.Width());
        }
    }
}

} // namespace

BENCHMARK(BM_SetFolder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeJpegs)->Arg(64)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
