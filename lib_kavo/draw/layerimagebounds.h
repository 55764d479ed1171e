// LayerImageBounds: the part of a compositing layer's own image that its drawing wrote into.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "framework/graphics/images/writtenblocks.h"
#include "lib_kavo/forward.h"

// The render manager hands a compositing layer an image that is transparent black; the alpha
// scan, the layer effects, the blend onto the frame and the clear afterwards then need to look
// only where the layer drew. The box is trusted item by item: a render item whose layer did not
// vouch for its writes (DrawingState::Vouch) may have written anywhere, and the box becomes the
// whole image. Only the layer the manager tracks, drawing into the tracked image, is heard; a
// child a group draws, or a pass context of the layer's own, never is.
class LayerImageBounds {
public:
    // Tracks layer over image, which holds nothing yet.
    void Start(const KavoLayer* layer, const QV_PixelBuffer& image);
    // Stops tracking; every box asked for afterwards is a whole image.
    void Stop();

    // After each render item: an item nobody vouched for may have written anywhere.
    void EndItem(bool vouched);
    // The layer wrote into rect (image pixels, inclusive; cut to the image).
    void Add(const KavoLayer* layer, const QV_PixelBuffer& pixels, const QV_Rect& rect);
    // Add for a writer that marks the blocks it writes in Marks itself.
    void AddMarked(const KavoLayer* layer, const QV_PixelBuffer& pixels, const QV_Rect& rect);
    // The marks of the 64-pixel blocks the tracked layer wrote into the tracked image, while
    // every write is known block by block; else null. Outside them the image is transparent.
    WrittenBlocks* Marks(const KavoLayer* layer, const QV_PixelBuffer& image);
    // Effects wrote anywhere in the box: only the box is known from here on.
    void SpoilMarks() { fBlocks.Invalidate(); }
    // While the tracked layer has a child draw straight into the tracked image, the child's
    // writes count as the layer's (false, nothing changed, unless layer and image are the
    // tracked ones); Return gives the layer its place back.
    bool Lend(const KavoLayer* layer, const KavoLayer* child, const QV_PixelBuffer& image);
    void Return(const KavoLayer* layer) { fLayer = layer; }

    // The box of image pixels that may not be transparent black: the tracked box for the tracked
    // layer and image, else the whole image. False when nothing can be there.
    bool Box(const KavoLayer* layer, const QV_PixelBuffer& image, QV_Rect& box) const;
    // The layer's effects left its pixels inside box (false: nowhere); ignored unless tracked.
    void SetBox(const KavoLayer* layer, const QV_PixelBuffer& image, bool any, const QV_Rect& box);

    // A layer without effects leaves the last step of its image, dividing the colours by alpha
    // and fading alpha to opacity, to the render manager, which does it as it blends the image
    // onto the frame, in the same pass. False (nothing owed, the layer does the step itself)
    // unless tracked.
    bool OweFinish(const KavoLayer* layer, const QV_PixelBuffer& image, uint8_t opacity);
    // Whether the tracked image still owes that step, and the opacity; the asking settles it.
    bool TakeOwedFinish(uint8_t& opacity);

private:
    bool Tracks(const KavoLayer* layer, const QV_PixelBuffer& pixels) const;
    void Include(const QV_Rect& rect);

    const KavoLayer* fLayer = nullptr;
    const uint8_t* fPixels = nullptr;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    // Whether anything was written, and where; fBox means nothing while fAny is false.
    bool fAny = false;
    QV_Rect fBox;
    bool fOwesFinish = false;
    uint8_t fOwedOpacity = 255;
    WrittenBlocks fBlocks;
};
