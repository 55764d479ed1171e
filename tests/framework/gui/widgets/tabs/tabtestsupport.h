// Shared pieces of the tab bar and tab view tests: the large interface font at a chosen ascent,
// distinct interface colours, and a parent view that keeps the presses and messages it gets.
#pragma once

#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/interfacecolors.h"
#include "tests/framework/gui/viewtestsupport.h"
#include "tests/framework/gui/windowtestsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabtest {

const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const rgb_color kHighlight { 250, 10, 10, 255 };
const rgb_color kTabBackground { 10, 250, 10, 255 };
const rgb_color kGradient { 10, 10, 250, 255 };
const rgb_color kShadow { 90, 90, 90, 255 };
const rgb_color kOutline { 30, 30, 30, 255 };
const rgb_color kBackground { 200, 200, 200, 255 };

// Keeps the presses that reach it from its children and the messages they send.
class ParentView : public QV_View {
public:
    void MouseDown(int32_t x, int32_t y, int32_t, int32_t, QV_Message*) override
    {
        fPresses.push_back(std::to_string(x) + "," + std::to_string(y));
    }
    void HandleMessage(QV_Message* message) override { fMessages.push_back(message->fWhat); }
    std::vector<std::string> fPresses;
    std::vector<int32_t> fMessages;
};

class TabTest : public windowtest::WindowTest {
protected:
    void SetUp() override
    {
        windowtest::WindowTest::SetUp();
        ASSERT_TRUE(StartFreeType());
        UseLargeFontOfAscent(11);
        InterfaceColor(IC_WIDGET_HIGHLIGHT) = kHighlight;
        InterfaceColor(IC_TAB_BACKGROUND) = kTabBackground;
        for (int32_t index : { IC_BUTTON_GRADIENT1, IC_BUTTON_GRADIENT2, IC_TAB_GRADIENT1, IC_TAB_GRADIENT2 })
            InterfaceColor(index) = kGradient;
        InterfaceColor(IC_WIDGET_SHADOW) = kShadow;
        InterfaceColor(IC_WIDGET_OUTLINE) = kOutline;
        InterfaceColor(IC_WINDOW_BACKGROUND) = kBackground;
    }
    void TearDown() override
    {
        windowtest::WindowTest::TearDown();
        ResetInterfaceColors();
        DeleteFonts();
        StopFreeType();
    }

    // The large interface font (the bold role) becomes a face whose ascent is exactly the value.
    static void UseLargeFontOfAscent(int32_t ascent)
    {
        QV_Font* face = QV_Font::OpenTrueType(kDejaVuSans, 0);
        ASSERT_NE(face, nullptr);
        for (int32_t pixels = 1; pixels <= 100 && face->Ascent() != ascent; ++pixels)
            face->SetPixelSize(pixels);
        ASSERT_EQ(face->Ascent(), ascent);
        ReplaceFontSlot(2, face);
        PointInterfaceFont(FONT_ROLE_BOLD, 2);
    }

    static int32_t LabelWidth(const char* label) { return FontSlot(2)->TextWidth(label); }

    // Views on windows log here: the windows go at tear-down, after the test's own locals.
    viewtest::Log fViewLog;
};

} // namespace tabtest
