// CopyFrameDlog: the dialog's frame; its fields come with the dialogs' work.
#include "app/dialogs/copyframedlog.h"

#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"

CopyFrameDlog::CopyFrameDlog(KavoDoc*, QV_Wnd* window)
    : QV_Dialog(Localize("/Dialogs/CopyFrame/Title=Copy Current Frame"), window)
{
    auto* layout = new QV_LayoutView(QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
    AddOkCancelRow(layout);
    AddView(layout);
}
