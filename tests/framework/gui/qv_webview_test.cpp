// QV_WebView: one browser host per attachment over the view's client rectangle, the host
// following resizes, sizes and mouse input, the panel, and which addresses may be opened.
#include "framework/gui/qv_webview.h"

#include "tests/framework/gui/viewtestsupport.h"
#include "tests/support/test_files.h"

#include "framework/core/application/tempfilepath.h"
#include "framework/core/text/localize.h"
#include "framework/core/text/qv_stringtable.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/interfacecolors.h"
#include "platform/windows/platform_browserhost.h"

#include <sys/stat.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

using namespace windowtest;
using namespace viewtest;

namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScopedEnv;
using test::TempFolder;
using test::WriteFile;

// Where the recording host writes, and whether it fails to show pages.
Log* gHostLog = nullptr;
// Makes the factory return null, as when no page can be shown. Set it before a view is attached or
// clicked, because that is when the factory runs.
bool gHostsFail = false;
// The parent window passed to the latest creation, for comparison with the test window's native
// handle.
Platform::NativeWindow* gHostParent = nullptr;

// Gives "18,30 65x65" for a place at (18, 30) that is 65 x 65; the expected log lines are written
// in this form.
std::string Place(int32_t x, int32_t y, int32_t width, int32_t height)
{
    return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" + std::to_string(height);
}

// A host without a browser: it logs being moved and destroyed, so a test can read a page's whole
// life from the log. gHostLog must point to a log for as long as a host exists.
class RecordingHost : public Platform::BrowserHost {
public:
    ~RecordingHost() override { gHostLog->push_back("host destroy"); }
    void MoveAndSize(int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        gHostLog->push_back("host move " + Place(x, y, width, height));
    }
};

// Logs before it looks at gHostsFail, so a failed attempt leaves a "host create" line as well. The
// view that asked owns the returned host and ends it by deleting it.
Platform::BrowserHost* MakeRecordingHost(Platform::NativeWindow* parent, int32_t x, int32_t y, int32_t width,
                                         int32_t height, const char* address)
{
    gHostLog->push_back(std::string("host create ") + address + " " + Place(x, y, width, height));
    gHostParent = parent;
    return gHostsFail ? nullptr : new RecordingHost;
}

// The lines that start with any of the prefixes, in order.
Log Kept(const Log& log, std::initializer_list<const char*> prefixes)
{
    Log kept;
    for (const std::string& line : log) {
        for (const char* prefix : prefixes) {
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for a prefix.
            if (line.rfind(prefix, 0) == 0) {
                kept.push_back(line);
                // A line that fits two prefixes, such as "pinned" and "pinned resized", is still
                // kept once.
                break;
            }
        }
    }
    return kept;
}

// Replaces the browser host with the recording one for each test. Hosts and probe views write to
// the same log, so their lines show which of them acted first.
class WebView : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        gHostLog = &fEvents;
        gHostsFail = false;
        gHostParent = nullptr;
        // Installed before any view exists, since a view may ask for its host as soon as it is
        // attached.
        Platform::SetBrowserHostFactory(MakeRecordingHost);
    }
    void TearDown() override
    {
        // Comes before the log pointer is cleared: a host that ends during the base TearDown still
        // writes its line.
        WindowTest::TearDown();
        Platform::SetBrowserHostFactory(nullptr);
        gHostLog = nullptr;
        // Undoes the folder set by the derived fixture; without an override the call does no harm
        // to the other tests.
        QV_App::OverrideProgramFolder(nullptr);
    }

    // Coordinates are window pixels, and fWindow must have been made first.
    void Press(int32_t x, int32_t y, int32_t button = MOUSE_BUTTON_LEFT)
    {
        fWindow->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, x, y, button));
    }
    void Release(int32_t x, int32_t y, int32_t button = MOUSE_BUTTON_LEFT)
    {
        fWindow->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_UP, x, y, button));
    }
    void Move(int32_t x, int32_t y) { fWindow->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_MOVED, x, y)); }
    void Click(int32_t x, int32_t y)
    {
        Press(x, y);
        Release(x, y);
    }

    // A window of 200 x 150 with one full-size layer holding the web view at (20, 10).
    QV_WebView* ViewOnWindow(const char* address)
    {
        fWindow = MakeWindow();
        QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 199, 149));
        QV_WebView* web = new QV_WebView(address);
        web->MoveTo(20, 10);
        layer->AddView(web);
        // Tests reach this layer again as LayerAt(1). With the view's 64 x 64 at (20, 10), window
        // points from (20, 10) to (83, 73) hit it.
        fWindow->AddLayer(layer);
        return web;
    }

    Log fEvents;
    QV_Wnd* fWindow = nullptr;
};

} // namespace

