// Alert without an installed box: recorded with the texts the caller left out marked, and
// answered with the first button; with one installed, handed to it on the user-interface
// thread, and posted there from any other thread.
#include "framework/core/application/alert.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/core/application/qv_app.h"
#include "platform/windows/platform_events.h"
#include "tests/support/worker_call.h"

namespace {

AlertRecord gSeen;
QV_Wnd* gSeenParent = nullptr;

// Returns 1 because an alert without a box answers 0, so the result alone shows which path was
// taken.
int AnswerSecond(const AlertRecord& alert, QV_Wnd* parent)
{
    gSeen = alert;
    gSeenParent = parent;
    return 1;
}

class Alerts : public ::testing::Test {
protected:
    void SetUp() override { ClearRecordedAlerts(); }
    // The handler and the recorded alerts outlive a single test, so both are reset here; otherwise
    // the next test would still be answered by this one's box.
    void TearDown() override
    {
        SetAlertHandler(nullptr);
        ClearRecordedAlerts();
    }
};

} // namespace

TEST_F(Alerts, NullTextsAreMarkedAsNotGivenWhileEmptyOnesCount)
{
    EXPECT_EQ(Alert(nullptr, ALERT_QUESTION, "Line", nullptr, "", "Yes", nullptr, "Cancel"), 0);
    ASSERT_EQ(RecordedAlertCount(), 1);
    const AlertRecord alert = RecordedAlert(0);
    // One entry for each text in argument order: "Line" is 0, the two nulls are 1 and 4, the empty
    // string is 2 and still counts as given, "Yes" is 3 and "Cancel" is 5.
    const bool expected[] = { true, false, true, true, false, true };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(alert.Given(i), expected[i]) << i;
    EXPECT_STREQ(alert.button3.Buffer(), "Cancel");
    EXPECT_EQ(alert.kind, ALERT_QUESTION);
}

TEST_F(Alerts, AnInstalledBoxAnswersInsteadOfTheRecordAndUninstallingRecordsAgain)
{
    // Not a real window: the pointer only has to be non-null and recognisable, and must not be
    // dereferenced.
    QV_Wnd* parent = reinterpret_cast<QV_Wnd*>(&gSeen);
    SetAlertHandler(AnswerSecond);
    EXPECT_EQ(Alert(parent, ALERT_INFORMATION, "A", "B", nullptr, "OK", "Cancel", nullptr), 1);
    EXPECT_EQ(RecordedAlertCount(), 0);
    EXPECT_EQ(gSeenParent, parent);
    EXPECT_STREQ(gSeen.detail.Buffer(), "B");
    EXPECT_FALSE(gSeen.Given(2));
    EXPECT_TRUE(gSeen.Given(4));
    SetAlertHandler(nullptr);
    // Back to the first button, 0, and the count rises from 0 to 1 because the earlier alert went
    // to the box alone.
    EXPECT_EQ(Alert(nullptr, ALERT_INFORMATION, "A", nullptr, nullptr, "OK", nullptr, nullptr), 0);
    EXPECT_EQ(RecordedAlertCount(), 1);
}

namespace {

// What the installed box saw, on whichever thread it was called.
struct Shown {
    std::thread::id thread;
    AlertRecord alert;
    QV_Wnd* parent;
};
// Guards gShown, since the box may be called on a thread other than the one that checks the
// result.
std::mutex gShownMutex;
std::vector<Shown> gShown;

// Returns 2, which differs from the 0 a worker is given, so a test can tell whether the answer
// came from the box or was given without waiting for it.
int NoteShown(const AlertRecord& alert, QV_Wnd* parent)
{
    std::lock_guard<std::mutex> lock(gShownMutex);
    gShown.push_back(Shown { std::this_thread::get_id(), alert, parent });
    return 2;
}

// Hands out a copy made under the lock, so the checks can read it while another thread adds
// entries.
std::vector<Shown> ShownSoFar()
{
    std::lock_guard<std::mutex> lock(gShownMutex);
    return gShown;
}

class AlertsOffTheInterfaceThread : public Alerts {
protected:
    // The handler is installed last, once the records and gShown are empty; the inherited TearDown
    // removes it again.
    void SetUp() override
    {
        Alerts::SetUp();
        gShown.clear();
        SetAlertHandler(NoteShown);
    }

    static int RaiseSaveQuestion(QV_Wnd* parent)
    {
        return Alert(parent, ALERT_QUESTION, "Save?", nullptr, "", "Yes", nullptr, "Cancel");
    }
    // Delivers everything queued, as the application's loop would.
    static void Pump()
    {
        // Asks before each call, so the loop ends as soon as the queue is empty.
        while (Platform::EventWaiting())
            QV_App::ProcessEvent();
    }

    // An address used as a window only for comparison, never to be dereferenced.
    QV_Wnd* fParent = reinterpret_cast<QV_Wnd*>(&gShownMutex);
};

} // namespace

