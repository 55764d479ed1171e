// SS_SketchyDlog: the blur radius of a sketchy edge.
#include "app/ss_sketchydlog.h"

#include "framework/core/text/localize.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

namespace {

// By the field's name in the effect's table. Below one pixel the edge is still blurred by one,
// so that is what shows.
const EffectFieldRow kRows[] = {
    {"radius", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/Sketchy/Radius=Radius", SS_SketchyDlog::kMinPixels,
     SS_SketchyDlog::kMaxPixels, true},
};

} // namespace

SS_SketchyDlog::SS_SketchyDlog(SS_Sketchy* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                               QV_Wnd* parentWnd, KavoDoc* document)
    : StyleDlog(parentWnd, Localize("/Dialogs/Styles/Sketchy/Title=Sketchy"), document, shapeColor, backColor,
                lineWidth, &fWorkCopy),
      fEffect(effect)
{
    if (fEffect)
        fWorkCopy.fRadius = fEffect->fRadius;
    fFieldRows.Bind(SS_Sketchy::Fields(), fWorkCopy, kRows);
}

void SS_SketchyDlog::AddControls(QV_LayoutView* layout)
{
    StyleDlog::AddControls(layout);
    fRadiusField = static_cast<QV_TextControl*>(fFieldRows.Widget("radius"));
}

void SS_SketchyDlog::ApplyToStyle()
{
    if (fEffect)
        fEffect->fRadius = fWorkCopy.fRadius;
}
