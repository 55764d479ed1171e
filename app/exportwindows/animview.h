// AnimView: the export window's picture of the latest frame, dragged about when it is larger.
#pragma once

#include <cstdint>

#include "app/exportwindows/dragimageview.h"

class QV_BaseImage;

class AnimView : public DragImageView {
public:
    // The image is the window's; frame is in the layer's coordinates. A new view centres an
    // image larger than itself.
    AnimView(const QV_BaseImage* image, const QV_Rect& frame);

    void Render() override;

    // Where an image side starts in a view side: offset (clamped first to view + 1 - image ..
    // 0) when the image is more than a pixel longer, else centred.
    static int32_t ImageStart(int32_t viewSide, int32_t imageSide, int32_t& offset);

protected:
    void ClampOffsets() override;

private:
    const QV_BaseImage* fImage;
};
