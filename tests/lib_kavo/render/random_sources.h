// A document with something of every kind that draws at random or keeps state while it renders,
// for tests that render it on several threads or workers.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/image/trackingpoint.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/patch/patchlayer.h"
#include "lib_kavo/mesh3d/k_face3d.h"
#include "lib_kavo/mesh3d/k_material3d.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/ss_crayon.h"
#include "tests/lib_kavo/layers/image/imagelayer_fixtures.h"
#include "tests/lib_kavo/vector_fixtures.h"
#include "tests/support/test_files.h"

namespace test {

// A picture with something in every pixel, so that where a texture or an image lands shows.
inline bool WritePattern(const std::string& path, int32_t width, int32_t height, uint8_t alpha)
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

// An 8-bit picture with a grey-ramp palette, as an uncompressed BMP.
inline bool WritePalettedBmp(const std::string& path, int32_t width, int32_t height)
{
    const int32_t rowBytes = (width + 3) & ~3;
    const uint32_t pixelStart = 14 + 40 + 256 * 4;
    std::string file;
    auto put = [&file](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file.push_back(static_cast<char>((value >> (8 * i)) & 255));
    };
    file += "BM";
    put(pixelStart + uint32_t(rowBytes * height), 4);
    put(0, 4);
    put(pixelStart, 4);
    put(40, 4);
    put(uint32_t(width), 4);
    put(uint32_t(height), 4);
    put(1, 2);
    put(8, 2);
    put(0, 4);
    put(uint32_t(rowBytes * height), 4);
    put(2835, 4);
    put(2835, 4);
    put(256, 4);
    put(0, 4);
    for (uint32_t index = 0; index < 256; ++index)
        put(index | (255 - index) << 8 | (index * 7 & 255) << 16, 4);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < rowBytes; ++x)
            file.push_back(static_cast<char>(x < width ? (x * 29 + y * 13) & 255 : 0));
    }
    std::ofstream out(path, std::ios::binary);
    out << file;
    return static_cast<bool>(out);
}

// Movie frame k: a dark picture with a bright 3 x 3 spot one pixel further right each frame.
inline bool WriteSpotMovie(const std::string& path, int32_t frames)
{
    return WriteRawAvi(path, 32, 24, frames, 24, [](const QV_PixelBuffer& frame, int32_t k) {
        FillImage(frame, ColorOf(40, 30, 60));
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                std::fill_n(frame.PixelAt(4 + k % 24 + dx, 12 + dy), 3, static_cast<uint8_t>(250));
    });
}

// The files and the brush every copy of the document shares, as copies on export threads share
// the program's brushes and the image cache. The brush is listed while the assets live, so that
// copies read back from a stream find it by its name.
class SharedAssets {
public:
    SharedAssets()
    {
        fTexture = fFolder.Join("texture.png");
        fPicture = fFolder.Join("picture.png");
        fPaletted = fFolder.Join("paletted.bmp");
        fMovie = fFolder.Join("spot.avi");
        const std::string brush = fFolder.Join("random_sources_brush.png");
        fReady = WritePattern(fTexture, 7, 5, 255) && WritePattern(fPicture, 24, 16, 200) &&
                 WritePalettedBmp(fPaletted, 13, 9) && WriteSpotMovie(fMovie, 30) &&
                 WritePattern(brush, 6, 6, 255) && fBrush.Load(brush.c_str());
        if (fReady)
            BrushList().Add(&fBrush);
    }
    ~SharedAssets() { BrushList().Remove(&fBrush); }
    SharedAssets(const SharedAssets&) = delete;
    SharedAssets& operator=(const SharedAssets&) = delete;

    test::TempFolder fFolder{"velmo_renderthreads"};
    std::string fTexture;
    std::string fPicture;
    std::string fPaletted;
    std::string fMovie;
    K_Brush fBrush;
    bool fReady = false;
};

inline K_Shape* AddSquare(MeshLayer& layer, float x, float y, float side, rgb_color fill)
{
    K_Mesh& mesh = layer.fMesh;
    K_Shape* shape = test::ShapeOver(mesh, test::Square(mesh, x, y, side), true);
    shape->fMyStyle.fDefineFillCol = true;
    shape->fMyStyle.fFillCol.SetValue(0, fill);
    return shape;
}

// A textured square with a jittered brush stroke whose dabs change every frame, under a shadow
// and a noisy shading, sliding across the frame with motion blur.
inline MeshLayer* AddSlidingShapes(KavoDoc& doc, SharedAssets& assets, int32_t lastFrame)
{
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    K_Shape* square = AddSquare(*layer, -0.5f, -0.5f, 1.0f, rgb_color{220, 120, 40, 255});
    K_Style& style = square->fMyStyle;
    style.fDefineLineCol = true;
    style.fLineCol.SetValue(0, rgb_color{20, 20, 90, 255});
    style.fDefineLineWidth = true;
    style.fLineWidth = 0.08f;
    style.fBrushName = assets.fBrush.fName;
    style.ResolveBrush();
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
    layer->fTranslation.SetValue(lastFrame, QV_Vector3(0.6f, 0.2f, 0.0f));
    layer->fMotionBlur.SetValue(0, true);
    layer->fMotionBlurFrames.SetValue(0, 3.0f);
    layer->fMotionBlurSkip.SetValue(0, 1.0f);
    return layer;
}

