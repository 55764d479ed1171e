// ScaleKeysDlog: the dialog's frame; its fields come with the dialogs' work.
#include "app/dialogs/scalekeysdlog.h"

#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"

ScaleKeysDlog::ScaleKeysDlog(KavoDoc*, QV_Wnd* window)
    : QV_Dialog(Localize("/Dialogs/ScaleKeys/Title=Rescale Keyframes"), window)
{
    auto* layout = new QV_LayoutView(QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
    AddOkCancelRow(layout);
    AddView(layout);
}
