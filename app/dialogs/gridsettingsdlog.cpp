// GridSettingsDlog: the spacing field and what OK does with it.
#include "app/dialogs/gridsettingsdlog.h"

#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/kavoglobals.h"

namespace {

constexpr int32_t kSpacing = 8;
constexpr int32_t kFieldWidth = 48;
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;

} // namespace

GridSettingsDlog::GridSettingsDlog(QV_Wnd* owner)
    : QV_Dialog(Localize("/Dialogs/GridSettingsDlog/Title=Grid Settings"), owner)
{
    fName = "GridSettingsDlog";
    auto* layout = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing);
    layout->PushH(QV_View::ALIGN_LEFT, kSpacing);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/GridSettingsDlog/GridSpacing=Grid spacing")),
                     QV_View::ALIGN_CENTER);
    // The field takes fractions although the grid is stored in whole pixels; UpdateWidgets cuts
    // them off.
    fSpacing = new QV_TextControl(kFieldWidth, "", 0, FIELD_UFLOAT);
    // Whole pixels: the wheel steps by one.
    fSpacing->SetWheelInc(1.0f);
    layout->AddChild(fSpacing, QV_View::ALIGN_CENTER);
    layout->Pop();
    // Added after Pop, so the buttons form a row of the column below the field and not part of the
    // field's own row.
    AddOkCancelRow(layout);
    AddView(layout);
}

void GridSettingsDlog::UpdateWidgets(bool toValues)
{
    if (toValues) {
        // The cast truncates: 12.7 becomes 12. It relies on OnValidate having held the field at 1
        // or more, since 0.5 would become a spacing of 0.
        KavoGlobals::GridSize = static_cast<int32_t>(fSpacing->FloatValue());
        KavoGlobals::GridOn = true;
        return;
    }
    fSpacing->SetValue(KavoGlobals::GridSize);
    fSpacing->SelectAll();
    SetFocusView(fSpacing);
}

bool GridSettingsDlog::OnValidate()
{
    // An entry of 0.5 becomes 1 and one of 2000 becomes 1024; the refusal lets the user see the
    // corrected value before pressing OK again.
    return ValidateFloat(fSpacing, kMinSpacing, kMaxSpacing);
}
