// SS_SoftDlog: the editor of the soft edge.
#include "app/ss_softdlog.h"

#include "framework/core/text/localize.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

namespace {

// By the field's name in the effect's table. A negative radius blurs nothing, as 0 does.
const EffectFieldRow kRows[] = {
    {"blur_radius", EFFECT_WIDGET_PIXELS, "/Dialogs/Styles/SoftEdge/BlurRadius=Blur radius", 0,
     SS_SoftDlog::kMaxPixels, true},
};

} // namespace

SS_SoftDlog::SS_SoftDlog(SS_Soft* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                         QV_Wnd* parentWnd, KavoDoc* document)
    : StyleDlog(parentWnd, Localize("/Dialogs/Styles/SoftEdge/Title=Soft Edge"), document, shapeColor, backColor,
                lineWidth, &fWorkCopy),
      fEffect(effect), fRadiusField(nullptr)
{
    CopyEffect(*effect, fWorkCopy);
    SetChannelsToCurrentFrame(fWorkCopy, document);
    fFieldRows.Bind(SS_Soft::Fields(), fWorkCopy, kRows);
}

void SS_SoftDlog::AddControls(QV_LayoutView* layout)
{
    StyleDlog::AddControls(layout);
    fRadiusField = static_cast<QV_TextControl*>(fFieldRows.Widget("blur_radius"));
}

void SS_SoftDlog::ApplyToStyle() { CopyEffect(fWorkCopy, *fEffect); }
