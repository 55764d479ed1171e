// SS_AngledPenDlog: nib radius and angle of an angled pen.
#include "app/ss_angledpendlog.h"

#include <algorithm>

#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

SS_AngledPenDlog::SS_AngledPenDlog(SS_AngledPen* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                                   QV_Wnd* parentWnd, KavoDoc* document)
    : StyleDlog(parentWnd, Localize("/Dialogs/Styles/AngledPen/Title=Angled Pen"), document, shapeColor, backColor,
                lineWidth, &fWorkCopy),
      fEffect(effect)
{
    if (fEffect) {
        fWorkCopy.fRadius = fEffect->fRadius;
        fWorkCopy.fAngle = fEffect->fAngle;
    }
}

void SS_AngledPenDlog::AddControls(QV_LayoutView* layout)
{
    layout->PushV(QV_View::ALIGN_LEFT, 2);
    AddLabel(layout, "/Dialogs/Styles/AngledPen/Radius=Radius");
    fRadiusField = AddNumberField(layout, FIELD_UINT);
    AddLabel(layout, "/Dialogs/Styles/AngledPen/Angle=Angle");
    fAngleWidget = new QV_AngleWidget(MSG_STYLE_CHANGED);
    layout->AddChild(fAngleWidget, QV_View::ALIGN_LEFT);
    layout->Pop();
}

void SS_AngledPenDlog::UpdateWidgets(bool toValues)
{
    if (!fRadiusField || !fAngleWidget)
        return;
    if (toValues) {
        fWorkCopy.fRadius = PixelsToLength(fRadiusField->FloatValue(), fDoc);
        fWorkCopy.fAngle = fAngleWidget->Value();
        return;
    }
    // Below one pixel the pen still smears by one, so that is what shows.
    fRadiusField->SetValue(std::max(LengthToPixels(fWorkCopy.fRadius, fDoc), kMinPixels));
    fAngleWidget->SetValue(fWorkCopy.fAngle);
}

bool SS_AngledPenDlog::OnValidate() { return ValidateInt(fRadiusField, kMinPixels, kMaxPixels); }

void SS_AngledPenDlog::ApplyToStyle()
{
    if (!fEffect)
        return;
    fEffect->fRadius = fWorkCopy.fRadius;
    fEffect->fAngle = fWorkCopy.fAngle;
}
