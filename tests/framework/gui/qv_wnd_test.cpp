// QV_Wnd: the layer stack and what it draws, resizes, placement in the settings, routing of
// messages, records from other threads, and the clipboard.
#include "tests/framework/gui/windowtestsupport.h"
#include "tests/framework/graphics/imagefiles/imagefilestestsupport.h"

#include "framework/core/application/multitouch.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/screenquery.h"
#include "platform/windows/platform_clipboard.h"
#include "platform/windows/platform_window.h"
#include "tests/support/address_reuse.h"

#include <atomic>
#include <cstring>

using namespace windowtest;

namespace {

// Keeps the code of each message in order of arrival, so a test can check what came and that
// nothing else did.
class RecordingHandler : public QV_Handler {
public:
    void HandleMessage(QV_Message* message) override { fWhats.push_back(message->fWhat); }
    std::vector<int32_t> fWhats;
};

// Returns the four bytes of a pixel as one word. They lie in memory as blue, green, red, alpha, so
// on a little-endian machine the word reads 0xAARRGGBB. The coordinates must lie inside the image.
uint32_t PixelAt(const QV_BaseImage& image, int32_t x, int32_t y)
{
    QV_PixelBuffer pixels;
    image.GetPixelBuffer(pixels);
    uint32_t value = 0;
    // Copied bytewise, so the read does not depend on the alignment of the pixel address.
    std::memcpy(&value, pixels.PixelAt(x, y), 4);
    return value;
}

// Fills only the layer's own back image. The window's client image stays as it was until the layer
// is added or drawn again, and the tests below rely on that gap.
void Paint(QV_Layer* layer, uint8_t red)
{
    QV_PixelBuffer pixels;
    layer->BackImage().GetPixelBuffer(pixels);
    FillImage(pixels, rgb_color { red, 0, 0, 255 });
}

uint32_t Red(uint8_t red)
{
    // Matches the word PixelAt returns for a layer filled by Paint: Red(20) is 0xFF140000.
    return 0xFF000000u | (uint32_t(red) << 16);
}

// A window whose Resized calls are logged and whose CanClose can be forced.
class ProbeWindow : public QV_Wnd {
public:
    // Both corners belong to the rectangle, so the client area is 299 - 100 + 1 = 200 wide and 229
    // - 80 + 1 = 150 high.
    ProbeWindow(int32_t kind, QV_Wnd* owner = nullptr)
        : QV_Wnd(kind, "Probe", true, owner, QV_Rect(100, 80, 299, 229))
    {
    }
    void Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight) override
    {
        fResizes.push_back({ oldWidth, oldHeight, newWidth, newHeight });
        // The base call has to stay, as it is what moves and resizes the layers by their flags.
        QV_Wnd::Resized(oldWidth, oldHeight, newWidth, newHeight);
    }
    // Counts the calls, so a test can tell that showing a window twice starts it up once.
    void Startup() override { fStartups++; }
    void OnDestroy() override
    {
        // The flag belongs to the test and must outlive the window; a window without one is
        // destroyed silently.
        if (fDestroyed)
            *fDestroyed = true;
    }
    std::vector<std::vector<int32_t>> fResizes;
    int fStartups = 0;
    bool* fDestroyed = nullptr;
};

} // namespace

using WindowLayers = WindowTest;

TEST_F(WindowLayers, ASeventeenthLayerIsRefusedSilently)
{
    QV_Wnd* window = MakeWindow();
    std::vector<ProbeLayer*> layers;
    for (int i = 0; i < 17; ++i) {
        layers.push_back(new ProbeLayer(&fLog, "layer", QV_Rect(0, 0, 9, 9)));
        window->AddLayer(layers.back());
    }
    EXPECT_EQ(window->CountLayers(), 16);
    // The refused layer was never attached, so it stays with the caller, and the test deletes it
    // below.
    EXPECT_EQ(layers[16]->Window(), nullptr);
    EXPECT_FALSE(layers[16]->IsAttached());
    EXPECT_TRUE(layers[15]->IsAttached());
    delete layers[16];
}

