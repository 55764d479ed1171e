// QV_DynamicText: a one-line label whose text the program changes while its dialog is open
// (numbers, times, status).
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/core/values/rgb_color.h"
#include "framework/gui/widgets/qv_basewidget.h"

// The size is fixed at construction from the first text: later, longer texts are cut at the
// widget's edge. Every SetValue redraws at once.
class QV_DynamicText : public QV_BaseWidget {
public:
    // Width: the text's width + 4, or minimumWidth when that is larger; height
    // StandardWidgetHeight. alignment is DrawTextInRect's horizontal code.
    QV_DynamicText(const char* text, int32_t minimumWidth, int32_t alignment);

    void SetValue(const char* text);
    // "%ld".
    void SetValue(int32_t value);
    // "%0.2f".
    void SetValue(float value);

    // With fClickable a release over the text sends fMessage.
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void Draw(QV_Graphics& graphics) override;

    QV_String fText;
    int32_t fAlignment;
    bool fClickable;
    int32_t fMessage;
    // "Text" at construction.
    rgb_color fColor;
};
