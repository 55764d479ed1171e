// The library window's page layout: the service it starts and stops, the launch page that leads
// the browser to the page with the secret, the page the service serves, the first click after a
// start-up, and closing the window while a server thread waits for the interface thread.
#include "app/librarywindows/gorvelibrarylayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/application/kavoprefs.h"
#include "app/librarywindows/librarywnd.h"
#include "framework/core/application/tempfilepath.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/qv_webview.h"
#include "library/velmocontentlibrarycommands.h"
#include "platform/system/platform_tempfile.h"
#include "platform/windows/platform_browserhost.h"
#include "platform/windows/platform_events.h"
#include "tests/app/librarywindows/libraryrun.h"
#include "tests/library/library_api_client.h"
#include "tests/library/recording_service.h"

namespace {

namespace fs = std::filesystem;
using test::TestKavo;

// The addresses the browser was given.
std::vector<std::string>* gOpened = nullptr;

// Stands in for the host of a real browser, so no browser is started. It ignores moves and sizes,
// since the tests look at the addresses alone.
class RecordingHost : public Platform::BrowserHost {
public:
    void MoveAndSize(int32_t, int32_t, int32_t, int32_t) override {}
};

// Called in place of the platform's own factory. It writes through gOpened without a check, so
// that pointer has to be set before a web view can ask for a host.
Platform::BrowserHost* MakeRecordingHost(Platform::NativeWindow*, int32_t, int32_t, int32_t, int32_t,
                                         const char* address)
{
    gOpened->push_back(address);
    return new RecordingHost;
}

// A service whose "delItem" asks the library window through the hand-off, as the program's does.
std::atomic<int32_t> gHandOffAnswer { -1 };

// The answer of the window passes through gHandOffAnswer on its way to the reply, so a test can
// read it even when the reply is cut off. -1 means no answer yet, 0 a refusal, and anything else
// consent.
class HandingOffService : public test::LaterOpsRecorder {
public:
    explicit HandingOffService(QV_Wnd* owner) { fOwnerWnd = owner; }
    void DelItem(ContentLibraryConnection* connection) override
    {
        auto* message = new QV_Message(LibraryWnd::MSG_DELETE_ITEM);
        message->Set("path", connection->GetVar("id").c_str());
        // This runs on a server thread and waits there until the interface thread has answered or
        // the window releases it.
        gHandOffAnswer = LibraryWnd::RunOnUiThread(message, fOwnerWnd);
        wxXmlDocument document;
        document.SetRoot(new wxXmlNode(wxXML_ELEMENT_NODE, gHandOffAnswer ? "OK" : "Cancel"));
        SendXmlReply(connection, document);
    }
};

VelmoContentLibraryCommands* MakeHandingOffService(QV_Wnd* owner)
{
    return new HandingOffService(owner);
}

// The program's folder and the temporary folder hold blanks, '#', '%' and a letter beyond ASCII.
class LibraryPage : public test::LibraryRun {
protected:
    // The base prepares fRoot and its program folder first, as the copy below needs them. The
    // address list is set before the factory that writes to it, and the temporary folder exists
    // before TMPDIR points at it.
    void SetUp() override
    {
        LibraryRun::SetUp();
        WriteSettings({ { "KavoVersion", "4021" }, { "BeginnerMode", "TRUE" }, { "LibraryWnd_Open", "FALSE" } });
        gOpened = &fOpened;
        Platform::SetBrowserHostFactory(MakeRecordingHost);
        fs::copy(fRoot + "/program", fProgram, fs::copy_options::recursive);
        // Three files with different fates: the page lies right in the served folder, x.html in a
        // folder below it and secret.html beside it. Since the last two do exist, a 404 for them
        // comes from the service's rule and not from a missing file.
        fs::create_directories(fProgram + "/Resources/LHVGUI/sub");
        test::WriteFile(fProgram + "/Resources/LHVGUI/LHVGUI_IE7.html", "<html>LIBRARY PAGE</html>");
        test::WriteFile(fProgram + "/Resources/LHVGUI/sub/x.html", "INNER");
        test::WriteFile(fProgram + "/Resources/secret.html", "OUTSIDE");
        QV_App::OverrideProgramFolder(fProgram.c_str());
        fs::create_directories(fTmp);
        fTmpEnv = std::make_unique<test::ScopedEnv>("TMPDIR", fTmp.c_str());
        KavoPrefs::UseGorveLibrary = true;
    }
    void TearDown() override
    {
        // The base is taken down first, with the factory still in place. gOpened is cleared last,
        // once nothing installed writes to it any more.
        LibraryRun::TearDown();
        Platform::SetBrowserHostFactory(nullptr);
        GorveLibraryLayer::SetServiceMaker(nullptr);
        gOpened = nullptr;
    }

