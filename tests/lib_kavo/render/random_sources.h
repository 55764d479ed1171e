// A document with something of every kind that draws at random or keeps state while it renders,
// for tests that render it on several threads or workers.
#pragma once

#include <cstdint>
#include <string>

#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/patch/patchlayer.h"
#include "lib_kavo/mesh3d/k_face3d.h"
#include "lib_kavo/mesh3d/k_material3d.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/ss_crayon.h"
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
    doc.SetCurFrame(0);
}

} // namespace test
