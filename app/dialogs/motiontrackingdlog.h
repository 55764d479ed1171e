// The motion-tracking dialog: binds a bone (mode 0) or the current layer (mode 1) to a
// tracking point of a movie layer.
#pragma once

#include <cstdint>

class KavoDoc;
class QV_Wnd;

// MSG_OK or MSG_CANCEL once the dialog has ended.
int32_t RunMotionTrackingDialog(KavoDoc* document, QV_Wnd* window, int32_t mode);
