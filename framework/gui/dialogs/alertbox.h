// The alert box and the text prompt: modal boxes that ask a short question or for a line of text.
#pragma once

#include "framework/core/application/alert.h"

class QV_String;
class QV_Wnd;

// Shows the alert modally and returns the index of the chosen button, 0, 1 or 2. A box whose
// window is closed from elsewhere answers as Escape would: its last button, 0 without any.
int ShowAlertBox(const AlertRecord& alert, QV_Wnd* owner);

// Makes ShowAlertBox the framework's alert box: Alert then opens real windows, always on the
// user-interface thread (alerts of other threads are posted to it).
void InstallAlertBox();

// Shows the prompt above a field holding text. true on OK (text then holds the field's
// contents, line breaks removed); false on Cancel, with text left as it was.
bool AlertOkCancel(QV_Wnd* owner, const char* prompt, QV_String& text);
