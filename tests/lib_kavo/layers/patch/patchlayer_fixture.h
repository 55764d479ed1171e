// Shared by the patch layer's drawing and render tests: a frame holding a target vector layer
// (a red square over the middle of the frame, crossed by a vertical blue stroke) and a patch
// on it whose disc, scaled up, covers pixels 13 to 27 around the centre (20, 15).
#pragma once

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/layers/patch/patchlayer.h"
#include "tests/lib_kavo/layers/kavolayer_render_fixture.h"
#include "tests/lib_kavo/vector_fixtures.h"

namespace test {

// What a vector layer saw each time it was drawn or rendered: the values in effect for that
// drawing, and its own effect switches as they stood.
struct TargetCall {
    int32_t patchPass = 2;
    int32_t masking = -1;
    bool shadow = false;
    bool perspectiveShadow = false;
    bool outline = false;
    bool auxContext = false;
    bool ownShadow = false;
    bool ownPerspectiveShadow = false;
    bool ownOutline = false;
    int32_t ownPatchPass = 2;
    int32_t ownMasking = -1;
    // The pass a drawing of its own, through another context, would ask of the layer.
    int32_t otherDrawingPass = 2;
};

class SpyMeshLayer : public MeshLayer {
public:
    void Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
              KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings) override
    {
        fDrawCalls.push_back(Seen(graphics, settings));
        MeshLayer::Draw(doc, graphics, scratch, drawMode, currentLayer, editState, settings);
    }
    void RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels, const QV_PixelBuffer& scratch,
                    int32_t item, RenderSettings* settings) override
    {
        fRenderCalls.push_back(Seen(graphics, settings));
        MeshLayer::RenderItem(doc, graphics, pixels, scratch, item, settings);
    }

    std::vector<TargetCall> fDrawCalls;
    std::vector<TargetCall> fRenderCalls;

private:
    TargetCall Seen(const XGraphics* graphics, const RenderSettings* settings)
    {
        TargetCall call;
        call.patchPass = PatchPass(graphics);
        call.masking = MaskingIn(graphics);
        const bool plain = graphics->fDrawing.fPlainLayer == this;
        call.ownShadow = fLayerShadow.Value();
        call.ownPerspectiveShadow = fPerspectiveShadow.Value();
        call.ownOutline = fLayerOutline.Value();
        call.shadow = call.ownShadow && !plain;
        call.perspectiveShadow = call.ownPerspectiveShadow && !plain;
        call.outline = call.ownOutline && !plain;
        call.auxContext = settings && settings->AuxGraphicsFor(graphics);
        call.ownPatchPass = fPatchPass;
        call.ownMasking = masking;
        XGraphics other;
        call.otherDrawingPass = PatchPass(&other);
        return call;
    }
};

const rgb_color kPatchRed = {255, 0, 0, 255};
const rgb_color kPatchBlue = {0, 0, 255, 255};
const rgb_color kPatchGreen = {0, 255, 0, 255};

class PatchFrameTest : public LayerRenderTest {
protected:
    void SetUp() override
    {
        LayerRenderTest::SetUp();
        fTargetLayer = new SpyMeshLayer;
        fDoc.AddLayer(fTargetLayer);
        K_Mesh& mesh = fTargetLayer->fMesh;
        fSquare = ShapeOver(mesh, Square(mesh, -1.0f, -1.0f, 2.0f), true);
        fSquare->fHasOutline = false;
        fSquare->fMyStyle.fDefineFillCol = true;
        fSquare->fMyStyle.fFillCol.SetValue(0, kPatchRed);
        K_Shape* stroke = ShapeOver(mesh, MakeCurve(mesh, {{0.0f, -1.0f}, {0.0f, 1.0f}}, false, K_Curve::PEAKED), false);
        stroke->fMyStyle.fDefineLineCol = true;
        stroke->fMyStyle.fLineCol.SetValue(0, kPatchBlue);
        stroke->fMyStyle.fDefineLineWidth = true;
        stroke->fMyStyle.fLineWidth = 0.1f;
        fTargetLayer->SetCurFrame(0);

        fPatch = new PatchLayer;
        fDoc.AddLayer(fPatch);
        fPatch->SetTargetLayer(fTargetLayer);
        fPatch->fScale.SetValue(0, QV_Vector3(5.0f, 5.0f, 1.0f));
        fPatch->SetCurFrame(0);
    }

    // Takes a top-level layer out of the document, which no longer owns it.
    void TakeOutOfDocument(KavoLayer* layer)
    {
        fDoc.fLayers.erase(std::find(fDoc.fLayers.begin(), fDoc.fLayers.end(), layer));
        fDoc.RebuildLayerList();
    }

    SpyMeshLayer* fTargetLayer = nullptr;
    K_Shape* fSquare = nullptr;
    PatchLayer* fPatch = nullptr;
};

} // namespace test
