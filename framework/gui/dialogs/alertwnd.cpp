// AlertWnd: the window of an alert box; the button codes end its modal loop.
#include "framework/gui/dialogs/alertwnd.h"

#include "framework/core/application/qv_app.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/qv_string.h"
#include "framework/gui/dialogs/alertlayer.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

namespace {

// A caption without system menu or close box.
const int32_t kAlertKind = 2;
// Where the window is made before it is sized and centred.
const QV_Rect kFirstClientRect(64, 64, 128, 128);

const char* ApplicationName()
{
    return gApp ? gApp->fName.Buffer() : "";
}

} // namespace

AlertWnd::AlertWnd(QV_Wnd* owner, QV_String* textResult)
    : QV_Wnd(kAlertKind, ApplicationName(), false, owner, kFirstClientRect)
    , fLayer(nullptr)
    , fTextResult(textResult)
{
}

void AlertWnd::Place(AlertLayer* layer)
{
    fLayer = layer;
    layer->FitToViews();
    SetClientSize(layer->Width(), layer->Height());
    AddLayer(layer);
    Center();
}

void AlertWnd::HandleMessage(QV_Message* message)
{
    switch (message->fWhat) {
    case -1:
        if (fLayer && fLayer->fTextField && fTextResult)
            fTextResult->Set(fLayer->fTextField->Value());
        EndModal(true, 0);
        return;
    case -2:
        EndModal(true, 1);
        return;
    case -3:
        EndModal(true, 2);
        return;
    default:
        QV_Wnd::HandleMessage(message);
        return;
    }
}