// The host's corner adds all origins: 10 + 3 + 5 = 18 and 20 + 4 + 6 = 30. Its size at creation is
// the view's 64 x 64 plus one pixel each way, hence 65x65.
TEST_F(WebView, APageOnAWindowGetsOneHostAtItsClientRectangleOnePixelLargerUntilTheLayerLeaves)
{
    fWindow = MakeWindow();
    QV_Layer* layer = PlacedLayer(QV_Rect(10, 20, 189, 139));
    ProbeView* box = new ProbeView(&fEvents, "box", QV_Rect(3, 4, 102, 103));
    QV_WebView* web = new QV_WebView("https://example.org/page?x=1");
    web->MoveTo(5, 6);
    box->AddChild(web);
    layer->AddView(box);
    EXPECT_EQ(Lines(fEvents, "host"), Log {}) << "no host while off-window";

    fWindow->AddLayer(layer);
    EXPECT_EQ(Lines(fEvents, "host"), Log { "host create https://example.org/page?x=1 18,30 65x65" });
    EXPECT_EQ(gHostParent, fWindow->NativeHandle());
    EXPECT_TRUE(web->HasHost());

    fEvents.clear();
    // Removing the layer detaches the view and closes the page but deletes neither, so the same
    // layer can be added again below.
    fWindow->RemoveLayer(layer);
    EXPECT_EQ(Lines(fEvents, "host"), Log { "host destroy" });
    EXPECT_FALSE(web->HasHost());

    fEvents.clear();
    // Every attachment asks for a new host; the earlier one is gone and is not reused.
    fWindow->AddLayer(layer);
    EXPECT_EQ(Lines(fEvents, "host"), Log { "host create https://example.org/page?x=1 18,30 65x65" })
        << "the page loads anew";

    // A view added to a tree that is already on the window opens its page at once.
    fEvents.clear();
    QV_WebView* late = new QV_WebView("http://127.0.0.1:11730/");
    // The corner becomes 10 + 3 + 70 = 83 and 20 + 4 + 0 = 24.
    late->MoveTo(70, 0);
    box->AddChild(late);
    EXPECT_EQ(Lines(fEvents, "host"), Log { "host create http://127.0.0.1:11730/ 83,24 65x65" });

    // The window's end detaches every layer: both pages close.
    fEvents.clear();
    fWindow->DestroyWindow();
    EXPECT_EQ(Lines(fEvents, "host"), (Log { "host destroy", "host destroy" }));
}

TEST_F(WebView, AViewDeletedWhileAttachedOrRemovedFromItsParentClosesItsPage)
{
    QV_WebView* web = ViewOnWindow("https://example.org/");
    fEvents.clear();
    // Deleted while still on the window: the page has to close with the view, without a RemoveView
    // first.
    delete web;
    EXPECT_EQ(Lines(fEvents, "host"), Log { "host destroy" });

    ProbeView* parent = new ProbeView(&fEvents, "parent", QV_Rect(0, 0, 99, 99));
    fWindow->LayerAt(1)->AddView(parent);
    QV_WebView* child = new QV_WebView("https://example.org/");
    parent->AddChild(child);
    fEvents.clear();
    // Removing the child detaches it, and that already closes the page.
    parent->RemoveChild(child);
    EXPECT_EQ(Lines(fEvents, "host"), Log { "host destroy" });
    // The log was not cleared in between, so the single line below shows that this delete closes
    // nothing more.
    delete child;
    EXPECT_EQ(Lines(fEvents, "host"), Log { "host destroy" }) << "nothing is closed twice";
}

