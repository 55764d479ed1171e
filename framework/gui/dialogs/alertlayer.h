// AlertLayer: the contents of an alert box or of the text prompt: icon, lines, buttons and the
// keys that press them.
#pragma once

#include <cstdint>

#include "framework/gui/qv_layer.h"

class QV_TextControl;
class QV_View;

// Button 1 sends -1, button 2 -2, button 3 -3 (the window turns them into 0, 1, 2). Return
// presses button 1, Escape the last button; a letter presses the button whose label starts with
// it, unless two labels start alike, in which case no letter presses anything.
class AlertLayer : public QV_Layer {
public:
    // Icon kinds 0 information, 1 exclamation, 2 question, others none. Every text may be null:
    // a null line is left out, a null label gives no button. Texts are UTF-8, already localised.
    AlertLayer(int32_t iconKind, const char* line1, const char* line2, const char* line3, const char* label1,
               const char* label2, const char* label3);
    // The prompt: its text above a one-line field holding the initial text, then OK and Cancel
    // (both drawn as default buttons); no icon and no letter shortcuts.
    AlertLayer(const char* prompt, const char* initialText);
    ~AlertLayer() override;

    // Then selects the field's text and gives it the focus.
    void Attach() override;
    // After the focused field had the key.
    void KeyDown(int32_t key, int32_t modifiers) override;
    // The bevelled box between "BoxGradient1" and "BoxGradient2" under the views.
    void RenderViews() override;

    // The common width of the buttons: the widest label in the large interface font + 32, at
    // least 48.
    static int32_t ButtonWidth(const char* const* labels, int32_t count);
    // The lower-cased first character of a label (ASCII letters lowered, others kept as their
    // code point), -1 for a null or empty label.
    static int32_t ShortcutKey(const char* label);

    int32_t fIconKind;
    // Sent by Escape when there is no button.
    int32_t fEscapeCode;
    // Views of this layer, null where there is no such button.
    QV_View* fButton1;
    QV_View* fButton2;
    QV_View* fButton3;
    // The prompt's field, a view of this layer; null in a plain alert.
    QV_TextControl* fTextField;
    // -1 where no letter presses the button.
    int32_t fKey1;
    int32_t fKey2;
    int32_t fKey3;

private:
    QV_View* LastButton() const;
};
