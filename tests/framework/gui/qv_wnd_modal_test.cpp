// The modal loop: the owner disabled and its mutex released for a worker, the result of
// EndModal, destruction at the end, close requests, and the quit message.
#include "tests/framework/gui/windowtestsupport.h"

#include "framework/gui/eventcodes.h"
#include "platform/windows/platform_window.h"
#include "tests/support/test_files.h"

#include <atomic>

using namespace windowtest;

namespace {

// A handler that ends the modal loop of its window when a record reaches it.
class Ender : public QV_Handler {
public:
    // The window is kept as a bare pointer, so an Ender must not get a record after its window has
    // been destroyed.
    Ender(QV_Wnd* window, bool destroy, int32_t result) : fWindow(window), fDestroy(destroy), fResult(result) {}
    // RunModal delivers the record, so this call ends the very loop it is running inside. The
    // record's content is ignored; the flag and the result were fixed at construction.
    void HandleMessage(QV_Message*) override { fWindow->EndModal(fDestroy, fResult); }
    QV_Wnd* fWindow;
    bool fDestroy;
    int32_t fResult;
};

// Allows closing at any time, where the base refuses while its modal loop runs. With it, a close
// request alone is enough to end RunModal.
class ClosableDialog : public QV_Wnd {
public:
    explicit ClosableDialog(QV_Wnd* owner) : QV_Wnd(2, "Dialog", false, owner, QV_Rect(10, 10, 109, 59)) {}
    bool CanClose() override { return true; }
};

} // namespace

using ModalLoop = WindowTest;

TEST_F(ModalLoop, TheOwnerIsDisabledAndReleasedForAWorkerUntilEndModal)
{
    QV_Wnd* owner = MakeWindow();
    owner->AddLayer(new ProbeLayer(&fLog, "main", QV_Rect(0, 0, 199, 149)));
    QV_Wnd* dialog = MakeWindow(2, owner);
    dialog->AddLayer(new ProbeLayer(&fLog, "dialog", QV_Rect(0, 0, 199, 149)));
    Ender ender(dialog, true, 42);
    // The ids are read before the worker starts, so the worker can address its event and its
    // record by number without going through the dialog pointer.
    const uint32_t dialogId = Platform::NativeWindowId(dialog->NativeHandle());
    const uint32_t ownerId = Platform::NativeWindowId(owner->NativeHandle());

    // As inside one of the owner's messages: the user-interface thread holds its mutex once.
    owner->Lock();
    // Atomic because the worker writes the flags while this thread is busy in RunModal.
    std::atomic<bool> workerHadTheLock(false);
    std::atomic<bool> ownerDisabled(false);
    std::thread worker([&] {
        // Blocks until RunModal lets go of the owner's mutex, which this thread took above. If the
        // loop kept it, the end record would never be posted and the test would hang instead of
        // failing.
        owner->Lock();
        workerHadTheLock = true;
        ownerDisabled = !Platform::NativeWindowEnabled(owner->NativeHandle());
        // Given back before the dialog is told to end, because RunModal has to take the mutex
        // again before it returns.
        owner->ReleaseLock();
        // Input to the disabled owner is dropped; then the dialog is told to end.
        Platform::NativeEvent press;
        press.kind = Platform::NATIVE_MOUSE_DOWN;
        press.window = ownerId;
        press.button = 1;
        // Injected ahead of the end record, so the press is met while the owner is still disabled.
        Platform::InjectNativeEvent(press);
        QV_Message* end = new QV_Message(1);
        // The "handler" entry names the receiver; without one the record would go to the window
        // itself.
        end->SetPtr("handler", &ender);
        Platform::PostRecord(end, dialogId);
    });
    fLog.clear();
    const int32_t result = dialog->RunModal();
    // The join comes before the flags are read and before they and the Ender leave scope, since
    // the worker refers to all of them.
    worker.join();
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(workerHadTheLock);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(owner->IsLockedByCurrentThread()) << "the owner's mutex is taken back";
    EXPECT_TRUE(Platform::NativeWindowEnabled(owner->NativeHandle()));
    EXPECT_FALSE(QV_Wnd::IsLiveWindow(dialog)) << "destroyed as EndModal asked";
    // Set-up calls were cleared before the loop, so an entry from "main" can only come from the
    // time the dialog was running.
    for (const Call& call : fLog)
        EXPECT_NE(call.layer, "main") << "the disabled owner got " << call.what;
    // Balances the single Lock taken before the worker started.
    owner->ReleaseLock();
}

