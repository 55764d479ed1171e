// Shared pieces of the menu tests: a window with the built-in fonts and a bottom layer that
// notes when it is asked to prepare its menus, distinct interface colours for the menu roles,
// and helpers that read the menus' pixels and drive input in window coordinates.
#pragma once

#include "tests/framework/gui/widgets/buttons/clickwidgettestsupport.h"

#include "framework/gui/eventcodes.h"
#include "framework/gui/menus/qv_menu.h"

#include <functional>
#include <string>
#include <vector>

namespace menutest {

// A plain layer that notes every PrepareMenus and every message that reaches it.
class MenuLayer : public QV_Layer {
public:
    void PrepareMenus() override
    {
        ++fPrepared;
        if (fOnPrepare)
            fOnPrepare();
    }
    void HandleMessage(QV_Message* message) override { fWhats.push_back(message->fWhat); }

    int32_t fPrepared = 0;
    std::function<void()> fOnPrepare;
    std::vector<int32_t> fWhats;
};

class MenuTest : public clicktest::ClickWidgetTest {
protected:
    void SetUp() override
    {
        ClickWidgetTest::SetUp();
        InterfaceColor(IC_SELECTION) = rgb_color { 255, 128, 0, 255 };
        InterfaceColor(IC_SELECTED_TEXT) = rgb_color { 90, 0, 90, 255 };
        // The bottom layer becomes one that notes PrepareMenus.
        fWindow->RemoveLayer(fBottom);
        delete fBottom;
        fLayer = new MenuLayer;
        fBottom = viewtest::PlacedLayer(QV_Rect(0, 0, 199, 149), fLayer);
        fWindow->AddLayer(fBottom);
    }

    // The client area becomes width x height; the bottom layer follows.
    void SizeClient(int32_t width, int32_t height)
    {
        fWindow->SetClientSize(width, height);
        fBottom->MoveTo(0, 0);
        fBottom->Resize(height, width);
    }

    // "Item 0", "Item 1", ... with codes 100, 101, ...
    static QV_Menu* NumberedMenu(const char* title, int32_t count)
    {
        QV_Menu* menu = new QV_Menu(title);
        for (int32_t i = 0; i < count; ++i)
            menu->AddItem(("Item " + std::to_string(i)).c_str(), 0, 100 + i, 0);
        return menu;
    }

    // The middle of the item in window coordinates.
    static QV_Point ItemPoint(const QV_Menu* menu, int32_t index)
    {
        const QV_Rect rect = menu->ItemRect(index);
        return QV_Point(menu->Frame().left + (rect.left + rect.right) / 2,
                        menu->Frame().top + (rect.top + rect.bottom) / 2);
    }
    void MoveTo(const QV_Point& point) { Move(point.x, point.y); }
    void PressAt(const QV_Point& point) { Press(point.x, point.y); }
    void ReleaseAt(const QV_Point& point) { Release(point.x, point.y); }

    // The menu's own pixel (menu coordinates).
    static rgb_color MenuPixel(QV_Menu* menu, int32_t x, int32_t y)
    {
        QV_PixelBuffer pixels;
        menu->BackImage().GetPixelBuffer(pixels);
        return GetImagePixel(pixels, x, y);
    }
    // Whether the item shows its highlight: a pixel inside its rectangle clear of text and marks.
    static bool ShowsHighlight(QV_Menu* menu, int32_t index)
    {
        const QV_Rect rect = menu->ItemRect(index);
        return clicktest::SameColor(MenuPixel(menu, rect.left + 3, rect.top + 2), InterfaceColor(IC_SELECTION));
    }
    // Ticks the blink on, one step at a time, noting after each whether the highlight shows.
    static std::vector<bool> BlinkSteps(QV_Menu* menu, int32_t index, int32_t steps)
    {
        std::vector<bool> shown;
        for (int32_t i = 0; i < steps; ++i) {
            Tick(QV_Menu::kBlinkSeconds);
            shown.push_back(ShowsHighlight(menu, index));
        }
        return shown;
    }

    static QV_Font* MenuFont(bool large) { return large ? LargeFont() : PlainFont(); }

    MenuLayer* fLayer = nullptr;
};

} // namespace menutest
