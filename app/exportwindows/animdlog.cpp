// AnimDlog: the export dialog's widgets, its remembered options, validation and the output file.
#include "app/exportwindows/animdlog.h"

#include <algorithm>

#include "app/exportwindows/exportoutput.h"
#include "app/exportwindows/outputformats.h"
#include "framework/core/application/alert.h"
#include "framework/core/application/filedialog.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_box.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/kavoglobals.h"
#include "platform/media/platform_beep.h"

namespace {

// Lets the user choose the frame range, format and quality of an export and hands them on through
// the caller's RenderSettings. The options are held in the widgets, in fSettings and in a copy
// kept for the run, and UpdateWidgets moves them between these. OK passes through HandleMessage
// twice: without a path it validates, stores the options and opens the save dialog; with the path
// that dialog sends back, it goes on to QV_Dialog. The kept copy belongs to one document and is
// reset when another one is exported.
const int32_t kSpacing = 8;
const int32_t kFieldWidth = 64;
const int32_t kMenuWidth = 160;
// Larger frames are reduced by the export window for QuickTime, after asking here.
const int32_t kQuickTimeMaxSide = 4000;
const int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;

// The options of the last export, for the run: not saved between runs.
struct RememberedOptions {
    RenderSettings settings;
    // Serves to recognise the document and is not owned; nothing here reads through it.
    KavoDoc* document = nullptr;
    // The end was the document's effective end, so it follows the document when it grows.
    bool endAtDocumentEnd = true;
};

RememberedOptions& Remembered()
{
    // Made on first use and shared by the dialogs opened one after another, which is how the
    // options outlive a dialog.
    static RememberedOptions remembered;
    return remembered;
}

} // namespace

// Both document and settings must be given, as they are used at once. The end is never taken
// before the start: a start frame of 10 with an effective end of 0 gives an end of 10.
AnimDlog::AnimDlog(KavoDoc* document, RenderSettings* settings, QV_Wnd* owner)
    : QV_Dialog(Localize("/Dialogs/Animation/Title=Export Animation"), owner), fStartField(nullptr),
      fEndField(nullptr), fFormatMenu(nullptr), fLayerEffects(nullptr), fHalfSize(nullptr), fHalfFrameRate(nullptr),
      fExtraSmooth(nullptr), fDocument(document), fSettings(settings),
      fDocumentEnd(std::max(document->EffectiveEndFrame(), document->StartFrame())), fPathChosen(false)
{
    fName.Set("AnimDlog");
    RememberedOptions& remembered = Remembered();
    // Another document's range would make no sense here, so everything is reset and the range set
    // to the whole of this document. For the same document the last options come back.
    if (remembered.document != document) {
        remembered.settings.Reset();
        remembered.settings.fStartFrame = document->StartFrame();
        remembered.settings.fEndFrame = fDocumentEnd;
        remembered.document = document;
        remembered.endAtDocumentEnd = true;
    }
    fSettings->CopyFrom(remembered.settings);
    BuildViews();
}

