// StylePainter: the look of the widgets, drawn from the interface colours and the widget
// metrics; the widgets keep the behaviour and hand their state over here.
#pragma once

#include <cstdint>

#include "framework/core/values/rgb_color.h"

class QV_Graphics;
class QV_ScrollBar;
class QV_Slider;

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
};
