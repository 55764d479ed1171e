// GorveLibraryLayer: the library window's page layout. It owns the library service, which serves
// the library page itself, and opens that page in the user's browser through a launch page: the
// service's secret must not appear on a command line, so the browser is handed a private file
// that sends it on to the page with the secret in the address's fragment.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/text/qv_string.h"
#include "framework/gui/qv_layer.h"

class QV_WebView;
class VelmoContentLibraryCommands;

class GorveLibraryLayer : public QV_Layer {
public:
    using ServiceMaker = VelmoContentLibraryCommands* (*)(QV_Wnd* owner);

    // Makes a service (owned) with the window as its owner, writes the launch page and puts a
    // web view on it. openAtOnce: the service starts and the page opens now; else both wait for
    // the first click on the panel (nobody could use a server before the page has its secret).
    GorveLibraryLayer(QV_Wnd* window, bool openAtOnce);
    // Stops and deletes the service, then removes the launch page.
    ~GorveLibraryLayer() override;

    // Fills the back image with "WindowBackground", then draws the web view's panel.
    void RenderViews() override;

    // Stops the service and waits for its threads. The window refuses hand-offs first, so that
    // no server thread is left waiting for the interface thread.
    void StopService();
    // Before the page opens: starts the service the first time, then writes the launch page anew,
    // 0600 in the private temporary folder (another instance removes temporary files that have
    // not changed for a day). False when it cannot be written.
    bool PreparePage();

    // "http://127.0.0.1:<port>/gui/LHVGUI_IE7.html?myport=<port>": the page on the service's origin.
    static QV_String PageAddress(uint16_t port);
    // A page that sends the browser on to the address with "#token=" and the secret.
    static std::string LaunchPageText(const char* address, const char* token);

    VelmoContentLibraryCommands* Service() const { return fService; }
    QV_WebView* WebView() const { return fWebView; }
    // Empty when no temporary file could be made.
    const QV_String& LaunchPagePath() const { return fLaunchPage; }

    // Tests make services of their own; null brings back the program's.
    static void SetServiceMaker(ServiceMaker maker);

private:
    bool WriteLaunchPage();

    VelmoContentLibraryCommands* fService;
    bool fServiceStarted = false;
    QV_WebView* fWebView;
    QV_String fLaunchPage;
};
