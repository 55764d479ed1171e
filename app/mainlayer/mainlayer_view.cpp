// MainLayer: the View menu's commands on the active canvas and the editor's guides.
#include "app/mainlayer/mainlayer.h"

#include "app/canvas/canvasview.h"
#include "app/dialogs/gridsettingsdlog.h"
#include "framework/core/records/qv_message.h"
#include "lib_kavo/kavoglobals.h"
#include "scripting/kavo/kavoview.h"

namespace {

// Carries out the view commands 3180 to 3195 in two groups. The first flips global display
// settings or opens the grid dialog and needs no canvas; the second acts on fActiveView. Codes
// outside the range return false, and all others count as handled.
constexpr float kPi = 3.14159265358979f;

// The orbit angles of the six outside views, 3182 to 3187.
constexpr float kOutsideAngles[6][2] = {
    { 0.0f, 0.0f }, { -kPi / 2.0f, kPi }, { 0.0f, kPi / 2.0f }, { 0.0f, kPi }, { kPi / 2.0f, kPi }, { 0.0f, -kPi / 2.0f },
};

} // namespace

bool MainLayer::HandleViewCommand(QV_Message* message)
{
    const int32_t what = message->fWhat;
    if (what < 3180 || what > 3195)
        return false;
    switch (what) {
    case 3188:
        KavoGlobals::GridOn = !KavoGlobals::GridOn;
        SendWhat(1001);
        SendWhat(1000);
        return true;
    case 3189:
        (new GridSettingsDlog(Window()))->DoModal();
        SendWhat(1001);
        return true;
    case 3190:
        KavoGlobals::GridSnapping = !KavoGlobals::GridSnapping;
        return true;
    case 3191:
        KavoGlobals::NTSCSafe = !KavoGlobals::NTSCSafe;
        RedrawViews();
        return true;
    case 3192:
        KavoGlobals::HideOffscreen = !KavoGlobals::HideOffscreen;
        RedrawViews();
        return true;
    case 3193:
        SendWhat(3132);
        return true;
    default:
        break;
    }
    // Without an active view the remaining commands are accepted but do nothing.
    KavoView* view = fActiveView;
    if (!view)
        return true;
    if (what <= 3181) {
        view->ResetView(2);
    } else if (what <= 3187) {
        // Only a CanvasView has its rotation set back to 0 before the new angles are applied.
        if (auto* canvas = dynamic_cast<CanvasView*>(view))
            canvas->SetRotation(0.0f);
        // The code picks the row: 3184 gives row 2, the angles 0 and half of pi. The checks above
        // keep the index between 0 and 5.
        view->SetOutsideViewAngles(kOutsideAngles[what - 3182][0], kOutsideAngles[what - 3182][1]);
    } else if (what == 3194) {
        view->TurnTracingOn(!view->IsTracingOn());
    } else if (what == 3195) {
        view->TurnStereoOn(!view->IsStereoOn());
    }
    return true;
}
