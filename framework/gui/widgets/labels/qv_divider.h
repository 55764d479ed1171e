// QV_Divider: an engraved horizontal or vertical line that separates groups in a dialog.
#pragma once

#include "framework/gui/widgets/qv_basewidget.h"

// 32 x 2 across, 2 x 32 upright; layouts stretch it along its line.
class QV_Divider : public QV_BaseWidget {
public:
    explicit QV_Divider(bool vertical);

    void Draw(QV_Graphics& graphics) override;

    bool fVertical;
};
