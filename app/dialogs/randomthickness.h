// RandomThickness: random widths for the selected points; shown modally by DoModal.
#pragma once

#include "framework/gui/dialogs/qv_dialog.h"

class KavoDoc;
class QV_Wnd;

// Only the OK and Cancel row until the dialog's fields come.
class RandomThickness : public QV_Dialog {
public:
    RandomThickness(KavoDoc* document, QV_Wnd* window);
};
