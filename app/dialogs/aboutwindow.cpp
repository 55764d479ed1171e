// ShowAboutWindow: the modal run of the about window.
#include "app/dialogs/aboutwindow.h"

#include "app/dialogs/aboutwnd.h"

namespace {

AboutWindowPresenter gPresenter = nullptr;

} // namespace

void SetAboutWindowPresenter(AboutWindowPresenter presenter)
{
    gPresenter = presenter;
}

int32_t ShowAboutWindow(QV_Wnd* owner, int32_t timeoutSeconds)
{
    if (gPresenter)
        return gPresenter(owner, timeoutSeconds);
    // The run lasts until AboutLayer::Close ends it with -1006, after the timeout, a press or a
    // key; a presenter bypasses all of this.
    AboutWnd* window = new AboutWnd(owner, timeoutSeconds);
    return window->RunModal();
}
