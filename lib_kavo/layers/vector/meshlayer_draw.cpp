// MeshLayer: drawing for the editing view, pickers and renders through editor drawing: the
// shapes, the highlight of the selected shape, and the overlay of curves, points and origin.
#include "lib_kavo/layers/vector/meshlayer.h"

#include <algorithm>

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/styles/k_style.h"

namespace {

// These bits take effect only where they are set both in the view's flags, read through
// QualityFlags(), and in the layer's own qualityFlags.
constexpr int32_t kSmoothLinesBit = 0x100;
constexpr int32_t kMaskingBit = 0x40;
constexpr int32_t kEffectPreviewBit = 0x400;
constexpr float kSelectedPointHalfSize = 3.0f;

// Draw modes that show only markers (2, 8), the shapes as a flat picture (4), or SWF output (5).
bool ModeDrawsModel(int32_t mode)
{
    return mode != 2 && mode != 4 && mode != 5 && mode != 8;
}

bool StylePreviewsEffect(const K_Style* style)
{
    if (!style)
        return false;
    // One previewing effect in any of the three slots is enough, and empty slots are skipped.
    for (const K_ShapeStyle* effect : {style->fFillEffect1, style->fFillEffect2, style->fLineEffect}) {
        if (effect && effect->HasEditorPreview())
            return true;
    }
    return false;
}

// The matrix pushed for the layer; when the stack is full nothing is pushed, so the top matrix
// itself is kept and put back instead of popping a level that belongs to the caller.
class PushedLayerMatrix {
public:
    explicit PushedLayerMatrix(XGraphics* graphics) : fGraphics(graphics), fLevel(graphics->fMatrixLevel)
    {
        // The copy is taken before Push, so the destructor can undo the later ApplyMatrix even
        // when no new level was added.
        fSaved = graphics->fMatrices[fLevel];
        graphics->Push();
        // An unchanged level means that Push had no room. The destructor then writes the saved
        // matrix back instead of popping.
        fPushed = graphics->fMatrixLevel != fLevel;
    }
    ~PushedLayerMatrix()
    {
        if (fPushed)
            fGraphics->Pop();
        else
            fGraphics->fMatrices[fLevel] = fSaved;
    }
    // A copy would pop or restore the same level a second time, so copying is ruled out.
    PushedLayerMatrix(const PushedLayerMatrix&) = delete;
    PushedLayerMatrix& operator=(const PushedLayerMatrix&) = delete;

private:
    XGraphics* fGraphics;
    int32_t fLevel;
    QV_Matrix fSaved;
    bool fPushed = false;
};

} // namespace

// Gives the fill mode before the context's mask levels are considered. Callers pass the result
// through ContextFillMode before using it, so a masking value without a case of its own gives 4
// here but 1 on a context without mask levels.
int32_t MeshLayer::MaskingFillMode(int32_t masking)
{
    switch (masking) {
    case MM_NOTMASKED:
        return 1;
    case MM_ADD_MASK:
    case MM_CLEAR_ADD_MASK:
        return 12;
    case MM_SUB_MASK:
        return 20;
    case MM_ADD_MASK_INVIS:
    case MM_CLEAR_ADD_MASK_INVIS:
        return 8;
    case MM_SUB_MASK_INVIS:
        return 16;
    default:
        return 4;
    }
}

// Without mask levels only the two low bits of the mode count, and a result of 0 becomes the plain
// mode 1. For example, 12 & 3 is 0, so a mask-adding layer draws with 1, while with mask levels
// present the 12 goes through unchanged.
int32_t MeshLayer::ContextFillMode(int32_t fillMode, bool hasMaskLevels)
{
    const int32_t mode = hasMaskLevels ? fillMode : (fillMode & 3);
    return mode == 0 ? 1 : mode;
}

