// QV_WebView: the browser host's lifetime follows the view's attachment; the panel and the
// rule of which addresses may be shown.
#include "framework/gui/qv_webview.h"

#include "framework/core/application/qv_app.h"
#include "framework/core/application/shellopen.h"
#include "framework/core/application/tempfilepath.h"
#include "framework/core/text/localize.h"
#include "framework/core/text/percentencoding.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/qv_wnd.h"
#include "platform/windows/platform_browserhost.h"
#include "platform/system/platform_desktop.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

// Decides whether an address may be shown, hands accepted ones to a platform browser host and
// paints a panel that reports the outcome. Attaching the view or clicking it leads to OpenPage,
// which checks the address again, creates the host and records the result in fState; PanelText
// turns that state into the line DrawPanel paints. The view owns fHost, and OpenPage overwrites
// that pointer, so ClosePage has to run first when a host exists. File addresses are judged by
// their decoded path, tested against the Resources folder and then against this run's temporary
// pages.
const char kFileScheme[] = "file://";
const int32_t kFileSchemeLength = 7;

// Only the text is lowered, so the prefix must be given in lower case. A text shorter than the
// prefix fails at its closing NUL, before anything beyond it is read.
bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        if (std::tolower(static_cast<unsigned char>(*text)) != *prefix)
            return false;
    }
    return true;
}

int HexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

// %XX escapes decoded; false for a broken escape or one that hides a NUL byte, which would cut
// the path short at the system call.
bool DecodeEscapes(const std::string& text, std::string* decoded)
{
    decoded->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded->push_back(text[i]);
            continue;
        }
        // Two characters must follow the percent sign: "%4" fails here, while "%41" gives 4 * 16 +
        // 1 = 65, the letter A. Decoding is a single pass, so "%2541" becomes "%41" and is not
        // decoded again. On failure the output may hold the part decoded so far.
        if (i + 2 >= text.size())
            return false;
        const int high = HexValue(text[i + 1]);
        const int low = high < 0 ? -1 : HexValue(text[i + 2]);
        if (low < 0 || (high == 0 && low == 0))
            return false;
        decoded->push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return true;
}

// The page must be a file that lies in the Resources folder itself, not one a link or a ".."
// leads out to.
bool IsResourceFile(const std::string& path)
{
    if (!gApp)
        return false;
    std::string resources;
    if (Platform::ResolvePath(gApp->ResourcesFolder().Buffer(), &resources) != Platform::PATH_FOLDER)
        return false;
    std::string file;
    if (Platform::ResolvePath(path.c_str(), &file) != Platform::PATH_FILE)
        return false;
    // The closing slash makes the prefix test stop at a folder boundary. Without it a file in
    // "/app/Resources2" would count as lying in "/app/Resources".
    if (resources.empty() || resources.back() != '/')
        resources += '/';
    return file.compare(0, resources.size(), resources) == 0;
}

// A page this run wrote to send the browser on: it lies directly in the private temporary
// folder, under a name the run made, and is itself a regular file, not a link.
bool IsLaunchPage(const std::string& path)
{
    const char kExtension[] = ".html";
    const size_t extensionLength = sizeof kExtension - 1;
    // The length test comes first because the subtraction is unsigned and would wrap for a shorter
    // path. A bare ".html" is refused too, and the ending must be in lower case.
    if (path.size() <= extensionLength || path.compare(path.size() - extensionLength, extensionLength, kExtension) != 0)
        return false;
    const QV_String folder = GetTempFolder();
    const size_t slash = path.rfind('/');
    // Everything before the last slash must equal the folder exactly, so subfolders fail: with the
    // folder "/tmp/q", the path "/tmp/q/sub/a.html" is compared as "/tmp/q/sub".
    if (folder.IsEmpty() || slash == std::string::npos || path.compare(0, slash, folder.Buffer()) != 0
        || slash != std::strlen(folder.Buffer()))
        return false;
    if (!IsTempFileOfThisRun(path.c_str()))
        return false;
    // Starts as true, so a page counts as a link unless FileKind reports otherwise.
    bool isLink = true;
    return Platform::FileKind(path.c_str(), &isLink) == Platform::PATH_FILE && !isLink;
}

