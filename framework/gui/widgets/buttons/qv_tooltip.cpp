// QV_ToolTip: the delay, the placement inside the client area, the one tip shown at a time,
// and the input that makes a shown tip go away.
#include "framework/gui/widgets/buttons/qv_tooltip.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/core/records/qv_message.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/widgets/stylepainter.h"

QV_ToolTip* ActiveToolTip = nullptr;
bool SuppressToolTips = false;

namespace {

// Room around the text, across and down.
const int32_t kTextPaddingX = 14;
const int32_t kTextPaddingY = 4;
// How far below the pointer the tip goes, and how far from the client's right edge it keeps.
const int32_t kBelowPointer = 20;
const int32_t kRightEdgeGap = 6;
// The pointer may move this far from the anchor on either axis before the tip goes.
const int32_t kNearAnchor = 10;

int32_t TextWidth(QV_Font* font, const char* text)
{
    return font ? font->TextWidth(text) : 0;
}

} // namespace

QV_ToolTip::QV_ToolTip()
    : QV_Layer(FOLLOW_LEFT | FOLLOW_TOP)
    , fAnchorX(0)
    , fAnchorY(0)
    , fWindow(nullptr)
    , fDelay(kShowDelay)
    , fShowTimer(0)
    , fHideTimer(0)
    , fShown(false)
    , fTwoLines(false)
    , fWindowId(0)
{
}

QV_ToolTip::~QV_ToolTip()
{
    Hide();
}

QV_Wnd* QV_ToolTip::LiveWindow()
{
    // Window numbers are never reused, so a new window at the old address is not taken for it.
    if (fWindow && QV_Wnd::FromNativeId(fWindowId) != fWindow) {
        fWindow = nullptr;
        fWindowId = 0;
        fShowTimer = 0;
        fHideTimer = 0;
        fShown = false;
    }
    return fWindow;
}

void QV_ToolTip::StopTimer(int32_t& id)
{
    if (QV_Wnd* window = LiveWindow())
        window->StopTimer(id);
    id = 0;
}

bool QV_ToolTip::NearAnchor(int32_t x, int32_t y) const
{
    return std::abs(x - fAnchorX) <= kNearAnchor && std::abs(y - fAnchorY) <= kNearAnchor;
}

void QV_ToolTip::ShowAt(QV_Wnd* window, int32_t x, int32_t y, const char* text)
{
    if (!window || !QV_Wnd::IsLiveWindow(window))
        return;
    if (!text)
        text = "";
    // A tip taken off its window by anyone else, or whose window closed, is shown no more.
    if (fShown && !Window())
        fShown = false;
    // The timers of another window stop there before the tip moves on.
    if (LiveWindow() && fWindow != window)
        Hide();
    fWindow = window;
    fWindowId = window->NativeId();
    fAnchorX = x;
    fAnchorY = y;
    const QV_Point size = Measure(window, text);
    if (!fShown) {
        fText = text;
        Place(window, size);
        StopTimer(fShowTimer);
        fShowTimer = window->StartTimer(fDelay, this, kTimerTick);
        return;
    }
    if (fText == text)
        return;
    QV_Rect both = Frame();
    fText = text;
    StopTimer(fHideTimer);
    Place(window, size);
    RenderViews();
    both.Union(Frame());
    window->RedrawRect(both);
    fHideTimer = window->StartTimer(kShownSeconds, this, kSecondTimerTick);
}

QV_Point QV_ToolTip::Measure(QV_Wnd* window, const char* text)
{
    QV_Font* font = InterfaceFont(FONT_ROLE_PLAIN);
    const int32_t lineHeight = font ? font->LineHeight() : 0;
    int32_t width = TextWidth(font, text) + kTextPaddingX;
    int32_t height = lineHeight + kTextPaddingY;
    const QV_Rect client = window->ClientRect();
    fTwoLines = false;
    const char* space = std::strchr(text, ' ');
    // A text that starts with its space stays on one line.
    if (width > client.right - client.left + 1 && space && space > text) {
        fFirstLine = QV_String(text).Left(static_cast<int32_t>(space - text));
        fSecondLine = space + 1;
        fTwoLines = true;
        width = std::max(TextWidth(font, fFirstLine.Buffer()), TextWidth(font, fSecondLine.Buffer())) + kTextPaddingX;
        height += lineHeight;
    }
    return QV_Point(width, height);
}

