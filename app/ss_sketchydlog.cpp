// SS_SketchyDlog: the blur radius of a sketchy edge.
#include "app/ss_sketchydlog.h"

#include <algorithm>

#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

SS_SketchyDlog::SS_SketchyDlog(SS_Sketchy* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                               QV_Wnd* parentWnd, KavoDoc* document)
    : StyleDlog(parentWnd, Localize("/Dialogs/Styles/Sketchy/Title=Sketchy"), document, shapeColor, backColor,
                lineWidth, &fWorkCopy),
      fEffect(effect)
{
    if (fEffect)
        fWorkCopy.fRadius = fEffect->fRadius;
}

void SS_SketchyDlog::AddControls(QV_LayoutView* layout)
{
    layout->PushV(QV_View::ALIGN_LEFT, 2);
    AddLabel(layout, "/Dialogs/Styles/Sketchy/Radius=Radius");
    fRadiusField = AddNumberField(layout, FIELD_UINT);
    layout->Pop();
}

void SS_SketchyDlog::UpdateWidgets(bool toValues)
{
    if (!fRadiusField)
        return;
    if (toValues) {
        fWorkCopy.fRadius = PixelsToLength(fRadiusField->FloatValue(), fDoc);
        return;
    }
    // Below one pixel the edge is still blurred by one, so that is what shows.
    fRadiusField->SetValue(std::max(LengthToPixels(fWorkCopy.fRadius, fDoc), kMinPixels));
}

bool SS_SketchyDlog::OnValidate() { return ValidateInt(fRadiusField, kMinPixels, kMaxPixels); }

void SS_SketchyDlog::ApplyToStyle()
{
    if (fEffect)
        fEffect->fRadius = fWorkCopy.fRadius;
}
