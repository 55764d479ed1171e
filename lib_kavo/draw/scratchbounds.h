// ScratchBounds: where the buffered passes of vector shapes left pixels in the scratch buffer.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

// A buffered pass needs the frame-sized scratch buffer transparent black but draws into a small
// part of it; clearing all of it for every shape cost more than drawing most shapes. So a pass
// clears only the box the passes before it wrote, as long as that box is known: nothing but
// passes that reported where they wrote has touched the buffer since. Whoever hands the buffer
// to other code (the render manager, a layer's first item) forgets the box, and the next pass
// clears the whole buffer.
class ScratchBounds {
public:
    // Makes scratch transparent black for a pass. Until the pass reports through Wrote, the
    // whole buffer counts as written.
    void Clear(const QV_PixelBuffer& scratch);
    // The pass drawing in scratch wrote only inside rect (inclusive; an empty rect for nowhere).
    void Wrote(const QV_PixelBuffer& scratch, const QV_Rect& rect);
    // Something may have written anywhere in the buffer.
    void Forget() { fPixels = nullptr; }

private:
    bool Knows(const QV_PixelBuffer& scratch) const;

    // The buffer the box is known for (null: none), and the box; fAny false for nothing.
    const uint8_t* fPixels = nullptr;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    int32_t fRowBytes = 0;
    bool fAny = false;
    QV_Rect fDirty;
};
