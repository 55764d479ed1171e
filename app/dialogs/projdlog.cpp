// ProjDlog: the fields, the presets, validation and what OK and the defaults buttons store.
#include "app/dialogs/projdlog.h"

#include <algorithm>
#include <cmath>

#include "app/exportwindows/exportoutput.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_box.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"

namespace {

// Moves the project settings between three places: the dialog's fields, the document and the
// project defaults in KavoGlobals. UpdateWidgets(false) fills the fields from the document and
// notes their texts, and UpdateWidgets(true) writes the fields back. In between, HandleMessage
// reacts to presets, typed sizes and the defaults buttons, while fAspect carries the proportions
// from one edit to the next. OnValidate tells typed values from loaded ones by the noted texts, so
// the loading pass has to come first.
constexpr int32_t kSpacing = 8;
constexpr int32_t kFieldWidth = 64;
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
constexpr int32_t kDefaultWidth = 720;
constexpr int32_t kDefaultHeight = 534;

QV_TextControl* AddField(QV_LayoutView* layout, int32_t message, int32_t kind)
{
    auto* field = new QV_TextControl(kFieldWidth, "", message, kind);
    layout->AddChild(field, QV_View::ALIGN_LEFT);
    return field;
}

QV_CheckBox* AddCheck(QV_LayoutView* layout, const char* label, int32_t message)
{
    auto* box = new QV_CheckBox(label, message, kFollow);
    layout->AddChild(box, QV_View::ALIGN_CENTER);
    return box;
}

// Rounds to the nearest whole number, where a plain cast would cut the fraction off: 266.6 gives
// 267, not 266.
int32_t Rounded(float value)
{
    return static_cast<int32_t>(std::lround(value));
}

} // namespace

// A row's position is its message number less kPresetMessage, so the order here must agree with
// the menu and with HandleMessage. Row 0 has to stay Custom: its 0 x 0 is no real size, and both
// MatchingPreset and HandleMessage treat it apart.
const std::array<ProjDlog::Preset, ProjDlog::kPresetCount>& ProjDlog::Presets()
{
    static const std::array<Preset, kPresetCount> presets { {
        { "/Dialogs/ProjectSettings/PresetsMenu/Custom=Custom", 0, 0 },
        { "/Dialogs/ProjectSettings/PresetsMenu/NTSCD1=NTSC D1", 720, 534 },
        { "/Dialogs/ProjectSettings/PresetsMenu/PALD1DV=PAL D1/DV", 788, 576 },
        { "/Dialogs/ProjectSettings/PresetsMenu/VGA=VGA", 640, 480 },
        { "/Dialogs/ProjectSettings/PresetsMenu/Web=Web", 320, 240 },
        { "/Dialogs/ProjectSettings/PresetsMenu/WebWidescreen=Web Widescreen", 426, 240 },
        { "/Dialogs/ProjectSettings/PresetsMenu/YouTube=YouTube", 640, 480 },
        { "/Dialogs/ProjectSettings/PresetsMenu/iPhone=iPhone", 480, 320 },
    } };
    return presets;
}

// The search starts past Custom and stops at the first hit. 640 x 480 therefore gives 3 (VGA), and
// YouTube, which has the same size further down, is not reached.
int32_t ProjDlog::MatchingPreset(int32_t width, int32_t height)
{
    for (int32_t i = 1; i < kPresetCount; ++i)
        if (Presets()[static_cast<size_t>(i)].width == width && Presets()[static_cast<size_t>(i)].height == height)
            return i;
    return 0;
}

