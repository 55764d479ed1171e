// StatusBar: the main layer's help and information line.
#pragma once

#include "framework/core/text/qv_string.h"
#include "framework/gui/qv_view.h"

class StatusBar : public QV_View {
public:
    // Placed at the rectangle, following left and right, and the bottom when it lies at the
    // bottom, else the top.
    StatusBar(bool bottom, const QV_Rect& rect);

    // Stores the information text and draws the bar.
    void SetInfoText(const char* text);
    // Grey with a dark outline and a rounded inner frame; the information text right-aligned,
    // the help text left-aligned and cut off before it.
    void Draw();
    void Render() override;

    // Left and right.
    QV_String fHelpText;
    QV_String fInfoText;
};
