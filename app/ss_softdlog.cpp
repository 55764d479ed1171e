// SS_SoftDlog: the editor of the soft edge.
#include "app/ss_softdlog.h"

#include <algorithm>

#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

SS_SoftDlog::SS_SoftDlog(SS_Soft* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                         QV_Wnd* parentWnd, KavoDoc* document)
    : StyleDlog(parentWnd, Localize("/Dialogs/Styles/SoftEdge/Title=Soft Edge"), document, shapeColor, backColor,
                lineWidth, &fWorkCopy),
      fEffect(effect), fRadiusField(nullptr)
{
    CopyEffect(*effect, fWorkCopy);
    SetChannelsToCurrentFrame(fWorkCopy, document);
}

void SS_SoftDlog::AddControls(QV_LayoutView* layout)
{
    layout->PushV(QV_View::ALIGN_LEFT, 2);
    AddLabel(layout, "/Dialogs/Styles/SoftEdge/BlurRadius=Blur radius");
    fRadiusField = AddNumberField(layout, FIELD_UINT);
    layout->Pop();
}

void SS_SoftDlog::UpdateWidgets(bool toValues)
{
    if (!fRadiusField)
        return;
    if (toValues) {
        fWorkCopy.fBlurRadius.SetValue(EditFrame(fWorkCopy), PixelsToLength(fRadiusField->FloatValue(), fDoc));
        return;
    }
    // A negative radius blurs nothing, as 0 does.
    fRadiusField->SetValue(std::max(LengthToPixels(fWorkCopy.fBlurRadius.Value(), fDoc), 0));
}

bool SS_SoftDlog::OnValidate() { return ValidateInt(fRadiusField, 0, kMaxPixels); }

void SS_SoftDlog::ApplyToStyle() { CopyEffect(fWorkCopy, *fEffect); }
