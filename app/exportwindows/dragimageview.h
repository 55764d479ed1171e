// DragImageView: a view that shows an image and lets the mouse drag it about, shared by the
// export window's and the render window's pictures.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_point.h"
#include "framework/gui/qv_view.h"

class DragImageView : public QV_View {
public:
    explicit DragImageView(const QV_Rect& frame);

    // Draws at once.
    void Invalidate() override;
    // A press starts a drag; each move adds the mouse's movement to both offsets, which the
    // subclass then keeps in range, and redraws; the release ends it.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;

    int32_t fHorizontalOffset = 0;
    int32_t fVerticalOffset = 0;
    bool fDragging = false;
    QV_Point fLastMouse;

protected:
    // Brings both offsets into the range the image may be shown at.
    virtual void ClampOffsets() = 0;
};
