// SS_HaloDlog: the editor of the halo effect.
#include "app/ss_halodlog.h"

#include "framework/core/text/localize.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

namespace {

// By the fields' names in the effect's table.
const EffectFieldRow kRows[] = {
    {"inset_radius", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/Halo/InsetRadius=Inset radius",
     SS_HaloDlog::kMinInsetPixels, SS_HaloDlog::kMaxInsetPixels},
    {"blur_radius", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/Halo/BlurRadius=Blur radius", 0,
     SS_HaloDlog::kMaxBlurPixels},
    {"halo_color", EFFECT_WIDGET_COLOR, "/Dialogs/Styles/Halo/HaloColor=Halo color"},
    {"halo_only", EFFECT_WIDGET_CHECK, "/Dialogs/Styles/Halo/HaloOnly=Halo only"},
};

} // namespace

// The base receives the address of fWorkCopy before that member is constructed, because bases come
// first. The copy gets its values only in the body.
SS_HaloDlog::SS_HaloDlog(SS_Halo* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                         QV_Wnd* parentWnd, KavoDoc* document)
    : StyleDlog(parentWnd, Localize("/Dialogs/Styles/Halo/Title=Halo"), document, shapeColor, backColor, lineWidth,
                &fWorkCopy),
      fEffect(effect), fInsetField(nullptr), fBlurField(nullptr), fColorSwatch(nullptr), fHaloOnlyBox(nullptr)
{
    // The rows edit this copy, so a cancelled dialog never reaches ApplyToStyle's write. effect is
    // dereferenced here and must not be null.
    CopyEffect(*effect, fWorkCopy);
    SetChannelsToCurrentFrame(fWorkCopy, document);
    // Each row finds its field by the name in kRows, and AddControls asks for the widgets under
    // the same names. A renamed field has to change in both places.
    fFieldRows.Bind(SS_Halo::Fields(), fWorkCopy, kRows);
}

void SS_HaloDlog::AddControls(QV_LayoutView* layout)
{
    // The base call comes first because the lookups below need the rows' widgets to exist.
    StyleDlog::AddControls(layout);
    // The casts are unchecked: each target type has to agree with the row's kind in kRows, such as
    // EFFECT_WIDGET_PIXELS for a QV_TextControl.
    fInsetField = static_cast<QV_TextControl*>(fFieldRows.Widget("inset_radius"));
    fBlurField = static_cast<QV_TextControl*>(fFieldRows.Widget("blur_radius"));
    fColorSwatch = static_cast<QV_ColorSwatch*>(fFieldRows.Widget("halo_color"));
    fHaloOnlyBox = static_cast<QV_CheckBox*>(fFieldRows.Widget("halo_only"));
}

void SS_HaloDlog::ApplyToStyle() { CopyEffect(fWorkCopy, *fEffect); }
