// The welcome screen: the picture knows the design, the program only its clickable rectangles.
#include "app/help/welcomescreen.h"

#include <utility>

#include "app/application/kavo.h"
#include "app/application/kavoprefs.h"
#include "framework/core/application/alert.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/application/shellopen.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/resourceimages.h"
#include "platform/system/platform_file.h"

namespace {

// Counts calls of ShowWelcomeScreen, raised before the window is made, so it already includes a
// screen that is still open.
int gShown = 0;
// Being local to the function, the watcher is constructed at first use, whatever the order of
// static initialisation. The reference lets SetWelcomeScreenWatcher assign through it.
WelcomeScreenWatcher& Watcher()
{
    static WelcomeScreenWatcher watcher;
    return watcher;
}

// The code of the record that hands a shown window to the watcher.
constexpr int32_t kWatch = 3286;
// The layer's size when there is no picture to take it from.
constexpr int32_t kInitialWidth = 321;
constexpr int32_t kInitialHeight = 241;

// All four edges belong to the area: with left 33 and right 346, both x = 33 and x = 346 are
// inside.
bool Inside(int32_t x, int32_t y, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return x >= left && x <= right && y >= top && y <= bottom;
}

// The locale is part of the name: for a locale "en" the resource is "velmo_welcome.en" and its
// file "velmo_welcome.en.png".
QV_String PictureName()
{
    QV_String name("velmo_welcome.");
    name.Append(CurrentLocale());
    return name;
}

// Null when the picture is missing, after the lookup has said so.
const QV_BaseImage* LoadPicture()
{
    const QV_String name = PictureName();
    QV_Path file = QV_App::ResourcesFolder();
    QV_String leaf(name);
    leaf.Append(".png");
    file.AppendComponent(leaf.Buffer());
    const QV_BaseImage* picture = GetResourceImage(name.Buffer());
    // The file on disk decides, whatever pointer the lookup gave; the rest of the screen relies on
    // null meaning that there is no picture.
    return Platform::IsReadableRegularFile(file.Buffer()) ? picture : nullptr;
}

void OpenPage(const char* settingKey)
{
    QV_String address;
    if (TheKavo())
        TheKavo()->fAppSettings.GetStringCopy(settingKey, address);
    // The tests run from left to right, so the browser gets only a non-empty web address. No
    // application, no setting, another kind of address and a browser that fails to open all end in
    // the same alert.
    if (!address.IsEmpty() && IsWebAddress(address.Buffer()) && OpenUrlInBrowser(address.Buffer()))
        return;
    Alert(nullptr, ALERT_INFORMATION, Localize("/Windows/Main/NoWebAddress=This page is not available in this installation."),
          nullptr, nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
}

void OpenQuickStart()
{
    QV_Path guide = QV_App::ProgramFolder();
    guide.AppendComponent("Manuals");
    guide.AppendComponent(CurrentLanguageName());
    guide.AppendComponent(Localize("/Application/QuickStartDovra=Velmo Studio Dovra 8 Quick Start.pdf"));
    OpenWithShell(guide.Buffer());
}

} // namespace

WelcomeLayer::WelcomeLayer()
    : QV_Layer(3)
    , fPicture(LoadPicture())
{
    MoveTo(0, 0);
    // Resize takes the height first, unlike SetClientSize in WelcomeWnd, which takes the width
    // first.
    if (fPicture)
        Resize(fPicture->Height(), fPicture->Width());
    else
        Resize(kInitialHeight, kInitialWidth);
}

void WelcomeLayer::CloseWindow()
{
    // Set even when the layer has no window, so Closing tells of the request itself and not of the
    // loop's end.
    fClosing = true;
    if (QV_Wnd* window = Window())
        window->EndModal(true, MSG_OK);
}

void WelcomeLayer::MouseDown(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    // The first three areas return and leave the screen open; everything after them closes it.
    if (Inside(x, y, 33, 120, 346, 168)) {
        OpenQuickStart();
        return;
    }
    if (Inside(x, y, 33, 210, 346, 260)) {
        OpenPage("BonusContentPage");
        return;
    }
    if (Inside(x, y, 33, 392, 346, 440)) {
        OpenPage("ContentStorePage");
        return;
    }
    // Falls through to CloseWindow on purpose. A press at (100, 460) switches the screen off for
    // later and closes it; one at (200, 460) is right of 172 and only closes it.
    if (Inside(x, y, 33, 454, 172, 482))
        KavoPrefs::WelcomeScreen = false;
    CloseWindow();
}

void WelcomeLayer::MouseDownOutside(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    CloseWindow();
}

void WelcomeLayer::KeyDown(int32_t, int32_t)
{
    CloseWindow();
}

void WelcomeLayer::RenderViews()
{
    QV_Graphics* graphics = BeginDrawing();
    if (!graphics || !fPicture)
        return;
    QV_PixelBuffer picture;
    // If the pixels cannot be had, only the image is left out; the version line is still drawn.
    if (fPicture->GetPixelBuffer(picture) == 0)
        graphics->DrawImage(picture, 0.0f, 0.0f);
    const QV_Rect bounds = Bounds();
    const QV_Rect text(bounds.left + 2, bounds.top + 2, bounds.right - 2, bounds.bottom - 2);
    graphics->SetColor(64, 64, 64, 255);
    graphics->fFont = FontSlot(3);
    graphics->DrawTextInRect("Version 8.2, Build 4021", text, QV_Graphics::TEXT_LEFT, QV_Graphics::TEXT_BOTTOM);
}

WelcomeWnd::WelcomeWnd(QV_Wnd* owner)
    : QV_Wnd(4, TheKavo() ? TheKavo()->fName.Buffer() : "", false, owner, QV_Rect(0, 0, 320, 240))
    , fLayer(new WelcomeLayer)
{
    if (const QV_BaseImage* picture = fLayer->Picture())
        SetClientSize(picture->Width(), picture->Height());
    AddLayer(fLayer);
    // Centring has to follow SetClientSize, or the position would be worked out from the
    // provisional size given to the base class.
    Center();
}

void WelcomeWnd::HandleMessage(QV_Message* message)
{
    if (message && message->fWhat == kWatch && message->HasKey("welcome")) {
        // The watcher may have been emptied between posting and delivery. The record is used up
        // either way and does not reach the base class.
        if (Watcher())
            Watcher()(*this);
        return;
    }
    QV_Wnd::HandleMessage(message);
}

void ShowWelcomeScreen(QV_Wnd* owner)
{
    ++gShown;
    auto* window = new WelcomeWnd(owner);
    // Posted before RunModal, which does not return until the screen is closed; the record waits
    // in the queue until the modal loop delivers it to HandleMessage.
    if (Watcher()) {
        auto* watch = new QV_Message(kWatch);
        watch->Set("welcome", true);
        // A record that could not be posted still belongs to this function.
        if (!QV_Wnd::PostRecord(window->NativeId(), watch))
            delete watch;
    }
    window->RunModal();
}

int WelcomeScreensShown()
{
    return gShown;
}

void ResetWelcomeScreenCount()
{
    gShown = 0;
}

void SetWelcomeScreenWatcher(WelcomeScreenWatcher watcher)
{
    Watcher() = std::move(watcher);
}
