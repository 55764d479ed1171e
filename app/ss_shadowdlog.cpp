// SS_ShadowDlog: the editor of the drop shadow.
#include "app/ss_shadowdlog.h"

#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

SS_ShadowDlog::SS_ShadowDlog(SS_Shadow* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                             QV_Wnd* parentWnd, KavoDoc* document)
    : StyleDlog(parentWnd, Localize("/Dialogs/Styles/Shadow/Title=Shadow"), document, shapeColor, backColor,
                lineWidth, &fWorkCopy),
      fEffect(effect), fAngleWidget(nullptr), fOffsetField(nullptr), fBlurField(nullptr), fColorSwatch(nullptr)
{
    CopyEffect(*effect, fWorkCopy);
    SetChannelsToCurrentFrame(fWorkCopy, document);
}

void SS_ShadowDlog::AddControls(QV_LayoutView* layout)
{
    layout->PushV(QV_View::ALIGN_LEFT, 2);
    AddLabel(layout, "/Dialogs/Styles/Shadow/LightAngle=Light angle");
    fAngleWidget = new QV_AngleWidget(MSG_STYLE_CHANGED);
    layout->AddChild(fAngleWidget, QV_View::ALIGN_LEFT);
    AddLabel(layout, "/Dialogs/Styles/Shadow/Offset=Offset");
    fOffsetField = AddNumberField(layout, FIELD_UINT);
    AddLabel(layout, "/Dialogs/Styles/Shadow/Blur=Blur");
    fBlurField = AddNumberField(layout, FIELD_UINT);
    AddLabel(layout, "/Dialogs/Styles/Shadow/ShadowColor=Shadow color");
    fColorSwatch = new QV_ColorSwatch(true, fWorkCopy.fShadowColor.Value(), MSG_STYLE_CHANGED);
    layout->AddChild(fColorSwatch, QV_View::ALIGN_LEFT);
    layout->Pop();
}

void SS_ShadowDlog::UpdateWidgets(bool toValues)
{
    if (!fAngleWidget || !fOffsetField || !fBlurField || !fColorSwatch)
        return;
    if (toValues) {
        const int32_t frame = EditFrame(fWorkCopy);
        fWorkCopy.fLightAngle.SetValue(frame, fAngleWidget->Value());
        fWorkCopy.fOffset.SetValue(frame, PixelsToLength(fOffsetField->FloatValue(), fDoc));
        fWorkCopy.fBlur.SetValue(frame, PixelsToLength(fBlurField->FloatValue(), fDoc));
        fWorkCopy.fShadowColor.SetValue(frame, fColorSwatch->Value());
        return;
    }
    fAngleWidget->SetValue(fWorkCopy.fLightAngle.Value());
    fOffsetField->SetValue(LengthToPixels(fWorkCopy.fOffset.Value(), fDoc));
    fBlurField->SetValue(LengthToPixels(fWorkCopy.fBlur.Value(), fDoc));
    fColorSwatch->SetValue(fWorkCopy.fShadowColor.Value());
}

bool SS_ShadowDlog::OnValidate()
{
    const bool offsetInRange = ValidateInt(fOffsetField, 0, kMaxPixels);
    const bool blurInRange = ValidateInt(fBlurField, 0, kMaxPixels);
    return offsetInRange && blurInRange;
}

void SS_ShadowDlog::ApplyToStyle() { CopyEffect(fWorkCopy, *fEffect); }