void AnimDlog::BuildViews()
{
    QV_LayoutView* column = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing);
    column->PushH(QV_View::ALIGN_LEFT, kSpacing);
    column->AddChild(new QV_StaticText(Localize("/Dialogs/Animation/StartFrame=Start frame")), QV_View::ALIGN_CENTER);
    fStartField = new QV_TextControl(kFieldWidth, "", 0, FIELD_UINT);
    column->AddChild(fStartField, QV_View::ALIGN_CENTER);
    column->AddChild(new QV_StaticText(Localize("/Dialogs/Animation/EndFrame=End frame")), QV_View::ALIGN_CENTER);
    fEndField = new QV_TextControl(kFieldWidth, "", 0, FIELD_UINT);
    column->AddChild(fEndField, QV_View::ALIGN_CENTER);
    column->AddChild(new QV_Button(Localize("/Dialogs/Animation/EntireAnimation=Entire Animation"),
                                   MSG_ENTIRE_ANIMATION, 0, false, kFollow),
                     QV_View::ALIGN_CENTER);
    column->Pop();

    column->PushH(QV_View::ALIGN_LEFT, kSpacing);
    column->AddChild(new QV_StaticText(Localize("/Dialogs/Animation/OutputFormat=Output format")),
                     QV_View::ALIGN_CENTER);
    fFormatMenu = new QV_PopupMenu(kMenuWidth, true, kFollow);
    QV_Menu* formats = new QV_Menu("Format");
    // Movies and Flash: the full list from AVI on.
    for (int32_t index = CountImageWriteFormats() + 1; index < CountFullFormats(); ++index)
        formats->AddItem(FullFormatName(index).Buffer(), 0, MSG_FORMAT_BASE + index, 0);
    fFormatMenu->SetMenu(formats);
    column->AddChild(fFormatMenu, QV_View::ALIGN_CENTER);
    column->Pop();

    QV_Box* box = new QV_Box(Localize("/Dialogs/Animation/RenderQuality=Render Quality"));
    QV_LayoutView* checks = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing / 2, 0, 0);
    fLayerEffects = new QV_CheckBox(Localize("/Dialogs/Animation/ApplyLayerEffects=Apply layer effects"), 0, kFollow);
    fHalfSize = new QV_CheckBox(Localize("/Dialogs/Animation/RenderHalfSize=Render at half dimensions"), 0, kFollow);
    fHalfFrameRate =
        new QV_CheckBox(Localize("/Dialogs/Animation/RenderHalfFrameRate=Render at half frame rate"), 0, kFollow);
    fExtraSmooth = new QV_CheckBox(Localize("/Dialogs/Animation/ExtraSmoothImages=Extra-smooth images"), 0, kFollow);
    for (QV_CheckBox* check : { fLayerEffects, fHalfSize, fHalfFrameRate, fExtraSmooth })
        checks->AddChild(check, QV_View::ALIGN_LEFT);
    box->AddChild(checks);
    column->AddChild(box, QV_View::ALIGN_FILL);

    AddOkCancelRow(column);
    AddView(column);
}

// With toValues the widgets go into fSettings and on into the kept copy; otherwise fSettings goes
// into the widgets.
void AnimDlog::UpdateWidgets(bool toValues)
{
    RememberedOptions& remembered = Remembered();
    QV_Menu* formats = fFormatMenu->Menu();
    if (toValues) {
        fSettings->fStartFrame = fStartField->IntValue();
        fSettings->fEndFrame = fEndField->IntValue();
        // Keeps the choice of "up to the end" rather than the number. With a document end of 100,
        // entering 100 makes the next dialog show 150 once the document has grown to 150, while an
        // entered 80 stays 80.
        remembered.endAtDocumentEnd = fSettings->fEndFrame == fDocumentEnd;
        // Undoes the offset used in BuildViews: with 6 image formats, the item at position 2 is 6
        // + 1 + 2 = 9 in the full list.
        const int32_t index = CountImageWriteFormats() + 1 + formats->FirstChecked();
        KavoGlobals::PreferredFormat = index;
        fSettings->fFormat = FormatOfFullIndex(index);
        fSettings->fLayerEffects = fLayerEffects->Value();
        fSettings->fHalfSize = fHalfSize->Value();
        fSettings->fHalfFrameRate = fHalfFrameRate->Value();
        fSettings->fExtraSmoothImages = fExtraSmooth->Value();
        remembered.settings.CopyFrom(*fSettings);
        return;
    }
    fStartField->SetValue(fSettings->fStartFrame);
    if (remembered.endAtDocumentEnd)
        fSettings->fEndFrame = fDocumentEnd;
    fEndField->SetValue(fSettings->fEndFrame);

    // The format is checked before UpdateFormatOptions runs below, as that reads the checked item
    // to decide which boxes can be used.
    CheckPreferredFormat(fFormatMenu, MSG_FORMAT_BASE);

    fLayerEffects->SetValue(fSettings->fLayerEffects);
    fHalfSize->SetValue(fSettings->fHalfSize);
    fHalfFrameRate->SetValue(fSettings->fHalfFrameRate);
    fExtraSmooth->SetValue(fSettings->fExtraSmoothImages);
    UpdateFormatOptions();
    FocusStart();
}

