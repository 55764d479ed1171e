// PoseBlendDlog: the dialog's frame; its fields come with the dialogs' work.
#include "app/dialogs/poseblenddlog.h"

#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"

PoseBlendDlog::PoseBlendDlog(KavoDoc*, QV_Wnd* window)
    : QV_Dialog(Localize("/Dialogs/PoseBlend/Title=Blend Morphs"), window)
{
    auto* layout = new QV_LayoutView(QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
    AddOkCancelRow(layout);
    AddView(layout);
}

int32_t PoseBlendDlog::CountEntries() const
{
    return fEntries;
}
