// PoseBlendDlog: the morphs of the document blended into the current layer; shown modally by DoModal.
#pragma once

#include <cstdint>

#include "framework/gui/dialogs/qv_dialog.h"

class KavoDoc;
class QV_Wnd;

// Only the OK and Cancel row until the dialog's fields come.
class PoseBlendDlog : public QV_Dialog {
public:
    PoseBlendDlog(KavoDoc* document, QV_Wnd* window);
    // The entries the dialog lists: the document's morphs and one more.
    int32_t CountEntries() const;

private:
    int32_t fEntries = 1;
};
