// The timeline drawn into a window layer's back image at a fixed size with known interface
// colours, and the pixel reads the drawing tests compare.
#pragma once

#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

#include "app/palettes/timelinewnd.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/qv_layer.h"
#include "tests/app/mainlayer/mainlayerrun.h"

namespace timelinetest {

constexpr rgb_color kBackground{ 200, 200, 200, 255 };
constexpr rgb_color kText{ 0, 0, 255, 255 };
constexpr rgb_color kDisabledText{ 100, 100, 100, 255 };
constexpr rgb_color kSelectedText{ 250, 250, 0, 255 };
constexpr rgb_color kOutline{ 10, 10, 10, 255 };
constexpr rgb_color kFill{ 180, 180, 180, 255 };
constexpr rgb_color kShadow{ 120, 120, 120, 255 };
constexpr rgb_color kGradient1{ 60, 60, 60, 255 };
constexpr rgb_color kGradient2{ 160, 160, 160, 255 };
constexpr rgb_color kTextBackground{ 240, 240, 220, 255 };
constexpr rgb_color kSelection{ 90, 160, 90, 255 };
constexpr rgb_color kRed{ 255, 0, 0, 255 };

// A running main window with the built-in fonts, so text draws the same everywhere.
using DrawRun = test::MainLayerRun;

// Sets the colours above; the defaults come back afterwards.
struct Theme {
    Theme()
    {
        const struct {
            int32_t index;
            rgb_color color;
        } colors[] = {
            { IC_WINDOW_BACKGROUND, kBackground }, { IC_TEXT, kText },
            { IC_DISABLED_TEXT, kDisabledText },   { IC_SELECTED_TEXT, kSelectedText },
            { IC_WIDGET_OUTLINE, kOutline },       { IC_WIDGET_FILL, kFill },
            { IC_WIDGET_SHADOW, kShadow },         { IC_BUTTON_GRADIENT1, kGradient1 },
            { IC_BUTTON_GRADIENT2, kGradient2 },   { IC_TEXT_BACKGROUND, kTextBackground },
            { IC_SELECTION, kSelection },
        };
        for (const auto& entry : colors)
            InterfaceColor(entry.index) = entry.color;
    }
    ~Theme() { ResetInterfaceColors(); }
};

inline bool Same(const rgb_color& a, const rgb_color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

inline ::testing::AssertionResult IsColor(const rgb_color& found, const rgb_color& expected)
{
    if (Same(found, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << int(found.r) << ", " << int(found.g) << ", " << int(found.b)
                                         << ") instead of (" << int(expected.r) << ", " << int(expected.g) << ", "
                                         << int(expected.b) << ")";
}

// A timeline on a layer of its own, at (0, 0) and the given size.
struct Drawn {
    Drawn(KavoWnd& window, KavoDoc* document, int32_t width = 640, int32_t height = 300)
    {
        layer.Resize(height, width);
        timeline = new TimelineWnd(&window, document);
        layer.AddView(timeline);
        timeline->MoveTo(0, 0);
        timeline->SetSize(width, height);
    }
    rgb_color At(int32_t x, int32_t y)
    {
        QV_PixelBuffer pixels;
        if (layer.BackImage().GetPixelBuffer(pixels) != 0 || !pixels.Contains(x, y))
            return rgb_color{ 1, 2, 3, 0 };
        const uint8_t* p = pixels.PixelAt(x, y);
        return rgb_color{ p[2], p[1], p[0], p[3] };
    }
    // Columns from left to right that hold a pixel the test accepts between the rows.
    template <typename Accept>
    int32_t ColumnsWhere(Accept accept, int32_t left, int32_t right, int32_t top, int32_t bottom)
    {
        int32_t columns = 0;
        for (int32_t x = left; x <= right; ++x) {
            for (int32_t y = top; y <= bottom; ++y) {
                if (accept(At(x, y))) {
                    ++columns;
                    break;
                }
            }
        }
        return columns;
    }
    int32_t RulerTop() const { return timeline->ButtonBarHeight(); }
    int32_t RulerBottom() const { return timeline->ButtonBarHeight() + timeline->RulerHeight() - 1; }
    int32_t KeyTop() const { return RulerBottom() + 1; }
    int32_t X(int32_t frame) const { return timeline->FrameX(frame, 0); }

    QV_Layer layer;
    // The layer owns it.
    TimelineWnd* timeline = nullptr;
};

// Whether every opaque pixel of the picture stands at (left, top).
inline ::testing::AssertionResult ShowsPicture(Drawn& drawn, const QV_BaseImage* picture, int32_t left, int32_t top)
{
    QV_PixelBuffer pixels;
    if (!picture || picture->GetPixelBuffer(pixels) != 0)
        return ::testing::AssertionFailure() << "no picture";
    int32_t opaque = 0;
    for (int32_t y = 0; y < pixels.height; ++y) {
        for (int32_t x = 0; x < pixels.width; ++x) {
            const uint8_t* p = pixels.PixelAt(x, y);
            if (p[3] != 255)
                continue;
            ++opaque;
            const rgb_color expected{ p[2], p[1], p[0], 255 };
            if (!Same(drawn.At(left + x, top + y), expected))
                return ::testing::AssertionFailure() << "differs at " << x << ", " << y;
        }
    }
    if (opaque == 0)
        return ::testing::AssertionFailure() << "no opaque pixel to compare";
    return ::testing::AssertionSuccess();
}

} // namespace timelinetest
