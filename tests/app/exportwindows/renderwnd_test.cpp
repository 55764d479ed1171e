// The render window: its size and content, the render thread growing the picture layer by
// layer while the modal loop runs, its end on the interface thread, saving, the clipboard,
// dragging, keys and closing, and the main window's canvases held meanwhile. This program
// also runs under ThreadSanitizer (see dev.sh).
#include "app/exportwindows/renderwnd.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "app/exportwindows/renderview.h"
#include "app/mainlayer/mainlayer.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/records/qv_message.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_platformimage.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/layers/kavolayer.h"
#include "platform/media/platform_beep.h"
#include "platform/system/platform_thread.h"
#include "platform/windows/platform_clipboard.h"
#include "platform/windows/platform_events.h"
#include "platform/windows/platform_keyboard.h"
#include "platform/windows/platform_window.h"
#include "scripting/kavo/kavoview.h"
#include "tests/app/mainwindow/mainwindowrun.h"
#include "tests/app/shell_fixture.h"

namespace fs = std::filesystem;

namespace {

// The three colours are opaque, and each pair differs by more than 100 in at least two channels,
// so a comparison with the tolerance of 12 in Near cannot take one for another.
constexpr rgb_color kBack { 30, 40, 200, 255 };
constexpr rgb_color kRed { 220, 30, 30, 255 };
constexpr rgb_color kGreen { 30, 200, 60, 255 };

// The one record of a kind that a hook, a plain function, reaches.
template <typename Record>
Record& The()
{
    // There is one object per type for the whole program, so its state carries over from test to
    // test. A test that uses the Gate closes it first and has it opened again before it ends.
    static Record record;
    return record;
}

// The hook has no object to count in, hence a global. It is atomic so that the count holds
// whichever thread beeps; SetUp sets it back to zero for each RenderWindow test.
std::atomic<int> gBeeps { 0 };
void CountBeep()
{
    ++gBeeps;
}

// Runs an action on the interface thread, inside whatever loop dispatches the window's records.
class InterfaceAction : public QV_Handler {
public:
    // The record's content is ignored: its arrival on the interface thread is the whole signal.
    // Locals the action captures by reference must outlive the loop that dispatches it.
    void HandleMessage(QV_Message*) override
    {
        if (fAction)
            fAction();
    }
    // Any thread: to the window of fWindowId, once the test has set it (the render starts
    // while the window is being built).
    void Post()
    {
        // The render thread can get here before the constructor of the window has returned to the
        // test, so it polls for the number. The wait ends after ten seconds, which leaves a failed
        // expectation rather than a hang.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (fWindowId == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Once posted, the record is no longer this function's to free; only when posting fails
        // does it still belong here and get deleted.
        auto* record = new QV_Message(1);
        QV_Handler::AddressRecord(record, this);
        if (!QV_Wnd::PostRecord(fWindowId, record))
            delete record;
    }
    // Set before the render thread can reach the hooks.
    std::function<void()> fAction;
    // Zero means not known yet. The test stores the number while the render thread may be polling
    // it in Post, hence the atomic; whatever the action uses, such as the window pointer, has to
    // be set before this.
    std::atomic<uint32_t> fWindowId { 0 };
};

// Holds the render thread at a layer until the test opens it (at most ten seconds).
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    // Wait tests this flag and not just the notification, so an Open that comes before the Wait is
    // not lost.
    bool open = true;

    // Has to be called before the window is built, because the render starts during construction
    // and would otherwise run straight through Wait.
    void Close()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = false;
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    // Returns after ten seconds even if the gate is still closed, and does not report it. The test
    // then notices through what its action failed to record.
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
    }
};

// What the render job looked like from inside a layer, on the render thread.
struct SeenSettings {
    // The frames and the priority start at values no test expects, so a layer that never began
    // cannot pass for one that did. The render thread writes the record and the tests read it
    // after the modal loop has returned.
    bool nonPremultiplied = false;
    bool antialias = false;
    bool shapeEffects = false;
    bool layerEffects = false;
    bool extraSmooth = false;
    bool spareImage = false;
    int32_t startFrame = -1;
    int32_t endFrame = -1;
    int priority = -100;
};

// A layer that paints one rectangle; it may pause each item, or call a hook (on the render
// thread) before it begins.
class SlowLayer : public KavoLayer {
public:
    SlowLayer(const rgb_color& color, const QV_Rect& rect) : fColor(color), fRect(rect) {}

