// Rendering on several threads at once: two copies of one document rendered side by side give the
// bytes each gives alone, and a frame's bytes never depend on the frames rendered before it. The
// document has something of every kind that draws at random or keeps state while it renders.
// This program also runs under ThreadSanitizer (see dev.sh).
#include "lib_kavo/render/rendermanager.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/patch/patchlayer.h"
#include "lib_kavo/mesh3d/k_face3d.h"
#include "lib_kavo/mesh3d/k_material3d.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/ss_crayon.h"
#include "tests/lib_kavo/render/render_fixtures.h"
#include "tests/lib_kavo/vector_fixtures.h"
#include "tests/support/test_files.h"

namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr int32_t kLastFrame = 3;

using Frame = std::vector<uint8_t>;
using Frames = std::vector<Frame>;

// A picture with something in every pixel, so that where a texture or an image lands shows.
bool WritePattern(const std::string& path, int32_t width, int32_t height, uint8_t alpha)
{
    QV_BaseImage image;
    QV_PixelBuffer pixels;
    if (image.Allocate(width, height, 32) != 0 || image.GetPixelBuffer(pixels) != 0)
        return false;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = pixels.PixelAt(x, y);
            p[0] = static_cast<uint8_t>(x * 37 + y * 11);
            p[1] = static_cast<uint8_t>((x ^ y) * 23);
            p[2] = static_cast<uint8_t>(y * 53);
            p[3] = alpha;
        }
    }
    return SaveImageFile(image, path.c_str(), PngFormatIndex, 0) == 0;
}

// The files and the brush every copy of the document shares, as copies on export threads share
// the program's brushes and the image cache.
class SharedAssets {
public:
    SharedAssets()
    {
        fTexture = fFolder.Join("texture.png");
        fPicture = fFolder.Join("picture.png");
        const std::string brush = fFolder.Join("brush.png");
        fReady = WritePattern(fTexture, 7, 5, 255) && WritePattern(fPicture, 24, 16, 200) &&
                 WritePattern(brush, 6, 6, 255) && fBrush.Load(brush.c_str());
    }

    test::TempFolder fFolder{"velmo_renderthreads"};
    std::string fTexture;
    std::string fPicture;
    K_Brush fBrush;
    bool fReady = false;
};

K_Shape* AddSquare(MeshLayer& layer, float x, float y, float side, rgb_color fill)
{
    K_Mesh& mesh = layer.fMesh;
    K_Shape* shape = test::ShapeOver(mesh, test::Square(mesh, x, y, side), true);
    shape->fMyStyle.fDefineFillCol = true;
    shape->fMyStyle.fFillCol.SetValue(0, fill);
    return shape;
}

// A textured square with a jittered brush stroke whose dabs change every frame, under a shadow
// and a noisy shading, sliding across the frame with motion blur.
MeshLayer* AddSlidingShapes(KavoDoc& doc, SharedAssets& assets)
{
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    K_Shape* square = AddSquare(*layer, -0.5f, -0.5f, 1.0f, rgb_color{220, 120, 40, 255});
    K_Style& style = square->fMyStyle;
    style.fDefineLineCol = true;
    style.fLineCol.SetValue(0, rgb_color{20, 20, 90, 255});
    style.fDefineLineWidth = true;
    style.fLineWidth = 0.08f;
    style.fBrush = &assets.fBrush;
    style.fBrushJitter = 2.0f;
    style.fBrushSpacing = 0.3f;
    style.fBrushRandomize = true;
    layer->fFillTexture = QV_Path(assets.fTexture.c_str());
    layer->fLayerShadow.SetValue(0, true);
    layer->fShadowBlur.SetValue(0, 0.03f);
    layer->fShadowNoiseAmp.SetValue(0, 0.05f);
    layer->fLayerShading.SetValue(0, true);
    layer->fShadingOffset.SetValue(0, 0.05f);
    layer->fShadingNoiseAmp.SetValue(0, 10.0f);
    layer->fShadingNoiseScale.SetValue(0, 0.2f);
    layer->fTranslation.SetValue(0, QV_Vector3(-0.6f, 0.0f, 0.0f));
    layer->fTranslation.SetValue(kLastFrame, QV_Vector3(0.6f, 0.2f, 0.0f));
    layer->fMotionBlur.SetValue(0, true);
    layer->fMotionBlurFrames.SetValue(0, 3.0f);
    layer->fMotionBlurSkip.SetValue(0, 1.0f);
    return layer;
}

// A blurred square filled with crayon strokes drawn anew every frame.
void AddCrayonShapes(KavoDoc& doc)
{
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    K_Shape* square = AddSquare(*layer, -1.3f, -0.95f, 0.6f, rgb_color{40, 160, 60, 255});
    auto* crayon = new SS_Crayon;
    crayon->fBrushStrokes = false;
    square->fMyStyle.fFillEffect1 = crayon;
    layer->fBlur.SetValue(0, 0.01f);
}

