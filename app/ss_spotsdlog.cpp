// SS_SpotsDlog: spot size, spacing, angle and colour of a spots effect.
#include "app/ss_spotsdlog.h"

#include <cmath>

#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

// Lengths show in frame pixels; without a document they show as stored.
float FrameHeight(const KavoDoc* document)
{
    return document && document->Height() > 0 ? static_cast<float>(document->Height()) : 1.0f;
}

int32_t NearestPixels(float value, float frameHeight)
{
    const float pixels = value * frameHeight;
    if (!std::isfinite(pixels) || std::fabs(pixels) > 1e9f)
        return 0;
    return static_cast<int32_t>(std::lround(pixels));
}

} // namespace

SS_SpotsDlog::SS_SpotsDlog(SS_Spots* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                           QV_Wnd* parentWnd, KavoDoc* document)
    : StyleDlog(parentWnd, Localize("/Dialogs/Styles/Spots/Title=Spots"), document, shapeColor, backColor, lineWidth,
                &fWorkCopy),
      fEffect(effect)
{
    if (fEffect) {
        fWorkCopy.fSpotLength = fEffect->fSpotLength;
        fWorkCopy.fSpotWidth = fEffect->fSpotWidth;
        fWorkCopy.fLengthSpacing = fEffect->fLengthSpacing;
        fWorkCopy.fWidthSpacing = fEffect->fWidthSpacing;
        fWorkCopy.fAngle = fEffect->fAngle;
        fWorkCopy.fSpotColor = fEffect->fSpotColor;
    }
}

void SS_SpotsDlog::AddControls(QV_LayoutView* layout)
{
    layout->PushV(QV_View::ALIGN_LEFT, 2);
    AddLabel(layout, "/Dialogs/Styles/Spots/SpotLength=Spot length");
    fLengthField = AddNumberField(layout, FIELD_UINT);
    AddLabel(layout, "/Dialogs/Styles/Spots/SpotWidth=Spot width");
    fWidthField = AddNumberField(layout, FIELD_UINT);
    AddLabel(layout, "/Dialogs/Styles/Spots/LengthSpacing=Length spacing");
    fLengthSpacingField = AddNumberField(layout, FIELD_UINT);
    AddLabel(layout, "/Dialogs/Styles/Spots/WidthSpacing=Width spacing");
    fWidthSpacingField = AddNumberField(layout, FIELD_UINT);
    AddLabel(layout, "/Dialogs/Styles/Spots/Angle=Angle");
    fAngleWidget = new QV_AngleWidget(MSG_STYLE_CHANGED);
    layout->AddChild(fAngleWidget, QV_View::ALIGN_LEFT);
    AddLabel(layout, "/Dialogs/Styles/Spots/SpotColor=Spot color");
    fColorSwatch = new QV_ColorSwatch(true, fWorkCopy.fSpotColor, MSG_STYLE_CHANGED);
    layout->AddChild(fColorSwatch, QV_View::ALIGN_LEFT);
    layout->Pop();
}

void SS_SpotsDlog::UpdateWidgets(bool toValues)
{
    if (!fLengthField || !fAngleWidget || !fColorSwatch)
        return;
    const float frameHeight = FrameHeight(fDoc);
    if (toValues) {
        fWorkCopy.fSpotLength = fLengthField->FloatValue() / frameHeight;
        fWorkCopy.fSpotWidth = fWidthField->FloatValue() / frameHeight;
        fWorkCopy.fLengthSpacing = fLengthSpacingField->FloatValue() / frameHeight;
        fWorkCopy.fWidthSpacing = fWidthSpacingField->FloatValue() / frameHeight;
        fWorkCopy.fAngle = fAngleWidget->Value();
        fWorkCopy.fSpotColor = fColorSwatch->Value();
        return;
    }
    fLengthField->SetValue(NearestPixels(fWorkCopy.fSpotLength, frameHeight));
    fWidthField->SetValue(NearestPixels(fWorkCopy.fSpotWidth, frameHeight));
    fLengthSpacingField->SetValue(NearestPixels(fWorkCopy.fLengthSpacing, frameHeight));
    fWidthSpacingField->SetValue(NearestPixels(fWorkCopy.fWidthSpacing, frameHeight));
    fAngleWidget->SetValue(fWorkCopy.fAngle);
    fColorSwatch->SetValue(fWorkCopy.fSpotColor);
}

bool SS_SpotsDlog::OnValidate()
{
    // Every field is corrected on every call, so no short-circuit.
    bool good = ValidateFloat(fLengthField, 2.0f, 1024.0f);
    good = ValidateFloat(fWidthField, 2.0f, 1024.0f) && good;
    good = ValidateFloat(fLengthSpacingField, 4.0f, 1024.0f) && good;
    good = ValidateFloat(fWidthSpacingField, 4.0f, 1024.0f) && good;
    return good;
}

void SS_SpotsDlog::ApplyToStyle()
{
    if (!fEffect)
        return;
    fEffect->fSpotLength = fWorkCopy.fSpotLength;
    fEffect->fSpotWidth = fWorkCopy.fSpotWidth;
    fEffect->fLengthSpacing = fWorkCopy.fLengthSpacing;
    fEffect->fWidthSpacing = fWorkCopy.fWidthSpacing;
    fEffect->fAngle = fWorkCopy.fAngle;
    fEffect->fSpotColor = fWorkCopy.fSpotColor;
}
