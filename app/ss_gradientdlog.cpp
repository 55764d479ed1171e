// SS_GradientDlog: the editor of the two-colour gradient.
#include "app/ss_gradientdlog.h"

#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

QV_ColorSwatch* AddSwatch(QV_LayoutView* layout)
{
    auto* swatch = new QV_ColorSwatch(true, rgb_color { 255, 255, 255, 255 }, MSG_STYLE_CHANGED);
    layout->AddChild(swatch, QV_View::ALIGN_LEFT);
    return swatch;
}

} // namespace

// The copy's channels keep their frames: the widgets read and write at the document's frame.
SS_GradientDlog::SS_GradientDlog(SS_Gradient* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                                 QV_Wnd* parentWnd, KavoDoc* document)
    : StyleDlog(parentWnd, Localize("/Dialogs/Styles/Gradient/Title=Gradient"), document, shapeColor, backColor,
                lineWidth, &fWorkCopy),
      fEffect(effect)
{
    CopyEffect(*effect, fWorkCopy);
}

void SS_GradientDlog::AddControls(QV_LayoutView* layout)
{
    layout->PushV(QV_View::ALIGN_LEFT, 2);
    AddLabel(layout, "/Dialogs/Styles/Gradient/Angle=Angle");
    fAngleWidget = new QV_AngleWidget(MSG_STYLE_CHANGED);
    layout->AddChild(fAngleWidget, QV_View::ALIGN_LEFT);
    AddLabel(layout, "/Dialogs/Styles/Gradient/Color1=Color 1");
    fColor1Swatch = AddSwatch(layout);
    AddLabel(layout, "/Dialogs/Styles/Gradient/Color2=Color 2");
    fColor2Swatch = AddSwatch(layout);
    fRadialBox = new QV_CheckBox(Localize("/Dialogs/Styles/Gradient/RadialGradient=Radial gradient"),
                                 MSG_STYLE_CHANGED, 0);
    layout->AddChild(fRadialBox, QV_View::ALIGN_LEFT);
    layout->Pop();
}

int32_t SS_GradientDlog::EditFrame() const { return fDoc ? fDoc->fCurFrame : 0; }

void SS_GradientDlog::UpdateWidgets(bool toValues)
{
    if (!fAngleWidget || !fColor1Swatch || !fColor2Swatch || !fRadialBox)
        return;
    const int32_t frame = EditFrame();
    if (toValues) {
        fWorkCopy.fAngle.SetValue(frame, fAngleWidget->Value());
        fWorkCopy.fColor1.SetValue(frame, fColor1Swatch->Value());
        fWorkCopy.fColor2.SetValue(frame, fColor2Swatch->Value());
        fWorkCopy.fRadial = fRadialBox->Value();
        return;
    }
    fAngleWidget->SetValue(fWorkCopy.fAngle.GetValue(frame));
    fColor1Swatch->SetValue(fWorkCopy.fColor1.GetValue(frame).AsColorStruct());
    fColor2Swatch->SetValue(fWorkCopy.fColor2.GetValue(frame).AsColorStruct());
    fRadialBox->SetValue(fWorkCopy.fRadial);
}

bool SS_GradientDlog::OnValidate() { return true; }

void SS_GradientDlog::ApplyToStyle() { CopyEffect(fWorkCopy, *fEffect); }