    // The request carries the host header but no token, as a browser's first request for the page
    // would. A status of 0 means that no reply came.
    static test::HttpReply Get(uint16_t port, const std::string& target)
    {
        return test::Exchange(port, test::MakeRequest("GET", target, { test::HostHeader(port) }));
    }
    static void Click(LibraryWnd& library, int32_t x, int32_t y)
    {
        for (const Platform::NativeEventKind kind : { Platform::NATIVE_MOUSE_DOWN, Platform::NATIVE_MOUSE_UP }) {
            Platform::NativeEvent event;
            event.kind = kind;
            event.x = x;
            event.y = y;
            event.button = MOUSE_BUTTON_LEFT;
            library.WindowProcedure(event);
        }
    }
    // The launch page leads on to the page on the service's origin with the secret.
    static void ExpectLeadsToThePage(const std::string& launch, VelmoContentLibraryCommands& service)
    {
        // The port stands twice in the address: in the origin, and in the query from which the
        // page can learn it.
        const std::string p = std::to_string(service.GetPort());
        const std::string token = service.GetToken().c_str();
        EXPECT_EQ(token.size(), 64u);
        // The file holds the token in plain text, so its mode lets nobody but its owner read or
        // write it.
        EXPECT_EQ(Platform::FileMode(launch.c_str()), 0600);
        const std::string text = test::ReadFile(launch);
        // The token follows the '#'. Browsers keep that part to themselves, so it is not sent with
        // the request for the page.
        const std::string target = "http://127.0.0.1:" + p + "/gui/LHVGUI_IE7.html?myport=" + p + "#token=" + token;
        EXPECT_NE(text.find("<meta http-equiv=\"refresh\" content=\"0; url=" + target + "\">"), std::string::npos)
            << text;
        // The link repeats the address for a browser that does not follow the refresh.
        EXPECT_NE(text.find("<a href=\"" + target + "\">"), std::string::npos) << text;
    }

