// SS_SpotsDlog: spot size, spacing, angle and colour of a spots effect.
#include "app/ss_spotsdlog.h"

#include "framework/core/text/localize.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

namespace {

// By the fields' names in the effect's table.
const EffectFieldRow kRows[] = {
    {"spot_length", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/Spots/SpotLength=Spot length", 2.0f, 1024.0f, false,
     EFFECT_PIXELS_NEAREST},
    {"spot_width", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/Spots/SpotWidth=Spot width", 2.0f, 1024.0f, false,
     EFFECT_PIXELS_NEAREST},
    {"length_spacing", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/Spots/LengthSpacing=Length spacing", 4.0f, 1024.0f,
     false, EFFECT_PIXELS_NEAREST},
    {"width_spacing", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/Spots/WidthSpacing=Width spacing", 4.0f, 1024.0f,
     false, EFFECT_PIXELS_NEAREST},
    {"angle", EFFECT_WIDGET_ANGLE, "/Dialogs/Styles/Spots/Angle=Angle"},
    {"spot_color", EFFECT_WIDGET_COLOR, "/Dialogs/Styles/Spots/SpotColor=Spot color"},
};

} // namespace

// The copy is a member of this class, so it is constructed after StyleDlog, which is given just
// its address.
SS_SpotsDlog::SS_SpotsDlog(SS_Spots* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                           QV_Wnd* parentWnd, KavoDoc* document)
    : StyleDlog(parentWnd, Localize("/Dialogs/Styles/Spots/Title=Spots"), document, shapeColor, backColor, lineWidth,
                &fWorkCopy),
      fEffect(effect)
{
    // With a null effect the copy keeps the values SS_Spots gives itself when constructed, and the
    // rows edit those.
    if (fEffect) {
        fWorkCopy.fSpotLength = fEffect->fSpotLength;
        fWorkCopy.fSpotWidth = fEffect->fSpotWidth;
        fWorkCopy.fLengthSpacing = fEffect->fLengthSpacing;
        fWorkCopy.fWidthSpacing = fEffect->fWidthSpacing;
        fWorkCopy.fAngle = fEffect->fAngle;
        fWorkCopy.fSpotColor = fEffect->fSpotColor;
    }
    // Ties the six rows to the copy, not to the edited effect, which therefore keeps its values
    // until ApplyToStyle.
    fFieldRows.Bind(SS_Spots::Fields(), fWorkCopy, kRows);
}

void SS_SpotsDlog::AddControls(QV_LayoutView* layout)
{
    // Has to run before the lookups, which return widgets of rows already built.
    StyleDlog::AddControls(layout);
    // The member names are shorter than the field names: fLengthField and fWidthField hold the
    // spot's own size, while the two spacing fields hold the distances.
    fLengthField = static_cast<QV_TextControl*>(fFieldRows.Widget("spot_length"));
    fWidthField = static_cast<QV_TextControl*>(fFieldRows.Widget("spot_width"));
    fLengthSpacingField = static_cast<QV_TextControl*>(fFieldRows.Widget("length_spacing"));
    fWidthSpacingField = static_cast<QV_TextControl*>(fFieldRows.Widget("width_spacing"));
    // The casts are not checked at run time, so a change of a row's kind in kRows needs the
    // matching change of member type here.
    fAngleWidget = static_cast<QV_AngleWidget*>(fFieldRows.Widget("angle"));
    fColorSwatch = static_cast<QV_ColorSwatch*>(fFieldRows.Widget("spot_color"));
}

void SS_SpotsDlog::ApplyToStyle()
{
    // An editor opened without an effect has no target, so its edits end with the copy.
    if (!fEffect)
        return;
    // The same six fields as in the constructor, in the other direction. A new field needs a line
    // in both lists and a row in kRows to be editable.
    fEffect->fSpotLength = fWorkCopy.fSpotLength;
    fEffect->fSpotWidth = fWorkCopy.fSpotWidth;
    fEffect->fLengthSpacing = fWorkCopy.fLengthSpacing;
    fEffect->fWidthSpacing = fWorkCopy.fWidthSpacing;
    fEffect->fAngle = fWorkCopy.fAngle;
    fEffect->fSpotColor = fWorkCopy.fSpotColor;
}
