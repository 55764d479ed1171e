// QV_DialogWnd: the modal window of a dialog, which turns OK and Cancel into the dialog's
// protocol and ends the modal loop.
#pragma once

#include <cstdint>

#include "framework/gui/qv_wnd.h"

class QV_Dialog;

// A caption without close box (window kind 2), not resizable; the dialog is its only layer and
// is deleted with it. A close request while the loop runs does nothing (the base refuses it).
class QV_DialogWnd : public QV_Wnd {
public:
    // clientRect in screen coordinates, inclusive; the dialog is pushed as the window's layer.
    QV_DialogWnd(QV_Dialog* dialog, const char* title, QV_Wnd* owner, const QV_Rect& clientRect);

    // MSG_OK: a refusal of OnValidate beeps and the dialog stays; else the values are taken,
    // OnClose (MSG_OK) and the loop ends. MSG_CANCEL: OnClose (MSG_CANCEL) and the loop ends.
    // Anything else goes to the owner window, else the application.
    void HandleMessage(QV_Message* message) override;

    // Not owned here: the window deletes it as its layer.
    QV_Dialog* fDialog;
};
