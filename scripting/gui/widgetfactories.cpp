// The widget factories of the QV.GUI functions.
#include "scripting/gui/widgetfactories.h"

#include "framework/core/values/rgb_color.h"
#include "framework/gui/dialogs/qv_popupdialog.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/labels/qv_divider.h"
#include "framework/gui/widgets/labels/qv_dynamictext.h"
#include "framework/gui/widgets/buttons/qv_radiobutton.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/lists/qv_textlist.h"

namespace {

// Shared by the factories whose widget constructors take follow flags: Button, CheckBox, PopupMenu
// and ImageButton.
const int32_t kFollowLeftTop = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
const int32_t kAlignLeft = 0;

} // namespace

namespace GuiFactory {

QV_StaticText* StaticText(const char* text)
{
    return new QV_StaticText(text);
}

QV_DynamicText* DynamicText(const char* text, int32_t width)
{
    // The alignment is fixed here because the script function has no argument for it.
    return new QV_DynamicText(text, width, kAlignLeft);
}

QV_Divider* Divider(bool vertical)
{
    return new QV_Divider(vertical);
}

QV_Button* Button(const char* label, int32_t message)
{
    // The 0 is the minimum width and the false says that this is not the default button. Numbers
    // and bools convert to each other silently, so a changed order would still compile.
    return new QV_Button(label, message, 0, false, kFollowLeftTop);
}

QV_CheckBox* CheckBox(const char* label, int32_t message)
{
    return new QV_CheckBox(label, message, kFollowLeftTop);
}

QV_RadioButton* RadioButton(const char* label, int32_t message)
{
    return new QV_RadioButton(label, message);
}

QV_TextControl* TextControl(int32_t width, const char* text, int32_t message, int32_t fieldKind)
{
    return new QV_TextControl(width, text, message, fieldKind);
}

QV_Menu* Menu(const char* title)
{
    return new QV_Menu(title);
}

QV_PopupMenu* PopupMenu(int32_t width, bool showsChoice)
{
    return new QV_PopupMenu(width, showsChoice, kFollowLeftTop);
}

QV_PopupDialog* PopupDialog(const char* label, bool sticky, int32_t message)
{
    // The constructor gets the flag as a number, 1 for a sticky dialog and 0 for any other.
    return new QV_PopupDialog(label, sticky ? 1 : 0, message);
}

QV_TextList* TextList(int32_t width, int32_t height, int32_t message)
{
    // The constructor takes only the message, so the size is set in a second step, before the
    // caller gets the list. A script asking for 200 by 100 receives a list already sized that way.
    QV_TextList* list = new QV_TextList(message);
    list->SetSize(width, height);
    return list;
}

QV_ColorSwatch* ColorSwatch(bool withAlpha, int32_t message)
{
    // All four channels are at their full 255, which makes the starting colour opaque as well as
    // white.
    const rgb_color white { 255, 255, 255, 255 };
    return new QV_ColorSwatch(withAlpha, white, message);
}

QV_AngleWidget* AngleWidget(int32_t message)
{
    return new QV_AngleWidget(message);
}

QV_Button* ImageButton(const char* pictureName, const char* toolTip, bool isToggle, int32_t message)
{
    // This is another constructor than the one Button uses: the picture comes first and the
    // message fourth, after the toggle flag, where Button passes its message second. The picture
    // is looked up by name on each call and stays outside the button's ownership, so deleting the
    // button must not be expected to free it.
    return new QV_Button(GetResourceImage(pictureName), toolTip, isToggle, message, kFollowLeftTop);
}

} // namespace GuiFactory