bool IsLocalPageAddress(const char* address)
{
    if (!StartsWithNoCase(address, kFileScheme))
        return false;
    // Checks the raw address, before decoding: a literal space, control character, backslash or
    // '#' is refused, but the same character written as an escape passes this loop and is judged
    // as part of the path.
    for (const char* p = address; *p; ++p) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (ch <= ' ' || ch == 0x7f || ch == '\\' || ch == '#')
            return false;
    }
    const std::string rest(address + kFileSchemeLength);
    const size_t pathStart = rest.find('/');
    if (pathStart == std::string::npos)
        return false;
    const std::string host = rest.substr(0, pathStart);
    // The length is compared as well because StartsWithNoCase matches prefixes;
    // "localhost.example" would pass without it.
    if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host.c_str(), "localhost")))
        return false;
    const size_t query = rest.find('?', pathStart);
    std::string path;
    if (!DecodeEscapes(rest.substr(pathStart, query == std::string::npos ? std::string::npos : query - pathStart),
                       &path))
        return false;
    return IsResourceFile(path) || IsLaunchPage(path);
}

} // namespace

QV_WebView::QV_WebView(const char* address, bool openAtAttach)
    : QV_View(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
    , fAddress(address ? address : "")
    , fFixedWidth(kFixedSize)
    , fFixedHeight(kFixedSize)
    , fHost(nullptr)
    , fState(PAGE_CLOSED)
    , fPressed(false)
    , fOpenAtAttach(openAtAttach)
{
    SetSize(fFixedWidth, fFixedHeight);
}

QV_WebView::~QV_WebView()
{
    ClosePage();
}

bool QV_WebView::IsAcceptedAddress(const char* address)
{
    if (!address || !*address)
        return false;
    return IsWebAddress(address) || IsLocalPageAddress(address);
}

QV_String QV_WebView::FileAddress(const char* path)
{
    // Each part between the separators is encoded as a query value is; the separators stay.
    const std::string text = path ? path : "";
    std::string address = kFileScheme;
    size_t start = 0;
    for (;;) {
        const size_t slash = text.find('/', start);
        address += PercentEncoded(text.substr(start, slash - start).c_str());
        if (slash == std::string::npos)
            break;
        address += '/';
        start = slash + 1;
    }
    return QV_String(address.c_str());
}

// Expects fHost to be null, since the pointer is overwritten without a delete. Without a window
// the state is left as it was; otherwise it ends as refused, open or failed.
void QV_WebView::OpenPage(int32_t extra)
{
    QV_Wnd* window = Window();
    if (!window)
        return;
    if (!IsAcceptedAddress(fAddress.Buffer())) {
        fState = PAGE_REFUSED;
        return;
    }
    const QV_Rect rect = RectToWindow(Bounds());
    fHost = Platform::CreateBrowserHost(window->NativeHandle(), rect.left, rect.top, Width() + extra,
                                        Height() + extra, fAddress.Buffer());
    fState = fHost ? PAGE_OPEN : PAGE_FAILED;
}

void QV_WebView::ClosePage()
{
    delete fHost;
    fHost = nullptr;
    fState = PAGE_CLOSED;
}

void QV_WebView::Attached()
{
    // One host per attachment: a second attach without a detach keeps the page it has.
    if (!fHost) {
        // A refused address goes through OpenPage even when the view is meant to wait. Nothing is
        // opened, but the state becomes PAGE_REFUSED, so the panel does not ask for a click that
        // would do nothing.
        if (fOpenAtAttach || !IsAcceptedAddress(fAddress.Buffer()))
            OpenPage(1);
        else
            fState = PAGE_WAITING;
        // The layer drew the panel before it attached its views; it now says what became of the page.
        Render();
        Invalidate();
    }
    QV_View::Attached();
}

void QV_WebView::Detached()
{
    ClosePage();
    // A press made before the detach must not pair with a release after the next attach and count
    // as a click.
    fPressed = false;
    QV_View::Detached();
}

QV_Point QV_WebView::MinSize()
{
    return QV_Point(fFixedWidth, fFixedHeight);
}

QV_Point QV_WebView::PreferredSize()
{
    return QV_Point(fFixedWidth, fFixedHeight);
}

QV_Point QV_WebView::MaxSize()
{
    return QV_Point(fFixedWidth, fFixedHeight);
}

void QV_WebView::Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight)
{
    if (fHost) {
        const QV_Rect rect = RectToWindow(Bounds());
        // The size comes from the arguments and only the corner from the view's rectangle. The
        // extra pixel that OpenPage(1) adds at creation is not added here.
        fHost->MoveAndSize(rect.left, rect.top, newWidth, newHeight);
    }
    QV_View::Resized(oldWidth, oldHeight, newWidth, newHeight);
}

