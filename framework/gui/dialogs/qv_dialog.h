// QV_Dialog: the layer every dialog derives from, shown modally or modelessly in a window of
// its own, or as a popup layer on top of an existing window.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/gui/qv_layer.h"

class QV_LayoutView;
class QV_PopupDialog;
class QV_TextControl;
class QV_View;
class QV_Wnd;

// Every show runs PrepareToShow, fits the layer to its views, places it and copies the values
// into the widgets (UpdateWidgets with false) before it is seen. Confirming asks OnValidate,
// then copies the widgets back out (UpdateWidgets with true); windowed dialogs are also told
// how they ended (OnClose with MSG_OK or MSG_CANCEL), popups never are.
//
// Ownership: a dialog shown by DoModal or DoModeless belongs to its dialog window, which
// deletes it when it closes; the caller makes it on the heap, hands its constructor the places
// where results go and never touches it afterwards. A dialog shown as a popup belongs to the
// popup-dialog button that holds it; closing the popup only takes it off the window.
//
// Return and Escape press fDefaultButton and fCancelButton visibly: a press at the button's
// (1, 1), 200 ms shown pressed (the thread sleeps), then the release that makes it send.
class QV_Dialog : public QV_Layer {
public:
    // parentWindow may be null; it becomes the owner of the dialog's window.
    QV_Dialog(const char* title, QV_Wnd* parentWindow);
    // Takes the dialog off the window it is still on.
    ~QV_Dialog() override;

    // MSG_CANCEL closes a sticky popup; everything else goes on to the window.
    void HandleMessage(QV_Message* message) override;
    // A popup that would pass the window's right or bottom edge moves back inside.
    void Attach() override;
    // A popup validates and takes the values; unless sticky it then closes.
    void MouseDownOutside(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    // After the views had the key: Return and Escape press the default and cancel buttons.
    void KeyDown(int32_t key, int32_t modifiers) override;
    // A popup draws its own bevelled background, a windowed dialog the window's background.
    void RenderViews() override;
    bool BlocksClose() override;
    bool IsPopup() override;
    bool UsesTabNavigation() override;

    // Shows the dialog in a modal window and returns MSG_OK or MSG_CANCEL once it has ended;
    // the dialog no longer exists by then.
    virtual int32_t DoModal();
    // Shows the dialog in a tool window of its own and returns at once.
    virtual void DoModeless();
    // Puts the dialog on top of the window with its top-left corner at (x, y) in client
    // coordinates; nothing when it is already on a window.
    virtual void ShowAsPopup(QV_Wnd* window, int32_t x, int32_t y, bool sticky);
    // false: values into the widgets; true: the widgets' contents back into the values.
    virtual void UpdateWidgets(bool toValues);
    // Whether the widgets' contents may be taken. Overrides correct a bad field and say false.
    virtual bool OnValidate();
    // Called first by every show; dialogs that build their views late build them here.
    virtual void PrepareToShow();
    // How a windowed dialog ended: MSG_OK or MSG_CANCEL.
    virtual void OnClose(int32_t result);

    // The field's number against an inclusive range: outside it, the nearest bound goes into
    // the field and the answer is false. A missing field has nothing to correct.
    static bool ValidateFloat(QV_TextControl* field, float minimum, float maximum);

    // Takes the popup off its window and tells its popup-dialog button.
    void ClosePopup();

    // The closing row of a dialog's layout: "OK" (the default button) and "Cancel", each at
    // least 64 pixels wide, 8 apart and aligned right; they become fDefaultButton and
    // fCancelButton.
    void AddOkCancelRow(QV_LayoutView* layout);

    // A click made from the keyboard: press at the button's (1, 1), the pressed look shown for
    // a while (the thread sleeps), release. Alert boxes press their buttons the same way.
    static void PressFromKeyboard(QV_View* button);

    // Not owned; the button that shows this dialog as a popup, set by its SetDialog.
    QV_PopupDialog* fPopupControl;
    bool fIsPopup;
    // A sticky popup stays open when its values are taken.
    bool fSticky;
    QV_String fTitle;
    // Not owned; may be null.
    QV_Wnd* fParentWnd;
    // Not owned (views of this dialog); null when there is none.
    QV_View* fDefaultButton;
    QV_View* fCancelButton;
    // When set, the modal window keeps its place under "<name>_location" and "<name>_shape".
    QV_String fName;

private:
    // Whether the focus view takes Return itself (a multi-line field).
    bool FocusKeepsReturn() const;
    void PopupKeyDown(int32_t key);
    // Prepares, fits and measures the dialog for a window of its own: the client rectangle.
    QV_Rect PrepareWindowedShow();
};
