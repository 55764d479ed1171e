// AddOkCancelRow: the buttons follow the dialog's top-left corner.
#include "framework/gui/dialogs/okcancelrow.h"

#include "framework/core/text/localize.h"
#include "framework/gui/dialogs/qv_dialog.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_button.h"

// Adds the OK and Cancel buttons to the layout as one row and records them in the dialog as its
// default and cancel buttons. The row opened here is closed again before returning, so the
// caller's layout level is the one it had before.
void AddOkCancelRow(QV_Dialog& dialog, QV_LayoutView& layout, int32_t spacing, int32_t buttonWidth)
{
    const int32_t follow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
    layout.PushH(QV_View::ALIGN_RIGHT, spacing);
    auto* ok = new QV_Button(Localize("/Strings/OK=OK"), MSG_OK, buttonWidth, true, follow);
    auto* cancel = new QV_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, buttonWidth, false, follow);
    layout.AddChild(ok, QV_View::ALIGN_LEFT);
    layout.AddChild(cancel, QV_View::ALIGN_LEFT);
    layout.Pop();
    dialog.fDefaultButton = ok;
    dialog.fCancelButton = cancel;
}
