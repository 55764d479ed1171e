// TextDlog: the text field and the font list feed the preview on every change; the values are
// read from and stored into the preferences, the font also by name.
#include "app/dialogs/textdlog.h"

#include "app/application/kavoprefs.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/lists/qv_textlist.h"
#include "lib_kavo/import/fontlist.h"
#include "lib_kavo/kavoglobals.h"
#include "scripting/kavo/qv_fontpreview.h"

namespace {

// Builds the dialog for inserting text and carries its values between the widgets and the stored
// insert-text values. The constructor creates all the views and fills the font list, so the other
// methods use them without null checks. UpdateWidgets then moves the values in either direction.
// The text field and the font list share one message, which leads through HandleMessage to
// ShowInPreview, and that reads both widgets afresh.
constexpr int32_t kSpacing = 8;
constexpr int32_t kListGap = 16;
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;

} // namespace

TextDlog::TextDlog(KavoDoc* document, QV_Wnd* window)
    : QV_Dialog(Localize("/Dialogs/InsertText/Title=Insert Text"), window)
    , fDocument(document)
{
    fName = "TextDlog";
    auto* layout = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing);
    // Three nested groups open here: the outer row, the left column and the row of label and
    // field. The Pops close them in reverse, so the font list, added after the second Pop, stands
    // beside the column and not below it.
    layout->PushH(QV_View::ALIGN_LEFT, kSpacing);
    layout->PushV(QV_View::ALIGN_TOP, kSpacing);
    layout->PushH(QV_View::ALIGN_LEFT, kSpacing);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/InsertText/Text=Text")), QV_View::ALIGN_CENTER);
    fText = new QV_TextControl(kFieldWidth, "", kTextMessage, FIELD_TEXT);
    fText->SetConstantMessages(true);
    layout->AddChild(fText, QV_View::ALIGN_CENTER);
    layout->Pop();
    fFill = new QV_CheckBox(Localize("/Dialogs/InsertText/Fill=Fill"), kFillMessage, kFollow);
    layout->AddChild(fFill, QV_View::ALIGN_LEFT);
    fStroke = new QV_CheckBox(Localize("/Dialogs/InsertText/Stroke=Stroke"), kStrokeMessage, kFollow);
    layout->AddChild(fStroke, QV_View::ALIGN_LEFT);
    // This box and the next send message 0, which has no case in HandleMessage: toggling them
    // changes neither the preview nor another box.
    fOneShape = new QV_CheckBox(Localize("/Dialogs/InsertText/CreateOneShape=Create one shape"), 0, kFollow);
    layout->AddChild(fOneShape, QV_View::ALIGN_LEFT);
    fCenter = new QV_CheckBox(Localize("/Dialogs/InsertText/CenterText=Center text horizontally"), 0, kFollow);
    layout->AddChild(fCenter, QV_View::ALIGN_LEFT);
    layout->AddChild(new QV_StaticText(Localize(
                         "/Dialogs/InsertText/CurrentFillColor=Text will be created in the current fill color/style.")),
                     QV_View::ALIGN_LEFT);
    fPreview = new QV_FontPreview(kPreviewSize, kPreviewSize);
    layout->AddChild(fPreview, QV_View::ALIGN_FILL);
    layout->Pop();
    layout->AddPadding(kListGap);
    fFonts = new QV_TextList(kTextMessage);
    fFonts->SetSize(kListWidth, kListHeight);
    layout->AddChild(fFonts, QV_View::ALIGN_TOP);
    layout->Pop();
    AddOkCancelRow(layout);
    AddView(layout);

    // Filled before the loop asks for its count. The list sorts the names as they come in, so a
    // place in fFonts need not equal the index i used here.
    FillFontList();
    for (int32_t i = 0; i < FontListCount(); ++i)
        fFonts->AddItemAlphabetically(FontListName(i), false);
}

void TextDlog::HandleMessage(QV_Message* message)
{
    switch (message->fWhat) {
    case kFillMessage:
        // With only Fill on, clearing it leaves both off, so Stroke goes on; the next case mirrors
        // this.
        if (!fFill->Value() && !fStroke->Value())
            fStroke->SetValue(true);
        return;
    case kStrokeMessage:
        if (!fStroke->Value() && !fFill->Value())
            fFill->SetValue(true);
        return;
    case kTextMessage:
        ShowInPreview();
        return;
    default:
        QV_Dialog::HandleMessage(message);
    }
}

void TextDlog::UpdateWidgets(bool toValues)
{
    if (toValues) {
        KavoGlobals::InsertText_Text = fText->Value();
        KavoGlobals::InsertText_Fill = fFill->Value();
        KavoGlobals::InsertText_Stroke = fStroke->Value();
        KavoGlobals::InsertText_OneFill = fOneShape->Value();
        KavoGlobals::InsertText_CenterH = fCenter->Value();
        // The place and the name are stored together; SelectStoredFont tries the name first and
        // needs the place only when that fails.
        KavoGlobals::InsertText_Font = fFonts->fSelected;
        KavoGlobals::InsertText_FontName = SelectedFontName();
        KavoPrefs::InsertTextFontName = KavoGlobals::InsertText_FontName;
        return;
    }
    fText->SetValue(KavoGlobals::InsertText_Text.Buffer());
    fFill->SetValue(KavoGlobals::InsertText_Fill);
    fStroke->SetValue(KavoGlobals::InsertText_Stroke);
    fOneShape->SetValue(KavoGlobals::InsertText_OneFill);
    fCenter->SetValue(KavoGlobals::InsertText_CenterH);
    // The preview reads the selected font, so the selection has to be restored before it is drawn.
    SelectStoredFont();
    ShowInPreview();
    fText->SelectAll();
    SetFocusView(fText);
}

const char* TextDlog::SelectedFontName() const
{
    // The returned pointer belongs to the list's label, so it must not be kept once the list
    // changes.
    const QV_String* label = fFonts->ItemAt(fFonts->fSelected);
    return label ? label->Buffer() : "";
}

void TextDlog::SelectStoredFont()
{
    const QV_String& name = KavoPrefs::InsertTextFontName;
    // The name goes first because places shift: a font stored at place 5 moves to 6 once another
    // that sorts before it is installed.
    if (!name.IsEmpty() && fFonts->SetSelItem(name.Buffer(), false))
        return;
    fFonts->SetSelItem(KavoGlobals::InsertText_Font, false);
}

void TextDlog::ShowInPreview()
{
    fPreview->SetPreviewText(fText->Value());
    fPreview->SetFontName(SelectedFontName());
    fPreview->Refresh();
}
