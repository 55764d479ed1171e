// QV_DC: the short-lived drawing context through which a layer's image reaches its window.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/qv_blittarget.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

class QV_Layer;
class QV_Wnd;

namespace Platform {
struct NativeWindow;
}

// Copies go into the window's client image, only inside the clip region, and the window shows
// the changed rectangle when the message that caused them is done. The region starts as the
// layer's frame (the whole client area without a layer) minus the frames of every layer above
// it, so nothing drawn through it ever covers a higher layer.
//
// Made by QV_Wnd::CreateDC and deleted right after use; the window's own copies make one on
// the stack, and a region of a few rectangles needs no memory of its own, so a redraw
// allocates nothing.
class QV_DC : public QV_BlitTarget {
public:
    QV_DC(QV_Wnd* window, QV_Layer* layer);
    ~QV_DC() override;
    QV_DC(const QV_DC&) = delete;
    QV_DC& operator=(const QV_DC&) = delete;

    // Window coordinates, inclusive. The region becomes the rectangle less the frames of the
    // layers above this DC's layer.
    void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Takes the rectangle out of the region.
    void ExcludeRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

    // Window coordinates of the pixels' top-left corner.
    void CopyPixels(const QV_PixelBuffer& pixels, int32_t x, int32_t y) override;

    // The region as disjoint rectangles, in no particular order.
    int32_t CountClipRects() const { return fCount; }
    QV_Rect ClipRectAt(int32_t index) const { return Rects()[index]; }
    QV_Layer* Layer() const { return fLayer; }

private:
    static constexpr int32_t kInlineRects = 32;

    void RemoveLayersAbove();
    void SetRegion(const QV_Rect& rect);
    void Subtract(const QV_Rect& cut);
    void Append(const QV_Rect& rect);
    QV_Rect* Rects() { return fSpilled ? fSpill.data() : fInline; }
    const QV_Rect* Rects() const { return fSpilled ? fSpill.data() : fInline; }

    QV_Wnd* fWindow;
    Platform::NativeWindow* fNativeWindow;
    // Null: the DC covers the whole client area.
    QV_Layer* fLayer;
    // The window's client image.
    QV_PixelBuffer fTarget;
    // The clip region: fCount rectangles, inline until they no longer fit.
    QV_Rect fInline[kInlineRects];
    std::vector<QV_Rect> fSpill;
    int32_t fCount;
    bool fSpilled;
};
