// ScaleKeysDlog: the keys of the document's channels moved to a new timing; shown modally by DoModal.
#pragma once

#include "framework/gui/dialogs/qv_dialog.h"

class KavoDoc;
class QV_Wnd;

// Only the OK and Cancel row until the dialog's fields come.
class ScaleKeysDlog : public QV_Dialog {
public:
    ScaleKeysDlog(KavoDoc* document, QV_Wnd* window);
};
