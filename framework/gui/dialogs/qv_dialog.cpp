// QV_Dialog: the three ways of showing a dialog, the keyboard presses of its default and
// cancel buttons, and the popup's own background and closing.
#include "framework/gui/dialogs/qv_dialog.h"

#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/dialogs/qv_dialogwnd.h"
#include "framework/gui/dialogs/qv_modelessdialogwnd.h"
#include "framework/gui/dialogs/qv_popupdialog.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/qv_view.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/stylepainter.h"
#include "platform/system/platform_sleep.h"

namespace {

// How long a button pressed from the keyboard shows pressed, and how much longer a popup
// stays after the press before it closes.
const int32_t kKeyPressMilliseconds = 200;
// Where a dialog window is made before it is centred.
const int32_t kWindowOrigin = 64;

} // namespace

// A null title becomes an empty one. Both button pointers start null, and the key handling tests
// them before each press.
QV_Dialog::QV_Dialog(const char* title, QV_Wnd* parentWindow)
    : QV_Layer(FOLLOW_LEFT | FOLLOW_TOP)
    , fPopupControl(nullptr)
    , fIsPopup(false)
    , fSticky(false)
    , fTitle(title ? title : "")
    , fParentWnd(parentWindow)
    , fDefaultButton(nullptr)
    , fCancelButton(nullptr)
{
}

QV_Dialog::~QV_Dialog()
{
    // While still a dialog, so that its views are detached by the dialog's own rules.
    if (fWindow)
        fWindow->RemoveLayer(this);
}

void QV_Dialog::HandleMessage(QV_Message* message)
{
    // A popup that is not sticky passes Cancel on like other messages. A sticky one swallows it
    // even when it is already off its window.
    if (message->fWhat == MSG_CANCEL && fIsPopup && fSticky) {
        if (fWindow)
            ClosePopup();
        return;
    }
    QV_Layer::HandleMessage(message);
}

void QV_Dialog::Attach()
{
    QV_Layer::Attach();
    if (!fIsPopup || !fWindow)
        return;
    // Only the right and bottom edges are kept inside; the left and top are the caller's.
    const QV_Rect client = fWindow->ClientRect();
    int32_t left = fFrame.left;
    int32_t top = fFrame.top;
    // Edges are inclusive. With a client right edge of 799 and a frame from 700 to 850, left
    // becomes 700 - 51 = 649 and the frame ends at 799. A popup wider than the client area ends up
    // with a left edge outside it.
    if (fFrame.right > client.right)
        left -= fFrame.right - client.right;
    if (fFrame.bottom > client.bottom)
        top -= fFrame.bottom - client.bottom;
    if (left != fFrame.left || top != fFrame.top)
        MoveTo(left, top);
}

void QV_Dialog::MouseDownOutside(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    // A refusal leaves the popup open and its values untouched; a windowed dialog ignores presses
    // outside.
    if (!fIsPopup || !OnValidate())
        return;
    UpdateWidgets(true);
    if (!fSticky && fWindow)
        ClosePopup();
}

void QV_Dialog::KeyDown(int32_t key, int32_t modifiers)
{
    QV_Layer::KeyDown(key, modifiers);
    if (key != KEY_RETURN && key != KEY_ESCAPE)
        return;
    if (fIsPopup) {
        PopupKeyDown(key);
        return;
    }
    if (key == KEY_RETURN) {
        // A focus view that uses Return itself keeps the key from the default button. Escape has
        // no such exception.
        if (fDefaultButton && !FocusKeepsReturn())
            PressFromKeyboard(fDefaultButton);
    } else if (fCancelButton) {
        PressFromKeyboard(fCancelButton);
    }
}

// Validates, takes the values and closes here, because a popup has no QV_DialogWnd to do these
// steps when a button sends its message. The button press comes first, so its message goes out
// before OnValidate is asked.
void QV_Dialog::PopupKeyDown(int32_t key)
{
    if (key == KEY_RETURN) {
        if (FocusKeepsReturn())
            return;
        if (fDefaultButton) {
            PressFromKeyboard(fDefaultButton);
            // Handling the button's message may have deleted this dialog, so this test has to come
            // before any member is read again.
            if (!IsLive(this))
                return;
            // Together with the 200 ms inside PressFromKeyboard, the popup stays for about 400 ms
            // after the key.
            Platform::SleepMilliseconds(kKeyPressMilliseconds);
        }
        if (!OnValidate())
            return;
        UpdateWidgets(true);
        if (!fSticky && fWindow)
            ClosePopup();
        return;
    }
    // Cancelling skips both OnValidate and UpdateWidgets, so the widgets' contents are not taken.
    if (fCancelButton) {
        PressFromKeyboard(fCancelButton);
        if (!IsLive(this))
            return;
        Platform::SleepMilliseconds(kKeyPressMilliseconds);
    }
    // The cancel button of a sticky popup has closed it already; its button is told once.
    if (fWindow)
        ClosePopup();
}

