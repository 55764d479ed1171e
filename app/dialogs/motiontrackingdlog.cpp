// The motion-tracking dialog's frame; its fields come with the dialogs' work.
#include "app/dialogs/motiontrackingdlog.h"

#include "framework/core/text/localize.h"
#include "framework/gui/dialogs/qv_dialog.h"
#include "framework/gui/layout/qv_layoutview.h"

namespace {

class MotionTrackingDlog : public QV_Dialog {
public:
    explicit MotionTrackingDlog(QV_Wnd* window)
        : QV_Dialog(Localize("/Dialogs/MotionTracking/Title=Motion Tracking"), window)
    {
        auto* layout =
            new QV_LayoutView(QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
        AddOkCancelRow(layout);
        AddView(layout);
    }
};

} // namespace

int32_t RunMotionTrackingDialog(KavoDoc*, QV_Wnd* window, int32_t)
{
    return (new MotionTrackingDlog(window))->DoModal();
}
