// QV_ModelessDialogWnd: closing through the close box validates and accepts.
#include "framework/gui/dialogs/qv_modelessdialogwnd.h"

#include "framework/gui/dialogs/qv_dialog.h"
#include "framework/gui/eventcodes.h"

namespace {

// A tool window with a small caption and a close box.
const int32_t kModelessDialogKind = 5;

} // namespace

QV_ModelessDialogWnd::QV_ModelessDialogWnd(QV_Dialog* dialog, const char* title, QV_Wnd* owner,
                                           const QV_Rect& clientRect)
    : QV_Wnd(kModelessDialogKind, title, false, owner, clientRect)
    , fDialog(dialog)
{
    AddLayer(dialog);
}

bool QV_ModelessDialogWnd::CanClose()
{
    return fDialog->OnValidate();
}

void QV_ModelessDialogWnd::OnDestroy()
{
    fDialog->UpdateWidgets(true);
    fDialog->OnClose(MSG_OK);
}
