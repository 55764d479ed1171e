// GorveLibraryLayer: the service's start and stop, the page's address and the launch page.
#include "app/librarywindows/gorvelibrarylayer.h"

#include <cstdio>

#include "framework/core/application/tempfilepath.h"
#include "framework/core/text/localize.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/qv_webview.h"
#include "library/contentlibraryconnection.h"
#include "library/velmocontentlibrarycommands.h"
#include "platform/system/platform_file.h"
#include "platform/system/platform_tempfile.h"

namespace {

// Hands the user's browser over to the library page through a small HTML file that redirects at
// once. The constructor makes the service, picks a temporary path, writes the file and gives its
// address to a web view. Each left mouse release on that view runs PreparePage, which starts the
// service the first time and rewrites the file with the current port and token before the view
// acts on the click. An empty fLaunchPage stands for "no file", and both writing and clean-up test
// for it.
constexpr int32_t kAllEdges = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;

GorveLibraryLayer::ServiceMaker gServiceMaker = nullptr;

// The page opens at each click, so the service and the launch page are made ready before.
class LaunchPageView : public QV_WebView {
public:
    LaunchPageView(GorveLibraryLayer* layer, const char* address, bool openAtAttach)
        : QV_WebView(address, openAtAttach), fPageLayer(layer)
    {
    }
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override
    {
        // Done before the base class handles the release, so whatever opens there finds a file
        // with the started service's port and token.
        if (button == MOUSE_BUTTON_LEFT)
            fPageLayer->PreparePage();
        QV_WebView::MouseUp(x, y, button, modifiers, event);
    }

private:
    GorveLibraryLayer* fPageLayer;
};

// Works in one pass over the input, so the ampersands it adds are not escaped again. Bytes of
// multi-byte UTF-8 characters match no case and pass unchanged.
std::string HtmlEscaped(const std::string& text)
{
    std::string out;
    for (const char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += ch; break;
        }
    }
    return out;
}

} // namespace

// The maker is read here, so SetServiceMaker affects only layers made after it.
GorveLibraryLayer::GorveLibraryLayer(QV_Wnd* window, bool openAtOnce)
    : QV_Layer(kAllEdges)
    , fService(gServiceMaker ? gServiceMaker(window) : new VelmoContentLibraryCommands(window))
    , fWebView(nullptr)
{
    fLaunchPage = MakeTempFilePath("html");
    // The web view accepts the page only while it is there.
    if (!(openAtOnce ? PreparePage() : WriteLaunchPage())) {
        if (!fLaunchPage.IsEmpty())
            Platform::RemoveFile(fLaunchPage.Buffer());
        // With the path cleared, the view gets an empty address, later clicks write nothing and
        // the destructor removes nothing.
        fLaunchPage = QV_String();
    }
    const QV_String address = fLaunchPage.IsEmpty() ? QV_String() : QV_WebView::FileAddress(fLaunchPage.Buffer());
    fWebView = new LaunchPageView(this, address.Buffer(), openAtOnce);
    AddView(fWebView);
}

GorveLibraryLayer::~GorveLibraryLayer()
{
    StopService();
    delete fService;
    fService = nullptr;
    if (!fLaunchPage.IsEmpty())
        Platform::RemoveFile(fLaunchPage.Buffer());
}

void GorveLibraryLayer::RenderViews()
{
    if (QV_Graphics* graphics = BeginDrawing())
        graphics->Clear(InterfaceColor(IC_WINDOW_BACKGROUND));
    QV_Layer::RenderViews();
}

// Runs twice when the window closes, first from the window's destructor and then from this
// layer's, and also for a service that never started; Stop has to bear both.
void GorveLibraryLayer::StopService()
{
    if (fService)
        fService->Stop();
}

bool GorveLibraryLayer::PreparePage()
{
    // The flag is not cleared by StopService, so a stopped service is not started again.
    if (fService && !fServiceStarted) {
        fServiceStarted = true;
        fService->Start();
    }
    return WriteLaunchPage();
}

bool GorveLibraryLayer::WriteLaunchPage()
{
    if (fLaunchPage.IsEmpty())
        return false;
    const uint16_t port = fService ? fService->GetPort() : 0;
    const std::string text =
        LaunchPageText(PageAddress(port).Buffer(), fService ? fService->GetToken().c_str() : "");
    return Platform::WriteOwnerOnlyFile(fLaunchPage.Buffer(), text.data(), text.size());
}

QV_String GorveLibraryLayer::PageAddress(uint16_t port)
{
    // The longest result, with port 65535 twice, is 55 characters and the terminator, well within
    // 96.
    char address[96];
    std::snprintf(address, sizeof address, "http://127.0.0.1:%i/gui/LHVGUI_IE7.html?myport=%i", port, port);
    return QV_String(address);
}

std::string GorveLibraryLayer::LaunchPageText(const char* address, const char* token)
{
    // Escaped after joining, because the target goes inside two quoted attributes, where a bare
    // quote would end the value. A browser does not send the fragment in its requests.
    const std::string target = HtmlEscaped(std::string(address ? address : "") + "#token=" + (token ? token : ""));
    const std::string title = HtmlEscaped(Localize("/Windows/Library/Title=Content Library"));
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"referrer\" content=\"no-referrer\">\n"
           "<meta http-equiv=\"refresh\" content=\"0; url="
        + target + "\">\n<title>" + title + "</title>\n</head>\n<body>\n<p><a href=\"" + target + "\">" + title
        + "</a></p>\n</body>\n</html>\n";
}

void GorveLibraryLayer::SetServiceMaker(ServiceMaker maker)
{
    gServiceMaker = maker;
}
