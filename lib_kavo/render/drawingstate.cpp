// DrawingState: what one drawing needs beyond the document, carried by its drawing context.
#include "lib_kavo/render/drawingstate.h"

#include "lib_kavo/document/kavoglobals.h"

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
