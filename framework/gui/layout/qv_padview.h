// QV_PadView: an empty view of a fixed size that pads a layout.
#pragma once

#include <cstdint>

#include "framework/gui/qv_view.h"

// Its fixed size answers for the smallest, preferred and largest size alike.
class QV_PadView : public QV_View {
public:
    // Follows left and top; sized at once.
    QV_PadView(int32_t width, int32_t height);

    QV_Point MinSize() override;
    QV_Point PreferredSize() override;
    QV_Point MaxSize() override;

private:
    int32_t fPadWidth;
    int32_t fPadHeight;
};