// Creation and resizing use different sizes. The host is created one pixel larger than the view,
// 181x91 for 180 x 90, but a later move uses the exact size, 240x110.
TEST_F(WebView, ResizingTheWindowMovesTheHostAtTheViewsExactSizeThenLaysOutTheChildren)
{
    const int32_t allSides = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;
    fWindow = MakeWindow();
    // The layer follows all four sides too; otherwise the window's growth would not get as far as
    // the view.
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 20, 199, 149), new QV_Layer(allSides));
    QV_WebView* web = new QV_WebView("https://example.org/");
    web->MoveTo(10, 30);
    web->SetSize(180, 90);
    // Follows right and bottom only, so it moves with the view's far corner and keeps its 20 x 20.
    ProbeView* pinned = new ProbeView(&fEvents, "pinned", QV_Rect(150, 60, 169, 79), false,
                                      QV_View::FOLLOW_RIGHT | QV_View::FOLLOW_BOTTOM);
    web->AddChild(pinned);
    layer->AddView(web);
    fWindow->AddLayer(layer);
    EXPECT_EQ(Lines(fEvents, "host"), Log { "host create https://example.org/ 10,50 181x91" });

    fEvents.clear();
    // The window grows from 200 x 150 to 260 x 170, that is by 60 x 20. The view's far corner goes
    // from (189, 119) to (249, 139).
    Platform::NativeEvent size;
    size.kind = Platform::NATIVE_SIZE;
    size.x = 260;
    size.y = 170;
    fWindow->WindowProcedure(size);
    EXPECT_EQ(web->Frame(), QV_Rect(10, 30, 249, 139));
    // The host is moved before the children are laid out. The pinned child gets a resize notice
    // although only its place changes, from (150, 60) to (210, 80).
    EXPECT_EQ(Kept(fEvents, { "host", "pinned resized" }),
              (Log { "host move 10,50 240x110", "pinned resized 20x20 to 20x20" }));
    EXPECT_EQ(pinned->Frame(), QV_Rect(210, 80, 229, 99));
}

TEST_F(WebView, TheViewIsSixtyFourSquareInEverySizeAndItsContainerStretchesIt)
{
    QV_WebView web("https://example.org/");
    EXPECT_EQ(web.Frame(), QV_Rect(0, 0, 63, 63));
    EXPECT_EQ(web.FollowFlags(), FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    // A size set from outside changes none of the three reported sizes below; they stay 64 x 64.
    web.SetSize(300, 200);
    EXPECT_EQ(web.MinSize(), QV_Point(64, 64));
    EXPECT_EQ(web.PreferredSize(), QV_Point(64, 64));
    EXPECT_EQ(web.MaxSize(), QV_Point(64, 64));
    EXPECT_STREQ(web.Address().Buffer(), "https://example.org/");
    EXPECT_FALSE(web.HasHost());

    Log log;
    ProbeView container(&log, "container", QV_Rect(0, 0, 99, 79));
    QV_WebView* inside = new QV_WebView("https://example.org/");
    inside->MoveTo(8, 8);
    container.AddChild(inside);
    // The container grows by 80 x 40, so the far corner moves from (71, 71) to (151, 111). The
    // reported maximum of 64 does not hold back this stretching.
    container.SetSize(180, 120);
    EXPECT_EQ(inside->Frame(), QV_Rect(8, 8, 151, 111));
}

// The parent sees press, move and release in its own coordinates. The view reopens its page when a
// left press is released inside it.
TEST_F(WebView, PressesMovesAndReleasesGoToTheParentAndALeftClickOpensThePageAgain)
{
    fWindow = MakeWindow();
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 199, 149));
    ProbeView* parent = new ProbeView(&fEvents, "parent", QV_Rect(20, 10, 139, 109));
    QV_WebView* web = new QV_WebView("https://example.org/");
    web->MoveTo(10, 10);
    parent->AddChild(web);
    layer->AddView(parent);
    fWindow->AddLayer(layer);

    fEvents.clear();
    // The view covers (30, 20) to (93, 83) in the window. For the parent at (20, 10) this press is
    // at (20, 20).
    Press(40, 30);
    // Far outside the view, yet the press keeps the events coming to it, and it passes them on as
    // (180, 130).
    Move(200, 140);
    Release(200, 140);
    EXPECT_EQ(Kept(fEvents, { "parent", "host" }),
              (Log { "parent down 20,20 b1", "parent moved 180,130 m0", "parent up 180,130 b1" }))
        << "a release outside the view is no click";

    fEvents.clear();
    Press(40, 30, MOUSE_BUTTON_RIGHT);
    Release(40, 30, MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(Lines(fEvents, "host"), Log {}) << "only the left button clicks";

    fEvents.clear();
    // The order matters: the parent hears the release first, then the old host is destroyed, and
    // only then is the new one created, so two pages are never open at once.
    Click(40, 30);
    EXPECT_EQ(Kept(fEvents, { "parent", "host" }),
              (Log { "parent down 20,20 b1", "parent up 20,20 b1", "host destroy",
                     "host create https://example.org/ 30,20 65x65" }));
    EXPECT_TRUE(web->HasHost());
}