void QV_ToolTip::Place(QV_Wnd* window, const QV_Point& size)
{
    const QV_Rect client = window->ClientRect();
    Resize(size.y, size.x);
    int32_t left = fAnchorX;
    if (left + size.x - 1 > client.right)
        left = std::max(0, client.right - (size.x - 1) - kRightEdgeGap);
    int32_t top = fAnchorY + kBelowPointer;
    if (top + size.y - 1 > client.bottom)
        top = fAnchorY - kBelowPointer;
    MoveTo(left, top);
}

void QV_ToolTip::HandleMessage(QV_Message* message)
{
    if (!message)
        return;
    if (message->fWhat == kTimerTick) {
        ShowNow();
        return;
    }
    if (message->fWhat == kSecondTimerTick) {
        StopTimer(fHideTimer);
        if (fShown)
            Hide();
        return;
    }
    if (QV_Wnd* window = LiveWindow())
        window->HandleMessage(message);
}

void QV_ToolTip::ShowNow()
{
    StopTimer(fShowTimer);
    QV_Wnd* window = LiveWindow();
    if (fShown || !window)
        return;
    const QV_Point pointer = window->MousePosition();
    if (!NearAnchor(pointer.x, pointer.y))
        return;
    if (ActiveToolTip && ActiveToolTip != this)
        ActiveToolTip->Hide();
    ActiveToolTip = this;
    if (SuppressToolTips)
        return;
    window->AddLayer(this);
    // A window whose layer stack is full refuses the tip.
    if (Window() != window)
        return;
    fShown = true;
    fHideTimer = window->StartTimer(kShownSeconds, this, kSecondTimerTick);
}

void QV_ToolTip::Hide()
{
    StopTimer(fShowTimer);
    StopTimer(fHideTimer);
    if (QV_Wnd* on = Window())
        on->RemoveLayer(this);
    fShown = false;
    if (ActiveToolTip == this)
        ActiveToolTip = nullptr;
}

void QV_ToolTip::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    const int32_t windowX = x + Frame().left;
    const int32_t windowY = y + Frame().top;
    QV_Wnd* window = LiveWindow();
    Hide();
    if (window)
        window->MouseDown(windowX, windowY, button, modifiers, event);
}

void QV_ToolTip::MouseDownOutside(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    Hide();
}

void QV_ToolTip::MouseMoved(int32_t x, int32_t y, int32_t, QV_Message*)
{
    if (!NearAnchor(x + Frame().left, y + Frame().top))
        Hide();
}

void QV_ToolTip::KeyDown(int32_t key, int32_t modifiers)
{
    QV_Wnd* window = LiveWindow();
    Hide();
    if (window)
        window->KeyDown(key, modifiers);
}

void QV_ToolTip::RenderViews()
{
    if (QV_Graphics* graphics = BeginDrawing()) {
        QV_Font* font = InterfaceFont(FONT_ROLE_PLAIN);
        graphics->fFont = font;
        StylePainter::ToolTipLook look;
        look.text = fText.Buffer();
        look.twoLines = fTwoLines;
        look.firstLine = fFirstLine.Buffer();
        look.secondLine = fSecondLine.Buffer();
        look.lineHeight = font ? font->LineHeight() : 0;
        StylePainter::DrawToolTip(*graphics, Bounds(), look);
    }
    QV_Layer::RenderViews();
}

bool QV_ToolTip::BlocksClose()
{
    return false;
}

bool QV_ToolTip::IsPopup()
{
    return true;
}

bool QV_ToolTip::UsesTabNavigation()
{
    return false;
}