ProjDlog::ProjDlog(KavoDoc* document, QV_Wnd* owner)
    : QV_Dialog(Localize("/Dialogs/ProjectSettings/Title=Project Settings"), owner)
    , fDocument(document)
{
    fName = "ProjDlog";
    auto* layout = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing);
    // This row holds the dimensions box and the background box side by side; the Pop after the
    // second box ends it. Each PushH or PushV here needs its own Pop, or later views land in the
    // wrong row or column.
    layout->PushH(QV_View::ALIGN_FILL, kSpacing);

    auto* dimensions = new QV_Box(Localize("/Dialogs/ProjectSettings/Dimensions=Dimensions"));
    auto* inner = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing);
    fPresets = new QV_PopupMenu(0, true, kFollow);
    // As wide as the longest name a preset could have.
    const char* widest = Localize("/Dialogs/ProjectSettings/PresetsMenu/PALD1DVWidescreen=PAL D1/DV Widescreen");
    // Without a font there is nothing to measure with, and the popup keeps the width it was made
    // with.
    if (fPresets->fFont)
        fPresets->SetSizeQuietly(fPresets->fFont->TextWidth(widest) + 40, fPresets->Height());
    auto* menu = new QV_Menu(Localize("/Dialogs/ProjectSettings/Presets=Presets"));
    for (int32_t i = 0; i < kPresetCount; ++i)
        menu->AddItem(Localize(Presets()[static_cast<size_t>(i)].label), 0, kPresetMessage + i, 0);
    fPresets->SetMenu(menu);
    inner->AddChild(fPresets, QV_View::ALIGN_FILL);
    fConstrain = new QV_CheckBox(Localize("/Dialogs/ProjectSettings/ConstrainProportions=Constrain proportions"), 0,
                                 kFollow);
    fConstrain->SetValue(true);
    inner->AddChild(fConstrain, QV_View::ALIGN_LEFT);
    // Labels and fields are two separate columns in one row, matched only by their order. A new
    // setting needs its label and its field at the same position in both, and the padding after
    // the frame rate is repeated for the same reason.
    inner->PushH(QV_View::ALIGN_LEFT, kSpacing);
    inner->PushV(QV_View::ALIGN_TOP, kSpacing);
    for (const char* label : { "/Dialogs/ProjectSettings/Width=Width", "/Dialogs/ProjectSettings/Height=Height",
                               "/Dialogs/ProjectSettings/FrameRate=Frame rate" })
        inner->AddChild(new QV_StaticText(Localize(label)), QV_View::ALIGN_LEFT);
    inner->AddPadding(kSpacing);
    for (const char* label : { "/Dialogs/ProjectSettings/StartFrame=Start frame", "/Dialogs/ProjectSettings/EndFrame=End frame" })
        inner->AddChild(new QV_StaticText(Localize(label)), QV_View::ALIGN_LEFT);
    inner->Pop();
    inner->PushV(QV_View::ALIGN_TOP, kSpacing);
    // Only the width and the height send messages of their own, since each can change the other
    // and the checked preset. The remaining fields are read when they are needed.
    fWidth = AddField(inner, kWidthChanged, FIELD_UINT);
    fHeight = AddField(inner, kHeightChanged, FIELD_UINT);
    fFps = AddField(inner, 0, FIELD_UFLOAT);
    inner->AddPadding(kSpacing);
    fStart = AddField(inner, 0, FIELD_UINT);
    fEnd = AddField(inner, 0, FIELD_UINT);
    inner->Pop();
    inner->Pop();
    dimensions->AddChild(inner);
    layout->AddChild(dimensions, QV_View::ALIGN_FILL);

    auto* background = new QV_Box(Localize("/Dialogs/ProjectSettings/BackgroundColor=Background Color"));
    fBackground = new QV_ColorSwatch(false, rgb_color { 0, 0, 0, 255 }, kBackgroundChanged);
    background->AddChild(fBackground);
    layout->AddChild(background, QV_View::ALIGN_FILL);
    layout->Pop();

    layout->PushH(QV_View::ALIGN_CENTER, kSpacing);
    fDepthSort = AddCheck(layout, Localize("/Dialogs/ProjectSettings/SortByDepth=Sort layers by depth"), kDepthSortToggled);
    fDistanceSort = AddCheck(layout, Localize("/Dialogs/ProjectSettings/SortByDistance=Sort by true distance"), 0);
    layout->Pop();
    fExtraSwf = AddCheck(layout, Localize("/Dialogs/ProjectSettings/ExtraSWFFrame=Extra SWF frame"), 0);
    layout->PushH(QV_View::ALIGN_CENTER, kSpacing);
    layout->AddChild(new QV_Button(Localize("/Dialogs/ProjectSettings/SaveDefaults=Save As Defaults"), kSaveDefaults, 0,
                                   false, kFollow),
                     QV_View::ALIGN_CENTER);
    layout->AddChild(new QV_Button(Localize("/Dialogs/ProjectSettings/RestoreDefaults=Restore Defaults"),
                                   kRestoreDefaults, 0, false, kFollow),
                     QV_View::ALIGN_CENTER);
    layout->Pop();
    AddOkCancelRow(layout);
    AddView(layout);
}

// Works from the fields, not the document, so it follows unsaved edits. With 788 and 576 typed,
// MatchingPreset gives 2 and item 4303 is checked; a size outside the table checks Custom. The old
// mark is cleared first so that a single item stays checked.
void ProjDlog::CheckMatchingPreset()
{
    QV_Menu* menu = fPresets->Menu();
    menu->UncheckAll();
    menu->SetChecked(kPresetMessage + MatchingPreset(fWidth->IntValue(), fHeight->IntValue()), true);
    fPresets->Redraw(true);
}

