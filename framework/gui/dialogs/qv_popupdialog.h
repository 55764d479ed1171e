// QV_PopupDialog: a button that opens a dialog as a popup below itself.
#pragma once

#include <cstdint>

#include "framework/core/application/qv_stopwatch.h"
#include "framework/core/text/qv_string.h"
#include "framework/gui/widgets/qv_basewidget.h"

class QV_Dialog;

// A press sends the button's code (so its owner can bring the dialog's values up to date),
// then shows the dialog at the button's bottom-left corner; when the popup closes the button
// sends its code again. A press within a quarter second after the popup closed is the press
// that closed it, landing on the button, and does nothing.
class QV_PopupDialog : public QV_BaseWidget {
public:
    // In the interface font, StandardWidgetHeight high; sticky is handed to ShowAsPopup.
    QV_PopupDialog(const char* label, int32_t sticky, int32_t code);
    // Deletes the dialog (which leaves its window when it is still shown).
    ~QV_PopupDialog() override;

    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void Draw(QV_Graphics& graphics) override;

    // The button owns the dialog from now on (a dialog it held before is deleted); the
    // dialog tells this button when its popup closes.
    void SetDialog(QV_Dialog* dialog);
    QV_Dialog* Dialog() const { return fDialog; }
    // Called by the dialog when its popup closes.
    void PopupClosed();

    QV_String fLabel;
    int32_t fSticky;
    int32_t fCode;
    bool fOpen;
    // Runs from the moment the popup closed; never started before the first close.
    QV_StopWatch fClosedWatch;
    // Owned.
    QV_Dialog* fDialog;
};
