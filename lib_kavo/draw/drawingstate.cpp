// DrawingState: what one drawing needs beyond the document, carried by its drawing context.
#include "lib_kavo/draw/drawingstate.h"

#include "lib_kavo/kavoglobals.h"

// Tracks which layer's render item is running and whether that layer vouched for its writes, and
// keeps the drawing's switches and spare images. BeginItem clears the vouch, Vouch sets it while
// the item runs, and EndItem passes it to fLayerBounds and forgets fScratchBounds if it is
// missing. ChildImageScope and LentItem nest a child's items by saving this state and putting it
// back.
int32_t DrawingState::QualityFlags() const
{
    return fQualityFlags == kFollowPreference ? KavoGlobals::QualityFlags : fQualityFlags;
}

// The current item, the bounds and the images are left out, so SavedSwitches can put switches back
// without disturbing the tracking.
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
    // Between items fItemLayer is null, so without the first test a null layer would match it.
    if (!layer || layer != fItemLayer)
        return false;
    fItemVouched = true;
    return true;
}

bool DrawingState::TakeSpareImage(QV_BaseImage& image, int32_t width, int32_t height)
{
    for (size_t i = 0; i < fSpareImages.size(); ++i) {
        if (fSpareImages[i]->Width() != width || fSpareImages[i]->Height() != height)
            continue;
        image.Free();
        image.Swap(*fSpareImages[i]);
        // After the swap this slot holds the freed image, so it must leave the list.
        fSpareImages.erase(fSpareImages.begin() + static_cast<ptrdiff_t>(i));
        return true;
    }
    return false;
}

void DrawingState::KeepSpareImage(QV_BaseImage& image)
{
    // Enough for children of groups a few levels deep; older spares of other sizes go first.
    constexpr size_t kMostSpares = 4;
    QV_PixelBuffer pixels;
    if (image.GetPixelBuffer(pixels) != 0 || pixels.depth != 32)
        return;
    // Spares are appended, so index 0 is the oldest: a fifth image pushes out the first.
    if (fSpareImages.size() >= kMostSpares)
        fSpareImages.erase(fSpareImages.begin());
    fSpareImages.push_back(std::make_unique<QV_BaseImage>());
    fSpareImages.back()->Swap(image);
}

ChildImageScope::ChildImageScope(DrawingState& state, const KavoLayer* child, const QV_PixelBuffer& image)
    : fState(state), fChild(child), fSavedBounds(std::move(state.fLayerBounds)), fSavedLayer(state.fItemLayer),
      fSavedVouched(state.fItemVouched)
{
    state.fLayerBounds = LayerImageBounds();
    state.fLayerBounds.Start(child, image);
}

ChildImageScope::~ChildImageScope()
{
    fState.fLayerBounds = std::move(fSavedBounds);
    fState.fItemLayer = fSavedLayer;
    fState.fItemVouched = fSavedVouched;
}

LentItem::LentItem(DrawingState& state, const KavoLayer* layer, const KavoLayer* child, const QV_PixelBuffer& pixels)
    : fState(state), fLayer(layer), fLent(state.fLayerBounds.Lend(layer, child, pixels)),
      fSavedVouched(state.fItemVouched)
{
    state.BeginItem(child);
}

bool LentItem::End()
{
    // The destructor calls End as well; a second call repeats the first answer and ends nothing
    // twice.
    if (fEnded)
        return fChildVouched;
    fEnded = true;
    // EndItem clears fItemVouched, so the answer is read before it.
    fChildVouched = fState.fItemVouched;
    fState.EndItem();
    if (fLent)
        fState.fLayerBounds.Return(fLayer);
    fState.fItemLayer = fLayer;
    fState.fItemVouched = fSavedVouched;
    return fChildVouched;
}