TEST_F(WindowLayers, RemovingALayerKeepsTheOrderClearsTheCaptureAndRedrawsWhatItCovered)
{
    QV_Wnd* window = MakeWindow();
    ProbeLayer* bottom = new ProbeLayer(&fLog, "bottom", QV_Rect(0, 0, 199, 149));
    ProbeLayer* middle = new ProbeLayer(&fLog, "middle", QV_Rect(10, 10, 49, 49));
    ProbeLayer* top = new ProbeLayer(&fLog, "top", QV_Rect(100, 100, 119, 119));
    // The layers are painted before they are added, so adding them is enough to bring the colours
    // into the client image.
    Paint(bottom, 10);
    Paint(middle, 20);
    Paint(top, 30);
    window->AddLayer(bottom);
    window->AddLayer(middle);
    window->AddLayer(top);
    EXPECT_EQ(PixelAt(window->ClientImage(), 20, 20), Red(20));
    EXPECT_EQ(PixelAt(window->ClientImage(), 110, 110), Red(30));

    // The point lies inside the middle layer, which covers 10 to 49 both ways, so the press makes
    // it the captured layer.
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 20, 20));
    ASSERT_EQ(window->CapturedLayer(), middle);
    // Drops the calls from adding and pressing, so that what follows comes from the removal alone.
    fLog.clear();
    window->RemoveLayer(middle);
    EXPECT_EQ(window->CapturedLayer(), nullptr);
    EXPECT_EQ(window->CountLayers(), 2);
    // Layers are counted from 1 at the bottom, so the former third layer is now the second.
    EXPECT_EQ(window->LayerAt(1), bottom);
    EXPECT_EQ(window->LayerAt(2), top);
    EXPECT_EQ(middle->Window(), nullptr);
    EXPECT_FALSE(middle->IsAttached());
    // Only the bottom layer lay under the middle one: it redraws that area.
    ASSERT_EQ(fLog.size(), 1u);
    EXPECT_EQ(fLog[0].layer, "bottom");
    // For a draw call x and y hold the left top corner of the area and where the right bottom one,
    // in the layer's coordinates. The bottom layer starts at (0, 0), so here they equal the middle
    // layer's frame.
    EXPECT_EQ(QV_Point(fLog[0].x, fLog[0].y), QV_Point(10, 10));
    EXPECT_EQ(fLog[0].where, QV_Point(49, 49));
    EXPECT_EQ(PixelAt(window->ClientImage(), 20, 20), Red(10));
    // A removed layer belongs to the caller again.
    delete middle;
}

TEST_F(WindowLayers, RedrawRectGoesBottomToTopAndALowerLayerNeverPaintsOverAHigherOne)
{
    QV_Wnd* window = MakeWindow();
    ProbeLayer* bottom = new ProbeLayer(&fLog, "bottom", QV_Rect(0, 0, 199, 149));
    ProbeLayer* top = new ProbeLayer(&fLog, "top", QV_Rect(50, 40, 99, 89));
    ProbeLayer* aside = new ProbeLayer(&fLog, "aside", QV_Rect(150, 0, 199, 10));
    window->AddLayer(bottom);
    window->AddLayer(top);
    window->AddLayer(aside);
    Paint(bottom, 1);
    Paint(top, 2);
    fLog.clear();
    // Each layer gets only its share, in its own coordinates. The top layer at (50, 40, 99, 89)
    // shares (60, 50, 99, 79) with the area; less its corner that is (10, 10, 49, 39). The layer
    // aside ends at row 10, above the area, and is not called.
    window->RedrawRect(QV_Rect(60, 50, 159, 79));
    std::vector<std::string> seen;
    for (const Call& call : fLog)
        seen.push_back(call.layer + " " + std::to_string(call.x) + "," + std::to_string(call.y) + "-" +
                       std::to_string(call.where.x) + "," + std::to_string(call.where.y));
    EXPECT_EQ(seen, (std::vector<std::string> { "bottom 60,50-159,79", "top 10,10-49,39" }));
    // The first point is covered by both layers and shows the top one; the second lies right of
    // column 99, where only the bottom layer is.
    EXPECT_EQ(PixelAt(window->ClientImage(), 70, 60), Red(2));
    EXPECT_EQ(PixelAt(window->ClientImage(), 120, 60), Red(1));

    // The bottom layer alone draws itself again: the top layer stays on top.
    Paint(bottom, 3);
    bottom->InvalidateAll();
    // The bottom layer drew its whole area again, yet the shared point keeps the colour of the top
    // layer, while the uncovered point has the new one.
    EXPECT_EQ(PixelAt(window->ClientImage(), 70, 60), Red(2));
    EXPECT_EQ(PixelAt(window->ClientImage(), 10, 10), Red(3));
}

