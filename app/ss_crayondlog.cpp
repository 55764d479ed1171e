// SS_CrayonDlog: the editor of the crayon.
#include "app/ss_crayondlog.h"

#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

SS_CrayonDlog::SS_CrayonDlog(SS_Crayon* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                             QV_Wnd* parentWnd, KavoDoc* document)
    : StyleDlog(parentWnd, Localize("/Dialogs/Styles/Crayon/Title=Crayon"), document, shapeColor, backColor,
                lineWidth, &fWorkCopy),
      fEffect(effect)
{
    CopyEffect(*effect, fWorkCopy);
    SetChannelsToCurrentFrame(fWorkCopy, document);
}

void SS_CrayonDlog::AddControls(QV_LayoutView* layout)
{
    layout->PushV(QV_View::ALIGN_LEFT, 2);
    AddLabel(layout, "/Dialogs/Styles/Crayon/LineWidth=Line width");
    fLineWidthField = AddNumberField(layout, FIELD_UINT);
    AddLabel(layout, "/Dialogs/Styles/Crayon/Density=Density (0-1)");
    fDensityField = AddNumberField(layout, FIELD_UFLOAT);
    fDensityField->SetWheelInc(kDensityWheelStep);
    fEraseBox =
        new QV_CheckBox(Localize("/Dialogs/Styles/Crayon/EraseToBackground=Erase to background"), MSG_STYLE_CHANGED, 0);
    layout->AddChild(fEraseBox, QV_View::ALIGN_LEFT);
    fMinimizeBox = new QV_CheckBox(
        Localize("/Dialogs/Styles/Crayon/MinimizeFrameToFrameRandomness=Minimize frame-to-frame randomness"),
        MSG_STYLE_CHANGED, 0);
    layout->AddChild(fMinimizeBox, QV_View::ALIGN_LEFT);
    layout->Pop();
}

void SS_CrayonDlog::UpdateWidgets(bool toValues)
{
    if (!fLineWidthField || !fDensityField || !fEraseBox || !fMinimizeBox)
        return;
    if (toValues) {
        fWorkCopy.fLineWidth.SetValue(EditFrame(fWorkCopy), PixelsToLength(fLineWidthField->FloatValue(), fDoc));
        fWorkCopy.fDensity.SetValue(fWorkCopy.fDensity.GetCurFrame(), fDensityField->FloatValue());
        fWorkCopy.fEraseToBackground = fEraseBox->Value();
        fWorkCopy.fMinimizeRandomness = fMinimizeBox->Value();
        return;
    }
    fLineWidthField->SetValue(LengthToPixels(fWorkCopy.fLineWidth.Value(), fDoc));
    fDensityField->SetValue(fWorkCopy.fDensity.Value());
    fEraseBox->SetValue(fWorkCopy.fEraseToBackground);
    fMinimizeBox->SetValue(fWorkCopy.fMinimizeRandomness);
}

bool SS_CrayonDlog::OnValidate()
{
    // Both fields are corrected on every call, so no short-circuit.
    const bool widthGood = ValidateInt(fLineWidthField, 1, kMaxLineWidthPixels);
    const bool densityGood = ValidateFloat(fDensityField, 0.0f, 1.0f);
    return widthGood && densityGood;
}

void SS_CrayonDlog::ApplyToStyle() { CopyEffect(fWorkCopy, *fEffect); }