// The context's value wins when this layer is its patch target, so a patch drawing can choose its
// pass without changing the layer's own field. As DrawShape reads it, pass 0 draws fills without
// strokes, 1 strokes without fills, and 2 both.
int32_t MeshLayer::PatchPass(const XGraphics* graphics) const
{
    const DrawingState& drawing = graphics->fDrawing;
    return drawing.fPatchTarget == this ? drawing.fPatchPass : fPatchPass;
}

int32_t MeshLayer::MaskingIn(const XGraphics* graphics) const
{
    const DrawingState& drawing = graphics->fDrawing;
    return drawing.fPatchTarget == this ? drawing.fPatchMasking : masking;
}

// This has a side effect as well as a result: the two clearing modes empty the context's mask
// here. It must therefore run before the layer's first shape is drawn, and once per drawing of the
// layer, or mask content added by earlier shapes would be lost.
int32_t MeshLayer::ShapeFillModeFor(XGraphics* graphics)
{
    const bool maskingOn = (graphics->fDrawing.QualityFlags() & kMaskingBit) && (qualityFlags & kMaskingBit);
    const int32_t patchPass = PatchPass(graphics);
    // With masking switched off the layer draws plainly, but a patch pass of 0 or 1 still goes on
    // to use the masking mode.
    if (!maskingOn && patchPass == 2)
        return 1;
    int32_t masking = MaskingIn(graphics);
    // Inside a group whose own mask setting is GROUP_MASK_NONE, the group's masking mode replaces
    // the layer's. This applies to ordinary drawing with pass 2, not to a patch pass.
    if (maskingOn && patchPass == 2 && parent && parent->LayerType() == LT_GROUP) {
        auto* group = dynamic_cast<GroupLayer*>(parent);
        if (group && group->GetGroupMask() == GROUP_MASK_NONE)
            masking = parent->MaskingMode();
    }
    if (masking == MM_CLEAR_ADD_MASK || masking == MM_CLEAR_ADD_MASK_INVIS)
        graphics->ClearMask();
    return MaskingFillMode(masking);
}

void MeshLayer::DrawShapes(XGraphics* graphics, KavoLayer* currentLayer, KavoDoc* doc, const QV_PixelBuffer& scratch,
                           int32_t mode, int32_t* editState, RenderSettings* settings)
{
    // DrawShapeFill and DrawShapeStroke read this field, so it has to be set before any DrawShape
    // call, including the later highlight call in DrawModelAndShapes.
    fShapeFillMode = ShapeFillModeFor(graphics);
    graphics->SetFillMode(ContextFillMode(fShapeFillMode, graphics->fMaskLevel > 0));
    const bool proxyShowsRest = Active3DProxy() != nullptr;
    for (int32_t i = 0; i < fMesh.GetNumShapes(); ++i) {
        // The proxy already shows the unselected shapes, so just the selected ones are drawn here.
        if (proxyShowsRest && !fMesh.GetShape(i)->fSelected)
            continue;
        DrawShape(currentLayer, i, doc, graphics, scratch, mode, false, editState, settings);
    }
    // Puts the plain mode back so that the overlay drawn afterwards does not inherit a masking
    // mode.
    graphics->SetFillMode(1);
}

void MeshLayer::DrawCurves(KavoLayer*, XGraphics* graphics, int32_t mode)
{
    graphics->SetPenWidth(1.0f);
    const rgb_color& modeColour = mode == 2 ? KavoGlobals::ElemCol : KavoGlobals::InacCol;
    QV_Vector2 points[4];
    for (int32_t c = 0; c < fMesh.GetNumCurves(); ++c) {
        K_Curve* curve = fMesh.GetCurve(c);
        // Set again for every curve, because a profiled curve leaves the inactive colour behind.
        graphics->SetColor(modeColour);
        K_Curve* profile = curve->fProfileCurve;
        if (profile) {
            for (int32_t s = 0; s < curve->GetNumSegments(); ++s) {
                float s0 = 0.0f, s1 = 0.0f;
                curve->GetSegmentRange(s, s0, s1);
                graphics->DrawProfiledCurve(curve, profile, curve->fProfileRepeat, s0, s1);
            }
            graphics->SetColor(KavoGlobals::InacCol);
        }
        // In mode 2 a profiled curve also shows its underlying path, in the inactive colour set
        // just above. In other modes the profiled outline stands alone.
        if (mode == 2 || !profile) {
            for (int32_t s = 0; s < curve->GetNumSegments(); ++s) {
                curve->CalcControlPoints(s, points, false);
                graphics->DrawBezier(points[0], points[1], points[2], points[3]);
            }
        }
    }
}