TEST_F(WindowLayers, ALayerBacksOntoAnImageFilledWithTheWindowBackground)
{
    // On the stack and never added to a window, which also covers the calls a layer must survive
    // without one.
    ProbeLayer layer(&fLog, "layer", QV_Rect(5, 6, 24, 15));
    EXPECT_EQ(layer.Bounds(), QV_Rect(0, 0, 19, 9));
    EXPECT_EQ(layer.Frame(), QV_Rect(5, 6, 24, 15));
    const rgb_color background = InterfaceColor(IC_WINDOW_BACKGROUND);
    ASSERT_EQ(layer.BackImage().Width(), 20);
    Paint(&layer, 99);
    // The height comes first: 12 rows and 30 columns. The left top corner stays at (5, 6), so the
    // frame ends at 5 + 30 - 1 = 34 and 6 + 12 - 1 = 17.
    layer.Resize(12, 30);
    EXPECT_EQ(layer.Frame(), QV_Rect(5, 6, 34, 17));
    // The background colour put together in the order PixelAt returns it.
    const uint32_t expected = (uint32_t(background.a) << 24) | (uint32_t(background.r) << 16) |
                              (uint32_t(background.g) << 8) | background.b;
    // The last pixel of the new 30 x 12 image. It must hold the background, not the red painted
    // before the resize.
    EXPECT_EQ(PixelAt(layer.BackImage(), 29, 11), expected);
    ASSERT_NE(layer.BeginDrawing(), nullptr);
    // Without a window the layer draws nothing and passes no message on.
    layer.InvalidateAll();
    QV_Message message(5);
    // The qualified call passes by the override in ProbeLayer and runs the base version, the one
    // that would hand the message on to a window.
    layer.QV_Layer::HandleMessage(&message);
}

TEST_F(WindowLayers, ALayerDeletedWhileOnAWindowLeavesTheStack)
{
    QV_Wnd* window = MakeWindow();
    window->AddLayer(new ProbeLayer(&fLog, "bottom", QV_Rect(0, 0, 199, 149)));
    ProbeLayer* menu = new ProbeLayer(&fLog, "menu", QV_Rect(10, 10, 59, 59));
    menu->fPopup = true;
    window->AddLayer(menu);
    // Makes the menu the captured layer, so its deletion has two references to clear: the place in
    // the stack and the capture.
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 20, 20));
    delete menu;
    EXPECT_EQ(window->CountLayers(), 1);
    EXPECT_EQ(window->CapturedLayer(), nullptr);
    // The sanitizer reports any use of the deleted layer.
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_UP, 20, 20));
    // A second press at the same point searches the stack again, after the release above has gone
    // through the capture.
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 20, 20));
}

using WindowResizes = WindowTest;

