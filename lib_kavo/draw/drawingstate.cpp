// DrawingState: what one drawing needs beyond the document, carried by its drawing context.
#include "lib_kavo/draw/drawingstate.h"

#include "lib_kavo/kavoglobals.h"

int32_t DrawingState::QualityFlags() const
{
    return fQualityFlags == kFollowPreference ? KavoGlobals::QualityFlags : fQualityFlags;
}

void DrawingState::CopySwitches(const DrawingState& other)
{
    fQualityFlags = other.fQualityFlags;
    fPatchTarget = other.fPatchTarget;
    fPatchPass = other.fPatchPass;
    fPatchMasking = other.fPatchMasking;
    fFastDrawing = other.fFastDrawing;
    fPlainLayer = other.fPlainLayer;
    fAuxHidden = other.fAuxHidden;
}

void DrawingState::BeginItem(const KavoLayer* layer)
{
    fItemLayer = layer;
    fItemVouched = false;
}

void DrawingState::EndItem()
{
    fLayerBounds.EndItem(fItemVouched);
    if (!fItemVouched)
        fScratchBounds.Forget();
    fItemLayer = nullptr;
    fItemVouched = false;
}

bool DrawingState::Vouch(const KavoLayer* layer)
{
    if (!layer || layer != fItemLayer)
        return false;
    fItemVouched = true;
    return true;
}