void AddPatch(KavoDoc& doc, KavoLayer* target)
{
    auto* patch = new PatchLayer;
    doc.AddLayer(patch);
    patch->SetTargetLayer(target);
    patch->fScale.SetValue(0, QV_Vector3(3.0f, 3.0f, 1.0f));
}

void AddParticles(KavoDoc& doc)
{
    auto* particles = new ParticleLayer;
    doc.AddLayer(particles);
    auto* child = new MeshLayer;
    particles->AddLayer(child);
    AddSquare(*child, -0.05f, -0.05f, 0.1f, rgb_color{250, 250, 0, 255});
    particles->fSeed = 4711;
    particles->fRandomStart = true;
    particles->fLifetime = 3;
    particles->SetNumParticles(12, 12);
    particles->FinalizeSettings();
}

// A square facing away from the light, so that it is hatched, with sketchy overshooting edges.
void AddHatchedModel(KavoDoc& doc)
{
    auto* model = new Mesh3DLayer;
    doc.AddLayer(model);
    K_Mesh3D& mesh = model->fMesh;
    const float r = 0.4f;
    for (const QV_Vector3& p : {QV_Vector3(-r, -r, 0), QV_Vector3(r, -r, 0), QV_Vector3(r, r, 0), QV_Vector3(-r, r, 0)}) {
        mesh.AddPoint(p);
        mesh.AddNormal(QV_Vector3(0, 0, -1));
    }
    auto* face = new K_Face3D;
    face->numP = 4;
    for (int32_t k = 0; k < 4; ++k) {
        face->SetPointIndex(k, k);
        face->SetNormalIndex(k, k);
    }
    mesh.AppendFace(face);
    mesh.RebuildEdgeList();
    mesh.Material(0)->color = rgb_color{200, 60, 60, 255};
    mesh.Material(0)->edgeColor = rgb_color{0, 0, 0, 255};
    Mesh3DOptions& options = model->f3DOptions;
    options.fShadingMode = SHADING_HATCHED;
    options.fShadingColor = rgb_color{0, 0, 255, 255};
    options.fSilhouetteEdges = true;
    options.fEdgeExtension = 0.3f;
    model->fTranslation.SetValue(0, QV_Vector3(-0.5f, 0.4f, 0.0f));
}

void AddPicture(KavoDoc& doc, const SharedAssets& assets)
{
    auto* picture = new ImageLayer;
    doc.AddLayer(picture);
    picture->SetSourceImage(assets.fPicture.c_str());
    picture->fTranslation.SetValue(0, QV_Vector3(0.6f, -0.5f, 0.0f));
    picture->fTranslation.SetValue(kLastFrame, QV_Vector3(0.3f, -0.4f, 0.0f));
}

void BuildDocument(KavoDoc& doc, SharedAssets& assets, bool withPatch)
{
    doc.SetShape(kWidth, kHeight);
    doc.SetFps(24.0f);
    doc.SetBackCol(rgb_color{240, 240, 230, 255});
    doc.SetNoiseGrain(8);
    MeshLayer* shapes = AddSlidingShapes(doc, assets);
    AddCrayonShapes(doc);
    if (withPatch)
        AddPatch(doc, shapes);
    AddParticles(doc);
    AddHatchedModel(doc);
    AddPicture(doc, assets);
    doc.SetCurFrame(0);
}

// One copy of the document with everything a render job of its own needs.
class RenderCopy {
public:
    RenderCopy(SharedAssets& assets, bool withPatch)
    {
        BuildDocument(fDoc, assets, withPatch);
        fReady = fTarget.Allocate(kWidth, kHeight, 32) == 0;
    }

    // Renders the frames from first to last, keeping each finished frame's bytes.
    Frames Render(int32_t first, int32_t last)
    {
        fSettings.Reset();
        fSettings.fDocument = &fDoc;
        fSettings.fTarget = &fTarget;
        fSettings.fSpareImage = &fSpare;
        fSettings.fExtraSmoothImages = false;
        fSettings.fStartFrame = first;
        fSettings.fEndFrame = last;
        fManager.SetSettings(&fSettings);
        Frames frames;
        for (bool more = true; more;) {
            const int32_t frame = fManager.CurrentFrame();
            more = fManager.RenderFrame();
            if (!more || fManager.CurrentFrame() != frame)
                frames.push_back(Bytes());
        }
        return frames;
    }

    bool fReady = false;

private:
    Frame Bytes() const
    {
        QV_PixelBuffer pixels;
        fTarget.GetPixelBuffer(pixels);
        Frame bytes;
        for (int32_t y = 0; y < pixels.height; ++y)
            bytes.insert(bytes.end(), pixels.Row(y), pixels.Row(y) + pixels.width * 4);
        return bytes;
    }

    KavoDoc fDoc;
    QV_BaseImage fTarget;
    QV_BaseImage fSpare;
    RenderSettings fSettings;
    KavoRenderMgr fManager;
};