    // The fixture's root belongs to the base class and is therefore ready when these initialisers
    // run. The last two bytes are one letter in UTF-8, so a path treated byte by byte must still
    // come out whole.
    std::string fProgram = fRoot + "/pro gram #%\xC3\xA4";
    std::string fTmp = fRoot + "/tmp #%\xC3\xA4";
    std::unique_ptr<test::ScopedEnv> fTmpEnv;
    std::vector<std::string> fOpened;
};

TEST(LibraryPageAddress, ThePageLiesOnTheServicesOriginWithItsPortAsQuery)
{
    EXPECT_STREQ(GorveLibraryLayer::PageAddress(11730).Buffer(),
                 "http://127.0.0.1:11730/gui/LHVGUI_IE7.html?myport=11730");
    // 65535 is the largest port number, so the number must not pass through a signed 16-bit type
    // on its way into the text.
    EXPECT_STREQ(GorveLibraryLayer::PageAddress(65535).Buffer(),
                 "http://127.0.0.1:65535/gui/LHVGUI_IE7.html?myport=65535");
    // Markup in the address cannot end the attribute it stands in.
    const std::string text = GorveLibraryLayer::LaunchPageText("http://x/\"><script>", "ab");
    // The quote and the angle brackets have to be escaped, or the address would close its
    // attribute and start an element of its own.
    EXPECT_EQ(text.find("<script>"), std::string::npos);
    EXPECT_NE(text.find("url=http://x/&quot;&gt;&lt;script&gt;#token=ab\""), std::string::npos);
}

TEST_F(LibraryPage, TheLibraryCommandStartsTheServiceAndOpensTheLaunchPageAtOnce)
{
    RunApp([&](TestKavo&, KavoWnd& window) {
        ASSERT_EQ(window.libraryWindow, nullptr);
        LibraryWnd& library = Open(window);
        EXPECT_EQ(library.LibraryKind(), LibraryWnd::kPageLayout);
        EXPECT_EQ(library.BrowserLayer(), nullptr);
        ASSERT_NE(library.PageLayer(), nullptr);
        GorveLibraryLayer& layer = *library.PageLayer();
        VelmoContentLibraryCommands* service = layer.Service();
        ASSERT_NE(service, nullptr);
        ASSERT_TRUE(service->IsRunning());
        // Port and launch path are copied now because they are needed after the window has closed,
        // when the layer and its service are gone.
        const uint16_t port = service->GetPort();

        const std::string launch = layer.LaunchPagePath().Buffer();
        EXPECT_EQ(fs::path(launch).parent_path().string(), std::string(GetTempFolder().Buffer()));
        EXPECT_EQ(launch.compare(0, fTmp.size(), fTmp), 0) << launch;
        ExpectLeadsToThePage(launch, *service);
        // The browser gets the address of the launch file, not that of the service, and gets it
        // once.
        ASSERT_EQ(fOpened, std::vector<std::string> { QV_WebView::FileAddress(launch.c_str()).Buffer() });
        // The token is handed over inside the file, whose mode is checked above, and does not
        // appear in the address itself.
        EXPECT_EQ(fOpened[0].find(service->GetToken().c_str()), std::string::npos) << "no secret to the opener";
        EXPECT_STREQ(layer.WebView()->PanelText(), "This page is open in your web browser.");

        const test::HttpReply page = Get(port, "/gui/LHVGUI_IE7.html?myport=" + std::to_string(port));
        EXPECT_EQ(page.status, 200) << page.raw;
        EXPECT_EQ(page.body, "<html>LIBRARY PAGE</html>");
        for (const char* target : { "/gui/../secret.html", "/gui/sub/x.html" })
            EXPECT_EQ(Get(port, target).status, 404) << target;

        // The layer and the web view fill the client area, on the window's colour.
        EXPECT_EQ(layer.Width(), 400);
        EXPECT_EQ(layer.Height(), 480);
        EXPECT_EQ(layer.WebView()->Frame(), QV_Rect(0, 0, 399, 479));
        // Whatever the image held, the layer draws on the window's colour below its views.
        if (QV_Graphics* graphics = layer.BeginDrawing())
            graphics->Clear(rgb_color { 255, 0, 0, 255 });
        // The web view is shrunk so that the point 200, 470 lies outside it and shows the layer's
        // own ground. The red fill before it makes sure that a skipped background would be
        // noticed. The view gets its full size back afterwards.
        layer.WebView()->SetSize(100, 100);
        layer.RenderViews();
        layer.WebView()->SetSize(400, 480);
        QV_PixelBuffer pixels;
        layer.BackImage().GetPixelBuffer(pixels);
        uint32_t pixel = 0;
        // The four bytes are copied into an integer, which avoids reading them through a pointer
        // of another type. The expected value is put together as alpha, red, green and blue from
        // the top byte down.
        std::memcpy(&pixel, pixels.PixelAt(200, 470), 4);
        const rgb_color back = InterfaceColor(IC_WINDOW_BACKGROUND);
        EXPECT_EQ(pixel, (uint32_t(back.a) << 24) | (uint32_t(back.r) << 16) | (uint32_t(back.g) << 8) | back.b);

        // The layout stays for the window's life: a later Show builds nothing.
        KavoPrefs::UseGorveLibrary = false;
        // The preference now asks for the other layout. An unchanged layer count and a null
        // browser layer show that Show did not act on it.
        const int32_t layers = library.CountLayers();
        library.Show();
        EXPECT_EQ(library.CountLayers(), layers);
        EXPECT_EQ(library.BrowserLayer(), nullptr);
        KavoPrefs::UseGorveLibrary = true;

        // The window is open, so the same command that opened it now closes it.
        Send(window, 3255);
        EXPECT_EQ(window.libraryWindow, nullptr);
        EXPECT_FALSE(fs::exists(launch)) << "the launch page goes with the window";
        EXPECT_EQ(Get(port, "/gui/LHVGUI_IE7.html").status, 0) << "the service has stopped";
        EXPECT_EQ(fOpened.size(), 1u);
    });
}

TEST_F(LibraryPage, BackAtStartUpTheServiceAndThePageWaitForTheFirstClick)
{
    // These settings replace those of SetUp and must be written before the program starts, because
    // the start-up decides from them whether to bring the window back.
    WriteSettings({ { "KavoVersion", "4021" }, { "BeginnerMode", "TRUE" }, { "LibraryWnd_Open", "TRUE" } });
    RunApp([&](TestKavo&, KavoWnd& window) {
        ASSERT_NE(window.libraryWindow, nullptr) << "opened again at start-up";
        LibraryWnd& library = *window.libraryWindow;
        ASSERT_NE(library.PageLayer(), nullptr);
        GorveLibraryLayer& layer = *library.PageLayer();
        EXPECT_TRUE(fOpened.empty()) << "a start raises no browser tab";
        EXPECT_STREQ(layer.WebView()->PanelText(), "Click here to open this page in your web browser.");

        // The service object is made together with the layer, but it is started by the first
        // click.
        ASSERT_NE(layer.Service(), nullptr);
        EXPECT_FALSE(layer.Service()->IsRunning()) << "no server before the page can use it";

        // Another instance removed the page meanwhile; the click writes it again.
        const std::string launch = layer.LaunchPagePath().Buffer();
        // The file was already written at start-up, so its removal must succeed for the click to
        // have something to restore.
        ASSERT_TRUE(fs::remove(launch));
        // The web view fills the 400 by 480 window, so the point 100, 100 lies on its panel.
        Click(library, 100, 100);
        ASSERT_EQ(fOpened, std::vector<std::string> { QV_WebView::FileAddress(launch.c_str()).Buffer() });
        ASSERT_TRUE(layer.Service()->IsRunning());
        // The page names the port and the token, so it must be written after the service has
        // started. This check fails if the click opened an older text.
        ExpectLeadsToThePage(launch, *layer.Service());
        const std::string token = layer.Service()->GetToken().c_str();
        // A second click must reuse the running service. A new start would show as a new token,
        // and the page already open in the browser would lose its access.
        Click(library, 100, 100);
        EXPECT_EQ(fOpened.size(), 2u) << "each click opens the page again";
        EXPECT_STREQ(layer.Service()->GetToken().c_str(), token.c_str()) << "the service started once";
        EXPECT_STREQ(layer.WebView()->PanelText(), "This page is open in your web browser.");
    });
}

TEST_F(LibraryPage, ClosingWhileAServerThreadWaitsForAnAnswerReleasesItAndStopsTheService)
{
    // The maker has to be set before the window opens, since the layer asks it for its service
    // while it is being built.
    GorveLibraryLayer::SetServiceMaker(MakeHandingOffService);
    // Set to -1 so that the 0 expected below can come only from this run's hand-off.
    gHandOffAnswer = -1;
    const std::string kept = Folder("Set") + "/kept.velm";
    test::WriteFile(kept, "k");
    RunApp([&](TestKavo&, KavoWnd& window) {
        LibraryWnd& library = Open(window);
        ASSERT_NE(library.PageLayer(), nullptr);
        VelmoContentLibraryCommands* service = library.PageLayer()->Service();
        ASSERT_TRUE(service && service->IsRunning());
        // Port and token are copied on this thread before the other one starts, so the request
        // does not touch a service that is about to be destroyed.
        const uint16_t port = service->GetPort();
        const std::string token = service->GetToken().c_str();
        // Consent is prepared on purpose: if the question were shown after all, it would be
        // answered with yes. The 0 below therefore comes from the closing window.
        Alerts().answers = { 1 };

        test::HttpReply reply;
        std::thread page([&] { reply = test::CallApi(port, token, "delItem", { { "id", kept } }); });
        // The interface thread does not run its loop, so the hand-off stays pending.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Polling with short sleeps takes the place of RunUntil here, because running the loop
        // would answer the hand-off. The limit of 60 seconds keeps a lost request from hanging the
        // test.
        while (!library.HandOffPending() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(library.HandOffPending());

        // Closing must release the waiting server thread before it waits for the service to stop.
        // In the other order each thread would wait for the other for good.
        Send(window, 3255);
        page.join();
        EXPECT_EQ(window.libraryWindow, nullptr);
        EXPECT_EQ(gHandOffAnswer, 0);
        // The stop ends every write still under way, so the reply may be cut after its header
        // (it carries no length); whatever of it arrives declines.
        if (reply.status == 200 && !reply.body.empty()) {
            EXPECT_NE(reply.body.find("<Cancel"), std::string::npos) << reply.body;
        }
        // Events still queued are run before the last two checks, so a delete request that
        // outlived its window would show itself as an alert or a missing file.
        test::DrainEvents();
        EXPECT_TRUE(fs::exists(kept));
        EXPECT_TRUE(Alerts().shown.empty());
    });
}

} // namespace
