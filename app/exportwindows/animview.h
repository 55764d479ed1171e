// AnimView: the export window's picture of the latest frame, dragged about when it is larger.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_point.h"
#include "framework/gui/qv_view.h"

class QV_BaseImage;

class AnimView : public QV_View {
public:
    // The image is the window's; frame is in the layer's coordinates. A new view centres an
    // image larger than itself.
    AnimView(const QV_BaseImage* image, const QV_Rect& frame);

    // Draws at once.
    void Invalidate() override;
    void Render() override;
    // Dragging moves an image larger than the view.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;

    // Where an image side starts in a view side: offset (clamped first to view + 1 - image ..
    // 0) when the image is more than a pixel longer, else centred.
    static int32_t ImageStart(int32_t viewSide, int32_t imageSide, int32_t& offset);

    int32_t fHorizontalOffset;
    int32_t fVerticalOffset;
    bool fDragging = false;
    QV_Point fLastMouse;

private:
    const QV_BaseImage* fImage;
};
