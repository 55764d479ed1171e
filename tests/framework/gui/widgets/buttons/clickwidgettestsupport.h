// Shared pieces of the tests of clickable widgets (buttons, check boxes, tool bars, tool tips):
// a window of 200 x 150 with the built-in fonts and a plain bottom layer, input driven through
// the window procedure, ticks on the test clock and distinct interface colours to read back.
#pragma once

#include "tests/framework/gui/widgets/widgettestsupport.h"

#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/buttons/qv_tooltip.h"

#include <functional>
#include <string>
#include <vector>

namespace clicktest {

// Keeps every message that reaches it, values and all.
class MessageKeeper : public QV_Handler {
public:
    void HandleMessage(QV_Message* message) override
    {
        fWhats.push_back(message->fWhat);
        int32_t value = 0;
        fRollovers.push_back(message->FindInt("rollover_msg", value) ? value : kNone);
        if (fOnMessage)
            fOnMessage(*message);
    }
    static constexpr int32_t kNone = -99999;
    std::vector<int32_t> fWhats;
    // "rollover_msg" of each message, kNone where it had none.
    std::vector<int32_t> fRollovers;
    std::function<void(QV_Message&)> fOnMessage;
};

class ClickWidgetTest : public windowtest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Blending reads the alpha tables, which the framework's start builds.
        BuildAlphaTables();
        ASSERT_TRUE(CreateBuiltinFonts());
        ResetInterfaceColors();
        // Colours that no two roles share, so that every pixel names what drew it.
        InterfaceColor(IC_WINDOW_BACKGROUND) = rgb_color { 10, 10, 10, 255 };
        InterfaceColor(IC_TEXT) = rgb_color { 1, 2, 3, 255 };
        InterfaceColor(IC_DISABLED_TEXT) = rgb_color { 150, 150, 150, 255 };
        InterfaceColor(IC_WIDGET_OUTLINE) = rgb_color { 200, 0, 0, 255 };
        InterfaceColor(IC_WIDGET_SHADOW) = rgb_color { 0, 0, 120, 255 };
        InterfaceColor(IC_WIDGET_HIGHLIGHT) = rgb_color { 250, 250, 250, 255 };
        InterfaceColor(IC_WIDGET_FILL) = rgb_color { 0, 100, 0, 255 };
        InterfaceColor(IC_WIDGET_MARK) = rgb_color { 255, 0, 255, 255 };
        InterfaceColor(IC_BUTTON_GRADIENT1) = rgb_color { 255, 255, 0, 255 };
        InterfaceColor(IC_BUTTON_GRADIENT2) = rgb_color { 0, 255, 255, 255 };
        InterfaceColor(IC_TOOL_TIP_BACKGROUND) = rgb_color { 255, 255, 200, 255 };
        fWindow = MakeWindow();
        fBottom = viewtest::PlacedLayer(QV_Rect(0, 0, 199, 149));
        fWindow->AddLayer(fBottom);
    }
    void TearDown() override
    {
        SuppressToolTips = false;
        WindowTest::TearDown();
        ResetInterfaceColors();
        DeleteFonts();
    }

    void Move(int32_t x, int32_t y) { Send(Platform::NATIVE_MOUSE_MOVED, x, y); }
    void Press(int32_t x, int32_t y) { Send(Platform::NATIVE_MOUSE_DOWN, x, y); }
    void Release(int32_t x, int32_t y) { Send(Platform::NATIVE_MOUSE_UP, x, y); }
    void Click(int32_t x, int32_t y)
    {
        Press(x, y);
        Release(x, y);
        // Far enough in time that the next press is no double click.
        windowtest::Advance(1.0f);
    }
    void Send(Platform::NativeEventKind kind, int32_t x, int32_t y)
    {
        fWindow->WindowProcedure(Mouse(kind, x, y));
    }
    // The test clock moves on and every timer that is due ticks.
    static void Tick(float seconds)
    {
        windowtest::Advance(seconds);
        QV_Wnd::SendDueTicks();
    }

    // The bottom layer's pixel, in window coordinates.
    rgb_color Pixel(int32_t x, int32_t y) const
    {
        QV_PixelBuffer pixels;
        fBottom->BackImage().GetPixelBuffer(pixels);
        return GetImagePixel(pixels, x, y);
    }

    static QV_Font* PlainFont() { return InterfaceFont(FONT_ROLE_PLAIN); }
    static QV_Font* LargeFont() { return LargeInterfaceFont(FONT_ROLE_PLAIN); }

    QV_Wnd* fWindow = nullptr;
    QV_Layer* fBottom = nullptr;
};

inline bool SameColor(const rgb_color& a, const rgb_color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

inline std::string Describe(const rgb_color& color)
{
    return std::to_string(color.r) + "," + std::to_string(color.g) + "," + std::to_string(color.b) + "," +
           std::to_string(color.a);
}

} // namespace clicktest