bool AnimDlog::OnValidate()
{
    bool valid = ClampFrameField(fStartField, 0, kMaxFrame);
    // The start is checked first because its field then gives the lower bound for the end. The
    // call stands before && valid, so the end is checked even when the start was at fault.
    valid = ClampFrameField(fEndField, fStartField->IntValue(), kMaxFrame) && valid;
    // Once a path is chosen the question has been answered, so the second OK does not put it
    // again. A side of exactly 4000 is still accepted without asking.
    if (QuickTimeChosen() && !fPathChosen &&
        (fDocument->Width() > kQuickTimeMaxSide || fDocument->Height() > kQuickTimeMaxSide)) {
        const int answer = Alert(Window(), ALERT_QUESTION,
                                 Localize("/Dialogs/Animation/ProjectDimensionsTooLarge=Project dimensions are too "
                                          "large for QuickTime"),
                                 Localize("/Dialogs/Animation/AutomaticallyReduceRenderedSize=Would you like to "
                                          "automatically reduce the rendered size?"),
                                 nullptr, Localize("/Strings/OK=OK"), Localize("/Strings/Cancel=Cancel"), nullptr);
        // Answers count from 0, so 1 is the second button, Cancel, and keeps the dialog open.
        if (answer == 1)
            valid = false;
    }
    return valid;
}

void AnimDlog::HandleMessage(QV_Message* message)
{
    const int32_t what = message->fWhat;
    if (what >= MSG_FORMAT_BASE && what <= MSG_FORMAT_LAST) {
        UpdateFormatOptions();
        return;
    }
    if (what == MSG_ENTIRE_ANIMATION) {
        // Changes the fields alone; fSettings keeps its old range until the options are stored on
        // OK.
        fStartField->SetValue(fDocument->StartFrame());
        fEndField->SetValue(fDocumentEnd);
        FocusStart();
        return;
    }
    if (what == MSG_OK) {
        QV_String path;
        // The presence of "path" tells the save dialog's answer from the button's own OK. Without
        // it the message stops here, so the dialog stays open while the file is being chosen.
        if (message->GetStringCopy("path", path)) {
            fSettings->fOutputPath = path.Buffer();
            fPathChosen = true;
        } else {
            AskForOutputFile();
            return;
        }
    }
    QV_Dialog::HandleMessage(message);
}

void AnimDlog::AskForOutputFile()
{
    if (!OnValidate()) {
        Platform::MessageBeep();
        return;
    }
    // Has to come before DefaultFileName, which takes the extension from fSettings->fFormat. It
    // also means that the options are remembered even if the save dialog is then cancelled.
    UpdateWidgets(true);
    const QV_String folder = fDocument->Path().Folder();
    // A confirmed name comes back at once as OK with "path"; a cancelled one leaves us open.
    ShowSaveFileDialog(Localize("/Dialogs/Animation/SaveAs=Save As"), this, Window(), MSG_OK,
                       DefaultFileName().Buffer(), folder.IsEmpty() ? nullptr : folder.Buffer());
}

void AnimDlog::UpdateFormatOptions()
{
    QV_Menu* formats = fFormatMenu->Menu();
    // Relies on Flash being the last item, and so the last entry of the full list; a format added
    // after it would be taken for Flash.
    const bool flash = formats->IsCheckedAt(formats->CountItems() - 1);
    // The boxes are only disabled, not cleared, and UpdateWidgets still reads them when it stores
    // the options.
    fLayerEffects->Enable(!flash);
    fExtraSmooth->Enable(!flash);
}

void AnimDlog::FocusStart()
{
    fStartField->SelectAll();
    SetFocusView(fStartField);
}

bool AnimDlog::QuickTimeChosen() const
{
    // Reads the menu rather than fSettings->fFormat, because OnValidate runs before the chosen
    // format has been stored there.
    const int32_t index = CountImageWriteFormats() + 1 + fFormatMenu->Menu()->FirstChecked();
    return IsQuickTimeFormat(FormatOfFullIndex(index));
}

QV_String AnimDlog::DefaultFileName() const
{
    const QV_String& shown = fDocument->Name();
    // Only the part after the last dot is replaced: "trip.v2.abc" with the extension "mov" becomes
    // "trip.v2.mov". A name without a dot is kept whole, and an empty extension adds no dot.
    QV_String name = shown.FindLast('.') < 0 ? QV_String(shown.Buffer()) : shown.BeforeLast('.');
    const QV_String extension = FormatExtension(fSettings->fFormat);
    if (!extension.IsEmpty()) {
        name.Append(".");
        name.Append(extension);
    }
    return name;
}

KavoDoc* AnimDlog::LastDocument()
{
    return Remembered().document;
}

void AnimDlog::ForgetDocument()
{
    // The next dialog then finds no matching document and starts from reset options, even for the
    // same one. It also keeps a later document that happens to get the same address from being
    // taken for this one.
    Remembered().document = nullptr;
}
