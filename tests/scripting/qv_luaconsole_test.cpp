// The script console: splitting texts into lines, keeping the last 128, growing its view, always
// showing the newest line, its window and its place, and lines printed from other threads.
#include "tests/scripting/scripttestsupport.h"

#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/screenquery.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "framework/gui/widgets/lists/qv_scrollingview.h"

#include <SDL.h>

#include <thread>

using namespace scripttest;

namespace {

// Texts reach the console in two ways. QV_LuaConsole::Print adds lines at once and opens the
// window if there is none, while PrintScriptError and ScriptConsolePrint go through a queue. Texts
// queued by another thread wait there until the window's thread either prints through the queue
// itself or handles the posted event. The tests print in one of these ways and then read back the
// lines, the view's size and origin, or the pixels.
class ConsoleTest : public ScriptTest {
protected:
    QV_LuaConsole* Console() const { return QV_LuaConsole::Current(); }

    // Delivers what other threads posted to this one.
    static void DeliverPosted()
    {
        // Goes on until no event is waiting, so events posted while others are handled are
        // delivered too.
        while (Platform::EventWaiting())
            QV_App::ProcessEvent();
    }
};

const rgb_color kGreen { 0, 200, 0, 255 };

} // namespace

TEST_F(ConsoleTest, TextsAreSplitAtLineFeeds)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // A line feed ends a line and does not begin another, so "a\nb\n" gives two lines and "\n" one
    // empty line. A text without any, even an empty one, still gives one line. A carriage return
    // does not split and stays in the text.
    const Case cases[] = {
        { "a\nb\n", { "a", "b" } },
        { "a\nb", { "a", "b" } },
        { "\n", { "" } },
        { "x\n\ny", { "x", "", "y" } },
        { "", { "" } },
        { "plain", { "plain" } },
        { "cr\r\nlf", { "cr\r", "lf" } },
    };
    for (const Case& c : cases) {
        // Closing drops the lines of the case before, and the next Print opens an empty console.
        CloseConsole();
        QV_LuaConsole::Print(c.text, kGreen);
        EXPECT_EQ(ConsoleTexts(), c.lines) << c.text;
    }
}

TEST_F(ConsoleTest, TheLast128LinesAreKept)
{
    for (int i = 0; i < 200; ++i)
        QV_LuaConsole::Print(("line " + std::to_string(i)).c_str(), kGreen);
    const std::vector<std::string> texts = ConsoleTexts();
    ASSERT_EQ(texts.size(), 128u);
    EXPECT_EQ(texts.front(), "line 72");
    EXPECT_EQ(texts.back(), "line 199");
    QVi_ConsoleView* view = Console()->ConsoleView();
    // The height follows the lines kept, not the 200 printed.
    EXPECT_EQ(view->Height(), 128 * InterfaceFont(FONT_ROLE_PLAIN)->LineHeight());
}

TEST_F(ConsoleTest, ALongLineWidensTheViewAndShortLinesDoNotNarrowIt)
{
    QV_LuaConsole::Print("short", kGreen);
    QVi_ConsoleView* view = Console()->ConsoleView();
    QV_Font* font = InterfaceFont(FONT_ROLE_PLAIN);
    const std::string longLine(200, 'W');
    QV_LuaConsole::Print(longLine.c_str(), kGreen);
    const int32_t wide = font->TextWidth(longLine.c_str());
    EXPECT_EQ(view->Width(), wide);
    QV_LuaConsole::Print("x", kGreen);
    // The width is that of the widest line so far, so a short line after it changes only the
    // height.
    EXPECT_EQ(view->Width(), wide);
    EXPECT_EQ(view->Height(), 3 * font->LineHeight());
    EXPECT_TRUE(Console()->ScrollingView()->fHScrollBar->IsEnabled()) << "scrolls sideways";
}

