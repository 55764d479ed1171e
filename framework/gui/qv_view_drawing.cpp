// QV_View: the view's share of its layer's back image, the graphics context aimed at it, copies
// to the screen and the cursor.
#include "framework/gui/qv_view.h"

#include "framework/gui/qv_wnd.h"

bool QV_View::VisibleRect(QV_Rect& visible) const
{
    QV_Layer* layer = FindLayer();
    if (!layer)
        return false;
    // Walk up, cutting the frame to each ancestor's bounds and moving it into that
    // ancestor's parent's coordinates, until it is in layer coordinates.
    QV_Rect rect = fFrame;
    for (const QV_View* parent = fParent; parent; parent = parent->fParent) {
        if (!rect.Intersect(parent->Bounds()))
            return false;
        rect.left += parent->fFrame.left;
        rect.top += parent->fFrame.top;
        rect.right += parent->fFrame.left;
        rect.bottom += parent->fFrame.top;
    }
    if (!rect.Intersect(layer->Bounds()))
        return false;
    visible = rect;
    return true;
}

const QV_PixelBuffer* QV_View::LayerImage()
{
    QV_Rect visible;
    if (!VisibleRect(visible))
        return nullptr;
    QV_PixelBuffer back;
    if (FindLayer()->BackImage().GetPixelBuffer(back) != 0)
        return nullptr;
    if (PixelBufferRect(visible.left, visible.top, visible.right, visible.bottom, false, back, fViewImage) != 0)
        return nullptr;
    return &fViewImage;
}

QV_Graphics* QV_View::PrepareGraphics()
{
    QV_Rect visible;
    if (!LayerImage() || !VisibleRect(visible))
        return nullptr;
    QV_Layer* layer = FindLayer();
    if (!layer->AimGraphics(fViewImage))
        return nullptr;
    // The image starts at the visible part's corner; the view's own corner may lie further up
    // or left, outside it.
    const QV_Rect rect = WindowRect();
    QV_Graphics& graphics = layer->Graphics();
    graphics.Translate(static_cast<float>(rect.left - visible.left), static_cast<float>(rect.top - visible.top));
    return &graphics;
}

void QV_View::Invalidate()
{
    InvalidateRect(Bounds());
}

void QV_View::InvalidateRect(const QV_Rect& rect)
{
    QV_Layer* layer = FindLayer();
    if (!layer)
        return;
    const QV_Rect inLayer = RectToLayer(rect);
    layer->InvalidateRect(inLayer.left, inLayer.top, inLayer.right, inLayer.bottom);
}

void QV_View::SetCursor(QV_Cursor* cursor)
{
    fCursor = cursor;
    QV_Wnd* window = Window();
    if (!window)
        return;
    if (Bounds().Contains(WindowToLocal(window->MousePosition())))
        ApplyCursorToWindow(cursor);
}