TEST_F(WebView, AWaitingViewOpensItsPageOnlyAtTheFirstClick)
{
    fWindow = MakeWindow();
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 199, 149));
    // With false as second argument the view opens nothing when attached and waits for a click.
    QV_WebView* web = new QV_WebView("https://example.org/", false);
    web->MoveTo(20, 10);
    layer->AddView(web);
    fWindow->AddLayer(layer);
    EXPECT_EQ(Lines(fEvents, "host"), Log {});
    EXPECT_FALSE(web->HasHost());
    EXPECT_STREQ(web->PanelText(), "Click here to open this page in your web browser.");

    // A right click must not count as that first click.
    Press(30, 20, MOUSE_BUTTON_RIGHT);
    Release(30, 20, MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(Lines(fEvents, "host"), Log {});
    Click(30, 20);
    EXPECT_EQ(Lines(fEvents, "host"), Log { "host create https://example.org/ 20,10 65x65" });
    EXPECT_STREQ(web->PanelText(), "This page is open in your web browser.");

    // An address that is refused says so at once.
    QV_WebView* refused = new QV_WebView("javascript:alert(1)", false);
    refused->MoveTo(100, 10);
    layer->AddView(refused);
    // Known without any click: the address is judged as soon as the text is asked for, so the view
    // does not invite a click that would open nothing.
    EXPECT_STREQ(refused->PanelText(), "This address is not opened.");
}

TEST_F(WebView, TheChildrenAreAttachedAndDetachedWithTheView)
{
    fWindow = MakeWindow();
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 199, 149));
    QV_WebView* web = new QV_WebView("https://example.org/");
    ProbeView* child = new ProbeView(&fEvents, "child", QV_Rect(0, 0, 9, 9));
    // One level deeper, to show that attaching and detaching go down the whole tree and not just
    // to direct children.
    child->AddChild(new ProbeView(&fEvents, "grandchild", QV_Rect(0, 0, 4, 4)));
    web->AddChild(child);
    layer->AddView(web);

    fWindow->AddLayer(layer);
    // The narrow prefixes keep out other notices of the probes. The host comes first, then the
    // views from the top down.
    EXPECT_EQ(Kept(fEvents, { "host", "child attached", "grandchild attached" }),
              (Log { "host create https://example.org/ 0,0 65x65", "child attached", "grandchild attached" }));
    fEvents.clear();
    fWindow->RemoveLayer(layer);
    // Detaching runs in the same order: the page is closed before the children are told.
    EXPECT_EQ(Kept(fEvents, { "host", "child", "grandchild" }),
              (Log { "host destroy", "child detached", "grandchild detached" }));
    // RemoveLayer gave the layer back, so the test deletes it together with its views.
    delete layer;
}