TEST_F(ConsoleTest, AfterEachPrintTheNewestLineShowsAtTheLeftMargin)
{
    QV_ScrollingView* scroller = nullptr;
    for (int i = 0; i < 40; ++i) {
        // The temporary string lives until the end of this whole statement, so Print can still
        // read its characters. From this sixth line on the view is also wider than the window.
        QV_LuaConsole::Print(i == 5 ? std::string(300, 'M').c_str() : "line", kGreen);
        scroller = Console()->ScrollingView();
        QVi_ConsoleView* view = Console()->ConsoleView();
        // The part of the view that does not fit. Moving the view up by that much shows its last
        // line: with a view 500 high in a viewport of 128, the origin is -372. While everything
        // fits it stays at 0.
        const int32_t hidden = view->Height() - scroller->fViewport->Height();
        EXPECT_EQ(view->Origin().y, hidden > 0 ? -hidden : 0) << i;
        EXPECT_EQ(view->Origin().x, 0) << i;
        EXPECT_EQ(scroller->fVScrollBar->fValue, scroller->fVScrollBar->fMaximum) << i;
        EXPECT_EQ(scroller->fHScrollBar->fValue, 0) << i;
    }
    // Scrolled right by the user, the next line brings the view back to the margin.
    scroller->fHScrollBar->SetValue(50);
    // On this message the scroller moves the view to the bar's value, so 50 to the right puts the
    // origin at -50.
    scroller->SendWhat(kHorizontalScrollChanged);
    EXPECT_EQ(Console()->ConsoleView()->Origin().x, -50);
    QV_LuaConsole::Print("back", kGreen);
    EXPECT_EQ(Console()->ConsoleView()->Origin().x, 0);
}

TEST_F(ConsoleTest, LinesAreDrawnInTheirOwnColours)
{
    // A background of 10 in each channel stays below the 100 that the pixel counts ask for, so
    // blank pixels count as neither colour.
    InterfaceColor(IC_WINDOW_BACKGROUND) = rgb_color { 10, 10, 10, 255 };
    QV_LuaConsole::Print("MMMM", rgb_color { 250, 0, 0, 255 });
    QV_LuaConsole::Print("MMMM", rgb_color { 0, 0, 250, 255 });
    // Layers are counted from 1, so this is the console's only layer.
    QV_Layer* layer = Console()->LayerAt(1);
    ASSERT_NE(layer, nullptr);
    QV_PixelBuffer pixels;
    layer->BackImage().GetPixelBuffer(pixels);
    const int32_t lineHeight = InterfaceFont(FONT_ROLE_PLAIN)->LineHeight();
    // The layer starts at the window's corner, so a place in the window is also a place in the
    // layer's pixels.
    const QV_Rect shown = Console()->ConsoleView()->WindowRect();
    const QV_Point origin(shown.left, shown.top);
    // B, G, R, A in memory: the first line has red ink only, the second blue ink only.
    int red[2] = { 0, 0 }, blue[2] = { 0, 0 };
    for (int32_t line = 0; line < 2; ++line) {
        for (int32_t y = origin.y + line * lineHeight; y < origin.y + (line + 1) * lineHeight; ++y) {
            for (int32_t x = origin.x; x < origin.x + 60; ++x) {
                const uint8_t* p = pixels.PixelAt(x, y);
                // Each comparison adds 0 or 1. Asking for little of the other colour as well keeps
                // a light grey or white pixel from counting as ink.
                red[line] += p[2] > 100 && p[0] < 50;
                blue[line] += p[0] > 100 && p[2] < 50;
            }
        }
    }
    EXPECT_GT(red[0], 0);
    EXPECT_EQ(blue[0], 0);
    EXPECT_GT(blue[1], 0);
    EXPECT_EQ(red[1], 0);
}

TEST_F(ConsoleTest, TheWindowIsAPaletteOwnedByTheMainWindowAtTheFootOfTheScreen)
{
    QV_Wnd* main = MakeWindow();
    // Has to be set before the first Print, which opens the window and gives it its owner.
    MainWindow = main;
    QV_LuaConsole::Print("hello", kGreen);
    QV_LuaConsole* console = Console();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->Kind(), 5);
    EXPECT_TRUE(console->IsResizable());
    EXPECT_EQ(console->Owner(), main);
    EXPECT_STREQ(SDL_GetWindowTitle(SDL_GetWindowFromID(console->NativeId())), "Lua Console");
    // The right and bottom edges belong to the rectangle, so 399 and 127 stand for a client area
    // of 400 by 128.
    EXPECT_EQ(console->ClientRect(), QV_Rect(0, 0, 399, 127));
    const QV_Rect usable = GetScreenRect();
    EXPECT_EQ(console->FrameOrigin(), QV_Point(usable.left + 3, usable.bottom - 160));
    QV_Point minimum, maximum;
    console->MinMaxSize(minimum, maximum);
    EXPECT_EQ(minimum, QV_Point(128, 100));
    EXPECT_EQ(maximum, QV_Point(8192, 8192));
    EXPECT_STREQ(console->fLocationKeyName.Buffer(), "LuaConsole");
    EXPECT_STREQ(console->fShapeKeyName.Buffer(), "LuaConsole");
    // The layer and the scrolling view fill the client area and follow every edge.
    ASSERT_EQ(console->CountLayers(), 1);
    EXPECT_EQ(console->LayerAt(1)->Bounds(), QV_Rect(0, 0, 399, 127));
    EXPECT_EQ(console->ScrollingView()->Size(), QV_Point(400, 128));
    EXPECT_EQ(console->ScrollingView()->FollowFlags(), 15);
    EXPECT_FALSE(console->ScrollingView()->fFramed);
    EXPECT_EQ(console->ConsoleView()->FollowFlags(), 3);
}

