// GenericProgress: a bevelled panel with a label and a bar, moved by the progress callback.
#include "app/dialogs/genericprogress.h"

#include "framework/core/application/qv_app.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/widgets/labels/qv_progressbar.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/widgetmetrics.h"
#include "platform/windows/platform_events.h"

namespace {

constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 72;
constexpr int32_t kMargin = 16;
constexpr int32_t kBarTop = 32;
constexpr int32_t kFollowLeftTop = 3;

// Set by the constructor and cleared by the same panel's destructor. A second panel built while
// the first lives takes its place, and the first does not come back.
GenericProgress* gCurrent = nullptr;

// A press on the current panel reaches it (the preview stops on one); all other input waits
// for no one.
bool PressOnPanel(const Platform::NativeEvent& event)
{
    if (event.kind != Platform::NATIVE_MOUSE_DOWN || !gCurrent || !gCurrent->Window())
        return false;
    if (QV_Wnd::FromNativeId(event.window) != gCurrent->Window())
        return false;
    const QV_Rect frame = gCurrent->Frame();
    // Right and bottom are the last pixels inside, so both ends are compared inclusively.
    return event.x >= frame.left && event.x <= frame.right && event.y >= frame.top && event.y <= frame.bottom;
}

} // namespace

GenericProgress::GenericProgress(const char* text, QV_Wnd* window)
    : QV_Layer(kFollowLeftTop)
    , fBar(nullptr)
{
    gCurrent = this;
    const QV_Rect client = window ? window->ClientRect() : QV_Rect(0, 0, kWidth - 1, kHeight - 1);
    MoveTo((client.right - client.left + 1) / 2 - kWidth / 2, (client.bottom - client.top + 1) / 2 - kHeight / 2);
    Resize(kHeight, kWidth);
    auto* label = new QV_StaticText(text ? text : "");
    label->MoveTo(kMargin, kMargin);
    // The label has to be added before the bar: Title() takes view 0 and casts it to QV_StaticText
    // without a check.
    AddView(label);
    fBar = new QV_ProgressBar(kWidth - 2 * kMargin, kFollowLeftTop);
    fBar->MoveTo(kMargin, kBarTop);
    fBar->fProgress = 0.0f;
    AddView(fBar);
}

GenericProgress::~GenericProgress()
{
    // Only the panel still registered clears the pointer, so deleting an older one leaves a newer
    // one current.
    if (gCurrent == this)
        gCurrent = nullptr;
}

const QV_String& GenericProgress::Title() const
{
    return static_cast<const QV_StaticText*>(ViewAt(0))->fText;
}

void GenericProgress::RenderViews()
{
    QV_Graphics* graphics = BeginDrawing();
    if (!graphics)
        return;
    const QV_Rect r = Bounds();
    graphics->DrawBevelBox(0.0f, true, InterfaceColor(IC_BOX_GRADIENT1), InterfaceColor(IC_BOX_GRADIENT2), r.left,
                           r.top, r.right, r.bottom);
    const int32_t left = r.left + 1, top = r.top + 1, right = r.right - 1, bottom = r.bottom - 1;
    graphics->SetColor(InterfaceColor(IC_WIDGET_SHADOW));
    graphics->DrawLine(left, bottom, right, bottom);
    graphics->DrawLine(right, top, right, bottom);
    graphics->SetColor(InterfaceColor(IC_WIDGET_HIGHLIGHT));
    graphics->DrawLine(left, top, right, top);
    graphics->DrawLine(left, top, left, bottom);
    graphics->SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    graphics->SetSmoothing(true);
    graphics->FrameRoundRect(static_cast<float>(FontScaleUnit()), r.left, r.top, r.right, r.bottom);
    graphics->SetSmoothing(false);
    // The base call comes last, so what it draws lands over the background and edges painted
    // above.
    QV_Layer::RenderViews();
}

GenericProgress* GenericProgress::Current()
{
    return gCurrent;
}

void GenericProgress::SetProgress(bool done, float fraction)
{
    GenericProgress* panel = gCurrent;
    // With no current panel the call returns before the event step below, so no repaint is let
    // through either.
    if (!panel)
        return;
    if (QV_Wnd* window = panel->Window()) {
        panel->fBar->fProgress = fraction;
        if (done) {
            // The layer leaves the window before it is deleted, so the window keeps no pointer to
            // it. The destructor then clears gCurrent, which makes PressOnPanel answer false in
            // the event step that still follows.
            window->RemoveLayer(panel);
            delete panel;
        } else {
            // The bar's new position is drawn first and then invalidated, ready for a repaint let
            // through below.
            panel->RenderViews();
            panel->InvalidateAll();
        }
    }
    QV_App::ProcessRepaintEvent(PressOnPanel);
}