    int32_t CountRenderItems() override { return fItems; }
    // The settings are noted before the hook runs, so they are complete even while the hook holds
    // the thread at the gate. The base class still does its own preparation first, but its result
    // is dropped and the answer is false in every case.
    bool BeginRender(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& target, const QV_PixelBuffer& scratch,
                     QV_BaseImage* layerImage, RenderSettings* settings) override
    {
        KavoLayer::BeginRender(doc, graphics, target, scratch, layerImage, settings);
        SeenSettings& seen = fSeen;
        seen.nonPremultiplied = settings->fNonPremultiplied;
        seen.antialias = settings->fAntialias;
        seen.shapeEffects = settings->fShapeEffects;
        seen.layerEffects = settings->fLayerEffects;
        seen.extraSmooth = settings->fExtraSmoothImages;
        seen.spareImage = settings->fSpareImage != nullptr;
        seen.startFrame = settings->fStartFrame;
        seen.endFrame = settings->fEndFrame;
        seen.priority = Platform::CurrentThreadPriority();
        if (fOnBegin)
            fOnBegin();
        return false;
    }
    void RenderItem(KavoDoc*, XGraphics*, const QV_PixelBuffer& pixels, const QV_PixelBuffer&, int32_t,
                    RenderSettings* settings) override
    {
        // The pause comes with every item, so a layer's least duration is fItems times this: 1000
        // items of 20 ms take about twenty seconds. Each item paints the same rectangle again, so
        // more items change the time and not the picture.
        if (fItemMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(fItemMilliseconds));
        QV_PixelBuffer target;
        settings->fTarget->GetPixelBuffer(target);
        // The buffer drawn into may be larger than the target by a border, and fRect is given in
        // target coordinates. With a target 40 wide and a buffer 60 wide the offset is 10, and the
        // square from 2 to 9 lands at 12 to 19. The same offset serves both axes, so the border
        // has to be equally wide on all sides.
        const int32_t offset = (pixels.width - target.width) / 2;
        FillImageRect(pixels, fColor, fRect.left + offset, fRect.top + offset, fRect.right + offset,
                      fRect.bottom + offset);
    }

    rgb_color fColor;
    QV_Rect fRect;
    int32_t fItems = 1;
    int32_t fItemMilliseconds = 0;
    // Runs on the render thread, once per render and before the layer's first item. Set it, like
    // fItems and fItemMilliseconds, before the render starts, since nothing guards these fields.
    std::function<void()> fOnBegin;
    SeenSettings fSeen;
};

// The position is not checked, so it must lie inside a 32-bit image. The copy avoids reading the
// bytes through a pointer of another type.
uint32_t Pixel(const QV_BaseImage& image, int32_t x, int32_t y)
{
    QV_PixelBuffer pixels;
    image.GetPixelBuffer(pixels);
    uint32_t value = 0;
    std::memcpy(&value, pixels.PixelAt(x, y), 4);
    return value;
}

// Gives the same layout as Pixel, with alpha in the top byte: kRed becomes 0xFFDC1E1E. The cast
// before the shift keeps an alpha of 255 out of the sign bit of an int.
uint32_t Packed(const rgb_color& color)
{
    return uint32_t(color.a) << 24 | uint32_t(color.r) << 16 | uint32_t(color.g) << 8 | color.b;
}

// Compares the four channels one by one, alpha included, so a difference cannot carry over into
// the next channel. With the default of 12, a blue of 200 matches 188 to 212; a tolerance of 0
// asks for equality.
bool Near(uint32_t a, uint32_t b, int tolerance = 12)
{
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > tolerance)
            return false;
    }
    return true;
}

std::string TitleOf(const QV_Wnd* window)
{
    const char* title = Platform::NativeWindowTitle(window->NativeHandle());
    return title ? title : "";
}

// Calls the window procedure directly and not through the event queue, so the key's effect is
// there on return. That effect may be the end of the window, so test it with IsLiveWindow before
// using the pointer again.
void Press(QV_Wnd* window, int32_t key)
{
    Platform::NativeEvent event;
    event.kind = Platform::NATIVE_KEY_DOWN;
    event.key = key;
    window->WindowProcedure(event);
}

// For NATIVE_SIZE the two numbers carry the new width and height instead of a position.
void SendNative(QV_Wnd* window, Platform::NativeEventKind kind, int32_t x = 0, int32_t y = 0)
{
    Platform::NativeEvent event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    window->WindowProcedure(event);
}

class RenderWindow : public test::KavoHome {
protected:
    void SetUp() override
    {
        test::KavoHome::SetUp();
        fApp = std::make_unique<QV_App>();
        BuildAlphaTables();
        RegisterImageCodecs();
        gBeeps = 0;
        // Installed after the counter is cleared and before any window exists, so gBeeps holds the
        // beeps of this test alone.
        Platform::SetBeepHook(CountBeep);
        fs::create_directories(fRoot + "/out");
    }
    void TearDown() override
    {
        // Windows a failed test left open are destroyed here. Index 0 is taken each time because
        // the list shrinks with every window destroyed.
        while (QV_Wnd::CountWindows() > 0)
            QV_Wnd::WindowAt(0)->DestroyWindow();
        // Records still queued are handled while the application object exists. The limit keeps a
        // record that posts itself again from holding up the test run.
        for (int i = 0; i < 1000 && Platform::EventWaiting(); ++i)
            QV_App::ProcessEvent();
        Platform::SetBeepHook(nullptr);
        fApp.reset();
        test::KavoHome::TearDown();
    }

