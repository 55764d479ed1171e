// QV_StaticPicture: a picture in a dialog or palette, with an optional tool tip and an optional
// web link that a click opens.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/gui/widgets/qv_basewidget.h"
#include "framework/gui/widgets/buttons/qv_tooltip.h"

class QV_BaseImage;

// Without a web address the picture takes no clicks: presses and releases go on to its parent.
// With one, a release inside hands the address to the browser, which takes only well-formed
// http and https addresses.
class QV_StaticPicture : public QV_BaseWidget {
public:
    // The picture's size; the picture is not owned. An empty tool-tip text shows no tip.
    QV_StaticPicture(QV_BaseImage* image, const char* toolTipText);
    ~QV_StaticPicture() override;

    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    // With no mouse button held, shows the tip at once.
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void Draw(QV_Graphics& graphics) override;

    // Not owned.
    QV_BaseImage* fImage;
    QV_String fToolTipText;
    // Empty: no link. Owners set it directly.
    QV_String fUrl;
    // Shows without delay.
    QV_ToolTip fToolTip;
};