// Two failures that differ on a click: a refused address never gets as far as the factory, while a
// host that failed is asked for again.
TEST_F(WebView, ARefusedAddressGetsNoHostAndAFailedHostIsTriedAgainOnAClick)
{
    QV_WebView* refused = ViewOnWindow("javascript:alert(document.cookie)");
    EXPECT_FALSE(refused->HasHost());
    EXPECT_STREQ(refused->PanelText(), "This address is not opened.");
    Click(30, 20);
    EXPECT_EQ(Lines(fEvents, "host"), Log {}) << "a click does not open a refused address either";

    // Set before the view is added, because the layer is on the window already and AddView asks
    // for the host at once.
    gHostsFail = true;
    fEvents.clear();
    QV_WebView* failing = new QV_WebView("https://example.org/");
    failing->MoveTo(100, 10);
    fWindow->LayerAt(1)->AddView(failing);
    // The attempt is logged even though the factory returned null; HasHost tells the two apart.
    EXPECT_EQ(Lines(fEvents, "host"), Log { "host create https://example.org/ 100,10 65x65" });
    EXPECT_FALSE(failing->HasHost());
    EXPECT_STREQ(failing->PanelText(), "The page could not be opened in your web browser.");

    gHostsFail = false;
    // (110, 20) lies in the second view, which starts at (100, 10).
    Click(110, 20);
    EXPECT_TRUE(failing->HasHost());
    EXPECT_STREQ(failing->PanelText(), "This page is open in your web browser.");
}

TEST_F(WebView, ThePanelShowsTheLineAndTheAddressInTheInterfaceColours)
{
    // The panel's text needs real glyphs, so FreeType and the built-in fonts are started here and
    // stopped at the end of the test.
    ASSERT_TRUE(StartFreeType());
    ASSERT_TRUE(CreateBuiltinFonts());
    QV_WebView* web = ViewOnWindow("https://example.org/");
    // At (20, 10) this covers (20, 10) to (179, 109), so the two outline checks below read
    // opposite corners and (170, 100) lies inside, clear of the text.
    web->SetSize(160, 100);
    web->Render();
    const QV_PlatformImage& image = fWindow->LayerAt(1)->BackImage();
    const uint32_t background = Packed(InterfaceColor(IC_WINDOW_BACKGROUND));
    EXPECT_EQ(PixelAt(image, 20, 10), Packed(InterfaceColor(IC_BOX_OUTLINE)));
    EXPECT_EQ(PixelAt(image, 179, 109), Packed(InterfaceColor(IC_BOX_OUTLINE)));
    EXPECT_EQ(PixelAt(image, 170, 100), background);

    // Text lies in two blocks: the line at the top, the address below it.
    auto inkInRows = [&](int32_t top, int32_t bottom) {
        // Counts the pixels that differ from the background. Columns 22 to 177 leave out the
        // outline at 20 and 179, which would otherwise count as ink.
        int count = 0;
        for (int32_t y = top; y <= bottom; ++y) {
            for (int32_t x = 22; x < 178; ++x)
                count += PixelAt(image, x, y) != background;
        }
        return count;
    };
    QV_Font* font = InterfaceFont(FONT_ROLE_PLAIN);
    ASSERT_NE(font, nullptr);
    // The expected rows are worked out from the font instead of being fixed. With a line height of
    // 12 the margin is 7, which leaves 160 - 14 = 146 pixels for the text.
    const int32_t margin = font->LineHeight() / 2 + 1;
    QV_Graphics measure;
    // Used for measuring alone, so a font is all it needs.
    measure.fFont = font;
    // The line may wrap at this width, so its block can be taller than one text line; the address
    // starts half a line height below the block.
    const int32_t lineBlock = measure.TextWidthFit(web->PanelText(), 160 - 2 * margin);
    const int32_t lineTop = 10 + margin;
    const int32_t addressTop = lineTop + lineBlock + font->LineHeight() / 2;
    EXPECT_GT(inkInRows(lineTop, lineTop + lineBlock - 1), 0);
    EXPECT_GT(inkInRows(addressTop, addressTop + font->LineHeight() - 1), 0);
    // Starts two rows below the address and stops at 107, short of the outline in row 109.
    EXPECT_EQ(inkInRows(addressTop + font->LineHeight() + 2, 107), 0) << "nothing below the address";

    DeleteFonts();
    StopFreeType();
}