    // A 40 x 30 document on the background colour: a red square at the left, then a green one
    // at the right (whose layer is returned).
    SlowLayer* FillDocument(KavoDoc& doc, int32_t width = 40, int32_t height = 30)
    {
        doc.SetShape(width, height);
        doc.SetBackCol(kBack);
        // A frame other than the first, so that the start and end frames the layers see can only
        // have come from the document.
        doc.SetCurFrame(3);
        // The squares cover 2 to 9 and 12 to 19. The tests therefore read (5, 5) for red, (15, 5)
        // for green and (30, 20) for a place no layer touches.
        doc.AddLayer(new SlowLayer(kRed, QV_Rect(2, 2, 9, 9)));
        auto* second = new SlowLayer(kGreen, QV_Rect(12, 2, 19, 9));
        doc.AddLayer(second);
        return second;
    }

    // Renders the document modally to its end; the modal result.
    static int32_t RenderToEnd(RenderWnd* window) { return window->RunModal(); }
    // A full render of the document, done and still open.
    static RenderWnd* Rendered(KavoDoc& doc)
    {
        auto* window = new RenderWnd(&doc, true, nullptr);
        // The loop returns -1006 for a render that was closed early as well, so the result alone
        // does not prove completion; IsDone does.
        EXPECT_EQ(RenderToEnd(window), -1006);
        EXPECT_TRUE(window->IsDone());
        return window;
    }
    // The window's picture over the background colour, in an image of that kind.
    static void Composite(const RenderWnd& window, QV_BaseImage& flat)
    {
        // The assertion leaves only this helper and not the calling test, which goes on with an
        // image that was not filled.
        ASSERT_EQ(flat.Allocate(window.Image().Width(), window.Image().Height(), 32), 0);
        QV_PixelBuffer target, picture;
        flat.GetPixelBuffer(target);
        window.Image().GetPixelBuffer(picture);
        // The fill has to come first: the render is transparent where nothing was drawn, and the
        // background must already be there to show through.
        FillImage(target, kBack);
        CompositeImage(picture, target, 0, 0, false);
    }

    std::string Out(const char* name) const { return fRoot + "/out/" + name; }

    std::unique_ptr<QV_App> fApp;
};

} // namespace

// The expected sizes are the document plus 16 across and 48 down, at least 200 x 128 and at most
// 992 x 704. For 100 x 50 the image area is 184 x 80 and starts at (8, 8), so the view begins at 8
// + (184 - 100) / 2 = 50 and 8 + (80 - 50) / 2 = 23. Rectangles include their last pixel, so its
// right edge is 50 + 99 = 149.
TEST_F(RenderWindow, TheClientAreaFitsTheDocumentAndTheScreenAndTheViewSitsInTheImageArea)
{
    // The dummy display's usable screen is 1024 x 768.
    const struct {
        int32_t width, height;
        int32_t clientWidth, clientHeight;
        QV_Rect view;
    } cases[] = {
        { 100, 50, 200, 128, QV_Rect(50, 23, 149, 72) },
        { 720, 534, 736, 582, QV_Rect(8, 8, 727, 541) },
        { 2000, 1500, 992, 704, QV_Rect(8, 8, 983, 663) },
        { 183, 79, 200, 128, QV_Rect(8, 8, 190, 86) },
    };
    for (const auto& c : cases) {
        KavoDoc doc;
        doc.SetShape(c.width, c.height);
        auto* window = new RenderWnd(&doc, true, nullptr);
        const QV_Rect client = window->ClientRect();
        EXPECT_EQ(client.right + 1, c.clientWidth) << c.width;
        EXPECT_EQ(client.bottom + 1, c.clientHeight) << c.height;
        EXPECT_EQ(window->View()->Frame(), c.view) << c.width << " x " << c.height;
        QV_PopupMenu* popup = window->Layer()->Popup();
        EXPECT_EQ(popup->Frame().left, 7);
        EXPECT_EQ(popup->Frame().top, c.clientHeight - 27);
        EXPECT_EQ(popup->Width(), 128);
        // No loop runs in this test, so the end of the render cannot be handled here and the popup
        // stays disabled however quickly the thread finishes.
        EXPECT_FALSE(popup->IsEnabled()) << "disabled while rendering";
        window->DestroyWindow();
    }

    KavoDoc doc;
    doc.SetShape(100, 50);
    auto* window = new RenderWnd(&doc, true, nullptr);
    QV_Menu* menu = window->Layer()->Popup()->Menu();
    EXPECT_STREQ(menu->Title().Buffer(), "Save As...");
    const int32_t formats = CountImageWriteFormats();
    // One entry for each format that can be written, then the separator and the clipboard command.
    ASSERT_EQ(menu->CountItems(), formats + 2);
    for (int32_t i = 0; i < formats; ++i) {
        EXPECT_STREQ(menu->LabelAt(i).Buffer(), ImageWriteFormatName(i));
        // The codes follow the order of the formats: the saving tests reach a format by adding its
        // index to the save command.
        EXPECT_EQ(menu->CodeAt(i), 4850 + i);
    }
    EXPECT_TRUE(menu->LabelAt(formats).IsEmpty()) << "a separator";
    EXPECT_STREQ(menu->LabelAt(formats + 1).Buffer(), "Copy To Clipboard");
    EXPECT_EQ(menu->CodeAt(formats + 1), 4802);
    window->DestroyWindow();
}

