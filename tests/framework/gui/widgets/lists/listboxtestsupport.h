// Shared pieces of the text list, box, divider and dynamic text tests: the clickable-widget
// window with TrueType interface fonts of chosen sizes and distinct colours for the roles
// these widgets add.
#pragma once

#include "tests/framework/gui/widgets/buttons/clickwidgettestsupport.h"

#include <cstdlib>
#include <initializer_list>

namespace listboxtest {

const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const rgb_color kTextBackground { 240, 240, 230, 255 };
const rgb_color kSelection { 40, 90, 200, 255 };
const rgb_color kSelectedText { 255, 255, 254, 255 };
const rgb_color kBoxOutline { 60, 0, 60, 255 };
const rgb_color kBoxGradient { 180, 200, 160, 255 };

class ListBoxTest : public clicktest::ClickWidgetTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartFreeType());
        clicktest::ClickWidgetTest::SetUp();
        // The plain font's line height is 16 and the large font's ascent 11, the sizes the
        // worked examples of these widgets use.
        UseFontInSlot(1, [](QV_Font* font) { return font->LineHeight() == 16; });
        UseFontInSlot(1 + kLargeSlotOffset, [](QV_Font* font) { return font->Ascent() == 11; });
        InterfaceColor(IC_TEXT_BACKGROUND) = kTextBackground;
        InterfaceColor(IC_SELECTION) = kSelection;
        InterfaceColor(IC_SELECTED_TEXT) = kSelectedText;
        InterfaceColor(IC_BOX_OUTLINE) = kBoxOutline;
        InterfaceColor(IC_BOX_GRADIENT1) = kBoxGradient;
        InterfaceColor(IC_BOX_GRADIENT2) = kBoxGradient;
    }
    void TearDown() override
    {
        clicktest::ClickWidgetTest::TearDown();
        StopFreeType();
    }

    // The slot gets a DejaVu face at the first pixel size that satisfies the test.
    template <typename Fits>
    static void UseFontInSlot(int32_t slot, Fits fits)
    {
        QV_Font* face = QV_Font::OpenTrueType(kDejaVuSans, 0);
        ASSERT_NE(face, nullptr);
        bool found = false;
        for (int32_t pixels = 1; pixels <= 100 && !found; ++pixels) {
            face->SetPixelSize(pixels);
            found = fits(face);
        }
        ReplaceFontSlot(slot, face);
        ASSERT_TRUE(found) << "no size fits in slot " << slot;
    }

    // How many pixels of the bottom layer in the rectangle (window coordinates) have the colour.
    int32_t CountColor(const QV_Rect& rect, const rgb_color& color) const
    {
        int32_t count = 0;
        for (int32_t y = rect.top; y <= rect.bottom; ++y) {
            for (int32_t x = rect.left; x <= rect.right; ++x)
                count += clicktest::SameColor(Pixel(x, y), color) ? 1 : 0;
        }
        return count;
    }
    // Pixels whose colour is near none of the plain colours: text, which is anti-aliased, and
    // smoothed outlines show up here.
    int32_t CountInk(const QV_Rect& rect, std::initializer_list<rgb_color> plain) const
    {
        int32_t count = 0;
        for (int32_t y = rect.top; y <= rect.bottom; ++y) {
            for (int32_t x = rect.left; x <= rect.right; ++x) {
                bool isPlain = false;
                for (const rgb_color& color : plain)
                    isPlain = isPlain || Near(Pixel(x, y), color);
                count += isPlain ? 0 : 1;
            }
        }
        return count;
    }
    // Smoothed shapes drawn over each other come within a few steps of their colour.
    static bool Near(const rgb_color& a, const rgb_color& b, int32_t tolerance = 8)
    {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }
};

} // namespace listboxtest
