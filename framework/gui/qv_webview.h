// QV_WebView: a view that shows a web page through the platform's browser host.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/gui/qv_view.h"

namespace Platform {
class BrowserHost;
} // namespace Platform

// While its layer is on a window the view keeps one browser host over its rectangle; the host
// is made anew at every attach, so the page loads again. Where the host shows the page in the
// user's own browser, the view paints a panel saying so, with the address; a click on it opens
// the page again.
//
// Only accepted addresses (IsAcceptedAddress) ever reach a host; for any other the panel says
// that the address is not opened. A view made to wait opens its page only at the first click,
// its panel asking for one.
class QV_WebView : public QV_View {
public:
    static constexpr int32_t kFixedSize = 64;

    // The address is UTF-8. The view is 64 x 64; its container stretches it (all four follow flags).
    // openAtAttach false: attaching opens nothing, a left click does.
    explicit QV_WebView(const char* address, bool openAtAttach = true);
    // Closes the page when the view goes while still attached.
    ~QV_WebView() override;

    void Attached() override;
    void Detached() override;
    QV_Point MinSize() override;
    QV_Point PreferredSize() override;
    QV_Point MaxSize() override;
    // The host follows the view at its exact size, then the children are laid out.
    void Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight) override;
    // Presses, moves and releases go on to the parent; a left click also opens the page again.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    // The panel, then the children.
    void Render() override;

    const QV_String& Address() const { return fAddress; }
    bool HasHost() const { return fHost != nullptr; }
    // The panel's localised line for the view's state.
    const char* PanelText() const;

    // http and https addresses (IsWebAddress), and file addresses ("file://" with no host or
    // "localhost", %-escapes allowed, a query allowed) of a file that lies inside the program's
    // Resources folder once every link is followed, or of a page this run made to lead the
    // browser on: a regular file (not a link) directly in GetTempFolder(), named by
    // MakeTempFilePath in this run, ending ".html".
    static bool IsAcceptedAddress(const char* address);
    // The file address of a path: "file://" and the path, every byte but letters, digits, '/'
    // and "-._~" written as %XX.
    static QV_String FileAddress(const char* path);

private:
    enum PageState {
        PAGE_CLOSED = 0,
        PAGE_OPEN = 1,
        PAGE_REFUSED = 2,   // the address is not accepted
        PAGE_FAILED = 3,    // the host could not show the page
        PAGE_WAITING = 4,   // attached, waiting for the click that opens it
    };

    // A new host over the view's rectangle in client coordinates, widened by extra pixels.
    void OpenPage(int32_t extra);
    void ClosePage();
    void DrawPanel(QV_Graphics& graphics);

    QV_String fAddress;
    int32_t fFixedWidth;
    int32_t fFixedHeight;
    // Owned; null while detached.
    Platform::BrowserHost* fHost;
    PageState fState;
    // A left press went to the panel and has not been released.
    bool fPressed;
    bool fOpenAtAttach;
};