TEST_F(RenderWindow, AFullRenderGrowsLayerByLayerAndEndsTheLoopOnTheInterfaceThreadWithTheWindowOpen)
{
    KavoDoc doc;
    SlowLayer* second = FillDocument(doc);
    auto* first = static_cast<SlowLayer*>(doc.Layer(0));
    RenderWnd* window = nullptr;
    RenderView* view = nullptr;

    // Between the layers the view shows the first square and not yet the second.
    InterfaceAction between;
    bool checked = false;
    uint32_t redShown = 0, greenShown = 0;
    int32_t repaints = 0;
    // Starts as the opposite of what is expected, so an action that never ran shows up as a
    // failure.
    bool popupEnabled = true;
    std::thread::id checkedOn;
    between.fAction = [&] {
        checked = true;
        checkedOn = std::this_thread::get_id();
        redShown = Pixel(view->Image(), 5, 5);
        greenShown = Pixel(view->Image(), 15, 5);
        repaints = view->Repaints();
        popupEnabled = window->Layer()->Popup()->IsEnabled();
        The<Gate>().Open();
    };
    The<Gate>().Close();
    // The first layer is finished when this runs and the second has not painted yet. The thread
    // stays there until the action has looked at the view on the interface thread and opened the
    // gate.
    second->fOnBegin = [&] {
        between.Post();
        The<Gate>().Wait();
    };
    window = new RenderWnd(&doc, true, nullptr);
    EXPECT_EQ(TitleOf(window), "Render...");
    view = window->View();
    // Set after the window and view pointers, since this number is what lets Post deliver the
    // action that uses both.
    between.fWindowId = window->NativeId();
    const int32_t result = RenderToEnd(window);

    EXPECT_TRUE(checked);
    EXPECT_EQ(checkedOn, std::this_thread::get_id());
    EXPECT_EQ(redShown, Packed(kRed)) << "the first layer was handed over";
    // An alpha of zero means that nothing has been painted at this pixel.
    EXPECT_EQ(greenShown >> 24, 0u) << "the second was not drawn yet";
    EXPECT_GE(repaints, 1) << "the view repainted between the steps";
    EXPECT_FALSE(popupEnabled);

    EXPECT_EQ(result, -1006);
    ASSERT_TRUE(QV_Wnd::IsLiveWindow(window)) << "the window stays open";
    EXPECT_TRUE(window->IsDone());
    EXPECT_FALSE(view->IsRendering());
    EXPECT_EQ(gBeeps, 1);
    EXPECT_EQ(TitleOf(window), "Render...done!");
    EXPECT_TRUE(window->Layer()->Popup()->IsEnabled());
    EXPECT_EQ(Pixel(view->Image(), 15, 5), Packed(kGreen)) << "the final picture is shown";
    EXPECT_EQ(Pixel(view->Image(), 30, 20) >> 24, 0u) << "the rest stays transparent";

    const SeenSettings& seen = first->fSeen;
    EXPECT_TRUE(seen.nonPremultiplied);
    EXPECT_TRUE(seen.antialias);
    EXPECT_TRUE(seen.shapeEffects);
    EXPECT_TRUE(seen.layerEffects);
    EXPECT_TRUE(seen.extraSmooth);
    EXPECT_TRUE(seen.spareImage);
    EXPECT_EQ(seen.startFrame, 3);
    EXPECT_EQ(seen.endFrame, 3);
    // The layer noted its priority on the render thread; here it is compared with that of the
    // interface thread.
    EXPECT_EQ(seen.priority, Platform::CurrentThreadPriority()) << "normal priority";
    window->DestroyWindow();
}

