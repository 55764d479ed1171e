// QV_ModelessDialogWnd: the tool window of a modeless dialog, whose close box accepts the
// dialog's values.
#pragma once

#include "framework/gui/qv_wnd.h"

class QV_Dialog;

// A tool window with a close box (window kind 5), not resizable; the dialog is its only layer
// and is deleted with it. OK and Cancel get no special handling here.
class QV_ModelessDialogWnd : public QV_Wnd {
public:
    QV_ModelessDialogWnd(QV_Dialog* dialog, const char* title, QV_Wnd* owner, const QV_Rect& clientRect);

    // The close box closes only when the dialog's OnValidate agrees.
    bool CanClose() override;
    // Closing always accepts: UpdateWidgets (true), then OnClose (MSG_OK).
    void OnDestroy() override;

    // Not owned here: the window deletes it as its layer.
    QV_Dialog* fDialog;
};
