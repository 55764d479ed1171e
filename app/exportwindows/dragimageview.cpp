// DragImageView: the drag that moves a picture larger than its view.
#include "app/exportwindows/dragimageview.h"

// Adds up mouse movement into the two image offsets while a drag is on, has the subclass clamp
// them after each step, and redraws at once through its own Invalidate.
DragImageView::DragImageView(const QV_Rect& frame)
    : QV_View(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
{
    fFrame = frame;
}

void DragImageView::Invalidate()
{
    Render();
    QV_View::Invalidate();
}

void DragImageView::MouseDown(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    fDragging = true;
    fLastMouse = QV_Point(x, y);
}

void DragImageView::MouseMoved(int32_t x, int32_t y, int32_t, QV_Message*)
{
    if (!fDragging)
        return;
    fHorizontalOffset += x - fLastMouse.x;
    fVerticalOffset += y - fLastMouse.y;
    // Each step counts from the previous event, so movement is never added twice.
    fLastMouse = QV_Point(x, y);
    ClampOffsets();
    Invalidate();
}

void DragImageView::MouseUp(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    fDragging = false;
}