TEST_F(RenderWindow, AQuickPreviewLeavesOutEffectsAndExtraSmoothImagesAndLendsNoScratchImage)
{
    KavoDoc doc;
    FillDocument(doc);
    auto* first = static_cast<SlowLayer*>(doc.Layer(0));
    auto* window = new RenderWnd(&doc, false, nullptr);
    EXPECT_EQ(TitleOf(window), "Preview...");
    EXPECT_EQ(RenderToEnd(window), -1006);
    EXPECT_EQ(TitleOf(window), "Preview...done!");
    EXPECT_EQ(gBeeps, 1);
    const SeenSettings& seen = first->fSeen;
    // These two matter for the rest: every flag starts as false, so only a true one shows that the
    // layer ran and that the false ones below were really read from the settings.
    EXPECT_TRUE(seen.nonPremultiplied);
    EXPECT_TRUE(seen.antialias);
    EXPECT_FALSE(seen.shapeEffects);
    EXPECT_FALSE(seen.layerEffects);
    EXPECT_FALSE(seen.extraSmooth);
    EXPECT_FALSE(seen.spareImage);
    window->DestroyWindow();
}

TEST_F(RenderWindow, TheLoopEndsOnceTheWindowsMutexHeldWhileTheRenderFinishedIsReleased)
{
    KavoDoc doc;
    SlowLayer* second = FillDocument(doc);
    RenderWnd* window = nullptr;
    RenderView* view = nullptr;
    std::atomic<bool> locked { false };
    std::atomic<bool> doneWhileHeld { false };
    std::thread holder;
    // Tells the holder that the loop has returned by itself, so that it does not post the
    // emergency stop.
    std::atomic<bool> ended { false };
    InterfaceAction stop;
    // Ends the loop with 0 and not -1006, so a loop that had to be stopped this way fails the
    // check of the result.
    stop.fAction = [&] { window->EndModal(false, 0); };
    InterfaceAction hold;
    hold.fAction = [&] {
        // Another thread takes the window's mutex and keeps it until the render has ended.
        holder = std::thread([&] {
            // The mutex is taken before the gate opens. The other way round, the render could
            // finish before anyone held the mutex, and the test would prove nothing.
            window->Lock();
            locked = true;
            The<Gate>().Open();
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!view->IsDone() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Read while the mutex is still held; after the release it would no longer show that
            // the render ended without it.
            doneWhileHeld = view->IsDone();
            // Longer than a last wait of the thread for the mutex could last.
            std::this_thread::sleep_for(std::chrono::milliseconds(5500));
            window->ReleaseLock();
            // A loop that would never end fails the test instead of hanging it.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!ended && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!ended)
                stop.Post();
        });
    };
    The<Gate>().Close();
    second->fOnBegin = [&] {
        hold.Post();
        The<Gate>().Wait();
    };
    window = new RenderWnd(&doc, true, nullptr);
    view = window->View();
    hold.fWindowId = stop.fWindowId = window->NativeId();
    const int32_t result = RenderToEnd(window);
    ended = true;
    // The holder uses this test's locals by reference, so it must be finished before they go. The
    // join also makes its last writes visible to the checks below.
    holder.join();
    EXPECT_TRUE(locked);
    EXPECT_TRUE(doneWhileHeld) << "the thread ends without the window's mutex";
    EXPECT_EQ(result, -1006);
    EXPECT_EQ(TitleOf(window), "Render...done!");
    EXPECT_EQ(gBeeps, 1);
    window->DestroyWindow();
}

