// QV_StylePainter: draws the look of the standard widgets from the interface colours; the
// widgets decide their state and hand it over.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_rect.h"

class QV_BaseImage;
class QV_Graphics;

// Every operation draws into a context whose origin is the widget's top-left corner, in the
// context's current font, and leaves the context's colour as it found it.
class QV_StylePainter {
public:
    struct ButtonLook {
        bool sunken = false;
        bool enabled = true;
        // The heavier outline of the button that Return presses.
        bool isDefault = false;
        // The outline in "WidgetMark" instead of "WidgetOutline" (a toggle that is on).
        bool marked = false;
        // A text button's label, or an image button's picture (not owned); the label wins.
        const char* label = nullptr;
        const QV_BaseImage* image = nullptr;
    };
    // A bevelled face between the two button gradients (reversed when sunken), a shadow frame,
    // the outline when enabled, and the label or picture, one pixel down and right when sunken.
    static void DrawButton(QV_Graphics& graphics, const QV_Rect& bounds, const ButtonLook& look);

    struct CheckBoxLook {
        // The side of the square box.
        int32_t boxSize = 0;
        bool on = false;
        bool enabled = true;
        // The inner bevel's colours change places: the box looks pushed in.
        bool pushedIn = false;
        const char* label = nullptr;
    };
    // The box at the left, centred vertically, with its tick when on, and the label right of it.
    static void DrawCheckBox(QV_Graphics& graphics, const QV_Rect& bounds, const CheckBoxLook& look);

    struct ToolTipLook {
        const char* text = nullptr;
        bool twoLines = false;
        const char* firstLine = nullptr;
        const char* secondLine = nullptr;
        int32_t lineHeight = 0;
    };
    // The tip's background, its one centred line or two left-aligned lines, and a frame.
    static void DrawToolTip(QV_Graphics& graphics, const QV_Rect& bounds, const ToolTipLook& look);

    // Where the tick of a check box of that box size runs, with the box's top at boxTop: four
    // corners, the third reaching two pixels beyond the box at its upper right.
    static void CheckMarkCorners(int32_t left, int32_t boxTop, int32_t boxSize, QV_Point corners[4]);
    // The top of a check box's square inside bounds.
    static int32_t CheckBoxTop(const QV_Rect& bounds, int32_t boxSize);
};