TEST_F(WindowResizes, LayersFollowTheirFlags)
{
    struct Case {
        int32_t flags;
        QV_Rect after;   // for a layer at (10, 20, 59, 49) when the client grows by 30 x 20
    };
    // An edge moves by the growth if it follows the right or bottom side. FOLLOW_RIGHT alone
    // shifts 10 to 59 into 40 to 89 and keeps the width of 50; with FOLLOW_LEFT as well the left
    // edge stays and the width becomes 80. No flags at all give the same as left and top.
    const Case cases[] = {
        { FOLLOW_LEFT | FOLLOW_TOP, QV_Rect(10, 20, 59, 49) },
        { FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_TOP, QV_Rect(10, 20, 89, 49) },
        { FOLLOW_RIGHT | FOLLOW_TOP, QV_Rect(40, 20, 89, 49) },
        { FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_BOTTOM, QV_Rect(10, 20, 59, 69) },
        { FOLLOW_LEFT | FOLLOW_BOTTOM, QV_Rect(10, 40, 59, 69) },
        { FOLLOW_RIGHT | FOLLOW_BOTTOM, QV_Rect(40, 40, 89, 69) },
        { FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM, QV_Rect(10, 20, 89, 69) },
        { 0, QV_Rect(10, 20, 59, 49) },
    };
    // All eight layers go on one window, below the limit of 16, and one size event tests every
    // case.
    ProbeWindow* window = new ProbeWindow(0);
    std::vector<ProbeLayer*> layers;
    for (const Case& c : cases) {
        layers.push_back(new ProbeLayer(&fLog, "layer", QV_Rect(10, 20, 59, 49), c.flags));
        window->AddLayer(layers.back());
    }
    fLog.clear();
    Platform::NativeEvent size;
    size.kind = Platform::NATIVE_SIZE;
    // For a size event x and y carry the new client width and height: 200 + 30 and 150 + 20.
    size.x = 230;
    size.y = 170;
    window->WindowProcedure(size);
    ASSERT_EQ(window->fResizes.size(), 1u);
    EXPECT_EQ(window->fResizes[0], (std::vector<int32_t> { 200, 150, 230, 170 }));
    for (size_t i = 0; i < layers.size(); ++i) {
        EXPECT_EQ(layers[i]->Frame(), cases[i].after) << "flags " << cases[i].flags;
        // The back image must follow the frame, whose right and bottom edges are included: 89 - 10
        // + 1 = 80 columns.
        EXPECT_EQ(layers[i]->BackImage().Width(), cases[i].after.right - cases[i].after.left + 1);
        EXPECT_EQ(layers[i]->BackImage().Height(), cases[i].after.bottom - cases[i].after.top + 1);
    }
    EXPECT_EQ(window->ClientImage().Width(), 230);
    EXPECT_EQ(window->ClientImage().Height(), 170);
    ASSERT_FALSE(fLog.empty());
    EXPECT_EQ(fLog[0].what, "resized");
    // The point holds a width and a height, not a position: 59 - 10 + 1 = 50 and 49 - 20 + 1 = 30.
    EXPECT_EQ(fLog[0].where, QV_Point(50, 30));

    // The width stays at 230, so the height alone makes the event one to ignore.
    size.y = 0;
    window->WindowProcedure(size);
    EXPECT_EQ(window->fResizes.size(), 1u) << "a client area of height 0 gives no Resized";
}

TEST_F(WindowResizes, SizeLimitsAndRecordedKinds)
{
    QV_Wnd* window = MakeWindow();
    QV_Point minimum, maximum;
    window->MinMaxSize(minimum, maximum);
    EXPECT_EQ(minimum, QV_Point(64, 8));
    EXPECT_EQ(maximum, QV_Point(8192, 8192));
    // Both values lie below the minimum and are raised to 64 x 8, so the last column is 63 and the
    // last row 7.
    window->SetClientSize(10, 4);
    EXPECT_EQ(window->ClientRect(), QV_Rect(0, 0, 63, 7)) << "SDL keeps the minimum";
    // Each direction is limited by itself: 9000 is cut to 8192 while 300 is kept.
    window->SetClientSize(9000, 300);
    EXPECT_EQ(window->ClientRect(), QV_Rect(0, 0, 8191, 299));
    EXPECT_EQ(window->ClientImage().Width(), 8192);

    // Pairs of the kind asked for and the kind recorded. Kind 1 is recorded as 0, and 6 and 7 as
    // 5; the others stay as given.
    const int32_t kinds[][2] = { { 0, 0 }, { 1, 0 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 5 }, { 6, 5 }, { 7, 5 } };
    for (const auto& kind : kinds) {
        QV_Wnd* other = MakeWindow(kind[0]);
        EXPECT_EQ(other->Kind(), kind[1]) << kind[0];
        other->DestroyWindow();
    }
}