TEST_F(RenderWindow, SavingAsksWhereWithoutAPathKeepsPngAlphaAndPutsOtherFormatsOnTheBackground)
{
    KavoDoc doc;
    FillDocument(doc);
    doc.SetPath((fRoot + "/docs/scene.velm").c_str());
    RenderWnd* window = Rendered(doc);

    window->SendWhat(RenderWnd::kSaveCommand + PngFormatIndex);
    ASSERT_EQ(Dialogs().requests.size(), 1u);
    const Platform::FileDialogRequest& request = Dialogs().requests[0];
    EXPECT_EQ(request.kind, Platform::FILE_DIALOG_SAVE);
    EXPECT_EQ(request.title, "Save As");
    EXPECT_EQ(request.fileName, "Untitled.png");
    EXPECT_EQ(request.initialFolder, fRoot + "/docs");

    // The window keeps the folder, not the document, which may go.
    doc.SetPath("");
    // The answer must be queued before the command, because the file is looked for as soon as
    // SendWhat returns, with no event loop in between.
    Dialogs().answers.push_back(Out("chosen.jpg"));
    window->SendWhat(RenderWnd::kSaveCommand + JpegFormatIndex);
    ASSERT_EQ(Dialogs().requests.size(), 2u);
    EXPECT_EQ(Dialogs().requests[1].fileName, "Untitled.jpg");
    EXPECT_EQ(Dialogs().requests[1].initialFolder, fRoot + "/docs");
    EXPECT_TRUE(fs::exists(Out("chosen.jpg"))) << "the dialog sent the command again with the path";

    // A command that already carries a path is saved at once, without a dialog.
    QV_Message png(RenderWnd::kSaveCommand + PngFormatIndex);
    png.Set("path", Out("frame.png").c_str());
    window->DispatchMessage(&png);
    EXPECT_EQ(window->SaveResult(), 0);
    QV_BaseImage read;
    ASSERT_EQ(LoadImageFile(Out("frame.png").c_str(), read, 0, false), 0);
    EXPECT_EQ(Pixel(read, 30, 20) >> 24, 0u) << "transparent where nothing was drawn";
    // PNG loses nothing, so the pixel must match exactly; the JPEG below is compared with a
    // tolerance.
    EXPECT_EQ(Pixel(read, 5, 5), Packed(kRed));

    QV_Message jpeg(RenderWnd::kSaveCommand + JpegFormatIndex);
    jpeg.Set("path", Out("frame.jpg").c_str());
    window->DispatchMessage(&jpeg);
    EXPECT_EQ(window->SaveResult(), 0);
    ASSERT_EQ(LoadImageFile(Out("frame.jpg").c_str(), read, 0, false), 0);
    EXPECT_TRUE(Near(Pixel(read, 30, 20), Packed(kBack))) << "the background colour";
    EXPECT_TRUE(Near(Pixel(read, 5, 5), Packed(kRed)));
    // Quality 95: the same bytes as the composite saved so.
    QV_BaseImage flat;
    Composite(*window, flat);
    ASSERT_EQ(SaveImageFile(flat, Out("expected.jpg").c_str(), JpegFormatIndex, 95), 0);
    // Equal bytes settle the background, the picture and the quality at once, which the two
    // sampled pixels could not.
    EXPECT_EQ(test::ReadFile(Out("frame.jpg")), test::ReadFile(Out("expected.jpg")));
    EXPECT_TRUE(Alerts().shown.empty());
    window->DestroyWindow();
}

TEST_F(RenderWindow, AFailedSaveIsToldWithTheFileNameAndTheOldFileStays)
{
    KavoDoc doc;
    FillDocument(doc);
    RenderWnd* window = Rendered(doc);
    test::WriteFile(Out("kept.png"), "the old picture");
    // The codec writes beside the file first: a folder in that place makes writing fail.
    fs::create_directories(Out("kept.png.tmp"));
    const struct {
        std::string path;
        int32_t format;
    } cases[] = { { Out("kept.png"), PngFormatIndex }, { Out("missing/frame.bmp"), BmpFormatIndex } };
    for (const auto& c : cases) {
        // Cleared for each case, so the count of one below belongs to this save alone.
        Alerts().shown.clear();
        QV_Message save(RenderWnd::kSaveCommand + c.format);
        save.Set("path", c.path.c_str());
        window->DispatchMessage(&save);
        EXPECT_LT(window->SaveResult(), 0) << c.path;
        ASSERT_EQ(Alerts().shown.size(), 1u) << c.path;
        EXPECT_EQ(Alerts().shown[0].message, "The image could not be saved.");
        // Only the last part of the path is shown: for missing/frame.bmp that is frame.bmp.
        EXPECT_EQ(Alerts().shown[0].detail, fs::path(c.path).filename().string());
    }
    EXPECT_EQ(test::ReadFile(Out("kept.png")), "the old picture");
    window->DestroyWindow();
}

TEST_F(RenderWindow, CopyToClipboardPutsTheRenderOverTheBackgroundThere)
{
    KavoDoc doc;
    FillDocument(doc);
    RenderWnd* window = Rendered(doc);
    window->SendWhat(RenderWnd::kCopyToClipboard);

    QV_PlatformImage expected;
    Composite(*window, expected);
    std::vector<uint8_t> record;
    ASSERT_TRUE(Platform::GetClipboardImage(&record));
    // Rows are counted by the section's width, which need not equal the picture's; 30 is the
    // height from FillDocument. With a section 40 wide this gives 40 * 4 * 30 = 4800 bytes, and a
    // record of 4840 with the 40 bytes in front.
    const size_t rows = static_cast<size_t>(expected.SectionWidth()) * 4 * 30;
    ASSERT_EQ(record.size(), 40 + rows);
    EXPECT_EQ(std::memcmp(record.data() + 40, expected.SectionBits(), rows), 0);
    EXPECT_TRUE(Near(Pixel(expected, 30, 20), Packed(kBack), 0)) << "the composite is opaque there";
    window->DestroyWindow();
}

