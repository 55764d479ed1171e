// SS_SplotchyDlog: magnitude, splotch size and the monochrome switch of a splotchy effect.
#include "app/ss_splotchydlog.h"

#include "framework/core/text/localize.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

namespace {

// By the fields' names in the effect's table; the scale never shows less than one pixel.
const EffectFieldRow kRows[] = {
    {"magnitude", EFFECT_WIDGET_NUMBER, "/Dialogs/Styles/Splotchy/Magnitude=Magnitude", 1.0f, 128.0f},
    {"scale", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/Splotchy/Scale=Scale", 1.0f, 256.0f, true,
     EFFECT_PIXELS_NEAREST},
    {"monochrome", EFFECT_WIDGET_CHECK, "/Dialogs/Styles/Splotchy/Monochrome=Monochrome"},
};

} // namespace

SS_SplotchyDlog::SS_SplotchyDlog(SS_Splotchy* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                                 QV_Wnd* parentWnd, KavoDoc* document)
    : StyleDlog(parentWnd, Localize("/Dialogs/Styles/Splotchy/Title=Splotchy"), document, shapeColor, backColor,
                lineWidth, &fWorkCopy),
      fEffect(effect)
{
    // These starting values remain in the copy only when there is no effect to edit; otherwise all
    // three are replaced just below.
    fWorkCopy.fMagnitude = 24;
    fWorkCopy.fScale = 0.13333334f;
    fWorkCopy.fMonochrome = true;
    if (fEffect) {
        fWorkCopy.fMagnitude = fEffect->fMagnitude;
        fWorkCopy.fScale = fEffect->fScale;
        fWorkCopy.fMonochrome = fEffect->fMonochrome;
    }
    // Bound after the copy has its values, under the names AddControls looks up.
    fFieldRows.Bind(SS_Splotchy::Fields(), fWorkCopy, kRows);
}

void SS_SplotchyDlog::AddControls(QV_LayoutView* layout)
{
    // The rows' widgets must be built before they can be looked up by name.
    StyleDlog::AddControls(layout);
    // The unchecked casts rely on the kinds in kRows: number and pixel rows are taken as text
    // controls, the check row as a check box.
    fMagnitudeField = static_cast<QV_TextControl*>(fFieldRows.Widget("magnitude"));
    fScaleField = static_cast<QV_TextControl*>(fFieldRows.Widget("scale"));
    fMonochromeBox = static_cast<QV_CheckBox*>(fFieldRows.Widget("monochrome"));
}

void SS_SplotchyDlog::ApplyToStyle()
{
    // With no effect the dialog still works on its copy, and OK has nothing to write to.
    if (!fEffect)
        return;
    // Mirrors the constructor's list; a field added to one must be added to the other, or its
    // edits are lost.
    fEffect->fMagnitude = fWorkCopy.fMagnitude;
    fEffect->fScale = fWorkCopy.fScale;
    fEffect->fMonochrome = fWorkCopy.fMonochrome;
}