// The parameter: whether the document has a patch layer.
class RenderThreads : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        BuildAlphaTables();
        RegisterImageCodecs();
        fAssets = std::make_unique<SharedAssets>();
        ASSERT_TRUE(fAssets->fReady);
        RenderCopy alone(*fAssets, GetParam());
        ASSERT_TRUE(alone.fReady);
        fAlone = alone.Render(0, kLastFrame);
        ASSERT_EQ(fAlone.size(), size_t(kLastFrame + 1));
    }

    std::unique_ptr<SharedAssets> fAssets;
    // Frames 0 to the last, rendered on this thread with nothing else running.
    Frames fAlone;
};

TEST_P(RenderThreads, EveryFrameDiffersFromTheOneBefore)
{
    for (int32_t frame = 1; frame <= kLastFrame; ++frame)
        EXPECT_NE(fAlone[frame], fAlone[frame - 1]) << frame;
}

TEST_P(RenderThreads, TwoCopiesRenderedAtOnceGiveTheBytesOfOneRenderedAlone)
{
    RenderCopy first(*fAssets, GetParam()), second(*fAssets, GetParam());
    ASSERT_TRUE(first.fReady && second.fReady);
    Frames firstFrames, secondFrames;
    std::thread one([&] { firstFrames = first.Render(0, kLastFrame); });
    std::thread two([&] { secondFrames = second.Render(0, kLastFrame); });
    one.join();
    two.join();
    ASSERT_EQ(firstFrames.size(), fAlone.size());
    ASSERT_EQ(secondFrames.size(), fAlone.size());
    for (size_t frame = 0; frame < fAlone.size(); ++frame) {
        EXPECT_TRUE(firstFrames[frame] == fAlone[frame]) << "first copy, frame " << frame;
        EXPECT_TRUE(secondFrames[frame] == fAlone[frame]) << "second copy, frame " << frame;
    }
}

TEST_P(RenderThreads, AFrameIsTheSameAloneAfterOtherFramesAndRenderedAgain)
{
    struct Case {
        const char* what;
        std::vector<int32_t> before;
        int32_t frame;
    };
    const Case cases[] = {
        {"alone", {}, 2},
        {"after the frames before it", {0}, 2},
        {"after a later frame", {kLastFrame}, 1},
        {"rendered again", {kLastFrame}, kLastFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderCopy copy(*fAssets, GetParam());
        ASSERT_TRUE(copy.fReady);
        for (int32_t frame : c.before)
            copy.Render(frame, frame);
        const Frames frames = copy.Render(c.frame, c.frame);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_TRUE(frames[0] == fAlone[static_cast<size_t>(c.frame)]);
    }
}

// The editing view draws while an export runs on a worker: the view's drawing follows the
// preference the interface sets, the export draws under the flags it took when it started,
// and neither sees the other's.
TEST(RenderThreadFlags, ACanvasRedrawAndAWorkerDrawingAtOnceEachSeeOnlyTheirOwnFlags)
{
    BuildAlphaTables();
    const int32_t saved = KavoGlobals::QualityFlags;
    std::vector<test::RenderCall> workerLog, canvasLog;
    KavoDoc exported, open;
    exported.SetShape(16, 12);
    open.SetShape(16, 12);
    exported.AddLayer(new test::RectLayer(&workerLog, "exported"));
    auto* shown = new test::RectLayer(&canvasLog, "shown");
    open.AddLayer(shown);
    QV_BaseImage target, view;
    ASSERT_EQ(target.Allocate(16, 12, 32), 0);
    ASSERT_EQ(view.Allocate(16, 12, 32), 0);
    RenderSettings settings;
    settings.Reset();
    settings.fDocument = &exported;
    settings.fTarget = &target;
    settings.fStartFrame = 0;
    settings.fEndFrame = 400;
    KavoRenderMgr manager;
    manager.fViewQualityFlags = 1516;

    std::atomic<bool> done(false);
    std::thread worker([&] {
        manager.SetSettings(&settings);
        while (manager.RenderFrame()) {
        }
        done = true;
    });
    QV_PixelBuffer scratch;
    view.GetPixelBuffer(scratch);
    XGraphics canvas;
    canvas.SetTarget(&scratch);
    // The test layer paints into the target its settings name.
    RenderSettings canvasSettings;
    canvasSettings.Reset();
    canvasSettings.fTarget = &view;
    int32_t redraws = 0;
    while (!done || redraws < 20) {
        // The interface thread alone writes the preference, as the view's settings change.
        KavoGlobals::QualityFlags = redraws % 2 ? 1662 : 1646;
        const int32_t expected = KavoGlobals::QualityFlags;
        int32_t mode = 4, state = 0;
        shown->Draw(&open, &canvas, scratch, &mode, nullptr, &state, &canvasSettings);
        ASSERT_EQ(canvasLog.back().qualityFlags, expected);
        ++redraws;
    }
    worker.join();
    KavoGlobals::QualityFlags = saved;

    int32_t items = 0;
    for (const test::RenderCall& call : workerLog) {
        if (call.what != "item")
            continue;
        ++items;
        EXPECT_EQ(call.qualityFlags, 1516);
    }
    EXPECT_EQ(items, 401);
}

INSTANTIATE_TEST_SUITE_P(WithoutPatch, RenderThreads, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(WithPatch, RenderThreads, ::testing::Values(true));

} // namespace
