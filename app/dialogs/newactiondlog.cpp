// NewActionDlog: the Action Name dialog.
#include "app/dialogs/newactiondlog.h"

#include <cctype>

#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_statictext.h"

namespace {

// Builds two labelled text fields and moves a name and a key between them and two variables held
// by reference. UpdateWidgets(false) fills the fields and UpdateWidgets(true) writes through the
// references, so both variables must outlive the dialog. Unquoted and KeyOf do the text clean-up,
// and OnValidate uses the same Unquoted, so a name is judged in the form in which it would be
// stored.
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;

} // namespace

NewActionDlog::NewActionDlog(QV_String& name, int32_t& key, QV_Wnd* window)
    : QV_Dialog(Localize("/Dialogs/NewAction/Title=Action Name"), window)
    , fActionName(name)
    , fKey(key)
    , fFirstName(name)
{
    auto* layout = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
    layout->PushH(QV_View::ALIGN_LEFT, 8);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/NewAction/ActionName=Action name")), QV_View::ALIGN_CENTER);
    fNameField = new QV_TextControl(0, "This is a big long name for a action.", 0, FIELD_TEXT);
    layout->AddChild(fNameField, QV_View::ALIGN_CENTER);
    layout->Pop();
    layout->PushH(QV_View::ALIGN_LEFT, 8);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/NewAction/ShortcutKey=Shortcut key")), QV_View::ALIGN_CENTER);
    fKeyField = new QV_TextControl(0, "WW", 0, FIELD_TEXT);
    layout->AddChild(fKeyField, QV_View::ALIGN_CENTER);
    layout->Pop();
    AddOkCancelRow(layout);
    AddView(layout);
}

QV_String NewActionDlog::Unquoted(const char* text)
{
    QV_String name;
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c != '"')
            name.AppendChar(*c);
    }
    return name;
}

int32_t NewActionDlog::KeyOf(const char* text)
{
    const char* c = text ? text : "";
    while (std::isspace(static_cast<unsigned char>(*c)))
        ++c;
    // The cast keeps a char above 127 from reaching toupper as a negative int, which is undefined.
    // " ab" gives 'A' (65), and a blank or null text gives 0.
    return *c ? std::toupper(static_cast<unsigned char>(*c)) : 0;
}

void NewActionDlog::UpdateWidgets(bool toValues)
{
    if (toValues) {
        fActionName = Unquoted(fNameField->Value());
        fKey = KeyOf(fKeyField->Value());
        return;
    }
    fNameField->SetValue(fActionName.Buffer());
    char key[2] = { static_cast<char>(std::toupper(fKey & 0xff)), '\0' };
    // The range test looks at the whole key, not the masked byte: a key of 321 masks to 65 ('A')
    // but still shows an empty field.
    fKeyField->SetValue(fKey > 0 && fKey < 256 ? key : "");
    fNameField->SelectAll();
    if (fNameField->AcceptsFocus())
        SetFocusView(fNameField);
}

bool NewActionDlog::OnValidate()
{
    if (!Unquoted(fNameField->Value()).IsEmpty())
        return true;
    // Restores the copy taken at construction, which stays the same even after fActionName is
    // written.
    fNameField->SetValue(fFirstName.Buffer());
    return false;
}
