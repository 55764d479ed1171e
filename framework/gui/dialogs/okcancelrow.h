// AddOkCancelRow: the OK and Cancel buttons at the foot of a dialog.
#pragma once

#include <cstdint>

class QV_Dialog;
class QV_LayoutView;

// A right-aligned row in the layout's innermost level: "/Strings/OK=OK" (MSG_OK, the dialog's
// default button), then "/Strings/Cancel=Cancel" (MSG_CANCEL, its cancel button), each at least
// buttonWidth wide, spacing apart.
void AddOkCancelRow(QV_Dialog& dialog, QV_LayoutView& layout, int32_t spacing, int32_t buttonWidth);
