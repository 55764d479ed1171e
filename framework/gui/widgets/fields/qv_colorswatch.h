// QV_ColorSwatch: the colour well of dialogs that edit a colour; a click opens the colour picker.
#pragma once

#include <cstdint>

#include "framework/core/values/rgb_color.h"
#include "framework/gui/widgets/qv_basewidget.h"

// The swatch learns a new colour only from the picker's message, which carries the colour as
// "color" under fMessage; it takes the colour and passes the message on to its parent view (the
// dialog), so the dialog hears of the change under the swatch's code. SetValue is silent.
class QV_ColorSwatch : public QV_BaseWidget {
public:
    // 48 x 32, following left and top. Without alpha the colour's alpha is 255.
    QV_ColorSwatch(bool withAlpha, const rgb_color& color, int32_t message);
    ~QV_ColorSwatch() override;

    // The colour message of fMessage with "color" is taken and passed on; one without "color"
    // goes nowhere; other codes go to the parent view, else the layer.
    void HandleMessage(QV_Message* message) override;
    // A release inside an enabled swatch opens the picker modally over the swatch's window.
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void Draw(QV_Graphics& graphics) override;

    // Stores and shows the colour (alpha 255 without alpha); sends nothing.
    void SetValue(const rgb_color& color);
    rgb_color Value() const { return fColor; }

    rgb_color fColor;
    int32_t fMessage;
    bool fWithAlpha;
    // The picker reports every change while it is open, and the starting colour on Cancel.
    bool fLive;

private:
    // The colour as this swatch keeps it.
    rgb_color Kept(const rgb_color& color) const;
};
