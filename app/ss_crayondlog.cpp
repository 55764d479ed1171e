// SS_CrayonDlog: the editor of the crayon.
#include "app/ss_crayondlog.h"

#include "framework/core/text/localize.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

namespace {

// By the fields' names in the effect's table.
const EffectFieldRow kRows[] = {
    {"line_width", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/Crayon/LineWidth=Line width", 1,
     SS_CrayonDlog::kMaxLineWidthPixels},
    {"density", EFFECT_WIDGET_NUMBER, "/Dialogs/Styles/Crayon/Density=Density (0-1)", 0.0f, 1.0f, false,
     EFFECT_PIXELS_ROUNDED, SS_CrayonDlog::kDensityWheelStep},
    {"erase_to_background", EFFECT_WIDGET_CHECK, "/Dialogs/Styles/Crayon/EraseToBackground=Erase to background"},
    {"minimize_randomness", EFFECT_WIDGET_CHECK,
     "/Dialogs/Styles/Crayon/MinimizeFrameToFrameRandomness=Minimize frame-to-frame randomness"},
};

} // namespace

SS_CrayonDlog::SS_CrayonDlog(SS_Crayon* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                             QV_Wnd* parentWnd, KavoDoc* document)
    : StyleDlog(parentWnd, Localize("/Dialogs/Styles/Crayon/Title=Crayon"), document, shapeColor, backColor,
                lineWidth, &fWorkCopy),
      fEffect(effect)
{
    // effect must not be null: it is dereferenced here and again in ApplyToStyle. Edits go to the
    // copy, so the effect keeps its values until then.
    CopyEffect(*effect, fWorkCopy);
    // Runs after the copy, since it works on the channels the copy has just filled.
    SetChannelsToCurrentFrame(fWorkCopy, document);
    fFieldRows.Bind(SS_Crayon::Fields(), fWorkCopy, kRows);
}

void SS_CrayonDlog::AddControls(QV_LayoutView* layout)
{
    // The base call comes first, because the lookups below need the row widgets to exist.
    StyleDlog::AddControls(layout);
    // These casts are unchecked and must agree with the widget kinds in kRows: pixel and number
    // rows are text controls, check rows are check boxes. Changing a row's kind or name means
    // changing its line here too.
    fLineWidthField = static_cast<QV_TextControl*>(fFieldRows.Widget("line_width"));
    fDensityField = static_cast<QV_TextControl*>(fFieldRows.Widget("density"));
    fEraseBox = static_cast<QV_CheckBox*>(fFieldRows.Widget("erase_to_background"));
    fMinimizeBox = static_cast<QV_CheckBox*>(fFieldRows.Widget("minimize_randomness"));
}

void SS_CrayonDlog::ApplyToStyle() { CopyEffect(fWorkCopy, *fEffect); }