TEST_F(WindowResizes, FitToLayerSizesTheClientToItsOnlyLayer)
{
    ProbeWindow* window = new ProbeWindow(0);
    window->AddLayer(new ProbeLayer(&fLog, "content", QV_Rect(0, 0, 119, 89)));
    window->FitToLayer();
    EXPECT_EQ(window->ClientRect(), QV_Rect(0, 0, 119, 89));
    window->AddLayer(new ProbeLayer(&fLog, "second", QV_Rect(0, 0, 9, 9)));
    // Height first again, so the layer becomes 300 wide and 50 high. Had the second call fitted
    // the client to it, the size below would show that.
    window->LayerAt(1)->Resize(50, 300);
    window->FitToLayer();
    EXPECT_EQ(window->ClientRect(), QV_Rect(0, 0, 119, 89)) << "two layers: nothing changes";
}

using WindowPlacement = WindowTest;

TEST_F(WindowPlacement, LocationAndShapeAreWrittenAtDestructionAndRestoredAtTheFirstShow)
{
    ProbeWindow* window = new ProbeWindow(5);
    // The window writes its place under this name with "_location" added, and its size under the
    // other name with "_shape" added.
    window->fLocationKeyName.Set("Palette");
    window->fShapeKeyName.Set("PaletteSize");
    Platform::SetNativeClientPosition(window->NativeHandle(), 140, 90);
    window->SetClientSize(220, 160);
    bool destroyed = false;
    // The flag is checked after the window is gone, so it has to live in the test.
    window->fDestroyed = &destroyed;
    window->DestroyWindow();
    EXPECT_TRUE(destroyed);
    QV_String text;
    ASSERT_TRUE(fApp.fUserSettings.GetStringCopy("Palette_location", text));
    // The position is stored as left and top of the client area with a space between; the shape
    // below is width and height.
    EXPECT_STREQ(text.Buffer(), "140 90");
    ASSERT_TRUE(fApp.fUserSettings.GetStringCopy("PaletteSize_shape", text));
    EXPECT_STREQ(text.Buffer(), "220 160");

    // Changed to a place the first window never had, so a match below can only come from the
    // settings.
    fApp.fUserSettings.Set("Palette_location", "300 200");
    ProbeWindow* again = new ProbeWindow(5);
    again->fLocationKeyName.Set("Palette");
    again->fShapeKeyName.Set("PaletteSize");
    again->Show();
    // The second call must neither start the window up again nor disturb its place.
    again->Show();
    EXPECT_EQ(again->fStartups, 1);
    int32_t x = 0, y = 0;
    Platform::NativeClientPosition(again->NativeHandle(), &x, &y);
    EXPECT_EQ(QV_Point(x, y), QV_Point(300, 200));
    // The shape 220 x 160 read back from the settings; the window was created with 200 x 150.
    EXPECT_EQ(again->ClientRect(), QV_Rect(0, 0, 219, 159));
}