void QV_WebView::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    QV_View::MouseDown(x, y, button, modifiers, event);
    if (button == MOUSE_BUTTON_LEFT)
        fPressed = true;
}

void QV_WebView::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event)
{
    QV_View::MouseMoved(x, y, modifiers, event);
}

void QV_WebView::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    QV_View::MouseUp(x, y, button, modifiers, event);
    if (button != MOUSE_BUTTON_LEFT)
        return;
    // A click needs a left press that reached this view and a release inside it. The press is
    // forgotten wherever the release falls, so dragging out and releasing cancels it.
    const bool clicked = fPressed && Bounds().Contains(QV_Point(x, y));
    fPressed = false;
    // A refused address stays refused; a page that failed to open gets another try.
    if (!clicked || fState == PAGE_REFUSED || !Window())
        return;
    // Closing first frees the old host, so a click on a page already open loads it again through a
    // new one. The panel is then redrawn because the state may have changed.
    ClosePage();
    OpenPage(1);
    Render();
    Invalidate();
}

const char* QV_WebView::PanelText() const
{
    switch (fState) {
    case PAGE_OPEN:
        return Localize("/Dialogs/WebView/OpenedInBrowser=This page is open in your web browser.");
    case PAGE_REFUSED:
        return Localize("/Dialogs/WebView/AddressRefused=This address is not opened.");
    case PAGE_FAILED:
        return Localize("/Dialogs/WebView/OpenFailed=The page could not be opened in your web browser.");
    case PAGE_WAITING:
        return Localize("/Dialogs/WebView/ClickToOpen=Click here to open this page in your web browser.");
    case PAGE_CLOSED:
        break;
    }
    return "";
}

void QV_WebView::Render()
{
    QV_Graphics* graphics = PrepareGraphics();
    if (graphics)
        DrawPanel(*graphics);
    QV_View::Render();
}

void QV_WebView::DrawPanel(QV_Graphics& graphics)
{
    const QV_Rect bounds = Bounds();
    graphics.SetColor(InterfaceColor(IC_WINDOW_BACKGROUND));
    graphics.FillRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    graphics.SetColor(InterfaceColor(IC_BOX_OUTLINE));
    graphics.FrameRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    QV_Font* font = InterfaceFont(FONT_ROLE_PLAIN);
    if (!font)
        return;
    graphics.fFont = font;
    graphics.SetColor(InterfaceColor(IC_TEXT));
    // For a line height of 16 the margin is 9. In a 64 x 64 view, whose right and bottom bounds
    // are 63 if its corner is at 0, the text area runs from 9 to 54, which is 46 pixels with both
    // edges counted.
    const int32_t margin = font->LineHeight() / 2 + 1;
    QV_Rect text(margin, margin, bounds.right - margin, bounds.bottom - margin);
    if (text.right < text.left || text.bottom < text.top)
        return;
    const char* line = PanelText();
    graphics.DrawTextInRect(line, text, QV_Graphics::TEXT_WRAPPED, QV_Graphics::TEXT_TOP);
    // The result of TextWidthFit is used as the height of the wrapped line, so the address starts
    // half a line below it. When no room is left the address is not drawn.
    text.top += graphics.TextWidthFit(line, text.right - text.left + 1) + font->LineHeight() / 2;
    if (text.top <= text.bottom)
        graphics.DrawTextInRect(fAddress.Buffer(), text, QV_Graphics::TEXT_WRAPPED, QV_Graphics::TEXT_TOP);
}
