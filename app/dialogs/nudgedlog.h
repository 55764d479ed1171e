// NudgeDlog: the current layer moved by a typed offset; shown modally by DoModal.
#pragma once

#include "framework/gui/dialogs/qv_dialog.h"

class KavoDoc;
class QV_Wnd;

// Only the OK and Cancel row until the dialog's fields come.
class NudgeDlog : public QV_Dialog {
public:
    NudgeDlog(KavoDoc* document, QV_Wnd* window);
};
