// CopyFrameDlog: the current frame's keys copied to another frame; shown modally by DoModal.
#pragma once

#include "framework/gui/dialogs/qv_dialog.h"

class KavoDoc;
class QV_Wnd;

// Only the OK and Cancel row until the dialog's fields come.
class CopyFrameDlog : public QV_Dialog {
public:
    CopyFrameDlog(KavoDoc* document, QV_Wnd* window);
};
