// SS_AngledPenDlog: nib radius and angle of an angled pen.
#include "app/ss_angledpendlog.h"

#include "framework/core/text/localize.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

namespace {

// By the fields' names in the effect's table. Below one pixel the pen still smears by one, so
// that is what shows.
const EffectFieldRow kRows[] = {
    {"radius", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/AngledPen/Radius=Radius", SS_AngledPenDlog::kMinPixels,
     SS_AngledPenDlog::kMaxPixels, true},
    {"angle", EFFECT_WIDGET_ANGLE, "/Dialogs/Styles/AngledPen/Angle=Angle"},
};

} // namespace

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
    fFieldRows.Bind(SS_AngledPen::Fields(), fWorkCopy, kRows);
}

void SS_AngledPenDlog::AddControls(QV_LayoutView* layout)
{
    StyleDlog::AddControls(layout);
    fRadiusField = static_cast<QV_TextControl*>(fFieldRows.Widget("radius"));
    fAngleWidget = static_cast<QV_AngleWidget*>(fFieldRows.Widget("angle"));
}

void SS_AngledPenDlog::ApplyToStyle()
{
    if (!fEffect)
        return;
    fEffect->fRadius = fWorkCopy.fRadius;
    fEffect->fAngle = fWorkCopy.fAngle;
}
