// Window timers: ids, intervals, repeated ticks on the test clock, refusals, and ticks whose
// receiver has gone.
#include "tests/framework/gui/windowtestsupport.h"
#include "tests/support/address_reuse.h"

#include <cmath>
#include <limits>

using namespace windowtest;

namespace {

// Keeps the code of each tick, so a test can tell how many came and from which timer.
class TickCounter : public QV_Handler {
public:
    void HandleMessage(QV_Message* message) override { fWhats.push_back(message->fWhat); }
    std::vector<int32_t> fWhats;
};

} // namespace

using WindowTimers = WindowTest;

TEST_F(WindowTimers, AnIdTakenByARunningTimerGivesTheLargestIdPlusOne)
{
    QV_Wnd* window = MakeWindow();
    TickCounter counter;
    EXPECT_EQ(window->StartTimer(1.0f, &counter, 1), 1);
    EXPECT_EQ(window->StartTimer(1.0f, &counter, 2), 2);
    EXPECT_EQ(window->StartTimer(1.0f, &counter, 3), 3);
    window->StopTimer(2);
    // Timers 1 and 3 are running, so the new one gets 3 + 1 = 4; the freed id 2 is not given out
    // again.
    EXPECT_EQ(window->StartTimer(1.0f, &counter, 4), 4);
    window->StopTimer(1);
    window->StopTimer(3);
    window->StopTimer(4);
    // With no timer left running, the ids start at 1 again.
    EXPECT_EQ(window->StartTimer(1.0f, &counter, 5), 1);
    // Ids without a timer are ignored. That includes 0, which StartTimer returns when it refuses.
    window->StopTimer(0);
    window->StopTimer(99);
    EXPECT_EQ(window->CountTimers(), 1);
}

