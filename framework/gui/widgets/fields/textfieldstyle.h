// What a text field laid out, handed to StylePainter::PaintTextField to be painted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/values/qv_rect.h"

// View coordinates throughout; byte offsets into each line's text.
struct TextFieldLook {
    struct Line {
        std::string text;
        // Where the pen starts: a one-line field centres the text on penY, lines hang from it.
        int32_t x = 0;
        int32_t penY = 0;
        // The band a selection fills.
        int32_t bandTop = 0;
        int32_t bandBottom = 0;
        // Selected part; none when equal.
        int32_t selectionStart = 0;
        int32_t selectionEnd = 0;
    };

    QV_Rect bounds;
    QV_Rect textRect;
    int32_t radius = 1;
    bool enabled = true;
    bool focused = false;
    bool oneLine = true;
    std::vector<Line> lines;
    // The caret, two pixels wide from caretTop to caretBottom.
    bool caretShown = false;
    int32_t caretX = 0;
    int32_t caretTop = 0;
    int32_t caretBottom = 0;
    // An input method's composition is underlined.
    bool underlined = false;
    int32_t underlineLeft = 0;
    int32_t underlineRight = 0;
    int32_t underlineY = 0;
};