void MeshLayer::DrawPoints(int32_t* editState, KavoDoc* doc, KavoLayer*, XGraphics* graphics, int32_t mode)
{
    const int32_t state = editState ? editState[0] : 0;
    if (state == 2)
        return;
    int32_t count = fMesh.GetNumPoints();
    // The curve the freehand tool is drawing shows no points yet.
    if (doc && state == 1 && doc->fCurrentTool == "QV_Freehand" && fMesh.GetNumCurves() > 0) {
        K_Curve* newest = fMesh.GetCurve(fMesh.GetNumCurves() - 1);
        // Points from the new curve's first index onwards are left out. With 15 points and a first
        // index of 12, points 0 to 11 are drawn; a negative index gives a count of 0.
        if (!newest->fPointIDs.empty())
            count = std::min(count, std::max(0, newest->fPointIDs[0]));
    }
    for (int32_t i = 0; i < count; ++i) {
        K_Point* point = fMesh.GetPoint(i);
        if (mode == 2 && point->fSelected) {
            graphics->SetColor(KavoGlobals::SelCol);
            graphics->DrawFatMarker(point->fPos.x, point->fPos.y, kSelectedPointHalfSize);
        } else {
            graphics->SetColor(mode == 2 ? KavoGlobals::ElemCol : KavoGlobals::InacCol);
            graphics->DrawMarker(point->fPos.x, point->fPos.y);
        }
    }
}

// The proxy places the model by this layer's full transform itself, so it draws outside any
// matrix this layer pushes for its shapes.
void MeshLayer::Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
                     KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings)
{
    if (f3DMode != VECTOR3D_NONE && fRendering)
        return;
    // Done ahead of everything that measures or draws the curves. GetProfileCurve's result is
    // ignored here, and the drawing code further on reads fProfileCurve directly.
    for (int32_t i = 0; i < fMesh.GetNumCurves(); ++i) {
        K_Curve* curve = fMesh.GetCurve(i);
        curve->InvalidateLength();
        curve->GetProfileCurve(doc);
    }
    SyncCurFrame(doc);
    const bool savedSmoothing = graphics->fSmoothing;
    const int32_t mode = drawMode ? drawMode[0] : 0;
    // Mode 9 draws nothing but the current layer. Returning here needs no clean-up, since neither
    // the smoothing nor the points have been changed yet.
    if (mode == 9 && currentLayer != this)
        return;

    bool moved = PreviewBoneDeformation(doc);
    if (doc->fCurFrame == 0 && doc->fCurrentTool == "QV_FollowCurve") {
        // If the bone preview has already moved the points, fTempPos holds their rest positions.
        // Copying fPos again would overwrite those with bent positions, and the restore at the end
        // would make the deformation permanent.
        if (!moved) {
            for (int32_t i = 0; i < fMesh.GetNumPoints(); ++i)
                fMesh.GetPoint(i)->fTempPos = fMesh.GetPoint(i)->fPos;
        }
        moved = BendAlongFollowedCurve() || moved;
    }
    RunLayerScript();
    // The mesh is built while the points are still deformed, after the script has run, so it
    // matches the shapes drawn below.
    Build3DMesh(false, &scratch);

    {
        // The inner block limits the lifetime of this object, so the layer's matrix is undone
        // before the points are restored.
        PushedLayerMatrix pushed(graphics);
        QV_Matrix placement;
        GetLayerTransform(LocalFrame(), placement, doc);
        graphics->ApplyMatrix(placement);
        if (mode == 4) {
            DrawShapes(graphics, currentLayer, doc, scratch, mode, editState, settings);
        } else if (mode == 5) {
            DrawSWF(doc, graphics, settings);
        } else {
            // Modes 2 and 8 skip the shapes and mode 1 skips the overlay. Other modes reaching
            // this branch, such as 0, draw both, with the overlay on top.
            if (mode != 2 && mode != 8)
                DrawModelAndShapes(doc, graphics, scratch, drawMode, currentLayer, editState, settings);
            if (mode != 1)
                DrawOverlay(doc, graphics, currentLayer, mode, editState);
        }
    }

    // This must follow all drawing, which reads the deformed fPos values.
    if (moved) {
        for (int32_t i = 0; i < fMesh.GetNumPoints(); ++i)
            fMesh.GetPoint(i)->fPos = fMesh.GetPoint(i)->fTempPos;
    }
    graphics->fSmoothing = savedSmoothing;
}