TEST_F(ConsoleTest, ClosedAndPrintedToAgainItOpensEmptyWhereTheLastOneWas)
{
    QV_LuaConsole::Print("first", kGreen);
    QV_LuaConsole* console = Console();
    console->MoveTo(150, 120);
    console->SetClientSize(300, 200);
    // Read back after the move and not assumed to be (150, 120), so the reopened window is
    // compared with where this one really was.
    const QV_Point place = console->FrameOrigin();
    CloseConsole();
    const char* shape = nullptr;
    ASSERT_TRUE(fApp.fUserSettings.GetString("LuaConsole_shape", shape));
    // The shape is stored as width and height, which come back below as the inclusive rectangle 0,
    // 0, 299, 199.
    EXPECT_STREQ(shape, "300 200");
    EXPECT_TRUE(fApp.fUserSettings.HasKey("LuaConsole_location"));

    QV_LuaConsole::Print("second", kGreen);
    ASSERT_NE(Console(), nullptr);
    EXPECT_EQ(ConsoleTexts(), std::vector<std::string>({ "second" }));
    EXPECT_EQ(Console()->FrameOrigin(), place);
    EXPECT_EQ(Console()->ClientRect(), QV_Rect(0, 0, 299, 199));
}

TEST_F(ConsoleTest, QuittingClosesTheConsoleThroughTheInstalledCloser)
{
    QV_LuaConsole::Print("bye", kGreen);
    ASSERT_NE(Console(), nullptr);
    CloseScriptConsoleWindow();
    EXPECT_EQ(Console(), nullptr);
    // With no console left, a second close must simply do nothing.
    CloseScriptConsoleWindow();
}

TEST_F(ConsoleTest, PrintScriptErrorPrintsRedFromAnyThreadInOrder)
{
    PrintScriptError("K_Curve:SetSegmentOn - out of range");
    std::thread worker([] {
        PrintScriptError("from a render thread\nsecond line");
        ScriptConsolePrint("printed by a layer script", kGreen);
    });
    worker.join();
    // Nothing of the worker's reached the window from the worker's thread.
    EXPECT_EQ(ConsoleLines().size(), 1u);
    // The queue counts texts, not lines: the first of the two holds two lines and is split only
    // when it is printed.
    EXPECT_EQ(ScriptConsoleQueuedLines(), 2);
    DeliverPosted();
    PrintScriptError("after");
    const std::vector<ConsoleLine> lines = ConsoleLines();
    // One line from before the thread, two from its first text, one from its second, and "after".
    ASSERT_EQ(lines.size(), 5u);
    const char* texts[] = { "K_Curve:SetSegmentOn - out of range", "from a render thread", "second line",
                            "printed by a layer script", "after" };
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].text, texts[i]);
    EXPECT_TRUE(lines[0].color == kRed);
    // Both parts of a split text keep its colour.
    EXPECT_TRUE(lines[2].color == kRed);
    EXPECT_TRUE(lines[3].color == kGreen);
    EXPECT_EQ(RecordedScriptErrorCount(), 0) << "with the console installed nothing goes to the record";
}

TEST_F(ConsoleTest, LinesQueuedByAnotherThreadWaitForTheNextPrintWhenNothingDeliversThem)
{
    std::thread worker([] { PrintScriptError("queued"); });
    worker.join();
    QV_LuaConsole::Print("direct", kGreen);
    EXPECT_EQ(ConsoleTexts(), std::vector<std::string>({ "direct" })) << "the console's own Print is immediate";
    // A print through the queue first empties what is waiting, so "queued" comes before it. The
    // direct line had already gone ahead of both.
    ScriptConsolePrint("through the queue", kGreen);
    EXPECT_EQ(ConsoleTexts(), std::vector<std::string>({ "direct", "queued", "through the queue" }));
    // The worker's event is still waiting although its text has been taken, and handling it must
    // not print the text again.
    DeliverPosted();
    EXPECT_EQ(ConsoleLines().size(), 3u) << "the posted record finds nothing more to add";
}
