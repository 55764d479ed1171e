// The tiled image texture over a shape that covers a whole 1920 x 1080 frame, laid through a
// vector layer, alone and below a bone layer whose bone bends it.
#include <filesystem>
#include <string>

#include "bench/lib_kavo/styles/effectframe.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/styles/ss_texture.h"

namespace {

using bench::EffectFrame;

// A 64 x 64 texture of four coloured quadrants, written once into the temporary folder.
std::string TexturePath()
{
    // Runs once, on the first call. The codecs have to be registered before SaveImageFile can
    // write the PNG, and since Run asks for this path before it renders, they are also registered
    // by the time the texture is read.
    static const std::string path = [] {
        RegisterImageCodecs();
        QV_BaseImage image;
        image.Allocate(64, 64, 32);
        QV_PixelBuffer pixels;
        image.GetPixelBuffer(pixels);
        // Corners are inclusive, so 0 to 31 and 32 to 63 split the 64 pixels with neither gap nor
        // overlap.
        FillImageRect(pixels, rgb_color{255, 0, 0, 255}, 0, 0, 31, 31);
        FillImageRect(pixels, rgb_color{0, 255, 0, 255}, 32, 0, 63, 31);
        FillImageRect(pixels, rgb_color{0, 0, 255, 255}, 0, 32, 31, 63);
        FillImageRect(pixels, rgb_color{255, 255, 0, 255}, 32, 32, 63, 63);
        const std::string file = (std::filesystem::temp_directory_path() / "velmo_texture_bench.png").string();
        SaveImageFile(image, file.c_str(), PngFormatIndex, 0);
        return file;
    }();
    return path;
}

void Run(benchmark::State& state, bool bones)
{
    // Both layer setups are built whichever benchmark runs; the flag decides just which layer
    // Render receives. The difference between the two times therefore comes from the layer and its
    // parent, not from the setup.
    EffectFrame frame;
    frame.graphics.fViewMode = VIEW_FRAME;
    frame.graphics.BeginDraw();
    BoneLayer parent;
    K_Bone* bone = parent.fSkeleton.AddBone(0);
    // With a single bone in the skeleton, -1 is no bone's index: this one is the root.
    bone->fParent = -1;
    bone->fAnimPos.SetValue(0, QV_Vector2(0.0f, 0.0f));
    bone->fAnimAngle.SetValue(0, 1.5707964f);
    // Position and angle differ from the values keyed at frame 0, by 0.1 along x and about 0.13 in
    // angle (1.7 against a quarter turn of 1.5707964), which gives the bone a pose that displaces
    // the texture.
    bone->fPos = QV_Vector2(0.1f, 0.0f);
    bone->fAngle = 1.7f;
    bone->fLength = 0.8f;
    // Called once the bone's fields are set, so that the matrices are worked out from them.
    parent.fSkeleton.UpdateBoneMatrix(-1);
    MeshLayer* layer = new MeshLayer;
    parent.AddLayer(layer);
    layer->SetLayerParentBone(-1);
    // Has no parent layer, so no bones act on the texture in the plain benchmark.
    MeshLayer alone;
    frame.document.fCurFrame = 5;

    SS_Texture texture;
    texture.fPath = TexturePath().c_str();
    // The bounds span the whole frame in view units: x from about -1.78 to 1.78, y from -1 to 1.
    const float aspect = static_cast<float>(EffectFrame::kWidth) / static_cast<float>(EffectFrame::kHeight);
    QV_BoundingBox bounds;
    bounds.Include(QV_Vector2(-aspect, -1.0f));
    bounds.Include(QV_Vector2(aspect, 1.0f));
    for (auto _ : state) {
        state.PauseTiming();
        FillImage(frame.target, rgb_color{200, 120, 40, 255});
        state.ResumeTiming();
        texture.Render(&frame.graphics, &frame.target, frame.Whole(), bounds, &frame.scratch, &frame.document,
                       bones ? static_cast<KavoLayer*>(layer) : &alone, 1.0f, nullptr, true);
        benchmark::DoNotOptimize(frame.target.pixels);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(EffectFrame::kWidth) * EffectFrame::kHeight);
}

void TiledTexture(benchmark::State& state) { Run(state, false); }
BENCHMARK(TiledTexture)->Unit(benchmark::kMillisecond);

void TiledTextureBentByBones(benchmark::State& state) { Run(state, true); }
BENCHMARK(TiledTextureBentByBones)->Unit(benchmark::kMillisecond);

} // namespace