TEST_F(WebView, TheShippedEnglishTableHoldsThePanelLines)
{
    QV_StringTable table;
    ASSERT_TRUE(table.Load(VELMO_TEST_DATA "/../../Resources/Strings/Strings.EN.txt"));
    // The keys are written with their closing "=".
    EXPECT_STREQ(table.Lookup("/Dialogs/WebView/OpenedInBrowser="), "This page is open in your web browser.");
    EXPECT_STREQ(table.Lookup("/Dialogs/WebView/AddressRefused="), "This address is not opened.");
    EXPECT_STREQ(table.Lookup("/Dialogs/WebView/OpenFailed="),
                 "The page could not be opened in your web browser.");
    EXPECT_STREQ(table.Lookup("/Dialogs/WebView/ClickToOpen="), "Click here to open this page in your web browser.");

    // The panel reads its line from the installed table.
    QV_WebView* web = ViewOnWindow("https://example.org/");
    SetLocalizationTable(&table);
    EXPECT_STREQ(web->PanelText(), "This page is open in your web browser.");
    // The table is a local variable, so the global pointer to it must be cleared before the test
    // returns.
    SetLocalizationTable(nullptr);
}

namespace {

// A program folder with its Resources folder, a page in it (in a folder with a blank), a page
// beside Resources, a link inside Resources to that outside page, and a folder named like
// Resources with a longer name.
class ResourcePages : public WebView {
protected:
    void SetUp() override
    {
        // The base SetUp installs the recording host; the folders and the program folder come on
        // top of it.
        WebView::SetUp();
        fs::create_directories(fProgram.Join("Resources/LHV GUI"));
        // Shares its first letters with Resources, so comparing paths as plain text without the
        // separator would let it through.
        fs::create_directories(fProgram.Join("Resources2"));
        WriteFile(fProgram.Join("Resources/LHV GUI/page.html"), "<html></html>");
        WriteFile(fProgram.Join("Resources/index.html"), "<html></html>");
        WriteFile(fProgram.Join("outside.html"), "<html></html>");
        WriteFile(fProgram.Join("Resources2/page.html"), "<html></html>");
        // The link's own path is inside Resources but the file it leads to is not, so this case
        // can be told only by resolving the link.
        fs::create_symlink(fProgram.Join("outside.html"), fProgram.Join("Resources/escape.html"));
        // Taken back in the base fixture's TearDown.
        QV_App::OverrideProgramFolder(fProgram.Path().c_str());
    }

    // "file://" and the path below the program folder.
    // "file://" and the path below the program folder, blanks written as %20.
    std::string File(const std::string& below) const
    {
        std::string address = "file://";
        // Blanks in the program folder alone are escaped. The text in "below" is appended as it
        // stands, so a case can bring its own escapes or leave them out.
        for (char ch : fProgram.Path())
            address += ch == ' ' ? std::string("%20") : std::string(1, ch);
        return address + below;
    }

    // The blank in the name makes escaping matter in each address built from this folder.
    TempFolder fProgram { "velmo program" };
};

} // namespace

