// Shared pieces of the colour swatch and colour picker tests: finding the picker that a swatch
// opened, a picker that runs a script once it is placed, a handler that keeps the colours it
// hears, and input injected into the picker's window in order with posted checks.
#pragma once

#include "tests/framework/gui/dialogs/dialogtestsupport.h"

#include "framework/gui/dialogs/colorpickerareas.h"
#include "framework/gui/dialogs/qv_colorpicker.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"

#include <functional>
#include <string>
#include <vector>

namespace pickertest {

using namespace dialogtest;

// Keeps the code and the "color" of every message that reaches it.
class ColorKeeper : public QV_Handler {
public:
    void HandleMessage(QV_Message* message) override
    {
        fWhats.push_back(message->fWhat);
        rgb_color color;
        fHadColor.push_back(message->GetColor("color", color));
        fColors.push_back(color);
    }
    void Clear()
    {
        fWhats.clear();
        fHadColor.clear();
        fColors.clear();
    }
    std::vector<int32_t> fWhats;
    std::vector<bool> fHadColor;
    std::vector<rgb_color> fColors;
};

// A view that keeps the messages its children pass up, as a swatch's dialog would.
class ParentView : public QV_View {
public:
    void HandleMessage(QV_Message* message) override { fKeeper.HandleMessage(message); }
    ColorKeeper fKeeper;
};

// Runs the script once, when DoModal has placed the picker in its window and filled its fields.
class ScriptedPicker : public QV_ColorPicker {
public:
    ScriptedPicker(const rgb_color& color, bool withAlpha, QV_Handler* target, int32_t message, QV_Wnd* owner,
                   std::function<void(ScriptedPicker&)> onShow)
        : QV_ColorPicker(color, withAlpha, target, message, owner), fOnShow(std::move(onShow))
    {
    }
    void UpdateWidgets(bool toValues) override
    {
        QV_ColorPicker::UpdateWidgets(toValues);
        if (toValues || !fOnShow)
            return;
        auto script = std::move(fOnShow);
        fOnShow = nullptr;
        script(*this);
    }
    std::function<void(ScriptedPicker&)> fOnShow;
};

// The colour picker in any open window; null when none is open.
inline QV_ColorPicker* OpenPicker()
{
    for (int32_t i = 0; i < QV_Wnd::CountWindows(); ++i) {
        QV_Wnd* window = QV_Wnd::WindowAt(i);
        if (window && window->TopLayer())
            if (auto* picker = dynamic_cast<QV_ColorPicker*>(window->TopLayer()))
                return picker;
    }
    return nullptr;
}

inline bool Same(const rgb_color& a, const rgb_color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

inline std::string Text(const rgb_color& c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

class PickerTest : public DialogTest {
protected:
    // Queued for the picker's window: a mouse event at a point of its layer.
    static void InjectMouse(QV_Wnd* window, Platform::NativeEventKind kind, int32_t x, int32_t y)
    {
        Platform::NativeEvent event = Mouse(kind, x, y);
        event.window = window->NativeId();
        Platform::InjectNativeEvent(event);
    }
    static void InjectPress(QV_Wnd* window, int32_t x, int32_t y)
    {
        InjectMouse(window, Platform::NATIVE_MOUSE_DOWN, x, y);
    }
    static void InjectMove(QV_Wnd* window, int32_t x, int32_t y)
    {
        InjectMouse(window, Platform::NATIVE_MOUSE_MOVED, x, y);
    }
    static void InjectRelease(QV_Wnd* window, int32_t x, int32_t y)
    {
        InjectMouse(window, Platform::NATIVE_MOUSE_UP, x, y);
    }

    // Shows a picker modally; the script runs once it is placed. The result of DoModal.
    int32_t RunPicker(const rgb_color& color, bool withAlpha, bool live, std::function<void(ScriptedPicker&)> script)
    {
        ScriptedPicker* picker = new ScriptedPicker(color, withAlpha, &fTarget, kColorMessage, fWindow, std::move(script));
        picker->fLive = live;
        const int32_t result = picker->DoModal();
        Drain();
        return result;
    }

    // The layer image's pixel of a picker (layer coordinates).
    static rgb_color LayerPixel(QV_ColorPicker& picker, int32_t x, int32_t y)
    {
        QV_PixelBuffer pixels;
        picker.BackImage().GetPixelBuffer(pixels);
        return GetImagePixel(pixels, x, y);
    }

    static constexpr int32_t kColorMessage = 77;
    ColorKeeper fTarget;
};

} // namespace pickertest
