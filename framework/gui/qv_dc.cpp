// QV_DC: the clip region as a list of disjoint rectangles over the window's client image.
#include "framework/gui/qv_dc.h"

#include "framework/graphics/filters/imagecopy.h"
#include "framework/gui/qv_layer.h"
#include "framework/gui/qv_wnd.h"

QV_DC::QV_DC(QV_Wnd* window, QV_Layer* layer)
    : fWindow(window)
    , fNativeWindow(window ? window->NativeHandle() : nullptr)
    , fLayer(layer)
    , fCount(0)
    , fSpilled(false)
{
    if (fWindow)
        fTarget = fWindow->ClientPixels();
    const QV_Rect client(0, 0, fTarget.width - 1, fTarget.height - 1);
    SetRegion(fLayer ? fLayer->Frame() : client);
    RemoveLayersAbove();
    // The program's default palette would be selected here; a true-colour client image has
    // no use for one.
}

QV_DC::~QV_DC() = default;

void QV_DC::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    SetRegion(QV_Rect(left, top, right, bottom));
    RemoveLayersAbove();
}

void QV_DC::ExcludeRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    Subtract(QV_Rect(left, top, right, bottom));
}

void QV_DC::CopyPixels(const QV_PixelBuffer& pixels, int32_t x, int32_t y)
{
    if (!fWindow || !fTarget.pixels || !pixels.pixels || pixels.bytesPerPixel != fTarget.bytesPerPixel)
        return;
    QV_Rect placed(x, y, x + pixels.width - 1, y + pixels.height - 1);
    if (!placed.Intersect(QV_Rect(0, 0, fTarget.width - 1, fTarget.height - 1)))
        return;
    bool changed = false;
    QV_Rect changedArea;
    for (int32_t i = 0; i < fCount; ++i) {
        QV_Rect part = Rects()[i];
        if (!part.Intersect(placed))
            continue;
        QV_PixelBuffer from;
        if (PixelBufferRect(part.left - x, part.top - y, part.right - x, part.bottom - y, false, pixels, from) != 0)
            continue;
        CopyImageRect(from, fTarget, part.left, part.top);
        if (changed) {
            changedArea.Union(part);
        } else {
            changedArea = part;
            changed = true;
        }
    }
    if (changed)
        fWindow->ClientChanged(changedArea);
}

void QV_DC::RemoveLayersAbove()
{
    if (!fWindow)
        return;
    // Without a layer every layer lies above the DC.
    int32_t index = 0;
    for (int32_t i = 1; fLayer && i <= fWindow->CountLayers(); ++i) {
        if (fWindow->LayerAt(i) == fLayer)
            index = i;
    }
    if (fLayer && index == 0)
        return;
    for (int32_t i = index + 1; i <= fWindow->CountLayers() && fCount > 0; ++i)
        Subtract(fWindow->LayerAt(i)->Frame());
}

void QV_DC::SetRegion(const QV_Rect& rect)
{
    fCount = 0;
    fSpilled = false;
    fSpill.clear();
    QV_Rect ordered = rect;
    ordered.Normalize();
    Append(ordered);
}

void QV_DC::Subtract(const QV_Rect& cut)
{
    QV_Rect ordered = cut;
    ordered.Normalize();
    // Each rectangle that meets the cut is replaced by what is left of it: up to four strips
    // above, below, left and right of the overlap. The first strip takes the old place, the
    // others go to the end, beyond the rectangles still to be visited; a rectangle with nothing
    // left is marked empty (left > right) and squeezed out at the end.
    const int32_t visited = fCount;
    bool emptied = false;
    for (int32_t i = 0; i < visited; ++i) {
        const QV_Rect rect = Rects()[i];
        QV_Rect overlap = ordered;
        if (!overlap.Intersect(rect))
            continue;
        QV_Rect strips[4];
        int32_t count = 0;
        if (overlap.top > rect.top)
            strips[count++] = QV_Rect(rect.left, rect.top, rect.right, overlap.top - 1);
        if (overlap.bottom < rect.bottom)
            strips[count++] = QV_Rect(rect.left, overlap.bottom + 1, rect.right, rect.bottom);
        if (overlap.left > rect.left)
            strips[count++] = QV_Rect(rect.left, overlap.top, overlap.left - 1, overlap.bottom);
        if (overlap.right < rect.right)
            strips[count++] = QV_Rect(overlap.right + 1, overlap.top, rect.right, overlap.bottom);
        if (count == 0) {
            Rects()[i] = QV_Rect(1, 0, 0, 0);
            emptied = true;
            continue;
        }
        Rects()[i] = strips[0];
        for (int32_t s = 1; s < count; ++s)
            Append(strips[s]);
    }
    if (!emptied)
        return;
    QV_Rect* rects = Rects();
    int32_t kept = 0;
    for (int32_t i = 0; i < fCount; ++i) {
        if (rects[i].left <= rects[i].right)
            rects[kept++] = rects[i];
    }
    fCount = kept;
    if (fSpilled)
        fSpill.resize(static_cast<size_t>(kept));
}

void QV_DC::Append(const QV_Rect& rect)
{
    if (!fSpilled && fCount < kInlineRects) {
        fInline[fCount++] = rect;
        return;
    }
    if (!fSpilled) {
        fSpill.assign(fInline, fInline + fCount);
        fSpilled = true;
    }
    fSpill.push_back(rect);
    ++fCount;
}
