// NoiseDlog and CycleDlog: the noisy and cycle interpolation dialogs.
#include "app/dialogs/interpdlogs.h"

#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_radiobutton.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

namespace {

constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;

} // namespace

// Both values are held by reference, so the caller's variables must outlive the dialog. They are
// written in UpdateWidgets(true) alone, which leaves them untouched on Cancel.
NoiseDlog::NoiseDlog(QV_Wnd* window, float& amplitude, float& scale)
    : QV_Dialog(Localize("/Dialogs/NoisyInterpolation/Title=Noisy Interpolation"), window)
    , fAmplitude(amplitude)
    , fScale(scale)
{
    auto* layout = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
    layout->PushH(QV_View::ALIGN_LEFT, 8);
    // Labels and fields are two separate columns inside one row, so they pair up by order alone: a
    // new parameter needs its label and its field at the same place in each.
    layout->PushV(QV_View::ALIGN_TOP, 8);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/NoisyInterpolation/Amplitude=Amplitude")), QV_View::ALIGN_LEFT);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/NoisyInterpolation/Scale=Scale")), QV_View::ALIGN_LEFT);
    layout->Pop();
    layout->PushV(QV_View::ALIGN_TOP, 8);
    fAmplitudeField = new QV_TextControl(0, "000.0000", 0, FIELD_UFLOAT);
    fAmplitudeField->SetWheelInc(0.1f);
    layout->AddChild(fAmplitudeField, QV_View::ALIGN_LEFT);
    fScaleField = new QV_TextControl(0, "000.0000", 0, FIELD_UFLOAT);
    fScaleField->SetWheelInc(0.1f);
    layout->AddChild(fScaleField, QV_View::ALIGN_LEFT);
    layout->Pop();
    // The first Pop ends the column of fields, this one the row around both columns; the buttons
    // then go underneath.
    layout->Pop();
    AddOkCancelRow(layout);
    AddView(layout);
}

void NoiseDlog::UpdateWidgets(bool toValues)
{
    if (toValues) {
        fAmplitude = fAmplitudeField->FloatValue();
        // A scale of 4 is stored as 0.25. The division counts on OnValidate having kept the field
        // at 0.001 or more, which limits the result to about 1000. The variable now holds the
        // reciprocal, so a caller must invert it before showing it as a scale again.
        fScale = 1.0f / fScaleField->FloatValue();
        return;
    }
    fAmplitudeField->SetValue(fAmplitude);
    fScaleField->SetValue(fScale);
    fAmplitudeField->SelectAll();
    SetFocusView(fAmplitudeField);
}

bool NoiseDlog::OnValidate()
{
    // Only the scale is checked, because it is divided by; the amplitude is stored as entered,
    // zero included.
    return ValidateFloat(fScaleField, kLeastScale, kLargestScale);
}

CycleDlog::CycleDlog(QV_Wnd* window, int32_t& framesBack, int32_t& target)
    : QV_Dialog(Localize("/Dialogs/CycleInterpolation/Title=Cycle Interpolation"), window)
    , fFramesBack(framesBack)
    , fTarget(target)
{
    auto* layout = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
    fAbsolute = new QV_RadioButton(
        Localize("/Dialogs/CycleInterpolation/Absolute=Absolute (cycle back to this exact frame)"), 0);
    layout->AddChild(fAbsolute, QV_View::ALIGN_LEFT);
    fRelative = new QV_RadioButton(
        Localize("/Dialogs/CycleInterpolation/Relative=Relative (cycle back this many frames)"), 0);
    layout->AddChild(fRelative, QV_View::ALIGN_LEFT);
    layout->PushH(QV_View::ALIGN_LEFT, 8);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/CycleInterpolation/Value=Value")), QV_View::ALIGN_CENTER);
    fValueField = new QV_TextControl(0, "0000", 0, FIELD_UINT);
    layout->AddChild(fValueField, QV_View::ALIGN_CENTER);
    layout->Pop();
    AddOkCancelRow(layout);
    AddView(layout);
}

void CycleDlog::UpdateWidgets(bool toValues)
{
    if (toValues) {
        // One field serves both modes, and -1 marks the value not in use: 12 gives framesBack 12
        // and target -1 when relative, framesBack -1 and target 12 when absolute.
        if (fRelative->Value()) {
            fFramesBack = fValueField->IntValue();
            fTarget = -1;
        } else {
            fFramesBack = -1;
            fTarget = fValueField->IntValue();
        }
        return;
    }
    // The dialog opens in absolute mode with the target in the field; framesBack is only written,
    // not read.
    fAbsolute->SetValue(true);
    fRelative->SetValue(false);
    fValueField->SetValue(fTarget);
    fValueField->SelectAll();
    SetFocusView(fValueField);
}

bool CycleDlog::OnValidate()
{
    // An absolute value is a frame number and passes as it is, 0 included; the bounds below apply
    // to a count of frames to go back.
    if (!fRelative->Value())
        return true;
    const int32_t value = fValueField->IntValue();
    // An entry of 0 is replaced by 1 and refused; pressing OK again then passes, as the field now
    // holds a valid count.
    if (value < 1) {
        fValueField->SetValue(1);
        return false;
    }
    if (value > kLargestFramesBack) {
        fValueField->SetValue(kLargestFramesBack);
        return false;
    }
    return true;
}