TEST_F(AlertsOffTheInterfaceThread, AWorkerGoesOnWithTheFirstButtonAndTheLoopShowsTheAlertWithoutAParent)
{
    QV_App app;
    ASSERT_TRUE(QV_App::IsInterfaceThread());
    {
        test::WorkerCall worker([this] { return RaiseSaveQuestion(fParent); });
        // The loop has not run yet, so returning here proves that the worker does not wait for the
        // box.
        ASSERT_TRUE(worker.Returned());
        EXPECT_EQ(worker.Answer(), 0);
    }
    EXPECT_TRUE(ShownSoFar().empty()) << "nothing is shown before the loop takes the alert";
    EXPECT_EQ(RecordedAlertCount(), 0);

    // Delivery happens on the thread that pumps, which is why the box must report this thread and
    // not the worker's.
    Pump();
    const std::vector<Shown> shown = ShownSoFar();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].thread, std::this_thread::get_id());
    EXPECT_EQ(shown[0].parent, nullptr) << "the worker's parent may be gone by now";
    EXPECT_EQ(shown[0].alert.kind, ALERT_QUESTION);
    EXPECT_STREQ(shown[0].alert.message.Buffer(), "Save?");
    EXPECT_STREQ(shown[0].alert.button3.Buffer(), "Cancel");
    const bool given[] = { true, false, true, true, false, true };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(shown[0].alert.Given(i), given[i]) << i;

    // On the interface thread itself the box answers in place.
    EXPECT_EQ(RaiseSaveQuestion(fParent), 2);
    // The second entry appears without another Pump, and this time the parent is passed on.
    ASSERT_EQ(ShownSoFar().size(), 2u);
    EXPECT_EQ(ShownSoFar()[1].parent, fParent);
}

TEST_F(AlertsOffTheInterfaceThread, AnAlertTheLoopNeverTookIsFreedWithTheApplication)
{
    {
        // The inner scope destroys the application while the worker's alert is still in the queue.
        QV_App app;
        test::WorkerCall worker([] { return RaiseSaveQuestion(nullptr); });
        ASSERT_TRUE(worker.Returned());
        EXPECT_TRUE(Platform::EventWaiting());
    }
    EXPECT_TRUE(ShownSoFar().empty());
    QV_App next;
    EXPECT_FALSE(Platform::EventWaiting()) << "the next application starts with an empty queue";
}

TEST_F(AlertsOffTheInterfaceThread, WithoutAnApplicationAWorkersAlertIsDroppedAndTheStartingThreadStillShowsItsOwn)
{
    // The case depends on this: with an application present the worker's alert would be queued
    // instead of dropped.
    ASSERT_EQ(gApp, nullptr);
    {
        test::WorkerCall worker([] { return RaiseSaveQuestion(nullptr); });
        ASSERT_TRUE(worker.Returned());
        EXPECT_EQ(worker.Answer(), 0);
    }
    EXPECT_TRUE(ShownSoFar().empty());
    EXPECT_EQ(RecordedAlertCount(), 0) << "dropped, not recorded as if no box were installed";
    EXPECT_EQ(RaiseSaveQuestion(nullptr), 2);
    EXPECT_EQ(ShownSoFar().size(), 1u);
}

TEST_F(AlertsOffTheInterfaceThread, TheInterfaceThreadIsTheOneThatMadeTheApplication)
{
    // Opened here first, so that the worker's application only counts the queue: SDL keeps
    // state it never frees for a thread it did not start that sets the queue up.
    ASSERT_TRUE(Platform::OpenEventQueue());
    // Declared outside the worker because the application must outlive the thread that makes it.
    std::unique_ptr<QV_App> app;
    test::WorkerCall make([&app] {
        app.reset(new QV_App());
        return QV_App::IsInterfaceThread() ? 1 : 0;
    });
    ASSERT_TRUE(make.Returned());
    EXPECT_EQ(make.Answer(), 1);
    EXPECT_FALSE(QV_App::IsInterfaceThread());

    // This thread is now the other one: its alert waits for the application's loop.
    EXPECT_EQ(RaiseSaveQuestion(nullptr), 0);
    EXPECT_TRUE(ShownSoFar().empty());
    std::thread::id loopThread;
    {
        // A further thread takes the queued alert, and the box runs there, on the thread that
        // processes the event.
        test::WorkerCall loop([&loopThread] {
            loopThread = std::this_thread::get_id();
            Pump();
            return 0;
        });
        ASSERT_TRUE(loop.Returned());
    }
    ASSERT_EQ(ShownSoFar().size(), 1u);
    EXPECT_EQ(ShownSoFar()[0].thread, loopThread);

    // The application goes first, while the queue opened at the top of this test is still held;
    // the close below then balances that opening.
    app.reset();
    Platform::CloseEventQueue();
    EXPECT_TRUE(QV_App::IsInterfaceThread()) << "without an application the starting thread counts again";
}