// With the box checked, the side that was typed determines the other through fAspect. At 720 x 534
// the ratio is about 1.348, so typing a width of 360 gives a height of 267. The ratio is not
// recomputed from the rounded result, which keeps rounding errors from adding up over several
// edits.
void ProjDlog::SizeChanged(bool widthTyped)
{
    if (fConstrain->Value()) {
        // The ratio is 0 after a width of 0 was typed with the box unchecked; the test avoids
        // dividing by it.
        if (widthTyped)
            fHeight->SetValue(fAspect > 0.0f ? Rounded(static_cast<float>(fWidth->IntValue()) / fAspect) : 0);
        else
            fWidth->SetValue(Rounded(fAspect * static_cast<float>(fHeight->IntValue())));
    } else if (fHeight->IntValue() > 0) {
        // Unconstrained edits update the ratio, so checking the box later holds the shape then
        // shown. A height of 0 leaves the previous ratio in place.
        fAspect = static_cast<float>(fWidth->IntValue()) / static_cast<float>(fHeight->IntValue());
    }
    CheckMatchingPreset();
}

void ProjDlog::HandleMessage(QV_Message* message)
{
    const int32_t what = message->fWhat;
    // Both comparisons are strict: 4302 to 4308 are the real presets. Custom is left out because
    // its 0 / 0 would make fAspect not a number.
    if (what > kPresetMessage && what < kPresetMessage + kPresetCount) {
        const Preset& preset = Presets()[static_cast<size_t>(what - kPresetMessage)];
        fWidth->SetValue(preset.width);
        fHeight->SetValue(preset.height);
        // The ratio follows the preset, so the next constrained edit keeps the preset's shape and
        // not the earlier one.
        fAspect = static_cast<float>(preset.width) / static_cast<float>(preset.height);
        return;
    }
    switch (what) {
    // Choosing Custom leaves the size as it is, and a new colour waits in the swatch until OK or
    // Save As Defaults reads it.
    case kPresetMessage:
    case kBackgroundChanged:
        return;
    case kWidthChanged:
    case kHeightChanged:
        SizeChanged(what == kWidthChanged);
        return;
    case kDepthSortToggled:
        // Only the availability changes here; the distance box is not unchecked, and its value is
        // still stored on OK.
        fDistanceSort->Enable(fDepthSort->Value());
        return;
    case kSaveDefaults:
        SaveDefaults();
        return;
    case kRestoreDefaults:
        RestoreDefaults();
        return;
    default:
        QV_Dialog::HandleMessage(message);
    }
}

// Reads the texts back from the fields after they were set, so any formatting a field applies is
// on both sides of the comparison in Typed.
void ProjDlog::NoteLoaded()
{
    fLoaded[kWidth].Set(fWidth->Value());
    fLoaded[kHeight].Set(fHeight->Value());
    fLoaded[kFps].Set(fFps->Value());
    fLoaded[kStart].Set(fStart->Value());
    fLoaded[kEnd].Set(fEnd->Value());
}

// Compares texts, so a value changed and then typed back counts as untouched. A preset or Restore
// Defaults does not renew the noted texts, so a different value from either counts as typed and
// gets checked.
bool ProjDlog::Typed(LoadedField field, QV_TextControl* control) const
{
    return fLoaded[field] != control->Value();
}

void ProjDlog::UpdateWidgets(bool toValues)
{
    if (!fDocument)
        return;
    if (!toValues) {
        // A document without a height has no usable ratio, and 1 stands in for it.
        fAspect = fDocument->Height() != 0 ? fDocument->AspectRatio() : 1.0f;
        fPresets->Menu()->UncheckAll();
        // Takes the size from the document because the fields are not filled yet;
        // CheckMatchingPreset would read their old contents.
        fPresets->Menu()->SetChecked(kPresetMessage + MatchingPreset(fDocument->Width(), fDocument->Height()), true);
        fWidth->SetValue(fDocument->Width());
        fHeight->SetValue(fDocument->Height());
        fFps->SetValue(fDocument->Fps());
        fStart->SetValue(fDocument->StartFrame());
        fEnd->SetValue(fDocument->EndFrame());
        fBackground->SetValue(fDocument->BackCol());
        fDepthSort->SetValue(fDocument->fDepthSort);
        fDistanceSort->SetValue(fDocument->fDistanceSort);
        fDistanceSort->Enable(fDepthSort->Value());
        fExtraSwf->SetValue(fDocument->fExtraSwfFrame);
        // Must follow the SetValue calls above, or the loaded values would later pass for typed
        // ones.
        NoteLoaded();
        fWidth->SelectAll();
        SetFocusView(fWidth);
        return;
    }
    // A field still being edited commits its text.
    SetFocusView(nullptr);
    fDocument->SetShape(fWidth->IntValue(), fHeight->IntValue());
    fDocument->SetFps(fFps->FloatValue());
    fDocument->SetStartFrame(fStart->IntValue());
    fDocument->SetEndFrame(fEnd->IntValue());
    fDocument->SetBackCol(fBackground->Value());
    fDocument->fDepthSort = fDepthSort->Value();
    fDocument->RebuildLayerList();
    fDocument->fDistanceSort = fDistanceSort->Value();
    fDocument->RebuildLayerList();
    // The stereo separation has no control here and stays as it is.
    fDocument->fExtraSwfFrame = fExtraSwf->Value();
    // Marks the document changed even when every field still holds its loaded value.
    fDocument->SetDirty();
}

