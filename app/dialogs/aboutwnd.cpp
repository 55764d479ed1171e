// AboutWnd: the window around the about layer.
#include "app/dialogs/aboutwnd.h"

#include "app/dialogs/aboutlayer.h"
#include "framework/core/application/qv_app.h"

AboutWnd::AboutWnd(QV_Wnd* owner, int32_t timeoutSeconds)
    : QV_Wnd(4, gApp ? gApp->fName.Buffer() : "", false, owner, QV_Rect(0, 0, 319, 239))
    , fAboutLayer(new AboutLayer(timeoutSeconds))
{
    // The layer already has its picture's size, which replaces the provisional 320 by 240;
    // centring must wait for that.
    SetClientSize(fAboutLayer->Width(), fAboutLayer->Height());
    AddLayer(fAboutLayer);
    Center();
}
