// QV_Box: a titled, rounded frame around one child view, usually the layout of one group of
// a dialog's controls.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/gui/widgets/qv_basewidget.h"

// The child sits 8 pixels in from the sides and the bottom and below the title; with no child
// or several the box lays out like a plain view. Titles are drawn in the large interface font.
class QV_Box : public QV_BaseWidget {
public:
    explicit QV_Box(const char* title);

    QV_Point PreferredSize() override;
    // The child lays itself out, then the box takes its preferred size around it.
    void Layout() override;
    // After the box was resized: the child fills the room inside the frame.
    void ArrangeChildren() override;
    void Draw(QV_Graphics& graphics) override;

    // The box font's ascent and the title's width in it; 0 without a font.
    int32_t TitleAscent() const;
    int32_t TitleWidth() const;

    QV_String fTitle;

private:
    // The one child the box frames; null with none or several.
    QV_View* OnlyChild() const;
};