TEST_F(ResourcePages, WebAddressesAndFilesInsideResourcesWithAQueryAreAcceptedAndNothingElse)
{
    const std::string escapedProgram = File("").substr(7);
    struct Case {
        std::string address;
        bool accepted;
    };
    // Accepted file addresses may carry a query and valid escapes: %69 is 'i', so %69ndex.html
    // names index.html. Refused are raw blanks, backslashes, fragments, a cut-off or non-hex
    // escape such as %6 or %zz, and %00. %2e%2e is "..", so it is refused just like the plain
    // form. The folder itself and a missing file are refused too.
    const Case cases[] = {
        { "https://example.org/", true },
        { "http://127.0.0.1:11730/apps/hvl/api.py?op=list", true },
        { "file://" + escapedProgram + "/Resources/index.html", true },
        { "file://" + escapedProgram + "/Resources/LHV%20GUI/page.html?myport=11730", true },
        { "FILE://localhost" + escapedProgram + "/Resources/index.html", true },
        // The library window's form: "file://", then "/", then the folder's own leading '/'.
        { "file:///" + escapedProgram + "/Resources/index.html?myport=49152", true },
        { "file://" + escapedProgram + "/Resources/%69ndex.html", true },
        { "file://" + escapedProgram + "/Resources/LHV GUI/page.html", false },
        { "file://" + escapedProgram + "/outside.html", false },
        { "file://" + escapedProgram + "/Resources/../outside.html", false },
        { "file://" + escapedProgram + "/Resources/%2e%2e/outside.html", false },
        { "file://" + escapedProgram + "/Resources/escape.html", false },
        { "file://" + escapedProgram + "/Resources2/page.html", false },
        { "file://" + escapedProgram + "/Resources", false },
        { "file://" + escapedProgram + "/Resources/missing.html", false },
        { "file://example.org" + escapedProgram + "/Resources/index.html", false },
        { "file:" + escapedProgram + "/Resources/index.html", false },
        { "file://" + escapedProgram + "/Resources/index.html#top", false },
        { "file://" + escapedProgram + "/Resources/index.html%00.png", false },
        { "file://" + escapedProgram + "/Resources/index.htm%6", false },
        { "file://" + escapedProgram + "/Resources/index.html%zz", false },
        { "file://" + escapedProgram + "\\Resources\\index.html", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "data:text/html,<script>alert(1)</script>", false },
        { "ftp://example.org/", false },
        { "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QV_WebView::IsAcceptedAddress(c.address.c_str()), c.accepted) << c.address;
    // A null address is refused rather than read.
    EXPECT_FALSE(QV_WebView::IsAcceptedAddress(nullptr));
}

TEST_F(WebView, APageThisRunMadeInThePrivateTemporaryFolderIsAcceptedAndNoOtherFileThere)
{
    // The folder name holds a blank, '#', '%' and a two-byte UTF-8 letter, so a path put into an
    // address without escaping would not come out right.
    TempFolder tmp { "velmo tmp #%\xC3\xA4" };
    // Has to be set before GetTempFolder is asked, so that the temporary folder lies inside this
    // one.
    ScopedEnv tmpdir { "TMPDIR", tmp.Path().c_str() };
    const std::string folder = GetTempFolder().Buffer();
    ASSERT_FALSE(folder.empty());
    const std::string page = MakeTempFilePath("html").Buffer();
    // Made by the same call as the page, but with another extension; being made by this run is not
    // enough.
    const std::string sound = MakeTempFilePath("wav").Buffer();
    const std::string linked = MakeTempFilePath("html").Buffer();
    const std::string gone = MakeTempFilePath("html").Buffer();
    // An HTML file in the right folder that did not come from MakeTempFilePath.
    const std::string planted = folder + "/qv_temp_planted.html";
    WriteFile(planted, "<html></html>");
    // The path was given out by this run, but a link to the planted file now stands in its place.
    fs::remove(linked);
    fs::create_symlink(planted, linked);
    // Also given out by this run, but with no file behind it any more.
    fs::remove(gone);
    fs::create_directories(folder + "/sub");
    WriteFile(folder + "/sub/inner.html", "<html></html>");
    // The + 1 skips the '/' after the folder and leaves the bare file name.
    const std::string name = page.substr(folder.size() + 1);
    auto FileAddress = [](const std::string& path) {
        return std::string(QV_WebView::FileAddress(path.c_str()).Buffer());
    };
    // A query and the localhost form are allowed. The "/./" and "/sub/../" forms lead to the very
    // same page and are still refused, because the path must be the one that was given out. The
    // last case has the right path with its special characters unescaped.
    const struct {
        std::string address;
        bool accepted;
    } cases[] = {
        { FileAddress(page), true },
        { FileAddress(page) + "?x=1", true },
        { "file://localhost" + FileAddress(page).substr(7), true },
        { FileAddress(sound), false },
        { FileAddress(planted), false },
        { FileAddress(linked), false },
        { FileAddress(gone), false },
        { FileAddress(folder + "/sub/inner.html"), false },
        { FileAddress(folder + "/./" + name), false },
        { FileAddress(folder + "/sub/../" + name), false },
        { FileAddress(page) + "#token=1", false },
        { "file://" + page, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QV_WebView::IsAcceptedAddress(c.address.c_str()), c.accepted) << c.address;
    // '/', '-', '_', '.' and '~' stay as they are, along with letters and digits. The others are
    // escaped byte by byte, so the two-byte letter becomes %C3%A4.
    EXPECT_STREQ(QV_WebView::FileAddress("/t/a b#%\xC3\xA4/q-1_~.html").Buffer(),
                 "file:///t/a%20b%23%25%C3%A4/q-1_~.html");
    RemoveTempFiles();
    EXPECT_FALSE(QV_WebView::IsAcceptedAddress(FileAddress(page).c_str())) << "the run's end forgets the page";
}

namespace {

// The system's host, with the desktop's opener replaced by a script that logs its arguments.
class DesktopPages : public ResourcePages {
protected:
    void SetUp() override
    {
        ResourcePages::SetUp();
        // Drops the recording host that the base fixtures installed, so the system's own host runs
        // the opener found through PATH.
        Platform::SetBrowserHostFactory(nullptr);
        // Each run appends one line with every argument in brackets. "[address]" on one line
        // therefore proves a single run with a single, unsplit argument.
        std::string opener = fBin.Join("xdg-open");
        WriteFile(opener, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"" + fBin.Join("log") +
                              "\"\necho >> \"" + fBin.Join("log") + "\"\n");
        // Without the execute bit the script could not be started as a program.
        chmod(opener.c_str(), 0755);
    }
    std::string Opened() const { return ReadFile(fBin.Join("log")); }

    // Must stay declared before fPath, whose value is built from this folder's path. The folder
    // comes first in PATH so that the script is found before an installed opener; the system
    // folders remain for the shell.
    TempFolder fBin { "velmo_bin" };
    ScopedEnv fPath { "PATH", (fBin.Path() + ":/usr/bin:/bin").c_str() };
};

} // namespace

TEST_F(DesktopPages, AttachingOpensTheAddressOnceAndAClickOpensItAgain)
{
    // The query and the %20 must reach the opener exactly as written here.
    const std::string page = File("/Resources/LHV%20GUI/page.html?myport=11730");
    QV_WebView* web = ViewOnWindow(page.c_str());
    EXPECT_EQ(Opened(), "[" + page + "]\n");
    EXPECT_STREQ(web->PanelText(), "This page is open in your web browser.");

    // Resizing moves the host that exists and asks for no new one, so the opener does not run.
    web->SetSize(120, 90);
    EXPECT_EQ(Opened(), "[" + page + "]\n") << "moving and sizing open nothing";
    // A click replaces the host as in the recording tests, which here means a second run of the
    // opener.
    Click(30, 20);
    EXPECT_EQ(Opened(), "[" + page + "]\n[" + page + "]\n");
    fWindow->DestroyWindow();
    EXPECT_EQ(Opened(), "[" + page + "]\n[" + page + "]\n") << "closing opens nothing";
}

TEST_F(DesktopPages, AddressesOutsideTheAcceptedSetOpenNothing)
{
    // The last one would look like an option to the opener rather than an address; like the others
    // it must not get as far as the command line.
    for (const std::string& address : { std::string("javascript:alert(1)"), File("/outside.html"),
                                        File("/Resources/escape.html"), std::string("--help") }) {
        QV_WebView* web = ViewOnWindow(address.c_str());
        // Tries the second way to open a page as well, after attaching has already refused it.
        Click(30, 20);
        EXPECT_FALSE(web->HasHost()) << address;
        EXPECT_STREQ(web->PanelText(), "This address is not opened.") << address;
        fWindow->DestroyWindow();
    }
    // Checked once after the loop: a single run for any of the addresses would have left a line.
    EXPECT_EQ(Opened(), "");
}
