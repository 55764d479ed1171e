// SS_SplotchyDlog: magnitude, splotch size and the monochrome switch of a splotchy effect.
#include "app/ss_splotchydlog.h"

#include <cmath>

#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

// Lengths show in frame pixels; without a document they show as stored.
float FrameHeight(const KavoDoc* document)
{
    return document && document->Height() > 0 ? static_cast<float>(document->Height()) : 1.0f;
}

} // namespace

SS_SplotchyDlog::SS_SplotchyDlog(SS_Splotchy* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                                 QV_Wnd* parentWnd, KavoDoc* document)
    : StyleDlog(parentWnd, Localize("/Dialogs/Styles/Splotchy/Title=Splotchy"), document, shapeColor, backColor,
                lineWidth, &fWorkCopy),
      fEffect(effect)
{
    fWorkCopy.fMagnitude = 24;
    fWorkCopy.fScale = 0.13333334f;
    fWorkCopy.fMonochrome = true;
    if (fEffect) {
        fWorkCopy.fMagnitude = fEffect->fMagnitude;
        fWorkCopy.fScale = fEffect->fScale;
        fWorkCopy.fMonochrome = fEffect->fMonochrome;
    }
}

void SS_SplotchyDlog::AddControls(QV_LayoutView* layout)
{
    layout->PushV(QV_View::ALIGN_LEFT, 2);
    AddLabel(layout, "/Dialogs/Styles/Splotchy/Magnitude=Magnitude");
    fMagnitudeField = AddNumberField(layout, FIELD_UINT);
    AddLabel(layout, "/Dialogs/Styles/Splotchy/Scale=Scale");
    fScaleField = AddNumberField(layout, FIELD_UINT);
    fMonochromeBox = new QV_CheckBox(Localize("/Dialogs/Styles/Splotchy/Monochrome=Monochrome"), MSG_STYLE_CHANGED, 0);
    layout->AddChild(fMonochromeBox, QV_View::ALIGN_LEFT);
    layout->Pop();
}

void SS_SplotchyDlog::UpdateWidgets(bool toValues)
{
    if (!fMagnitudeField || !fScaleField || !fMonochromeBox)
        return;
    const float frameHeight = FrameHeight(fDoc);
    if (toValues) {
        fWorkCopy.fMagnitude = fMagnitudeField->IntValue();
        fWorkCopy.fScale = fScaleField->FloatValue() / frameHeight;
        fWorkCopy.fMonochrome = fMonochromeBox->Value();
        return;
    }
    fMagnitudeField->SetValue(fWorkCopy.fMagnitude);
    const float pixels = fWorkCopy.fScale * frameHeight;
    fScaleField->SetValue(pixels < 1.0f ? 1 : static_cast<int32_t>(std::lround(pixels)));
    fMonochromeBox->SetValue(fWorkCopy.fMonochrome);
}

bool SS_SplotchyDlog::OnValidate()
{
    // Both fields are corrected on every call, so no short-circuit.
    const bool magnitudeGood = ValidateFloat(fMagnitudeField, 1.0f, 128.0f);
    const bool scaleGood = ValidateFloat(fScaleField, 1.0f, 256.0f);
    return magnitudeGood && scaleGood;
}

void SS_SplotchyDlog::ApplyToStyle()
{
    if (!fEffect)
        return;
    fEffect->fMagnitude = fWorkCopy.fMagnitude;
    fEffect->fScale = fWorkCopy.fScale;
    fEffect->fMonochrome = fWorkCopy.fMonochrome;
}
