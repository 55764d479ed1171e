// SS_GradientDlog: the editor of the two-colour gradient.
#include "app/ss_gradientdlog.h"

#include "framework/core/text/localize.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

// By the fields' names in the effect's table.
const EffectFieldRow kRows[] = {
    {"angle", EFFECT_WIDGET_ANGLE, "/Dialogs/Styles/Gradient/Angle=Angle"},
    {"color1", EFFECT_WIDGET_COLOR, "/Dialogs/Styles/Gradient/Color1=Color 1"},
    {"color2", EFFECT_WIDGET_COLOR, "/Dialogs/Styles/Gradient/Color2=Color 2"},
    {"radial", EFFECT_WIDGET_CHECK, "/Dialogs/Styles/Gradient/RadialGradient=Radial gradient"},
};

} // namespace

// The copy's channels keep their frames: the widgets read and write at the document's frame.
SS_GradientDlog::SS_GradientDlog(SS_Gradient* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                                 QV_Wnd* parentWnd, KavoDoc* document)
    : StyleDlog(parentWnd, Localize("/Dialogs/Styles/Gradient/Title=Gradient"), document, shapeColor, backColor,
                lineWidth, &fWorkCopy),
      fEffect(effect)
{
    // effect must not be null, here and in ApplyToStyle. The dialog edits the copy, and the effect
    // changes only when that is copied back.
    CopyEffect(*effect, fWorkCopy);
    fFieldRows.Bind(SS_Gradient::Fields(), fWorkCopy, kRows);
}

void SS_GradientDlog::AddControls(QV_LayoutView* layout)
{
    // Must come before the lookups, which need the row widgets to exist. The casts below are
    // unchecked and have to match the widget kinds in kRows.
    StyleDlog::AddControls(layout);
    fAngleWidget = static_cast<QV_AngleWidget*>(fFieldRows.Widget("angle"));
    fColor1Swatch = static_cast<QV_ColorSwatch*>(fFieldRows.Widget("color1"));
    fColor2Swatch = static_cast<QV_ColorSwatch*>(fFieldRows.Widget("color2"));
    fRadialBox = static_cast<QV_CheckBox*>(fFieldRows.Widget("radial"));
}

// Without a document the values are edited at frame 0.
int32_t SS_GradientDlog::EditFrame() const { return fDoc ? fDoc->fCurFrame : 0; }

void SS_GradientDlog::UpdateWidgets(bool toValues)
{
    // Replaces the base class's transfer instead of extending it. The frame is passed explicitly
    // because the copy's channels are not moved to the document's frame: with the document at
    // frame 12, values are read and written at 12, wherever the channels stand.
    fFieldRows.Transfer(toValues, EditFrame(), fDoc, EffectFieldFrame::kAtFrame);
}

void SS_GradientDlog::ApplyToStyle() { CopyEffect(fWorkCopy, *fEffect); }