// The view is 80 x 60 and the picture 200 x 100, so it starts at (80 - 200) / 2 = -60 and (60 -
// 100) / 2 = -20. Offsets stay between -120 and 0 across and between -40 and 0 down; outside that
// range a gap would show at an edge.
TEST(RenderViewDrag, ALargerPictureStartsCentredAndDragsWithoutAGapASmallerOneSitsTopLeft)
{
    KavoDoc doc;
    doc.SetShape(200, 100);
    RenderView view(&doc, true, QV_Rect(0, 0, 79, 59));
    EXPECT_EQ(view.fHorizontalOffset, -60);
    EXPECT_EQ(view.fVerticalOffset, -20);
    const struct {
        int32_t dx, dy;
        int32_t horizontal, vertical;
    } drags[] = { { 5, 6, -55, -14 }, { 500, 500, 0, 0 }, { -1000, -1000, 80 - 200, 60 - 100 }, { 10, 0, -110, -40 } };
    for (const auto& drag : drags) {
        view.MouseDown(10, 10, 1, 0, nullptr);
        view.MouseMoved(10 + drag.dx, 10 + drag.dy, 0, nullptr);
        view.MouseUp(10 + drag.dx, 10 + drag.dy, 1, 0, nullptr);
        EXPECT_EQ(view.fHorizontalOffset, drag.horizontal) << drag.dx;
        EXPECT_EQ(view.fVerticalOffset, drag.vertical) << drag.dy;
    }
    // The button is up, so this move must leave the offset of the last drag alone.
    view.MouseMoved(0, 0, 0, nullptr);
    EXPECT_EQ(view.fHorizontalOffset, -110) << "no drag after the release";

    KavoDoc small;
    small.SetShape(30, 20);
    RenderView top(&small, true, QV_Rect(0, 0, 79, 59));
    EXPECT_EQ(top.fHorizontalOffset, 0);
    EXPECT_EQ(top.fVerticalOffset, 0);
    top.MouseDown(10, 10, 1, 0, nullptr);
    top.MouseMoved(40, 30, 0, nullptr);
    EXPECT_EQ(top.fHorizontalOffset, 0);
    EXPECT_EQ(top.fVerticalOffset, 0);
}

TEST_F(RenderWindow, ADraggedPictureFillsTheViewToItsEdges)
{
    KavoDoc doc;
    doc.SetShape(2000, 1500);
    doc.SetBackCol(kBack);
    RenderWnd* window = Rendered(doc);
    RenderView* view = window->View();
    // Each move is longer than the picture is wide or high, so the first runs into the top left
    // limit and the second into the bottom right one, whatever size the view was given.
    for (const QV_Point& move : { QV_Point(3000, 3000), QV_Point(-3000, -3000) }) {
        view->MouseDown(100, 100, 1, 0, nullptr);
        view->MouseMoved(100 + move.x, 100 + move.y, 0, nullptr);
        view->MouseUp(100 + move.x, 100 + move.y, 1, 0, nullptr);
        EXPECT_LE(view->fHorizontalOffset, 0);
        EXPECT_GE(view->fHorizontalOffset, view->Width() - 2000);
        EXPECT_LE(view->fVerticalOffset, 0);
        EXPECT_GE(view->fVerticalOffset, view->Height() - 1500);
    }
    window->DestroyWindow();
}

TEST_F(RenderWindow, EscapeWaitsForTheRenderThenDestroysTheWindow)
{
    KavoDoc doc;
    SlowLayer* second = FillDocument(doc);
    RenderWnd* window = nullptr;
    InterfaceAction press;
    bool aliveAfterEscape = false;
    press.fAction = [&] {
        Press(window, Platform::PLATFORM_KEY_ESCAPE);
        // Noted before the gate opens, while the render cannot have finished yet. The test asks by
        // pointer value, so the question is valid even for a window that is gone.
        aliveAfterEscape = QV_Wnd::IsLiveWindow(window);
        The<Gate>().Open();
    };
    The<Gate>().Close();
    second->fOnBegin = [&] {
        press.Post();
        The<Gate>().Wait();
    };
    window = new RenderWnd(&doc, true, nullptr);
    press.fWindowId = window->NativeId();
    EXPECT_EQ(RenderToEnd(window), -1006);
    EXPECT_TRUE(aliveAfterEscape) << "ignored while the loop runs";
    ASSERT_TRUE(QV_Wnd::IsLiveWindow(window));
    // The same key as before; only the end of the render makes the difference.
    Press(window, Platform::PLATFORM_KEY_ESCAPE);
    EXPECT_FALSE(QV_Wnd::IsLiveWindow(window));
}

