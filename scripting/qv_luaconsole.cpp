// QV_LuaConsole: creating the console window at the foot of the screen and appending lines.
#include "scripting/qv_luaconsole.h"

#include <cstring>
#include <string>

#include "framework/gui/eventcodes.h"
#include "framework/gui/screenquery.h"
#include "framework/gui/shellstate.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "framework/gui/widgets/lists/qv_scrollingview.h"

namespace {

// Set by Create and cleared by the destructor; Print takes null as the sign to make a new console.
QV_LuaConsole* gConsole = nullptr;

const int32_t kPaletteKind = 5;
const int32_t kFollowAll = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;
// Beyond any content: the bar clamps it to its maximum, the last line.
const int32_t kScrollToEnd = 1000000;

} // namespace

QVi_ConsoleLayer::QVi_ConsoleLayer()
    : QV_Layer(kFollowAll)
{
}

QVi_ConsoleLayer::~QVi_ConsoleLayer() = default;

QV_LuaConsole::QV_LuaConsole()
    : QV_Wnd(kPaletteKind, "Lua Console", true, MainWindow, QV_Rect(32, 32, 287, 159))
    , fScrollingView(nullptr)
    , fConsoleView(nullptr)
{
}

QV_LuaConsole::~QV_LuaConsole()
{
    // Without this the next Print would append to a deleted window instead of creating a new one.
    if (gConsole == this)
        gConsole = nullptr;
}

QV_LuaConsole* QV_LuaConsole::Current()
{
    return gConsole;
}

QV_LuaConsole* QV_LuaConsole::Create()
{
    QV_LuaConsole* console = new QV_LuaConsole;
    // Known before it shows, so a line printed while it starts up lands in it.
    gConsole = console;
    // The size is set first because the position below is worked out from the resulting client
    // height.
    console->SetClientSize(400, 128);
    const QV_Rect usable = GetScreenRect();
    const QV_Rect client = console->ClientRect();
    // For a client 128 high, bottom - top is 127, so the y passed is 127 + 33 = 160 above
    // usable.bottom: 919 when that is 1079.
    console->MoveTo(usable.left + 3, usable.bottom - (client.bottom - client.top + 33));
    console->fLocationKeyName.Set("LuaConsole");
    console->fShapeKeyName.Set("LuaConsole");
    console->Show();
    return console;
}

void QV_LuaConsole::Startup()
{
    const QV_Rect client = ClientRect();
    // The right and bottom edges belong to the rectangle, hence the + 1: a client from 0 to 399 is
    // 400 wide.
    const int32_t width = client.right - client.left + 1;
    const int32_t height = client.bottom - client.top + 1;
    QVi_ConsoleLayer* layer = new QVi_ConsoleLayer;
    // Resize takes the height first, while the scrolling view's constructor below takes the width
    // first.
    layer->Resize(height, width);
    AddLayer(layer);
    fScrollingView = new QV_ScrollingView(width, height, kFollowAll);
    fScrollingView->fFramed = false;
    layer->AddView(fScrollingView);
    fConsoleView = new QVi_ConsoleView;
    fScrollingView->fContent = fConsoleView;
    fScrollingView->fViewport->AddChild(fConsoleView);
    fScrollingView->UpdateScrollBars();
}

void QV_LuaConsole::MinMaxSize(QV_Point& minimum, QV_Point& maximum)
{
    minimum = QV_Point(128, 100);
    maximum = QV_Point(8192, 8192);
}

void QV_LuaConsole::Print(const char* text, const rgb_color& color)
{
    QV_LuaConsole* console = gConsole ? gConsole : Create();
    console->Append(text ? text : "", color);
}

void QV_LuaConsole::Append(const char* text, const rgb_color& color)
{
    // Both views are null until Startup has built them; text that arrives earlier is dropped.
    if (!fConsoleView || !fScrollingView)
        return;
    const char* start = text;
    // Each pass adds the piece before a line feed and moves start past it: "a\nb\n" gives "a" and
    // "b" and leaves start at the terminator, so no third line follows.
    while (const char* feed = std::strchr(start, '\n')) {
        fConsoleView->AddLine(std::string(start, feed).c_str(), color);
        start = feed + 1;
    }
    // A text without line feeds is one line, even when empty.
    if (*start != '\0' || start == text)
        fConsoleView->AddLine(start, color);
    // The bars must take in the new lines before the scroll to the end, since the value is clamped
    // to the bar's maximum; with the old maximum the view would stop short of the newest line.
    fScrollingView->UpdateScrollBars();
    fScrollingView->fVScrollBar->SetValue(kScrollToEnd);
    fScrollingView->SendWhat(kVerticalScrollChanged);
    fScrollingView->fHScrollBar->SetValue(0);
    fScrollingView->SendWhat(kHorizontalScrollChanged);
}