TEST_F(ModalLoop, AWindowKeptByEndModalStaysAndAnUnownedLoopRunsToo)
{
    QV_Wnd* dialog = MakeWindow(2);
    Ender ender(dialog, false, 7);
    QV_Message* end = new QV_Message(1);
    end->SetPtr("handler", &ender);
    // The record is posted before the loop starts and waits in the queue, so no second thread is
    // needed to end it.
    ASSERT_TRUE(Platform::PostRecord(end, Platform::NativeWindowId(dialog->NativeHandle())));
    EXPECT_EQ(dialog->RunModal(), 7);
    EXPECT_TRUE(QV_Wnd::IsLiveWindow(dialog));
    EXPECT_FALSE(dialog->IsModalRunning());
}

TEST_F(ModalLoop, ACloseRequestEndsTheLoopWithCancelOnlyWhenCanCloseAllowsIt)
{
    QV_Wnd* owner = MakeWindow();
    // The base refuses to close while its loop runs: the request changes nothing.
    QV_Wnd* plain = MakeWindow(2, owner);
    Ender ender(plain, true, 5);
    Platform::NativeEvent close;
    close.kind = Platform::NATIVE_CLOSE;
    close.window = Platform::NativeWindowId(plain->NativeHandle());
    // Queued ahead of the end record. Had the request been accepted, RunModal would return
    // kModalCancelled and not the 5 of the Ender.
    ASSERT_TRUE(Platform::InjectNativeEvent(close));
    QV_Message* end = new QV_Message(1);
    end->SetPtr("handler", &ender);
    ASSERT_TRUE(Platform::PostRecord(end, close.window));
    EXPECT_EQ(plain->RunModal(), 5);

    // No end record is posted for this dialog: only the close request can end its loop.
    ClosableDialog* dialog = new ClosableDialog(owner);
    // The event is used again and still carries the id of the first dialog, which its Ender
    // destroyed.
    close.window = Platform::NativeWindowId(dialog->NativeHandle());
    ASSERT_TRUE(Platform::InjectNativeEvent(close));
    EXPECT_EQ(dialog->RunModal(), kModalCancelled);
    EXPECT_FALSE(QV_Wnd::IsLiveWindow(dialog));
}

TEST_F(ModalLoop, ALayerAboveTheBottomBlocksClosingUnlessItIsAPopup)
{
    QV_Wnd* window = MakeWindow();
    ProbeLayer* content = new ProbeLayer(&fLog, "content", QV_Rect(0, 0, 199, 149));
    window->AddLayer(content);
    EXPECT_TRUE(window->CanClose()) << "the bottom layer never blocks";
    ProbeLayer* menu = new ProbeLayer(&fLog, "menu", QV_Rect(0, 0, 9, 9));
    // The popup is set up not to block, while the sheet below keeps the defaults of ProbeLayer and
    // does block.
    menu->fBlocksClose = false;
    menu->fPopup = true;
    window->AddLayer(menu);
    EXPECT_TRUE(window->CanClose());
    ProbeLayer* sheet = new ProbeLayer(&fLog, "sheet", QV_Rect(0, 0, 9, 9));
    window->AddLayer(sheet);
    EXPECT_FALSE(window->CanClose());
    Platform::NativeEvent close;
    close.kind = Platform::NATIVE_CLOSE;
    // Handed straight to the window, so the outcome can be checked on the next line without
    // running a loop.
    window->WindowProcedure(close);
    ASSERT_TRUE(QV_Wnd::IsLiveWindow(window));
    // Removal detaches the layer without deleting it, which leaves the sheet for the test to free.
    window->RemoveLayer(sheet);
    delete sheet;
    window->WindowProcedure(close);
    EXPECT_FALSE(QV_Wnd::IsLiveWindow(window)) << "closed, and the popup left to its opener";
    // The popup outlives the window and must no longer point to it; the test then frees it.
    EXPECT_EQ(menu->Window(), nullptr);
    delete menu;
}

TEST_F(ModalLoop, TheQuitMessageEndsTheLoopAndStaysForTheOuterLoop)
{
    QV_Wnd* dialog = MakeWindow(2);
    // Posted before RunModal, so the loop finds the message waiting and returns 0 without any
    // EndModal.
    fApp.PostQuit();
    EXPECT_EQ(dialog->RunModal(), 0);
    Platform::Event event;
    ASSERT_TRUE(Platform::EventWaiting());
    int result = 1;
    // GetEvent gives 1 for an ordinary event and 0 for quit, so other events still queued are
    // skipped.
    while (result == 1)
        result = Platform::GetEvent(&event);
    EXPECT_EQ(result, 0) << "the outer loop still sees the quit message";
}

