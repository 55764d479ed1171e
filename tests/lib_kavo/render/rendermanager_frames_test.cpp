// Whole frames of documents that exercise every way a layer reaches the frame through an image
// of its own (translucent layers and shapes, shadows and shading that grow the box, blur and
// outlines over the frame's edge, groups, blend modes, motion-blur ghosts, perspective
// shadows), at every kernel level, against the bytes the renderer gave before layers were
// finished and blended in one pass (the digests below were taken from that renderer).
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/filters/imageblendmodes.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/render/rendermanager.h"
#include "tests/framework/graphics/kerneltestsupport.h"
#include "tests/lib_kavo/render/render_fixtures.h"
#include "tests/support/test_images.h"

namespace {

// A star of ten corner points about (cx, cy), filled and outlined.
MeshLayer* NewStar(float cx, float cy, float radius, rgb_color fill, rgb_color line, float width)
{
    auto* layer = new MeshLayer;
    K_Mesh& mesh = layer->fMesh;
    K_Curve* curve = mesh.AddCurve();
    for (int32_t i = 0; i < 10; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / 10.0f + 0.3f;
        const float reach = i % 2 == 0 ? radius : radius * 0.45f;
        curve->AddPoint(mesh.NewPoint(QV_Vector2(cx + reach * std::cos(angle), cy + reach * std::sin(angle)), 0),
                        curve->GetNumPoints(), 0);
        curve->SetCurvature(i, 0.0f, 0);
    }
    curve->fClosed = true;
    auto* shape = new K_Shape;
    const int32_t index = mesh.GetCurveID(curve);
    for (int32_t s = 0; s < curve->GetNumSegments(); ++s)
        shape->AppendEdge(index, s, 0);
    shape->fHasFill = true;
    shape->fHasOutline = width > 0.0f;
    K_Style& style = shape->fMyStyle;
    style.fDefineFillCol = true;
    style.fFillCol.SetValue(0, fill);
    style.fDefineLineCol = true;
    style.fLineCol.SetValue(0, line);
    style.fDefineLineWidth = true;
    style.fLineWidth = width;
    mesh.AddShape(shape);
    return layer;
}

void Move(KavoLayer* layer, float dx, float dy)
{
    layer->fTranslation.SetValue(1, QV_Vector3(0.0f, 0.0f, 0.0f));
    layer->fTranslation.SetValue(2, QV_Vector3(dx, dy, 0.0f));
}

const rgb_color kOrange = {240, 140, 20, 255}, kBlue = {20, 60, 220, 255}, kGreen = {40, 200, 80, 160},
                kInk = {30, 10, 0, 255}, kPaleInk = {200, 30, 90, 120};

// Stars at half and full opacity, one of translucent colours, two crossing the frame's edges.
void TranslucentStars(KavoDoc& doc)
{
    const float places[][3] = { { -0.9f, 0.1f, 0.5f }, { -0.2f, -0.3f, 0.6f }, { 0.5f, 0.4f, 0.45f },
                                { 1.3f, -0.5f, 0.5f }, { 0.1f, 0.8f, 0.4f },   { -1.4f, -0.8f, 0.35f } };
    for (int32_t i = 0; i < 6; ++i) {
        MeshLayer* star = NewStar(places[i][0], places[i][1], places[i][2], i == 2 ? kGreen : kOrange,
                                  i == 4 ? kPaleInk : kInk, 0.02f + 0.01f * static_cast<float>(i % 3));
        if (i % 2 == 1)
            star->fAlpha.SetValue(0, 0.5f);
        Move(star, 0.1f * static_cast<float>(i - 3), 0.05f);
        doc.AddLayer(star);
    }
}

// Effects that grow the layer's box: a shadow, shading, an outline, a blur over the edge, a
// perspective shadow, each at some opacity.
void GrowingEffects(KavoDoc& doc)
{
    MeshLayer* shadowed = NewStar(-0.8f, 0.2f, 0.5f, kBlue, kInk, 0.02f);
    shadowed->fLayerShadow.SetValue(0, true);
    shadowed->fShadowOffset.SetValue(0, 0.2f);
    shadowed->fShadowBlur.SetValue(0, 0.05f);
    shadowed->fAlpha.SetValue(0, 0.7f);
    doc.AddLayer(shadowed);
    MeshLayer* shaded = NewStar(0.3f, -0.2f, 0.5f, kOrange, kInk, 0.0f);
    shaded->fLayerShading.SetValue(0, true);
    shaded->fShadingOffset.SetValue(0, 0.05f);
    doc.AddLayer(shaded);
    MeshLayer* outlined = NewStar(1.4f, 0.6f, 0.5f, kGreen, kInk, 0.01f);
    outlined->fLayerOutline.SetValue(0, true);
    outlined->fOutlineWidth.SetValue(0, 0.04f);
    outlined->fAlpha.SetValue(0, 0.6f);
    doc.AddLayer(outlined);
    MeshLayer* blurred = NewStar(-1.5f, -0.7f, 0.6f, kOrange, kInk, 0.02f);
    blurred->fBlur.SetValue(0, 0.08f);
    blurred->fAlpha.SetValue(0, 0.8f);
    Move(blurred, 0.3f, 0.0f);
    doc.AddLayer(blurred);
    MeshLayer* grounded = NewStar(0.0f, 0.5f, 0.3f, kBlue, kInk, 0.02f);
    grounded->fPerspectiveShadow.SetValue(0, true);
    grounded->fAlpha.SetValue(0, 0.5f);
    doc.AddLayer(grounded);
}

// A translucent group of a translucent shadowed child, an opaque one and a translucent star of
// its own; beside it a star under multiply and one under screen, both translucent.
void GroupsAndModes(KavoDoc& doc)
{
    auto* group = new GroupLayer;
    doc.AddLayer(group);
    MeshLayer* first = NewStar(-0.5f, 0.0f, 0.6f, kOrange, kInk, 0.02f);
    first->fAlpha.SetValue(0, 0.5f);
    first->fLayerShadow.SetValue(0, true);
    first->fShadowOffset.SetValue(0, 0.1f);
    group->AddLayer(first);
    group->AddLayer(NewStar(0.0f, 0.3f, 0.4f, kBlue, kInk, 0.03f));
    MeshLayer* third = NewStar(0.4f, -0.4f, 0.5f, kGreen, kPaleInk, 0.02f);
    third->fAlpha.SetValue(0, 0.7f);
    group->AddLayer(third);
    group->fAlpha.SetValue(0, 0.6f);
    Move(group, 0.2f, -0.1f);
    MeshLayer* multiplied = NewStar(0.9f, 0.2f, 0.6f, kBlue, kInk, 0.02f);
    multiplied->SetBlendingMode(BM_MULTIPLY);
    multiplied->fAlpha.SetValue(0, 0.7f);
    doc.AddLayer(multiplied);
    MeshLayer* screened = NewStar(1.2f, -0.6f, 0.5f, kOrange, kInk, 0.02f);
    screened->SetBlendingMode(BM_SCREEN);
    screened->fAlpha.SetValue(0, 0.8f);
    doc.AddLayer(screened);
}

// A translucent and an opaque star leaving motion-blur ghosts as they move, over a still one.
void MotionGhosts(KavoDoc& doc)
{
    doc.AddLayer(NewStar(0.0f, 0.0f, 0.7f, kBlue, kInk, 0.02f));
    MeshLayer* moving = NewStar(-0.6f, 0.2f, 0.4f, kOrange, kInk, 0.02f);
    moving->fAlpha.SetValue(0, 0.6f);
    moving->fMotionBlur.SetValue(0, true);
    moving->fMotionBlurFrames.SetValue(0, 3.0f);
    moving->fMotionBlurSkip.SetValue(0, 1.0f);
    moving->fMotionBlurRadius.SetValue(0, 0.01f);
    moving->fTranslation.SetValue(1, QV_Vector3(0.0f, 0.0f, 0.0f));
    moving->fTranslation.SetValue(6, QV_Vector3(1.0f, 0.0f, 0.0f));
    doc.AddLayer(moving);
    // Opaque and without effects: its ghosts alone go through an image.
    MeshLayer* solid = NewStar(0.8f, -0.4f, 0.3f, kGreen, kInk, 0.03f);
    solid->fMotionBlur.SetValue(0, true);
    solid->fMotionBlurFrames.SetValue(0, 2.0f);
    solid->fMotionBlurSkip.SetValue(0, 2.0f);
    solid->fTranslation.SetValue(1, QV_Vector3(0.0f, 0.0f, 0.0f));
    solid->fTranslation.SetValue(6, QV_Vector3(0.0f, 0.8f, 0.0f));
    doc.AddLayer(solid);
}

struct Scene {
    const char* what;
    void (*build)(KavoDoc&);
};

const Scene kScenes[] = { { "translucent stars", TranslucentStars },
                          { "effects growing the box", GrowingEffects },
                          { "groups and blend modes", GroupsAndModes },
                          { "motion-blur ghosts", MotionGhosts } };

// Frames 4 and 5 of the scene, 96 x 64, one manager for both, so the second frame starts with
// whatever boxes the first left.
uint64_t RenderScene(const Scene& scene)
{
    BuildAlphaTables();
    KavoDoc doc;
    doc.SetShape(96, 64);
    doc.fBackColor = rgb_color{30, 60, 90, 255};
    scene.build(doc);
    KavoRenderMgr manager;
    uint64_t hash = test::kDigestStart;
    for (int32_t frame = 4; frame <= 5; ++frame) {
        QV_BaseImage target;
        test::RenderEffectsFrame(doc, manager, target, 96, 64, frame);
        QV_PixelBuffer pixels;
        target.GetPixelBuffer(pixels);
        hash = test::PixelDigest(pixels, hash);
    }
    return hash;
}

} // namespace

TEST(RenderedFrames, EveryWayThroughALayerImageGivesTheFramesOfTheSeparateSteps)
{
    const uint64_t expected[] = { 0xab521b8b79f6396dull, 0x30b8b39df1eaad1dull, 0x1deaa646878d9c71ull,
                                  0xc99f34368f210c39ull };
    for (KernelLevel level : { KERNEL_SCALAR, KERNEL_SSE2, BestKernelLevel() }) {
        test::KernelLevelScope scope(level);
        for (size_t i = 0; i < std::size(kScenes); ++i)
            EXPECT_EQ(RenderScene(kScenes[i]), expected[i]) << kScenes[i].what << ", " << test::LevelName(level);
    }
}