// Each check stands to the left of "&& valid", so it runs and corrects its field even after an
// earlier one failed. A loaded width of 4 passes until it is edited, while a typed 9000 becomes
// 8192 and the answer is false.
bool ProjDlog::OnValidate()
{
    bool valid = true;
    if (Typed(kWidth, fWidth))
        valid = ClampFrameField(fWidth, kMinSide, kMaxSide) && valid;
    if (Typed(kHeight, fHeight))
        valid = ClampFrameField(fHeight, kMinSide, kMaxSide) && valid;
    // The start is settled before the end, whose lower bound it is. Typing a start of 300 over a
    // loaded end of 240 raises the end to 300. A loaded start above kMaxFrame is not corrected, so
    // that bound is capped to stay within the upper one.
    if (Typed(kStart, fStart))
        valid = ClampFrameField(fStart, 0, kMaxFrame) && valid;
    // An end of 0 runs to the end of the animation.
    if (fEnd->IntValue() != 0 && (Typed(kEnd, fEnd) || Typed(kStart, fStart)))
        valid = ClampFrameField(fEnd, std::min(fStart->IntValue(), kMaxFrame), kMaxFrame) && valid;
    if (Typed(kFps, fFps))
        valid = ValidateFloat(fFps, kMinFps, kMaxFps) && valid;
    return valid;
}

void ProjDlog::SaveDefaults()
{
    // Corrects the fields; the defaults are stored whatever it answers.
    OnValidate();
    // Read after the correction above, so a typed width of 9000 is stored as 8192. The extra SWF
    // frame has no default and is not stored.
    KavoGlobals::ProjWidth = fWidth->IntValue();
    KavoGlobals::ProjHeight = fHeight->IntValue();
    KavoGlobals::ProjFPS = fFps->FloatValue();
    KavoGlobals::ProjStart = fStart->IntValue();
    KavoGlobals::ProjEnd = fEnd->IntValue();
    KavoGlobals::ProjBackCol = fBackground->Value();
    KavoGlobals::ProjDepthSort = fDepthSort->Value();
    KavoGlobals::ProjDistanceSort = fDistanceSort->Value();
}

// Resets more than the dialog shows: the depth of field, 3D, noise and render style defaults go
// back as well. The document itself keeps its settings until OK.
void ProjDlog::RestoreDefaults()
{
    KavoGlobals::ProjWidth = kDefaultWidth;
    KavoGlobals::ProjHeight = kDefaultHeight;
    KavoGlobals::ProjFPS = 24.0f;
    KavoGlobals::ProjStart = 1;
    KavoGlobals::ProjEnd = 240;
    KavoGlobals::ProjBackCol = rgb_color { 234, 234, 234, 255 };
    KavoGlobals::ProjDofEnabled = false;
    KavoGlobals::ProjDofDistance = 2.0f;
    KavoGlobals::ProjDofRange = 1.0f;
    // Depends on the height assigned above: 12 / 534 is about 0.0225.
    KavoGlobals::ProjDofBlur = 12.0f / static_cast<float>(KavoGlobals::ProjHeight);
    KavoGlobals::ProjEnable3D = true;
    KavoGlobals::ProjDepthSort = false;
    KavoGlobals::ProjDistanceSort = false;
    KavoGlobals::ProjNoise = 0;
    KavoGlobals::ProjRenderStyleFill = 0;
    KavoGlobals::ProjRenderStyleLine = 0;
    KavoGlobals::ProjRenderStyleLayer = 0;
    // Set before the width message below, whose handler derives the height from it: 720 / 1.348
    // gives 534 again, where a leftover 16:9 ratio would give 405.
    fAspect = static_cast<float>(kDefaultWidth) / static_cast<float>(kDefaultHeight);
    fWidth->SetValue(KavoGlobals::ProjWidth);
    fHeight->SetValue(KavoGlobals::ProjHeight);
    fFps->SetValue(KavoGlobals::ProjFPS);
    fStart->SetValue(KavoGlobals::ProjStart);
    fEnd->SetValue(KavoGlobals::ProjEnd);
    fBackground->SetValue(KavoGlobals::ProjBackCol);
    fDepthSort->SetValue(false);
    fDistanceSort->SetValue(false);
    fExtraSwf->SetValue(false);
    // The two messages reuse the normal handlers: the first greys out the distance box, as depth
    // sorting is now off, and the second moves the check mark to NTSC D1, which has the default
    // size.
    SendWhat(kDepthSortToggled);
    SendWhat(kWidthChanged);
}
