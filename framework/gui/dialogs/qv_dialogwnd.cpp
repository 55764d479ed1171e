// QV_DialogWnd: OK and Cancel of a modal dialog.
#include "framework/gui/dialogs/qv_dialogwnd.h"

#include "framework/core/records/qv_message.h"
#include "framework/gui/dialogs/qv_dialog.h"
#include "framework/gui/eventcodes.h"
#include "platform/media/platform_beep.h"

namespace {

// A caption without system menu or close box.
const int32_t kModalDialogKind = 2;

} // namespace

QV_DialogWnd::QV_DialogWnd(QV_Dialog* dialog, const char* title, QV_Wnd* owner, const QV_Rect& clientRect)
    : QV_Wnd(kModalDialogKind, title, false, owner, clientRect)
    , fDialog(dialog)
{
    AddLayer(dialog);
}

void QV_DialogWnd::HandleMessage(QV_Message* message)
{
    switch (message->fWhat) {
    case MSG_CANCEL:
        // Cancelling neither validates nor copies the widgets back; the dialog only hears how it
        // ended.
        fDialog->OnClose(MSG_CANCEL);
        EndModal(true, MSG_CANCEL);
        return;
    case MSG_OK:
        // The modal loop goes on after a refusal, so the user can look at a corrected field and
        // confirm again.
        if (!fDialog->OnValidate()) {
            Platform::MessageBeep();
            return;
        }
        // The values must be taken before OnClose, since a dialog may hand its result over there.
        fDialog->UpdateWidgets(true);
        fDialog->OnClose(MSG_OK);
        EndModal(true, MSG_OK);
        return;
    default:
        QV_Wnd::HandleMessage(message);
        return;
    }
}
