// The alert box entry: a modal box with an icon, texts and up to three buttons.
#pragma once

#include "framework/core/text/qv_string.h"

class QV_Wnd;

enum AlertKind {
    ALERT_INFORMATION = 0,
    ALERT_EXCLAMATION = 1,
    ALERT_QUESTION = 2,
};

// Returns the button chosen: 0, 1 or 2. The box runs a modal loop, which only the
// user-interface thread may (QV_App::IsInterfaceThread): on any other thread the alert is
// posted to the application's loop, where it opens without a parent window, and the caller
// goes on at once with 0, the first button's answer. With no application to post to, it is
// dropped with a line on standard error and answered 0 as well.
int Alert(QV_Wnd* parent, int kind, const char* message, const char* detail, const char* third,
          const char* button1, const char* button2, const char* button3);

// The window layer installs the real alert box here. Until one is installed, alerts are
// recorded (and printed to standard error) on whichever thread raised them, and answer the
// first button.
struct AlertRecord {
    int kind;
    QV_String message;
    QV_String detail;
    QV_String third;
    QV_String button1;
    QV_String button2;
    QV_String button3;
    // Which texts the caller gave, in the order above from bit 0 (message) to bit 5
    // (button3): a null line is left out and a null label gives no button, while "" counts.
    unsigned given = 0x3f;

    bool Given(int index) const { return (given >> index) & 1u; }
};
using AlertHandler = int (*)(const AlertRecord& alert, QV_Wnd* parent);
void SetAlertHandler(AlertHandler handler);

// The alerts shown while no handler was installed, oldest first (for tests).
int RecordedAlertCount();
AlertRecord RecordedAlert(int index);
void ClearRecordedAlerts();
