// StylePainter: the look of the widgets, drawn from the interface colours and the widget
// metrics; the widgets keep the behaviour and hand their state over here.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_rect.h"
#include "framework/core/values/rgb_color.h"

class QV_BaseImage;
class QV_Graphics;
class QV_Menu;
class QV_MenuBar;
class QV_ScrollBar;
class QV_Slider;
class QV_Box;
class QV_Divider;
class QV_DynamicText;
class QV_TextList;
struct TextFieldLook;

// Every operation draws in the widget's own coordinates: (0, 0) is its top-left corner.
class StylePainter {
public:
    // Body, arrows, the held track and, while enabled, the thumb with its grip.
    static void PaintScrollBar(QV_Graphics& graphics, const QV_ScrollBar& bar);
    // Tick marks, the groove and the thumb.
    static void PaintSlider(QV_Graphics& graphics, const QV_Slider& slider);
    // The rounded box behind a scrolling view's viewport, framed when asked.
    static void PaintScrollingBox(QV_Graphics& graphics, int32_t width, int32_t height, const rgb_color& background,
                                  bool framed, bool enabled);
    // The rounded background (disabled fields on their own colour), the frame, then the text
    // clipped to the text rectangle with its selection, the composition's underline and the caret.
    static void PaintTextField(QV_Graphics& graphics, const TextFieldLook& look);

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

    // A label's one line in the enabled text colour whatever the widget's state, placed across
    // by the horizontal DrawTextInRect code and centred vertically.
    static void DrawStaticText(QV_Graphics& graphics, const QV_Rect& bounds, const char* text, int32_t alignment);
    // The picture blended by its alpha at the widget's corner; nothing without one.
    static void DrawPicture(QV_Graphics& graphics, const QV_BaseImage* picture);

    struct RadioButtonLook {
        // The circle's diameter.
        int32_t circleSize = 0;
        bool selected = false;
        bool enabled = true;
        // The bevel's colours change places: the circle looks pushed in.
        bool pushedIn = false;
        const char* label = nullptr;
    };
    // The circle at the left, centred vertically, with its dot when selected, and the label.
    static void DrawRadioButton(QV_Graphics& graphics, const QV_Rect& bounds, const RadioButtonLook& look);
    // A push button's face, frames and label (look.image and look.isDefault are not used),
    // with smoothed frames.
    static void DrawShortButton(QV_Graphics& graphics, const QV_Rect& bounds, const ButtonLook& look);
    // The pulsing background, the done part up to the fraction (clamped to 0..1; not a number
    // counts as 0) and the frames.
    static void DrawProgressBar(QV_Graphics& graphics, const QV_Rect& bounds, float progress, const rgb_color& pulse);
    // Where the done part of a progress bar in bounds ends.
    static int32_t ProgressEdge(const QV_Rect& bounds, float progress);
    // The guide lines, the dial and a two-pixel needle at angle radians (0 points right,
    // counter-clockwise); a disabled knob has no outlines and a shadow-coloured needle.
    static void DrawAngleKnob(QV_Graphics& graphics, const QV_Rect& bounds, float angle, bool enabled);

    struct PopupButtonLook {
        const char* label = nullptr;
        // The popup is showing: the face's gradient turns over and the arrow moves down-right.
        bool open = false;
        bool enabled = true;
        int32_t radius = 0;
    };
    // A bevelled face framed like a button, a downward arrow in a square at the right end and
    // the label centred in the room left of it (left-aligned when it does not fit).
    static void DrawPopupButton(QV_Graphics& graphics, const QV_Rect& bounds, const PopupButtonLook& look);
    // A popup dialog's background: a square bevelled box between the button gradients, framed.
    static void DrawPopupBackground(QV_Graphics& graphics, const QV_Rect& bounds);

    // An alert box's background: the whole rectangle as a square bevelled box from
    // "BoxGradient1" at the top to "BoxGradient2" at the bottom.
    static void DrawAlertBackground(QV_Graphics& graphics, const QV_Rect& bounds);

    // A colour swatch: the colour over 8 x 8 squares of itself blended over white and over grey
    // inside a rounded box (plain when opaque), then smoothed frames, the outline when enabled.
    static void DrawColorSwatch(QV_Graphics& graphics, const QV_Rect& bounds, const rgb_color& color, bool enabled);
    // The colour picker's frame around an area: shadow above and left and highlight below and
    // right one pixel outside it, the outline two pixels outside.
    static void DrawSunkenAreaFrame(QV_Graphics& graphics, const QV_Rect& area);

    // A menu over its whole layer: the frame, the grooves between columns, and each item with
    // its highlight (unless the blink hides it), label, shortcut, check mark and submenu arrow.
    static void PaintMenu(QV_Graphics& graphics, const QV_Menu& menu);
    // A menu bar: its bevelled face, the titles, and the open title on its highlight.
    static void PaintMenuBar(QV_Graphics& graphics, const QV_MenuBar& bar);

    // Where the tick of a check box of that box size runs, with the box's top at boxTop: four
    // corners, the third reaching two pixels beyond the box at its upper right.
    static void CheckMarkCorners(int32_t left, int32_t boxTop, int32_t boxSize, QV_Point corners[4]);
    // The top of a check box's square inside bounds.
    static int32_t CheckBoxTop(const QV_Rect& bounds, int32_t boxSize);

    // The framed background left of the bar, then the lines that show, the selected one on a
    // rounded mark while the list is enabled. The bar draws itself.
    static void PaintTextList(QV_Graphics& graphics, const QV_TextList& list);
    // The rounded gradient box under the title's middle, its two-pixel outline with a gap
    // around the title, and the title cut to the box.
    static void PaintBox(QV_Graphics& graphics, const QV_Box& box);
    // Two engraved lines along the middle, 8 pixels short of each end.
    static void PaintDivider(QV_Graphics& graphics, const QV_Divider& divider);
    // The text in its colour, or the disabled colour, centred vertically in the bounds.
    static void PaintDynamicText(QV_Graphics& graphics, const QV_DynamicText& text);
    // Clips to rect (widget coordinates, matrix a plain translation) when any of it lies on
    // the target and answers true; answers false, clip unchanged, when nothing of it does.
    static bool ClipToShown(QV_Graphics& graphics, const QV_Rect& rect);
};