// A blurred square filled with crayon strokes drawn anew every frame.
inline void AddCrayonShapes(KavoDoc& doc)
{
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    K_Shape* square = AddSquare(*layer, -1.3f, -0.95f, 0.6f, rgb_color{40, 160, 60, 255});
    auto* crayon = new SS_Crayon;
    crayon->fBrushStrokes = false;
    square->fMyStyle.fFillEffect1 = crayon;
    layer->fBlur.SetValue(0, 0.01f);
}

inline void AddPatch(KavoDoc& doc, KavoLayer* target)
{
    auto* patch = new PatchLayer;
    doc.AddLayer(patch);
    patch->SetTargetLayer(target);
    patch->fScale.SetValue(0, QV_Vector3(3.0f, 3.0f, 1.0f));
}

// Particles of three kinds of child.
inline void AddParticles(KavoDoc& doc)
{
    auto* particles = new ParticleLayer;
    doc.AddLayer(particles);
    const rgb_color colours[] = {{250, 250, 0, 255}, {0, 200, 250, 255}, {250, 0, 120, 255}};
    for (const rgb_color& colour : colours) {
        auto* child = new MeshLayer;
        particles->AddLayer(child);
        AddSquare(*child, -0.05f, -0.05f, 0.1f, colour);
    }
    particles->fSeed = 4711;
    particles->fRandomStart = true;
    particles->fLifetime = 3;
    particles->SetNumParticles(12, 12);
    particles->FinalizeSettings();
}

// A square facing away from the light, so that it is hatched, with sketchy overshooting edges.
inline void AddHatchedModel(KavoDoc& doc)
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

inline void AddPicture(KavoDoc& doc, const SharedAssets& assets, int32_t lastFrame)
{
    auto* picture = new ImageLayer;
    doc.AddLayer(picture);
    picture->SetSourceImage(assets.fPicture.c_str());
    picture->fTranslation.SetValue(0, QV_Vector3(0.6f, -0.5f, 0.0f));
    picture->fTranslation.SetValue(lastFrame, QV_Vector3(0.3f, -0.4f, 0.0f));
    auto* paletted = new ImageLayer;
    doc.AddLayer(paletted);
    paletted->SetSourceImage(assets.fPaletted.c_str());
    paletted->fTranslation.SetValue(0, QV_Vector3(-1.0f, -0.6f, 0.0f));
}

// An outline whose edge noise changes every frame.
inline void AddNoisyOutline(KavoDoc& doc)
{
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    K_Shape* square = AddSquare(*layer, 0.5f, 0.2f, 0.5f, rgb_color{90, 40, 160, 255});
    square->fMyStyle.fDefineLineCol = true;
    square->fMyStyle.fLineCol.SetValue(0, rgb_color{10, 10, 10, 255});
    square->fMyStyle.fDefineLineWidth = true;
    square->fMyStyle.fLineWidth = 0.05f;
    layer->fNoisyLines = true;
    layer->fNoisyShapes = true;
    layer->fAnimatedNoise = true;
    layer->fNoiseAmp = 0.03f;
    layer->fNoiseScale = 0.1f;
}

// A movie whose tracking point follows its moving spot from frame 1.
inline void AddTrackedMovie(KavoDoc& doc, const SharedAssets& assets)
{
    auto* movie = new ImageLayer;
    doc.AddLayer(movie);
    movie->SetSourceImage(assets.fMovie.c_str());
    movie->fTranslation.SetValue(0, QV_Vector3(0.9f, 0.6f, 0.0f));
    const int32_t saved = doc.fCurFrame;
    doc.SetCurFrame(1);
    if (TrackingPoint* point = movie->AddTrackingPoint(QV_Vector2(5, 12), 1))
        point->StartTracking(1);
    doc.SetCurFrame(saved);
}

// A group whose physics is baked into keys, as export copies use it: its falling square moves by
// the keys, the world never runs.
inline void AddBakedPhysics(KavoDoc& doc, int32_t lastFrame)
{
    auto* group = new GroupLayer;
    doc.AddLayer(group);
    group->EnablePhysics(0, true);
    auto* falling = new MeshLayer;
    group->AddLayer(falling);
    AddSquare(*falling, -0.1f, -0.1f, 0.2f, rgb_color{10, 180, 180, 255});
    falling->fTranslation.SetValue(0, QV_Vector3(-0.2f, 0.8f, 0.0f));
    falling->fTranslation.SetValue(lastFrame, QV_Vector3(-0.1f, -0.7f, 0.0f));
    falling->fRotationZ.SetValue(lastFrame, 90.0f);
    group->UseBakedPhysics(true);
}

// Every kind that draws at random or keeps state while it renders; the moving ones reach their
// last place at lastFrame. The document's size is the caller's.
inline void BuildRandomDocument(KavoDoc& doc, SharedAssets& assets, bool withPatch, int32_t lastFrame)
{
    doc.SetFps(24.0f);
    doc.SetBackCol(rgb_color{240, 240, 230, 255});
    doc.SetNoiseGrain(8);
    MeshLayer* shapes = AddSlidingShapes(doc, assets, lastFrame);
    AddCrayonShapes(doc);
    if (withPatch)
        AddPatch(doc, shapes);
    AddParticles(doc);
    AddHatchedModel(doc);
    AddPicture(doc, assets, lastFrame);
    AddNoisyOutline(doc);
    AddTrackedMovie(doc, assets);
    AddBakedPhysics(doc, lastFrame);
    doc.SetCurFrame(0);
}

} // namespace test
