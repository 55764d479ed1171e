// QV_StaticText: a one-line text label of dialogs and palettes.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/gui/widgets/qv_basewidget.h"

// A label reads the same enabled or not: it is drawn in the enabled text colour always.
class QV_StaticText : public QV_BaseWidget {
public:
    // The text's width in the interface font + 4, by StandardWidgetHeight.
    explicit QV_StaticText(const char* text);
    ~QV_StaticText() override;

    void Draw(QV_Graphics& graphics) override;

    QV_String fText;
    // The horizontal DrawTextInRect code: 0 from the left edge. Owners set it directly.
    int32_t fAlignment;
};
