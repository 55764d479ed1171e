// The alert box and the text prompt: an AlertLayer in an AlertWnd, run modally.
#include "framework/gui/dialogs/alertbox.h"

#include "framework/core/text/qv_string.h"
#include "framework/gui/dialogs/alertlayer.h"
#include "framework/gui/dialogs/alertwnd.h"
#include "platform/media/platform_beep.h"

namespace {

// Beeps, runs the box and hands back the chosen index. A loop that ends without a button (its
// window destroyed from elsewhere) would report a code no caller expects: it answers
// escapeResult, as Escape would have.
int RunBox(AlertWnd* window, AlertLayer* layer, int escapeResult)
{
    window->Place(layer);
    // Without a native window (no display) the box cannot be shown, and the modal loop would
    // return without deleting the window: it goes here and the box is answered as Escape.
    if (!window->NativeHandle()) {
        window->DestroyWindow();
        return escapeResult;
    }
    Platform::MessageBeep(Platform::BEEP_EXCLAMATION);
    const int32_t result = window->RunModal();
    return (result >= 0 && result <= 2) ? result : escapeResult;
}

} // namespace

int ShowAlertBox(const AlertRecord& alert, QV_Wnd* owner)
{
    const QV_String* texts[] = { &alert.message, &alert.detail, &alert.third,
                                 &alert.button1, &alert.button2, &alert.button3 };
    const char* given[6];
    for (int i = 0; i < 6; ++i)
        given[i] = alert.Given(i) ? texts[i]->Buffer() : nullptr;
    AlertWnd* window = new AlertWnd(owner, nullptr);
    AlertLayer* layer = new AlertLayer(alert.kind, given[0], given[1], given[2], given[3], given[4], given[5]);
    const int escapeResult = layer->fButton3 ? 2 : layer->fButton2 ? 1 : 0;
    return RunBox(window, layer, escapeResult);
}

void InstallAlertBox()
{
    SetAlertHandler(ShowAlertBox);
}

bool AlertOkCancel(QV_Wnd* owner, const char* prompt, QV_String& text)
{
    AlertWnd* window = new AlertWnd(owner, &text);
    AlertLayer* layer = new AlertLayer(prompt, text.Buffer());
    return RunBox(window, layer, 1) == 0;
}