TEST_F(WindowPlacement, ACornerOffTheUsableAreaIsPulledBackOnShow)
{
    // The limits are taken from the screen at run time, so the cases hold for whatever size the
    // driver reports.
    const QV_Rect usable = GetVirtualScreenRect();
    ASSERT_LT(usable.left, usable.right) << "the dummy driver reports a screen";
    struct Case {
        QV_Point corner;
        QV_Point shown;
    };
    // Only a corner outside the area is corrected, and then both coordinates are limited, at most
    // to 128 before the right or bottom edge. So right - 20 stays when the corner is inside, as in
    // the last case, but becomes right - 128 in the fourth, where only the row is off.
    const Case cases[] = {
        { QV_Point(usable.left - 50, usable.top + 10), QV_Point(usable.left, usable.top + 10) },
        { QV_Point(usable.right + 40, usable.top + 10), QV_Point(usable.right - 128, usable.top + 10) },
        { QV_Point(usable.left + 10, usable.bottom + 5), QV_Point(usable.left + 10, usable.bottom - 128) },
        { QV_Point(usable.right - 20, usable.top - 1), QV_Point(usable.right - 128, usable.top) },
        { QV_Point(usable.right - 20, usable.top + 10), QV_Point(usable.right - 20, usable.top + 10) },
    };
    for (const Case& c : cases) {
        QV_Wnd* window = MakeWindow();
        // Set before the first Show, because the correction is made there.
        Platform::SetNativeClientPosition(window->NativeHandle(), c.corner.x, c.corner.y);
        window->Show();
        int32_t x = 0, y = 0;
        Platform::NativeClientPosition(window->NativeHandle(), &x, &y);
        EXPECT_EQ(QV_Point(x, y), c.shown) << c.corner.x << "," << c.corner.y;
        window->DestroyWindow();
    }
}

TEST_F(WindowPlacement, CenterPutsTheClientAreaInTheMiddleOfThePrimaryScreen)
{
    const QV_Rect screen = GetScreenRect();
    QV_Wnd* window = MakeWindow();
    window->SetClientSize(200, 100);
    window->Center();
    int32_t x = 0, y = 0;
    Platform::NativeClientPosition(window->NativeHandle(), &x, &y);
    // The screen's right edge is included, hence the + 1. On a screen with columns 0 to 1919 the
    // left edge comes to (1920 - 200) / 2 = 860.
    EXPECT_EQ(x, screen.left + (screen.right - screen.left + 1 - 200) / 2);
    EXPECT_EQ(y, screen.top + (screen.bottom - screen.top + 1 - 100) / 2);
}

using WindowRouting = WindowTest;

TEST_F(WindowRouting, UnhandledMessagesGoToTheOwnerElseToTheApplicationUnderItsMutex)
{
    QV_Wnd* owner = MakeWindow();
    QV_Wnd* palette = MakeWindow(5, owner);
    ProbeLayer* layer = new ProbeLayer(&fLog, "palette", QV_Rect(0, 0, 199, 149));
    // Lets the layer pass on the message it logs, so it travels from the palette to its owner and
    // from there to the application.
    layer->fPassMessages = true;
    palette->AddLayer(layer);
    QV_Message message(1005);
    layer->DispatchMessage(&message);
    ASSERT_EQ(fLog.back().what, "message");
    EXPECT_EQ(fApp.fWhats, (std::vector<int32_t> { 1005 }));
    // The application noted whether its mutex was held while it handled the message; afterwards it
    // must be free again.
    EXPECT_TRUE(fApp.fHeldLock);
    EXPECT_FALSE(fApp.IsLockedByCurrentThread()) << "released again";
}

