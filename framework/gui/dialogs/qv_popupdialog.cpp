// QV_PopupDialog: opening its dialog as a popup, the open look, and the close that follows.
#include "framework/gui/dialogs/qv_popupdialog.h"

#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/dialogs/qv_dialog.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/widgets/stylepainter.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

// A press this soon after the popup closed is ignored.
const float kReopenDelaySeconds = 0.25f;

} // namespace

// The width is one height for padding, the label, and three quarters of a height more: at height
// 20 with a 50-pixel label, 20 + 50 + 15 = 85. Without a font the label counts as 0.
QV_PopupDialog::QV_PopupDialog(const char* label, int32_t sticky, int32_t code)
    : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, true)
    , fLabel(label ? label : "")
    , fSticky(sticky)
    , fCode(code)
    , fOpen(false)
    , fDialog(nullptr)
{
    const int32_t height = StandardWidgetHeight();
    const int32_t labelWidth = fFont ? fFont->TextWidth(fLabel.Buffer()) : 0;
    SetSize(height + labelWidth + height * 3 / 4, height);
}

QV_PopupDialog::~QV_PopupDialog()
{
    delete fDialog;
}

void QV_PopupDialog::MouseDown(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    if (!IsEnabled())
        return;
    // fRunning is tested first, so a watch that PopupClosed has not yet started cannot swallow a
    // press.
    if (fClosedWatch.fRunning && fClosedWatch.Elapsed() < kReopenDelaySeconds)
        return;
    if (fOpen || !fDialog) {
        fOpen = false;
        Redraw(true);
        return;
    }
    SendWhat(fCode);
    // The owner hears the code first and may have taken the button away meanwhile.
    if (!IsLive(this) || !fDialog)
        return;
    QV_Wnd* window = Window();
    if (!window)
        return;
    fOpen = true;
    Redraw(true);
    // Height() - 1 is the button's last pixel row. The corner is converted because the popup is
    // placed in the window's coordinates, not the button's.
    const QV_Point corner = LocalToWindow(QV_Point(0, Height() - 1));
    fDialog->ShowAsPopup(window, corner.x, corner.y, fSticky != 0);
}

void QV_PopupDialog::Draw(QV_Graphics& graphics)
{
    StylePainter::PopupButtonLook look;
    look.label = fLabel.Buffer();
    look.open = fOpen;
    look.enabled = IsEnabled();
    look.radius = FontScaleUnit();
    StylePainter::DrawPopupButton(graphics, Bounds(), look);
}

// Passing the dialog already held keeps it; passing null deletes it and leaves the button without
// one, after which a press only redraws.
void QV_PopupDialog::SetDialog(QV_Dialog* dialog)
{
    if (fDialog && fDialog != dialog)
        delete fDialog;
    fDialog = dialog;
    if (fDialog)
        fDialog->fPopupControl = this;
}

// The open look is cleared before the code goes out, since the owner may delete the button while
// handling it. Only a button that is still live may touch its stopwatch, which MouseDown reads to
// ignore the closing press.
void QV_PopupDialog::PopupClosed()
{
    fOpen = false;
    Redraw(true);
    SendWhat(fCode);
    if (IsLive(this))
        fClosedWatch.Start();
}
