// Shared pieces of the widget tests: a widget that logs its paints and fills itself, a handler
// that keeps what reaches it, and a layer background whose every pixel names its place.
#pragma once

#include "framework/core/records/qv_message.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/gui/widgets/qv_basewidget.h"
#include "tests/framework/gui/viewtestsupport.h"

#include <string>
#include <vector>

namespace widgettest {

using viewtest::Log;

// Logs "<name> draw"; fills its whole rectangle with fColor unless that is transparent.
class ProbeWidget : public QV_BaseWidget {
public:
    ProbeWidget(Log* log, const char* name, const QV_Rect& frame, bool caches = true,
                int32_t follow = FOLLOW_LEFT | FOLLOW_TOP)
        : QV_BaseWidget(follow, caches), fLog(log), fName(name)
    {
        MoveTo(frame.left, frame.top);
        SetSizeQuietly(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
    }

    void Draw(QV_Graphics& graphics) override
    {
        fLog->push_back(fName + " draw");
        fFontSeen = graphics.fFont;
        fToleranceSeen = graphics.fBezierTolerance;
        // What lies under the widget's corner when Draw starts (the target starts at the
        // visible part's corner).
        fCornerSeen = viewtest::PixelAt(graphics.fTarget, 0, 0);
        if (fColor.a != 0) {
            graphics.SetColor(fColor);
            graphics.FillRect(0, 0, Width() - 1, Height() - 1);
        }
    }
    void HandleMessage(QV_Message* message) override
    {
        fLog->push_back(fName + " message " + std::to_string(message->fWhat));
        QV_BaseWidget::HandleMessage(message);
    }

    rgb_color fColor { 0, 0, 0, 0 };
    QV_Font* fFontSeen = nullptr;
    float fToleranceSeen = 0.0f;
    uint32_t fCornerSeen = 0;

private:
    Log* fLog;
    std::string fName;
};

class Recorder : public QV_Handler {
public:
    void HandleMessage(QV_Message* message) override { fWhats.push_back(message->fWhat); }
    std::vector<int32_t> fWhats;
};

// Red is the x and green the y of the pixel in the layer.
inline rgb_color PatternColor(int32_t x, int32_t y)
{
    return rgb_color { static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0x80, 255 };
}

inline void FillPattern(QV_Layer* layer)
{
    QV_PixelBuffer pixels;
    layer->BackImage().GetPixelBuffer(pixels);
    for (int32_t y = 0; y < pixels.height; ++y) {
        for (int32_t x = 0; x < pixels.width; ++x)
            FillImageRect(pixels, PatternColor(x, y), x, y, x, y);
    }
}

} // namespace widgettest
