// GenericProgress: a titled bar on the window it reports to.
#include "app/dialogs/genericprogress.h"

#include "framework/core/application/qv_app.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/gui/qv_wnd.h"
#include "platform/windows/platform_events.h"

namespace {

constexpr int32_t kWidth = 300;
constexpr int32_t kHeight = 64;

GenericProgress* gCurrent = nullptr;

} // namespace

GenericProgress::GenericProgress(const char* title, QV_Wnd* window)
    : QV_Layer(0)
    , fTitle(title ? title : "")
    , fWindow(window)
{
    Resize(kHeight, kWidth);
    if (fWindow) {
        const QV_Rect client = fWindow->ClientRect();
        MoveTo((client.right + 1 - kWidth) / 2, (client.bottom + 1 - kHeight) / 2);
        fWindow->AddLayer(this);
    }
    gCurrent = this;
}

GenericProgress::~GenericProgress()
{
    if (gCurrent == this)
        gCurrent = nullptr;
}

void GenericProgress::RenderViews()
{
    QV_Graphics* graphics = BeginDrawing();
    if (!graphics)
        return;
    graphics->SetColor(224, 224, 224);
    graphics->FillRect(0, 0, kWidth - 1, kHeight - 1);
    graphics->SetColor(96, 96, 96);
    graphics->FrameRect(0, 0, kWidth - 1, kHeight - 1);
    graphics->fFont = InterfaceFont(FONT_ROLE_PLAIN);
    graphics->DrawTextInRect(fTitle.Buffer(), QV_Rect(8, 6, kWidth - 9, 28), QV_Graphics::TEXT_CENTERED,
                             QV_Graphics::TEXT_CENTERED);
    graphics->FrameRect(16, 36, kWidth - 17, 51);
    const int32_t filled = static_cast<int32_t>((kWidth - 36) * fFraction);
    if (filled > 0) {
        graphics->SetColor(64, 112, 192);
        graphics->FillRect(18, 38, 18 + filled - 1, 49);
    }
}

GenericProgress* GenericProgress::Current()
{
    return gCurrent;
}

void GenericProgress::SetProgress(bool done, float fraction)
{
    GenericProgress* panel = gCurrent;
    if (!panel)
        return;
    panel->fFraction = fraction < 0.0f ? 0.0f : fraction > 1.0f ? 1.0f : fraction;
    if (done) {
        gCurrent = nullptr;
        if (panel->fWindow && QV_Wnd::IsLiveWindow(panel->fWindow))
            panel->fWindow->RemoveLayer(panel);
        delete panel;
    } else {
        panel->RenderViews();
        panel->InvalidateAll();
    }
    // One waiting message goes through, never a wait for one.
    if (Platform::EventWaiting())
        QV_App::ProcessEvent();
}
