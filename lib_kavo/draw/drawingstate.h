// DrawingState: what one drawing needs beyond the document, carried by its drawing context.
#pragma once

#include <cstdint>
#include <memory>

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

private:
    const KavoLayer* fItemLayer = nullptr;
    bool fItemVouched = false;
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
