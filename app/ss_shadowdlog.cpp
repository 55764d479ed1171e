// SS_ShadowDlog: the editor of the drop shadow.
#include "app/ss_shadowdlog.h"

#include "framework/core/text/localize.h"

namespace {

// By the fields' names in the effect's table.
const EffectFieldRow kRows[] = {
    {"light_angle", EFFECT_WIDGET_ANGLE, "/Dialogs/Styles/Shadow/LightAngle=Light angle"},
    {"offset", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/Shadow/Offset=Offset", 0, SS_ShadowDlog::kMaxPixels},
    {"blur", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/Shadow/Blur=Blur", 0, SS_ShadowDlog::kMaxPixels},
    {"shadow_color", EFFECT_WIDGET_COLOR, "/Dialogs/Styles/Shadow/ShadowColor=Shadow color"},
};

} // namespace

// Only the address of fWorkCopy is passed up, since the member is constructed after the bases.
// effect must not be null.
SS_ShadowDlog::SS_ShadowDlog(SS_Shadow* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                             QV_Wnd* parentWnd, KavoDoc* document)
    : SS_ShadeEffectDlog(parentWnd, Localize("/Dialogs/Styles/Shadow/Title=Shadow"), document, shapeColor,
                         backColor, lineWidth, &fWorkCopy),
      fEffect(effect)
{
    CopyEffect(*effect, fWorkCopy);
    SetChannelsToCurrentFrame(fWorkCopy, document);
    // The table of shade fields covers all four rows, so one Bind is enough and the inherited
    // AddControls finds every widget.
    fFieldRows.Bind(SS_ShadeEffect::ShadeFields(), fWorkCopy, kRows);
}

// Writes through fEffect, so the edited effect has to outlive the dialog.
void SS_ShadowDlog::ApplyToStyle() { CopyEffect(fWorkCopy, *fEffect); }
