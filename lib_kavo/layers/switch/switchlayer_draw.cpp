// SwitchLayer: the editing view, which draws one child: the one holding the current layer, so
// that it can be edited whatever the keys say, else the one the keys show.
#include "lib_kavo/layers/switch/switchlayer.h"

#include "framework/core/values/qv_matrix.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/draw/xgraphics.h"

namespace {

constexpr int32_t kOverlayMode = 2;
constexpr int32_t kOnionAllMode = 8;
constexpr int32_t kOnionCurrentMode = 9;

} // namespace

void SwitchLayer::Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
                       KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings)
{
    if (!doc || !graphics || !drawMode)
        return;
    SyncCurFrame(doc);
    const int32_t entryMode = *drawMode;
    if (*drawMode == kOnionCurrentMode && currentLayer == this)
        *drawMode = kOnionAllMode;
    // Onion skins show what the keys show, not the child being edited.
    if (*drawMode == kOnionAllMode && currentLayer && IsMyChild(currentLayer)) {
        Draw(doc, graphics, scratch, drawMode, this, editState, settings);
        *drawMode = entryMode;
        return;
    }
    if (doc->CurFrame() == 0 && !(doc->fCurrentTool == "QV_ManipulateBones")
        && !(doc->fCurrentTool == "QV_BoneStrength"))
        ResetBonesToChannels();
    fSkeleton.UpdateBoneMatrix(-1);
    RunLayerScript();
    graphics->Push();
    QV_Matrix placement;
    GetLayerTransform(LocalFrame(), placement, doc);
    graphics->ApplyMatrix(placement);

    KavoLayer* shown = nullptr;
    for (KavoLayer* child : fLayers) {
        if (currentLayer && (child == currentLayer || child->IsMyChild(currentLayer))) {
            shown = child;
            break;
        }
    }
    if (!shown)
        shown = ChildShowing(fSwitchKeys.Value());
    if (*drawMode == kOverlayMode) {
        if (shown || currentLayer == this)
            DrawOverlay(doc, graphics, scratch, drawMode, currentLayer, editState, settings, shown);
    } else if (shown) {
        DrawDepthEntry(shown, doc, graphics, scratch, drawMode, currentLayer, editState, settings);
    }

    graphics->Pop();
    if (*drawMode == kOnionAllMode)
        *drawMode = entryMode;
}
