// The widget factories behind the QV.GUI functions of the same names: each makes its widget from
// the script's arguments, following left and top where the constructor takes follow flags. The
// widget belongs to whoever adds it to a view.
#pragma once

#include <cstdint>

class QV_AngleWidget;
class QV_Button;
class QV_CheckBox;
class QV_ColorSwatch;
class QV_Divider;
class QV_DynamicText;
class QV_Menu;
class QV_PopupDialog;
class QV_PopupMenu;
class QV_RadioButton;
class QV_StaticText;
class QV_TextControl;
class QV_TextList;

namespace GuiFactory {

QV_StaticText* StaticText(const char* text);
// Left-aligned.
QV_DynamicText* DynamicText(const char* text, int32_t width);
QV_Divider* Divider(bool vertical);
// No minimum width and not the default button.
QV_Button* Button(const char* label, int32_t message);
QV_CheckBox* CheckBox(const char* label, int32_t message);
QV_RadioButton* RadioButton(const char* label, int32_t message);
QV_TextControl* TextControl(int32_t width, const char* text, int32_t message, int32_t fieldKind);
QV_Menu* Menu(const char* title);
QV_PopupMenu* PopupMenu(int32_t width, bool showsChoice);
QV_PopupDialog* PopupDialog(const char* label, bool sticky, int32_t message);
// Sized width x height.
QV_TextList* TextList(int32_t width, int32_t height, int32_t message);
// Starts out white and opaque.
QV_ColorSwatch* ColorSwatch(bool withAlpha, int32_t message);
QV_AngleWidget* AngleWidget(int32_t message);
// The button of the named interface picture (not owned by the button).
QV_Button* ImageButton(const char* pictureName, const char* toolTip, bool isToggle, int32_t message);

} // namespace GuiFactory