TEST_F(ModalLoop, DestroyingAnOwnerDestroysItsOwnedWindowsFirst)
{
    // Logs its name when destroyed, with a suffix if its owner is still live at that moment. The
    // log thus shows both the order and the state of the owner.
    class Noting : public QV_Wnd {
    public:
        Noting(QV_Wnd* owner, std::vector<std::string>* log, const char* name)
            : QV_Wnd(5, name, false, owner, QV_Rect(0, 0, 99, 99)), fLog(log), fName(name)
        {
        }
        void OnDestroy() override
        {
            fLog->push_back(fName + (Owner() && QV_Wnd::IsLiveWindow(Owner()) ? " (owner alive)" : ""));
        }
        std::vector<std::string>* fLog;
        std::string fName;
    };
    std::vector<std::string> log;
    Noting* main = new Noting(nullptr, &log, "main");
    Noting* palette = new Noting(main, &log, "palette");
    new Noting(palette, &log, "popup");
    // Only the head of the chain main, palette, popup is destroyed; the other two must follow from
    // ownership, the deepest first.
    main->DestroyWindow();
    EXPECT_EQ(log, (std::vector<std::string> { "popup (owner alive)", "palette (owner alive)", "main" }));
    EXPECT_EQ(QV_Wnd::CountWindows(), 0);
}

TEST_F(ModalLoop, AWindowClosedInsideItsOwnMessageIsDeletedWhenTheMessageIsDone)
{
    QV_Wnd* window = MakeWindow();
    ProbeLayer* layer = new ProbeLayer(&fLog, "content", QV_Rect(0, 0, 199, 149));
    // Destroys the window while its WindowProcedure is still on the stack, so the deletion has to
    // wait until that call is done.
    layer->fOnDown = [window](ProbeLayer&) { window->DestroyWindow(); };
    window->AddLayer(layer);
    // The rest of the press still runs on the live window; the sanitizer reports otherwise.
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 10, 10));
    EXPECT_FALSE(QV_Wnd::IsLiveWindow(window));
}

TEST_F(ModalLoop, TheRegisteredFirstTextFieldIsFocusedWhenTheLoopStarts)
{
    // Static because the lambda below has no captures and could not reach an ordinary local. It
    // keeps its contents when the test is repeated in one process, hence the clear.
    static std::vector<void*> sFocused;
    sFocused.clear();
    // Only the address matters: it is the value the callback must be given.
    int field = 0;
    QV_Wnd::SetFirstTextField(&field, [](void* which) { sFocused.push_back(which); });
    QV_Wnd* dialog = MakeWindow(2);
    Ender ender(dialog, true, 3);
    QV_Message* end = new QV_Message(1);
    end->SetPtr("handler", &ender);
    ASSERT_TRUE(QV_Wnd::PostRecord(dialog->NativeId(), end));
    EXPECT_EQ(dialog->RunModal(), 3);
    // The registration is shared by all windows and would otherwise keep the address of a local
    // after the test.
    QV_Wnd::SetFirstTextField(nullptr, nullptr);
    EXPECT_EQ(sFocused, (std::vector<void*> { &field }));
}

TEST(ModalLoopWithoutADisplay, EndsAtOnceAsCancelledAndDeletesTheWindow)
{
    // No window exists yet, so the video system starts afresh and fails on this driver.
    ASSERT_EQ(QV_Wnd::CountWindows(), 0);
    // Set before the dialog is created, because SDL reads the driver name when its video part
    // starts.
    test::ScopedEnv driver("SDL_VIDEODRIVER", "no_such_driver");
    bool deleted = false;
    // Reports its own deletion through a flag of the test, since the object cannot be asked once
    // it is gone.
    struct Dialog : ClosableDialog {
        explicit Dialog(bool* deleted) : ClosableDialog(nullptr), fDeleted(deleted) {}
        ~Dialog() override { *fDeleted = true; }
        bool* fDeleted;
    };
    Dialog* dialog = new Dialog(&deleted);
    // The window object exists and is counted, but has no native window behind it.
    ASSERT_EQ(dialog->NativeHandle(), nullptr);
    // Without the guard the loop returned at once and nothing ever deleted the window.
    EXPECT_EQ(dialog->RunModal(), kModalCancelled);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(QV_Wnd::CountWindows(), 0);
}