void QV_Dialog::PressFromKeyboard(QV_View* button)
{
    button->DispatchMouseDown(1, 1, MOUSE_BUTTON_LEFT, 0, nullptr);
    // The press can delete the button, and so can whatever happens until the release; hence one
    // test here and another after the sleep. The event passed is null, so a button's mouse
    // handlers must cope without one.
    if (!IsLive(button))
        return;
    // The pressed look reaches the screen before the thread sleeps.
    if (QV_Wnd* window = button->Window())
        window->Present();
    Platform::SleepMilliseconds(kKeyPressMilliseconds);
    if (IsLive(button))
        button->DispatchMouseUp(1, 1, MOUSE_BUTTON_LEFT, 0, nullptr);
}

bool QV_Dialog::FocusKeepsReturn() const
{
    // With no focus view, Return is free for the default button.
    QV_View* focus = FocusView();
    return focus && (focus->WantsReturn() || focus->HandlesReturn());
}

void QV_Dialog::RenderViews()
{
    if (fIsPopup) {
        if (QV_Graphics* graphics = BeginDrawing())
            StylePainter::DrawPopupBackground(*graphics, Bounds());
    } else {
        QV_PixelBuffer pixels;
        // A result of 0 means the pixels could be had. Otherwise the fill is skipped and the views
        // are still drawn.
        if (fBackImage.GetPixelBuffer(pixels) == 0)
            FillImage(pixels, InterfaceColor(IC_WINDOW_BACKGROUND));
    }
    QV_Layer::RenderViews();
}

bool QV_Dialog::BlocksClose()
{
    return !fIsPopup;
}

bool QV_Dialog::IsPopup()
{
    return fIsPopup;
}

bool QV_Dialog::UsesTabNavigation()
{
    return true;
}

QV_Rect QV_Dialog::PrepareWindowedShow()
{
    fIsPopup = false;
    // The order matters: PrepareToShow may still build views, and FitToViews sizes the layer to
    // the views it finds. A frame of 0 to 299 across then gives a client rectangle from 64 to 363,
    // still inclusive.
    PrepareToShow();
    FitToViews();
    const QV_Rect frame = Frame();
    const int32_t width = frame.right - frame.left;
    const int32_t height = frame.bottom - frame.top;
    return QV_Rect(kWindowOrigin, kWindowOrigin, kWindowOrigin + width, kWindowOrigin + height);
}

int32_t QV_Dialog::DoModal()
{
    // PrepareWindowedShow runs as an argument, before the window's constructor, so the dialog is
    // already laid out when it is added as a layer.
    QV_DialogWnd* window = new QV_DialogWnd(this, fTitle.Buffer(), fParentWnd, PrepareWindowedShow());
    if (!fName.IsEmpty()) {
        window->fLocationKeyName = fName;
        window->fShapeKeyName = fName;
    }
    window->Center();
    UpdateWidgets(false);
    // The loop destroys the window and with it this dialog: nothing of it may be used after.
    return window->RunModal();
}

// Unlike DoModal, this sets no place keys, so fName has no effect here.
void QV_Dialog::DoModeless()
{
    QV_ModelessDialogWnd* window =
        new QV_ModelessDialogWnd(this, fTitle.Buffer(), fParentWnd, PrepareWindowedShow());
    window->Center();
    UpdateWidgets(false);
    window->Show();
}

void QV_Dialog::ShowAsPopup(QV_Wnd* window, int32_t x, int32_t y, bool sticky)
{
    // Tested before any field changes, so a refused call leaves a dialog that is already showing
    // as it was.
    if (fWindow || !window)
        return;
    fSticky = sticky;
    fIsPopup = true;
    PrepareToShow();
    FitToViews();
    MoveTo(x, y);
    UpdateWidgets(false);
    // Added last, because Attach reads fIsPopup and fFrame to keep the popup inside the window.
    window->AddLayer(this);
}

void QV_Dialog::UpdateWidgets(bool)
{
}

bool QV_Dialog::OnValidate()
{
    return true;
}

void QV_Dialog::PrepareToShow()
{
}

void QV_Dialog::OnClose(int32_t)
{
}

// With a range of 0 to 1, a field holding 1.5 is set to 1 and the answer is false. The user sees
// the corrected number, and confirming again then passes.
bool QV_Dialog::ValidateFloat(QV_TextControl* field, float minimum, float maximum)
{
    if (!field)
        return true;
    const float value = field->FloatValue();
    if (value < minimum) {
        field->SetValue(minimum);
        return false;
    }
    if (value > maximum) {
        field->SetValue(maximum);
        return false;
    }
    return true;
}

void QV_Dialog::ClosePopup()
{
    if (fWindow)
        fWindow->RemoveLayer(this);
    // Told last, when the dialog is off the window, and no member is used afterwards.
    if (fPopupControl)
        fPopupControl->PopupClosed();
}

void QV_Dialog::AddOkCancelRow(QV_LayoutView* layout)
{
    const int32_t width = 64;
    const int32_t follow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
    layout->PushH(QV_View::ALIGN_RIGHT, 8);
    QV_Button* ok = new QV_Button(Localize("/Strings/OK=OK"), MSG_OK, width, true, follow);
    QV_Button* cancel = new QV_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, width, false, follow);
    layout->AddChild(ok, QV_View::ALIGN_LEFT);
    layout->AddChild(cancel, QV_View::ALIGN_LEFT);
    // Ends the row opened by PushH, so that children added later go below the buttons and not
    // beside them.
    layout->Pop();
    fDefaultButton = ok;
    fCancelButton = cancel;
}
