// SS_ShadedDlog: the editor of the shaded effect.
#include "app/ss_shadeddlog.h"

#include "framework/core/text/localize.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"

namespace {

// By the fields' names in the effect's tables.
const EffectFieldRow kRows[] = {
    {"light_angle", EFFECT_WIDGET_ANGLE, "/Dialogs/Styles/Shaded/LightAngle=Light angle"},
    // The render moves the silhouette by at least a pixel, so the field never shows less.
    {"offset", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/Shaded/Offset=Offset", SS_ShadedDlog::kMinOffsetPixels,
     SS_ShadedDlog::kMaxPixels, true},
    {"blur", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/Shaded/Blur=Blur", 0, SS_ShadedDlog::kMaxPixels},
    {"shadow_color", EFFECT_WIDGET_COLOR, "/Dialogs/Styles/Shaded/ShadowColor=Shadow color"},
    {"shadow_only", EFFECT_WIDGET_CHECK, "/Dialogs/Styles/Shaded/ShadowOnly=Shadow only"},
};

} // namespace

SS_ShadedDlog::SS_ShadedDlog(SS_Shaded* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                             QV_Wnd* parentWnd, KavoDoc* document)
    : SS_ShadeEffectDlog(parentWnd, Localize("/Dialogs/Styles/Shaded/Title=Shaded"), document, shapeColor,
                         backColor, lineWidth, &fWorkCopy),
      fEffect(effect), fShadowOnlyBox(nullptr)
{
    CopyEffect(*effect, fWorkCopy);
    SetChannelsToCurrentFrame(fWorkCopy, document);
    fFieldRows.Bind(SS_ShadeEffect::ShadeFields(), fWorkCopy, kRows);
    fFieldRows.Bind(SS_Shaded::OwnFields(), fWorkCopy, kRows);
}

void SS_ShadedDlog::AddControls(QV_LayoutView* layout)
{
    SS_ShadeEffectDlog::AddControls(layout);
    fShadowOnlyBox = static_cast<QV_CheckBox*>(fFieldRows.Widget("shadow_only"));
}

void SS_ShadedDlog::ApplyToStyle() { CopyEffect(fWorkCopy, *fEffect); }
