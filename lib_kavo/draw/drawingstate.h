// DrawingState: what one drawing needs beyond the document, carried by its drawing context.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/images/writtenblocks.h"
#include "lib_kavo/forward.h"
#include "lib_kavo/draw/layerimagebounds.h"
#include "lib_kavo/draw/scratchbounds.h"

// A context serves one drawing at a time, so whatever steers a drawing lives here instead of in
// process-wide values or in the layers being drawn: two drawings at once, on two threads or of
// one document, never see each other's switches. A layer that changes a switch for the layers it
// draws (a patch's pass, a plain drawing, a hidden auxiliary context) changes it here and puts it
// back before it returns.
struct DrawingState {
    // fQualityFlags while no drawing has fixed them.
    static constexpr int32_t kFollowPreference = -1;
    static constexpr int32_t kNormalPass = 2;

    // The view quality flags in effect (bits as in KavoGlobals::QualityFlags). The render manager
    // fixes them when a frame starts; a context nobody started follows the preference.
    int32_t QualityFlags() const;
    // Everything but the images and what they hold, for a context that draws part of this drawing.
    void CopySwitches(const DrawingState& other);

    int32_t fQualityFlags = kFollowPreference;
    // The vector layer a patch layer is drawing, the pass it asked for (1 strokes only, 0 fills
    // only) and the masking mode the layer draws with meanwhile; not owned, null outside a patch.
    const MeshLayer* fPatchTarget = nullptr;
    int32_t fPatchPass = kNormalPass;
    int32_t fPatchMasking = 0;
    // Set while the canvas drags: 3D layers draw a share of meshes above their face budget and
    // no hatching.
    bool fFastDrawing = false;
    // The layer a patch draws plain: without its shadow, perspective shadow and outline. Not owned.
    const KavoLayer* fPlainLayer = nullptr;
    // The render settings' auxiliary context, which draws straight onto the frame, is out of
    // reach while this drawing goes into an image of its own.
    bool fAuxHidden = false;
    // The patch layers' 8-bit mask and 32-bit work image, made by the first patch that renders.
    std::unique_ptr<QV_BaseImage> fPatchMask;
    std::unique_ptr<QV_BaseImage> fPatchImage;

    // Around each render item the render manager runs itself. A layer vouches (Vouch) that the
    // item writes into its pixels only where it tells fLayerBounds, and into the scratch buffer
    // only where it tells fScratchBounds; an item nobody vouched for leaves neither known.
    void BeginItem(const KavoLayer* layer);
    void EndItem();
    // True, and the item vouched for, only for the layer whose item the manager runs.
    bool Vouch(const KavoLayer* layer);
    // Whether the manager runs an item of layer that the layer vouched for.
    bool Vouched(const KavoLayer* layer) const { return fItemVouched && layer && layer == fItemLayer; }

    // Where the layer the render manager composites wrote into its own image.
    LayerImageBounds fLayerBounds;
    // Where buffered shape passes left pixels in the scratch buffer.
    ScratchBounds fScratchBounds;
    // The blocks of the scratch buffer a shape pass wrote into.
    WrittenBlocks fScratchBlocks;

    // A layer that draws a child into an image of the child's own hands the image back here,
    // transparent black, when it is done, so the next child's image needs neither allocating
    // nor clearing. Take moves a spare of that size into image, which has no pixels; false
    // when there is none.
    bool TakeSpareImage(QV_BaseImage& image, int32_t width, int32_t height);
    // image's pixels, all transparent black, become spare; image is left without pixels.
    void KeepSpareImage(QV_BaseImage& image);

private:
    friend class ChildImageScope;
    friend class LentItem;

    const KavoLayer* fItemLayer = nullptr;
    bool fItemVouched = false;
    std::vector<std::unique_ptr<QV_BaseImage>> fSpareImages;
};

// While a layer draws a child into an image of the child's own, the child's items are tracked
// in that image, item by item, as the render manager tracks a top-level layer's (RunItem);
// the drawing layer's tracking and its own item come back when the scope ends.
class ChildImageScope {
public:
    ChildImageScope(DrawingState& state, const KavoLayer* child, const QV_PixelBuffer& image);
    ~ChildImageScope();
    ChildImageScope(const ChildImageScope&) = delete;
    ChildImageScope& operator=(const ChildImageScope&) = delete;

    // Runs draw (one of the child's render items) as an item of the child's.
    template <typename Draw>
    void RunItem(Draw draw)
    {
        fState.BeginItem(fChild);
        draw();
        fState.EndItem();
    }

private:
    DrawingState& fState;
    const KavoLayer* fChild;
    LayerImageBounds fSavedBounds;
    const KavoLayer* fSavedLayer;
    bool fSavedVouched;
};

// One render item of a child drawing straight into the pixels of the layer that draws it: the
// child vouches for its writes as that layer would, and they count for that layer's image when
// it is the tracked one. End gives the drawing layer its item back.
class LentItem {
public:
    LentItem(DrawingState& state, const KavoLayer* layer, const KavoLayer* child, const QV_PixelBuffer& pixels);
    ~LentItem() { End(); }
    LentItem(const LentItem&) = delete;
    LentItem& operator=(const LentItem&) = delete;

    // Ends the child's item; true when the child vouched for it.
    bool End();

private:
    DrawingState& fState;
    const KavoLayer* fLayer;
    bool fLent;
    bool fSavedVouched;
    bool fEnded = false;
    bool fChildVouched = false;
};

// Puts a drawing's switches back, as they were when it was made, when it goes.
class SavedSwitches {
public:
    explicit SavedSwitches(DrawingState& state) : fState(state) { fSaved.CopySwitches(state); }
    ~SavedSwitches() { fState.CopySwitches(fSaved); }
    SavedSwitches(const SavedSwitches&) = delete;
    SavedSwitches& operator=(const SavedSwitches&) = delete;

private:
    DrawingState& fState;
    DrawingState fSaved;
};

// Hides the auxiliary context from a drawing while it lives, when asked to.
class AuxHidden {
public:
    AuxHidden(DrawingState& state, bool hide = true) : fState(state), fSaved(state.fAuxHidden)
    {
        state.fAuxHidden = fSaved || hide;
    }
    ~AuxHidden() { fState.fAuxHidden = fSaved; }
    AuxHidden(const AuxHidden&) = delete;
    AuxHidden& operator=(const AuxHidden&) = delete;

private:
    DrawingState& fState;
    bool fSaved;
};