TEST_F(WindowRouting, RecordsFromOtherThreadsReachLiveReceiversOnlyAndAreDeleted)
{
    QV_Wnd* window = MakeWindow();
    ProbeLayer* layer = new ProbeLayer(&fLog, "content", QV_Rect(0, 0, 199, 149));
    window->AddLayer(layer);
    QV_Wnd* exportWindow = MakeWindow(5);
    RecordingHandler* gone = new RecordingHandler;
    // The worker posts by these numbers, so it needs no window pointer, and a record for a window
    // closed meanwhile can be recognized.
    const uint32_t windowId = window->NativeId();
    const uint32_t exportId = exportWindow->NativeId();

    std::thread worker([&] {
        QV_Message* toLayer = new QV_Message(11);
        // The "handler" entry makes the layer the receiver in place of the window.
        toLayer->SetPtr("handler", layer);
        EXPECT_TRUE(QV_Wnd::PostRecord(windowId, toLayer));
        // Without "handler" the window itself receives it: it passes it to the application.
        EXPECT_TRUE(QV_Wnd::PostRecord(windowId, new QV_Message(12)));
        QV_Message* toGone = new QV_Message(13);
        toGone->SetPtr("handler", gone);
        EXPECT_TRUE(QV_Wnd::PostRecord(windowId, toGone));
        // The export window closes before its worker's last record arrives.
        EXPECT_TRUE(QV_Wnd::PostRecord(exportId, new QV_Message(14)));
        // Set before the touch record is posted, so the check at the end shows that delivery
        // cleared it.
        MultiTouchPending = true;
        QV_Message* touch = new QV_Message(-1014);
        touch->Set("DeviceType", "Wacom Multitouch");
        touch->SetPtr("handler", layer);
        EXPECT_TRUE(QV_Wnd::PostRecord(windowId, touch));
    });
    // All records are queued before any is delivered. Deleting the handler and closing the export
    // window after this point guarantees that records 13 and 14 find their receivers gone.
    worker.join();
    delete gone;
    exportWindow->DestroyWindow();
    // Five records were posted, so five rounds suffice. EventWaiting is asked first because
    // ProcessEvent could otherwise wait for an event that does not come.
    for (int i = 0; i < 5 && Platform::EventWaiting(); ++i)
        QV_App::ProcessEvent();

    std::vector<int32_t> layerWhats;
    for (const Call& call : fLog) {
        if (call.what != "message")
            continue;
        // For a "message" entry x holds the message code, and button tells whether the window's
        // mutex was held.
        layerWhats.push_back(call.x);
        EXPECT_EQ(call.button, 1) << "delivered under the window's mutex";
    }
    // In the order they were posted; 12 went to the application, and 13 and 14 reached nobody.
    EXPECT_EQ(layerWhats, (std::vector<int32_t> { 11, -1014 }));
    EXPECT_EQ(fApp.fWhats, (std::vector<int32_t> { 12 }));
    EXPECT_FALSE(MultiTouchPending) << "a touch record clears the pending flag";
    // The sanitizer build reports a record that was not deleted or one sent to freed memory.
}

TEST_F(WindowRouting, ARecordWhoseReceiverWasDeletedGoesToNoNewHandlerAtItsAddress)
{
    QV_Wnd* window = MakeWindow();
    RecordingHandler* gone = new RecordingHandler;
    QV_Message* record = new QV_Message(13);
    // Addresses the record while the handler is alive, so that the receiver can later be told from
    // another object at the same address.
    QV_Handler::AddressRecord(record, gone);
    ASSERT_TRUE(QV_Wnd::PostRecord(window->NativeId(), record));
    // The old handler is gone and a new one stands at its address. Comparing pointers alone would
    // take the stranger for the receiver.
    RecordingHandler* stranger = test::ReplaceInPlace(gone);
    for (int i = 0; i < 3 && Platform::EventWaiting(); ++i)
        QV_App::ProcessEvent();
    // The record must not fall back to the window either, which would have passed it on to the
    // application.
    EXPECT_TRUE(stranger->fWhats.empty());
    EXPECT_TRUE(fApp.fWhats.empty());
    delete stranger;
}

using WindowClipboard = WindowTest;

