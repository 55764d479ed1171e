// SS_HaloDlog: the editor of the halo effect.
#include "app/ss_halodlog.h"

#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

SS_HaloDlog::SS_HaloDlog(SS_Halo* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth,
                         QV_Wnd* parentWnd, KavoDoc* document)
    : StyleDlog(parentWnd, Localize("/Dialogs/Styles/Halo/Title=Halo"), document, shapeColor, backColor, lineWidth,
                &fWorkCopy),
      fEffect(effect), fInsetField(nullptr), fBlurField(nullptr), fColorSwatch(nullptr), fHaloOnlyBox(nullptr)
{
    CopyEffect(*effect, fWorkCopy);
    SetChannelsToCurrentFrame(fWorkCopy, document);
}

void SS_HaloDlog::AddControls(QV_LayoutView* layout)
{
    layout->PushV(QV_View::ALIGN_LEFT, 2);
    AddLabel(layout, "/Dialogs/Styles/Halo/InsetRadius=Inset radius");
    fInsetField = AddNumberField(layout, FIELD_UINT);
    AddLabel(layout, "/Dialogs/Styles/Halo/BlurRadius=Blur radius");
    fBlurField = AddNumberField(layout, FIELD_UINT);
    AddLabel(layout, "/Dialogs/Styles/Halo/HaloColor=Halo color");
    fColorSwatch = new QV_ColorSwatch(true, fWorkCopy.fHaloColor.Value(), MSG_STYLE_CHANGED);
    layout->AddChild(fColorSwatch, QV_View::ALIGN_LEFT);
    fHaloOnlyBox = new QV_CheckBox(Localize("/Dialogs/Styles/Halo/HaloOnly=Halo only"), MSG_STYLE_CHANGED, 0);
    layout->AddChild(fHaloOnlyBox, QV_View::ALIGN_LEFT);
    layout->Pop();
}

void SS_HaloDlog::UpdateWidgets(bool toValues)
{
    if (!fInsetField || !fBlurField || !fColorSwatch || !fHaloOnlyBox)
        return;
    if (toValues) {
        const int32_t frame = EditFrame(fWorkCopy);
        fWorkCopy.fInsetRadius.SetValue(frame, PixelsToLength(fInsetField->FloatValue(), fDoc));
        fWorkCopy.fBlurRadius.SetValue(frame, PixelsToLength(fBlurField->FloatValue(), fDoc));
        fWorkCopy.fHaloColor.SetValue(frame, fColorSwatch->Value());
        fWorkCopy.fHaloOnly = fHaloOnlyBox->Value();
        return;
    }
    fInsetField->SetValue(LengthToPixels(fWorkCopy.fInsetRadius.Value(), fDoc));
    fBlurField->SetValue(LengthToPixels(fWorkCopy.fBlurRadius.Value(), fDoc));
    fColorSwatch->SetValue(fWorkCopy.fHaloColor.Value());
    fHaloOnlyBox->SetValue(fWorkCopy.fHaloOnly);
}

bool SS_HaloDlog::OnValidate()
{
    const bool insetInRange = ValidateInt(fInsetField, kMinInsetPixels, kMaxInsetPixels);
    const bool blurInRange = ValidateInt(fBlurField, 0, kMaxBlurPixels);
    return insetInRange && blurInRange;
}

void SS_HaloDlog::ApplyToStyle() { CopyEffect(fWorkCopy, *fEffect); }