void MeshLayer::DrawModelAndShapes(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch,
                                   int32_t* drawMode, KavoLayer* currentLayer, int32_t* editState,
                                   RenderSettings* settings)
{
    const int32_t mode = drawMode ? drawMode[0] : 0;
    if (Mesh3DLayer* proxy = Active3DProxy()) {
        if (ModeDrawsModel(mode))
            proxy->Draw(doc, graphics, scratch, drawMode, currentLayer, editState, settings);
        // For a layer that is not current the proxy stands in for all its shapes. The current
        // layer goes on to draw its selected shapes.
        if (currentLayer != this)
            return;
    }
    DrawShapes(graphics, currentLayer, doc, scratch, mode, editState, settings);
    if (currentLayer != this)
        return;
    const bool previewsOn =
        (graphics->fDrawing.QualityFlags() & kEffectPreviewBit) && (qualityFlags & kEffectPreviewBit);
    for (int32_t i = 0; i < fMesh.GetNumShapes(); ++i) {
        K_Shape* shape = fMesh.GetShape(i);
        if (!shape->fSelected)
            continue;
        // Drawn on top again, unless that would cover the preview of its effects.
        const bool previewed = previewsOn && (StylePreviewsEffect(&shape->fMyStyle) ||
                                              StylePreviewsEffect(shape->fInheritedStyle) ||
                                              StylePreviewsEffect(shape->fInheritedStyle2));
        if (!previewed)
            DrawShape(currentLayer, i, doc, graphics, scratch, mode, true, editState, settings);
        // Stops at the first selected shape whether or not it was highlighted, so at most one
        // shape is drawn again.
        break;
    }
}

void MeshLayer::DrawOverlay(KavoDoc* doc, XGraphics* graphics, KavoLayer* currentLayer, int32_t mode,
                            int32_t* editState)
{
    const int32_t viewFlags = graphics->fDrawing.QualityFlags();
    const bool editing = IsSelectedForEditing(viewFlags);
    const bool curveTool = doc->fCurrentTool == "QV_FollowCurve" || doc->fCurrentTool == "QV_CurveProfile";
    if (editing || mode == 8 || curveTool) {
        // The overlay changes smoothing freely, because Draw restores the caller's setting at the
        // end.
        graphics->fSmoothing = (viewFlags & kSmoothLinesBit) && (qualityFlags & kSmoothLinesBit);
        DrawCurves(currentLayer, graphics, mode);
    }
    // At frame 0, points also show when the current layer is this layer's parent, though in the
    // inactive colours unless the mode is 2.
    const bool parentSelectedAtRest = parent && parent == currentLayer && doc->fCurFrame == 0;
    if (editing && mode != 8 && (mode == 2 || parentSelectedAtRest)) {
        graphics->fSmoothing = false;
        DrawPoints(editState, doc, currentLayer, graphics, mode);
    }
    if (mode == 2 && editing) {
        graphics->fSmoothing = true;
        graphics->SetColor(KavoGlobals::InacCol);
        DrawOriginMarker(graphics, origin.x, origin.y);
    }
}