TEST_F(WindowClipboard, TextRoundTripsAndAnImageKeepsItsHeaderAndRows)
{
    QV_Wnd* window = MakeWindow();
    // Holds UTF-8 sequences of two and of three bytes, so a conversion that handles only ASCII
    // would show.
    const char* text = "Schl\xC3\xBCssel \xE2\x86\x92 \xE9\x8D\xB5";
    window->CopyTextToClipboard(text);
    const char* read = window->ClipboardText();
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read, text);

    QV_PlatformImage image;
    ASSERT_EQ(image.Allocate(3, 2, 32), 0);
    QV_PixelBuffer pixels;
    image.GetPixelBuffer(pixels);
    // Four different values, so an exchanged channel is visible in the bytes checked at the end.
    FillImage(pixels, rgb_color { 1, 2, 3, 4 });
    window->CopyImageToClipboard(image);
    EXPECT_EQ(window->ClipboardText(), nullptr) << "no text on the clipboard any more";
    std::vector<uint8_t> record;
    ASSERT_TRUE(Platform::GetClipboardImage(&record));
    // Rows are stored at the section width, which may be larger than the 3 visible pixels, so the
    // size is worked out from that.
    const size_t rowBytes = static_cast<size_t>(image.SectionWidth()) * 4;
    // A header of 40 bytes followed by the two rows.
    ASSERT_EQ(record.size(), 40 + 2 * rowBytes);
    // The header starts with three 32-bit numbers: its own size, the width and the height. The
    // planes follow at byte 12 and the bits per pixel at byte 14.
    uint32_t header[3];
    std::memcpy(header, record.data(), sizeof header);
    EXPECT_EQ(header[0], 40u);
    EXPECT_EQ(header[1], 3u);
    EXPECT_EQ(header[2], 2u);
    EXPECT_EQ(record[12], 1);
    EXPECT_EQ(record[14], 32);
    // The first pixel after the header, stored as blue, green, red, alpha: the colour (1, 2, 3, 4)
    // gives 3, 2, 1, 4.
    EXPECT_EQ(std::vector<uint8_t>(record.begin() + 40, record.begin() + 44), (std::vector<uint8_t> { 3, 2, 1, 4 }));
}

TEST_F(WindowClipboard, TheImageForOtherProgramsIsAPngOfTheCopiedImageAndHeadlessStaysInTheProcess)
{
    QV_Wnd* window = MakeWindow();
    QV_PlatformImage image;
    ASSERT_EQ(image.Allocate(7, 4, 32), 0);
    QV_PixelBuffer pixels;
    image.GetPixelBuffer(pixels);
    for (int32_t y = 0; y < pixels.height; ++y) {
        for (int32_t x = 0; x < pixels.width; ++x) {
            // Each channel depends on the position in its own way, so flipped rows or exchanged
            // channels change the picture. No value leaves the byte range: the largest blue is 6 *
            // 30 = 180, the smallest alpha 255 - 120 - 3 = 132.
            uint8_t* at = pixels.PixelAt(x, y);
            at[0] = static_cast<uint8_t>(x * 30), at[1] = static_cast<uint8_t>(y * 60 + 1);
            at[2] = static_cast<uint8_t>(x * y + 2), at[3] = static_cast<uint8_t>(255 - x * 20 - y);
        }
    }
    window->CopyImageToClipboard(image);

    std::vector<uint8_t> png;
    ASSERT_TRUE(Platform::GetClipboardImagePng(&png));
    test::TempFolder folder;
    // The decoder reads from a path, so the bytes go through a file in a temporary folder.
    const std::string path = folder.Join("clipboard.png");
    test::WriteBytes(path, png);
    // Decoded with libpng and compared with the source pixels, so the check does not rest on the
    // program's own reader.
    EXPECT_EQ(test::DecodeWithLibpng(path), test::PictureOf(pixels)) << "top row first, alpha kept";
    // Without an X display no other program is offered the image; the program keeps it.
    EXPECT_FALSE(Platform::ClipboardImageOnDesktop());
    std::vector<uint8_t> record;
    EXPECT_TRUE(Platform::GetClipboardImage(&record));

    // The clipboard holds one kind of content at a time, so the text must remove the image in both
    // its forms.
    window->CopyTextToClipboard("words");
    EXPECT_FALSE(Platform::GetClipboardImagePng(&png)) << "the text took the image's place";
    EXPECT_STREQ(window->ClipboardText(), "words");
}
