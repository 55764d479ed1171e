// AlertWnd: the modal window of an alert box or of the text prompt; turns the button codes
// into the index of the chosen button and ends the loop.
#pragma once

#include <cstdint>

#include "framework/gui/qv_wnd.h"

class AlertLayer;
class QV_String;

// A caption without system menu or close box (window kind 2), titled with the application's
// name. A close request while the box runs does nothing: only its buttons and keys end it.
class AlertWnd : public QV_Wnd {
public:
    // Made at the client rectangle (64, 64, 128, 128); the layer is sized and added later.
    // textResult may be null (a plain alert); it is not owned.
    AlertWnd(QV_Wnd* owner, QV_String* textResult);

    // Sizes the window to the fitted layer, adds it (the window then owns it) and centres
    // the window on the usable screen area.
    void Place(AlertLayer* layer);

    // -1 (with the prompt's field copied into the result), -2 and -3 end the loop with 0, 1
    // and 2; anything else goes to QV_Wnd.
    void HandleMessage(QV_Message* message) override;

    // Not owned: the window deletes it as its layer.
    AlertLayer* fLayer;
    // Not owned; null for a plain alert.
    QV_String* fTextResult;
};