TEST_F(WindowTimers, IntervalsRoundHalfAwayFromZeroAndImpossibleOnesAreRefused)
{
    struct Case {
        float seconds;
        int64_t milliseconds;
    };
    // Seconds become whole milliseconds: 0.0004 gives 0.4 and so 0, while 0.0005 gives 0.5 and so
    // 1. The value -1 marks a refusal, for negative, not-a-number and infinite input and for 3.0e9
    // seconds.
    const Case cases[] = {
        { 0.0004f, 0 }, { 0.0005f, 1 }, { 30.0f, 30000 }, { 0.0015f, 2 }, { 2147483.0f, 2147483000 },
        { -0.001f, -1 }, { 3.0e9f, -1 }, { std::numeric_limits<float>::quiet_NaN(), -1 },
        { std::numeric_limits<float>::infinity(), -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QV_Wnd::TimerInterval(c.seconds), c.milliseconds) << c.seconds;

    QV_Wnd* window = MakeWindow();
    TickCounter counter;
    EXPECT_EQ(window->StartTimer(-1.0f, &counter, 7), 0);
    EXPECT_EQ(window->StartTimer(std::nanf(""), &counter, 7), 0);
    EXPECT_EQ(window->CountTimers(), 0) << "a refused timer leaves no record";
}

TEST_F(WindowTimers, TicksRepeatOnTheClockUntilStopped)
{
    QV_Wnd* window = MakeWindow();
    TickCounter autosave, blink;
    const int32_t save = window->StartTimer(30.0f, &autosave, 1501);
    window->StartTimer(0.5f, &blink, -1004);
    // The nearer of the two timers decides: 500 ms for the blink against 30000 ms for the other.
    EXPECT_EQ(QV_Wnd::MillisecondsUntilNextTick(), 500);
    // The test clock has not moved, so nothing is due yet.
    QV_Wnd::SendDueTicks();
    EXPECT_TRUE(blink.fWhats.empty());
    for (int i = 0; i < 4; ++i) {
        Advance(0.5f);
        QV_Wnd::SendDueTicks();
    }
    EXPECT_EQ(blink.fWhats, (std::vector<int32_t>(4, -1004)));
    EXPECT_TRUE(autosave.fWhats.empty());
    // Brings the clock to 4 * 0.5 + 28 = 30 seconds, when the first timer falls due. The blink has
    // missed many intervals by then.
    Advance(28.0f);
    QV_Wnd::SendDueTicks();
    EXPECT_EQ(autosave.fWhats, (std::vector<int32_t> { 1501 }));
    EXPECT_EQ(blink.fWhats.size(), 5u) << "a loop that fell behind sends one tick, not a burst";
    window->StopTimer(save);
    // Long enough for two more ticks of the stopped timer, which must not come; the blink again
    // gets just one.
    Advance(60.0f);
    QV_Wnd::SendDueTicks();
    EXPECT_EQ(autosave.fWhats.size(), 1u);
    EXPECT_EQ(blink.fWhats.size(), 6u);
    EXPECT_EQ(QV_Wnd::MillisecondsUntilNextTick(), 500) << "the blink counts again from its last tick";
}

TEST_F(WindowTimers, ATickWhoseHandlerHasGoneStopsItsTimer)
{
    QV_Wnd* window = MakeWindow();
    TickCounter* gone = new TickCounter;
    window->StartTimer(0.1f, gone, 9);
    // Deleted while its timer still runs, without StopTimer, so the window has to notice by
    // itself.
    delete gone;
    Advance(0.2f);
    // The address sanitizer reports a tick sent to the freed handler.
    QV_Wnd::SendDueTicks();
    EXPECT_EQ(window->CountTimers(), 0);
    // The value -1 means that no timer is left to wait for.
    EXPECT_EQ(QV_Wnd::MillisecondsUntilNextTick(), -1);
}

TEST_F(WindowTimers, ATickWhoseHandlerHasGoneGoesToNoNewHandlerAtItsAddress)
{
    QV_Wnd* window = MakeWindow();
    TickCounter* gone = new TickCounter;
    window->StartTimer(0.1f, gone, 9);
    // Puts a new handler at the address the timer remembers, so the address alone cannot show that
    // the receiver has gone.
    TickCounter* stranger = test::ReplaceInPlace(gone);
    Advance(0.2f);
    QV_Wnd::SendDueTicks();
    EXPECT_TRUE(stranger->fWhats.empty());
    EXPECT_EQ(window->CountTimers(), 0);
    delete stranger;
}

TEST_F(WindowTimers, ATickMayCloseItsOwnWindowAndTheWindowsTimersStop)
{
    class Closer : public QV_Handler {
    public:
        explicit Closer(QV_Wnd* window) : fWindow(window) {}
        void HandleMessage(QV_Message*) override
        {
            fTicks++;
            // Destroys the window from within the tick it is sending. The handler lives in the
            // test and so outlasts its window.
            fWindow->DestroyWindow();
        }
        QV_Wnd* fWindow;
        int fTicks = 0;
    };
    QV_Wnd* window = MakeWindow();
    Closer closer(window);
    window->StartTimer(0.1f, &closer, 1);
    // Both timers fall due at the same moment. The first tick closes the window, so the second
    // must be dropped, which is why one tick is expected below.
    window->StartTimer(0.1f, &closer, 2);
    Advance(0.1f);
    QV_Wnd::SendDueTicks();
    EXPECT_EQ(closer.fTicks, 1);
    EXPECT_EQ(QV_Wnd::CountWindows(), 0);
    EXPECT_EQ(QV_Wnd::MillisecondsUntilNextTick(), -1);
}

TEST_F(WindowTimers, TheApplicationLoopSendsTicksWithoutAnyOtherEvent)
{
    // The real clock: the loop must wake on its own when the timer is due.
    QV_StopWatch::SetTickSource(nullptr);
    class Quitter : public QV_Handler {
    public:
        void HandleMessage(QV_Message*) override
        {
            // Compared with == so that the quit message is posted once, even if further ticks
            // arrive.
            if (++fTicks == 3)
                gApp->PostQuit();
        }
        int fTicks = 0;
    } quitter;
    QV_Wnd* window = MakeWindow();
    window->StartTimer(0.001f, &quitter, 1);
    int steps = 0;
    // ProcessEvent gives 1 until it meets the quit message. The step limit ends the loop should
    // events keep coming without it.
    while (QV_App::ProcessEvent() == 1 && steps < 100000)
        ++steps;
    EXPECT_EQ(quitter.fTicks, 3);
}
