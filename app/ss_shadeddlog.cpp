// SS_ShadedDlog: the editor of the shaded effect.
#include "app/ss_shadeddlog.h"

#include <algorithm>

#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

SS_ShadedDlog::SS_ShadedDlog(SS_Shaded* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                             QV_Wnd* parentWnd, KavoDoc* document)
    : StyleDlog(parentWnd, Localize("/Dialogs/Styles/Shaded/Title=Shaded"), document, shapeColor, backColor,
                lineWidth, &fWorkCopy),
      fEffect(effect), fAngleWidget(nullptr), fOffsetField(nullptr), fBlurField(nullptr), fColorSwatch(nullptr),
      fShadowOnlyBox(nullptr)
{
    CopyEffect(*effect, fWorkCopy);
    SetChannelsToCurrentFrame(fWorkCopy, document);
}

void SS_ShadedDlog::AddControls(QV_LayoutView* layout)
{
    layout->PushV(QV_View::ALIGN_LEFT, 2);
    AddLabel(layout, "/Dialogs/Styles/Shaded/LightAngle=Light angle");
    fAngleWidget = new QV_AngleWidget(MSG_STYLE_CHANGED);
    layout->AddChild(fAngleWidget, QV_View::ALIGN_LEFT);
    AddLabel(layout, "/Dialogs/Styles/Shaded/Offset=Offset");
    fOffsetField = AddNumberField(layout, FIELD_UINT);
    AddLabel(layout, "/Dialogs/Styles/Shaded/Blur=Blur");
    fBlurField = AddNumberField(layout, FIELD_UINT);
    AddLabel(layout, "/Dialogs/Styles/Shaded/ShadowColor=Shadow color");
    fColorSwatch = new QV_ColorSwatch(true, fWorkCopy.fShadowColor.Value(), MSG_STYLE_CHANGED);
    layout->AddChild(fColorSwatch, QV_View::ALIGN_LEFT);
    fShadowOnlyBox = new QV_CheckBox(Localize("/Dialogs/Styles/Shaded/ShadowOnly=Shadow only"), MSG_STYLE_CHANGED, 0);
    layout->AddChild(fShadowOnlyBox, QV_View::ALIGN_LEFT);
    layout->Pop();
}

void SS_ShadedDlog::UpdateWidgets(bool toValues)
{
    if (!fAngleWidget || !fOffsetField || !fBlurField || !fColorSwatch || !fShadowOnlyBox)
        return;
    if (toValues) {
        const int32_t frame = EditFrame(fWorkCopy);
        fWorkCopy.fLightAngle.SetValue(frame, fAngleWidget->Value());
        fWorkCopy.fOffset.SetValue(frame, PixelsToLength(fOffsetField->FloatValue(), fDoc));
        fWorkCopy.fBlur.SetValue(frame, PixelsToLength(fBlurField->FloatValue(), fDoc));
        fWorkCopy.fShadowColor.SetValue(frame, fColorSwatch->Value());
        fWorkCopy.fShadowOnly = fShadowOnlyBox->Value();
        return;
    }
    fAngleWidget->SetValue(fWorkCopy.fLightAngle.Value());
    // The render moves the silhouette by at least a pixel, so the field never shows less.
    fOffsetField->SetValue(std::max(kMinOffsetPixels, LengthToPixels(fWorkCopy.fOffset.Value(), fDoc)));
    fBlurField->SetValue(LengthToPixels(fWorkCopy.fBlur.Value(), fDoc));
    fColorSwatch->SetValue(fWorkCopy.fShadowColor.Value());
    fShadowOnlyBox->SetValue(fWorkCopy.fShadowOnly);
}

bool SS_ShadedDlog::OnValidate()
{
    const bool offsetInRange = ValidateInt(fOffsetField, kMinOffsetPixels, kMaxPixels);
    const bool blurInRange = ValidateInt(fBlurField, 0, kMaxPixels);
    return offsetInRange && blurInRange;
}

void SS_ShadedDlog::ApplyToStyle() { CopyEffect(fWorkCopy, *fEffect); }
