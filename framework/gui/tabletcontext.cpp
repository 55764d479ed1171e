// The tablet context over the platform's pen input: pressure samples arrive at the owner as pen
// events, which set the pressure every mouse event carries.
#include "framework/gui/tabletcontext.h"

#include "framework/core/application/qv_app.h"
#include "framework/core/application/qv_framework.h"
#include "framework/gui/qv_wnd.h"
#include "platform/windows/platform_tablet.h"

namespace {

QV_Wnd* gOwner = nullptr;

} // namespace

void OpenTabletContext(QV_Wnd* window)
{
    if (!window || !TabletPresent() || gOwner)
        return;
    if (window->NativeHandle() && Platform::OpenPenInput(window->NativeHandle()))
        gOwner = window;
    else
        SetTabletPresent(false);
}

void CloseTabletContext(QV_Wnd* window)
{
    if (!window || window != gOwner)
        return;
    Platform::ClosePenInput();
    gOwner = nullptr;
}

void ActivateTabletContext(QV_Wnd* window, bool active)
{
    if (gApp && window && window == gOwner && Platform::PenInputOpen())
        Platform::EnablePenInput(active);
}

QV_Wnd* TabletContextOwner()
{
    return gOwner;
}