TEST_F(RenderWindow, ClosingWhileRenderingStopsPromptlyEndsTheLoopAndDestroysTheWindow)
{
    KavoDoc doc;
    SlowLayer* second = FillDocument(doc);
    // About twenty seconds of steps.
    second->fItems = 1000;
    second->fItemMilliseconds = 20;
    RenderWnd* window = nullptr;
    InterfaceAction close;
    std::chrono::steady_clock::time_point closed;
    close.fAction = [&] {
        closed = std::chrono::steady_clock::now();
        SendNative(window, Platform::NATIVE_CLOSE);
    };
    // This hook does not wait at the gate. A thread held there could not stop promptly, and the
    // two-second limit below would measure the gate instead of the window.
    second->fOnBegin = [&] { close.Post(); };
    window = new RenderWnd(&doc, true, nullptr);
    close.fWindowId = window->NativeId();
    const int32_t result = window->RunModal();
    const auto took = std::chrono::steady_clock::now() - closed;
    // Far below the twenty seconds of a full render, so the thread must have stopped between
    // items.
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_EQ(result, -1006);
    EXPECT_FALSE(QV_Wnd::IsLiveWindow(window));
    // The result is the same as for a finished render; the missing beep is what tells the two
    // apart.
    EXPECT_EQ(gBeeps, 0) << "a stopped render is not done";
}

namespace {

class RenderFromMainWindow : public test::MainWindowRun {};

} // namespace

TEST_F(RenderFromMainWindow, TheCanvasesDrawNothingWhileTheThreadRendersAndClosingIsTold)
{
    // The fixture does not derive from RenderWindow, so that SetUp does not run and the codecs are
    // registered here.
    RegisterImageCodecs();
    RunApp([](test::TestKavo&, KavoWnd& window) {
        KavoDoc* doc = window.document;
        // An assertion in a lambda leaves only that lambda; the enclosing test goes on.
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(window.mainLayer, nullptr);
        auto* slow = new SlowLayer(kRed, QV_Rect(2, 2, 9, 9));
        doc->AddLayer(slow);
        window.mainLayer->SetViewLayout(1);
        KavoView* canvas = window.mainLayer->fViews[0];
        ASSERT_NE(canvas, nullptr);
        const int32_t redrawsBefore = canvas->fRedraws;
        InterfaceAction repaint;
        int32_t redrawsDuring = -1;
        bool flagDuring = false;
        repaint.fAction = [&] {
            flagDuring = window.renderingDocument;
            // Forced repaints of the main window while the thread draws the document.
            window.SendWhat(1001);
            window.SendWhat(1003);
            SendNative(&window, Platform::NATIVE_PAINT);
            const QV_Rect client = window.ClientRect();
            // The client rectangle includes its last pixel, so right and bottom are one less than
            // the size. This event therefore makes the window one pixel smaller, and the next one
            // restores it: two real changes of size.
            SendNative(&window, Platform::NATIVE_SIZE, client.right, client.bottom);
            SendNative(&window, Platform::NATIVE_SIZE, client.right + 1, client.bottom + 1);
            redrawsDuring = canvas->fRedraws;
            The<Gate>().Open();
        };
        The<Gate>().Close();
        // The render window is created inside the command below, so its number cannot be known
        // here. The main window exists already, and the render's loop dispatches its records too.
        repaint.fWindowId = window.NativeId();
        slow->fOnBegin = [&] {
            repaint.Post();
            The<Gate>().Wait();
        };
        // Returns only when the render's modal loop has ended, so the action has run by the next
        // line.
        window.SendWhat(3119);
        EXPECT_TRUE(flagDuring);
        EXPECT_EQ(redrawsDuring, redrawsBefore) << "no canvas drawing during the render";
        EXPECT_FALSE(window.renderingDocument);
        EXPECT_GT(canvas->fRedraws, redrawsBefore) << "the canvases draw again afterwards";
        ASSERT_EQ(window.renderWindows.CountItems(), 1);
        auto* render = static_cast<RenderWnd*>(window.renderWindows.ItemAt(0));
        EXPECT_TRUE(render->IsDone());

        // Closed while it renders: the main window forgets it and is no longer busy.
        render->DestroyWindow();
        // The same layer is now made slow, so that the second render is still under way when the
        // close arrives.
        slow->fItems = 1000;
        slow->fItemMilliseconds = 20;
        InterfaceAction close;
        // Through the main window, whose number the thread knows.
        close.fWindowId = window.NativeId();
        slow->fOnBegin = [&] { close.Post(); };
        close.fAction = [&] {
            // Exactly one again: the window of the first render left the list when it was
            // destroyed.
            ASSERT_EQ(window.renderWindows.CountItems(), 1);
            SendNative(static_cast<QV_Wnd*>(window.renderWindows.ItemAt(0)), Platform::NATIVE_CLOSE);
        };
        window.SendWhat(3119);
        EXPECT_EQ(window.renderWindows.CountItems(), 0) << "WindowClosed";
        EXPECT_FALSE(window.busy);
        EXPECT_FALSE(window.renderingDocument);
    });
}
