// A layer that redraws part of a vector layer above another.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_rect.h"
#include "lib_kavo/layers/kavolayer.h"

// Inside a disc of radius 0.1 around its own point (0, 0) the patch layer draws its target's
// fills again, except where the target has strokes, with the target's blend mode. The target
// is a vector layer, normally a sibling, linked loosely: the link is resolved from the stored
// index on demand and dropped when the target leaves the document or is deleted (a new layer
// at its address does not take over the link). A patch bound to no bone (parentBone -1) takes
// the target's bone while it draws.
//
// Three render items per frame, in order: 0 puts the disc into the job's patch mask, 1 takes the
// target's strokes out of it, 2 draws the target's fills through it. The target draws one pass
// at a time, asked for through the drawing's record (MeshLayer::PatchPass), never by changing it.
class PatchLayer : public KavoLayer {
public:
    static constexpr float kDiscRadius = 0.1f;

    // parentBone starts at -1, so a new patch follows its target's bone.
    PatchLayer();

    int32_t LayerType() const override;
    // The block: "target_layer" and the generic values. Documents before version 30 stored
    // the target as an absolute layer number.
    bool Load(QV_IoStream& stream) override;
    // The index is worked out again from the linked target (its place among the siblings,
    // or in the top-level list); a target outside the patch's group is written as -1.
    void Save(QV_IoStream& stream) override;
    // The layer's own field, read and written after the generic ones (KavoLayer::Fields).
    static const KavoFieldTable<PatchLayer>& OwnFields();
    // Recomputed at every call from the target's name, so it always follows the target.
    const char* Name() const override;
    // The base's frame change, then the layer script.
    void SetCurFrame(int32_t frame) override;
    // Mode 2 shows the disc and the origin of the selected current patch; with masking on,
    // other modes draw the target through a mask of the disc less its strokes.
    void Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
              KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings) override;
    int32_t CountRenderItems() override;
    void RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels, const QV_PixelBuffer& scratch,
                    int32_t item, RenderSettings* settings) override;

    // Links a vector layer (null unlinks) and forgets the stored index; the patch itself and
    // layers of other kinds are refused.
    void SetTargetLayer(KavoLayer* layer);
    // Resolves the link (drops one to a deleted layer or one the document no longer holds,
    // resolves the stored index when unlinked) and returns the stored index, which it never
    // changes.
    int32_t TargetLayer();
    // The resolved target; null when unlinked or when the target was deleted since.
    KavoLayer* Target() const { return TargetIsLive() ? fTargetLayer : nullptr; }

    // Pixels of the disc in the context's target, with a border of 4, clamped to the target;
    // item 0 measures it, items 1 and 2 use it.
    QV_Rect fPatchRect;
    // The disc lies wholly outside the context's target.
    bool fOffscreen = false;
    // The stored index is an absolute layer number rather than a sibling or top-level index.
    bool fIndexIsAbsoluteID = false;
    // Not owned; valid only while the layer at that address has fTargetSerial.
    KavoLayer* fTargetLayer = nullptr;
    uint64_t fTargetSerial = 0;
    // As stored in the document; -1 none.
    int32_t fTargetIndex = -1;

private:
    // The stored index worked out again from the linked target, as it is written.
    void RefreshTargetIndex();
    // While it lives, a patch bound to no bone takes the target's; its own comes back on every
    // path out of a drawing.
    class BorrowedBone {
    public:
        BorrowedBone(PatchLayer& patch, const KavoLayer& target) : fPatch(patch), fSaved(patch.parentBone)
        {
            if (fSaved == -1)
                patch.parentBone = target.parentBone;
        }
        ~BorrowedBone() { fPatch.parentBone = fSaved; }
        BorrowedBone(const BorrowedBone&) = delete;
        BorrowedBone& operator=(const BorrowedBone&) = delete;

    private:
        PatchLayer& fPatch;
        int32_t fSaved;
    };

    // Links the layer as it is now, or unlinks with null; the stored index is left alone.
    void LinkTarget(KavoLayer* layer);
    // A target is linked and is still the layer it was when linked.
    bool TargetIsLive() const { return IsLive(fTargetLayer, fTargetSerial); }
    // The linked target after resolution when it is a vector layer valid in doc, else null.
    MeshLayer* DrawableTarget(KavoDoc* doc);
    // Draw with masking: the disc less the target's strokes as a mask level, the fills through it.
    void DrawMasked(KavoDoc* doc, XGraphics* graphics, MeshLayer* target, const QV_Matrix& placement,
                    const QV_PixelBuffer& scratch, int32_t* drawMode, KavoLayer* currentLayer, int32_t* editState,
                    RenderSettings* settings);
    // Item 0: fPatchRect and fOffscreen from the disc's outline.
    void MeasureDisc(XGraphics* graphics, const QV_Matrix& placement);
    // One item once the guards passed; the bone borrowing is done by the caller.
    void RenderPatchItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels,
                         const QV_PixelBuffer& scratch, int32_t item, RenderSettings& settings, MeshLayer* target);

    // Set while Name asks the target for its name.
    bool fNaming = false;
};
