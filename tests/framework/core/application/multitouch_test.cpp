// Multi-touch input fed by a fake driver: the event records, the coalescing queue, the worker
// that posts one event at a time, and the run loop's part.
#include "framework/core/application/multitouch.h"

#include "framework/core/application/multitouchdriver.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/application/qv_framework.h"
#include "framework/core/application/qv_handler.h"
#include "framework/core/streams/qv_memstream.h"
#include "framework/core/records/qv_message.h"
#include "platform/windows/platform_events.h"

#include <gtest/gtest.h>
#include "tests/support/test_files.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Platform::TouchFinger;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// The fake driver remembers what was registered; the tests call the callbacks themselves.
struct FakeDriver {
    // Zero means success; a test sets it to another value to make start-up fail.
    int initializeResult = 0;
    int version = 0;
    int quitCalls = 0;
    // The callbacks stay null until the code under test registers them, so a null one shows that
    // start-up never got that far.
    Platform::TouchAttachCallback attach = nullptr;
    Platform::TouchDetachCallback detach = nullptr;
    Platform::TouchFingerCallback fingers = nullptr;
    // One entry per finger registration, repeats included, so attaching a device again makes the
    // list longer.
    std::vector<int> fingerDevices;
} gFake;

int FakeInitialize(int version)
{
    gFake.version = version;
    return gFake.initializeResult;
}
void FakeQuit()
{
    ++gFake.quitCalls;
}
int FakeAttach(Platform::TouchAttachCallback callback, void*)
{
    gFake.attach = callback;
    return 0;
}
int FakeDetach(Platform::TouchDetachCallback callback, void*)
{
    gFake.detach = callback;
    return 0;
}
// The expectations run at each registration: reading must cover the whole surface, with no hit
// rectangle, and use mode 0.
int FakeFingerRead(int deviceId, const Platform::TouchRect* hitRect, int mode, Platform::TouchFingerCallback callback,
                   void*)
{
    EXPECT_EQ(hitRect, nullptr);
    EXPECT_EQ(mode, 0);
    gFake.fingerDevices.push_back(deviceId);
    gFake.fingers = callback;
    return 0;
}
// The entry points multi-touch input never calls are there only so that the driver binds.
int FakeUnused()
{
    return 0;
}
// Stores functions of different signatures under one pointer type; each must be cast back to its
// real signature before it is called.
template <typename Entry>
Platform::TouchEntryPoint Export(const char* name, Entry entry)
{
    return Platform::TouchEntryPoint { name, reinterpret_cast<Platform::TouchProcedure>(entry) };
}
// The table is passed as a bare pointer without a length, so the null pair at the end has to stay
// last.
const Platform::TouchEntryPoint kFakeDriverTable[] = {
    Export("WacomMTInitialize", FakeInitialize),
    Export("WacomMTQuit", FakeQuit),
    Export("WacomMTGetAttachedDeviceIDs", FakeUnused),
    Export("WacomMTGetDeviceCapabilities", FakeUnused),
    Export("WacomMTRegisterAttachCallback", FakeAttach),
    Export("WacomMTRegisterDetachCallback", FakeDetach),
    Export("WacomMTRegisterFingerReadCallback", FakeFingerRead),
    Export("WacomMTRegisterBlobReadCallback", FakeUnused),
    Export("WacomMTRegisterRawReadCallback", FakeUnused),
    Export("WacomMTRegisterFingerReadHWND", FakeUnused),
    Export("WacomMTRegisterBlobReadHWND", FakeUnused),
    Export("WacomMTRegisterRawReadHWND", FakeUnused),
    { nullptr, nullptr },
};
const Platform::TouchEntryPoint* const kFakeDriver = kFakeDriverTable;

const int kDevice = 7;
// The device's logical space runs from (100, 200) over 50 by 25.
const Platform::TouchCapability kCapability = { kDevice, 100.0f, 200.0f, 50.0f, 25.0f };

// The default position lies at 0.2 across and 0.4 down on the test device: (110 - 100) / 50 and
// (210 - 200) / 25. The other fixed values reappear in the test that lists a whole event.
TouchFinger Finger(int id, int state, float x = 110.0f, float y = 210.0f, bool confidence = true)
{
    return TouchFinger { id, x, y, 3.5f, 2.25f, 700, 90.0f, confidence, state };
}

// Calls the registered callback on the test's own thread. The report points into the local vector,
// which is gone once Feed returns, so the receiver has to copy whatever it keeps.
void Feed(std::vector<TouchFinger> fingers, int device = kDevice)
{
    Platform::TouchFingerReport report { device, static_cast<int>(fingers.size()), fingers.data() };
    // A failed assertion leaves only Feed, not the test that called it.
    ASSERT_NE(gFake.fingers, nullptr);
    gFake.fingers(&report, nullptr);
}

// The record's values in order, as its text form lists them, without the address of the
// receiving window.
Pairs ValuesOf(const QV_Message& record)
{
    QV_MemStream stream;
    stream.Open(0);
    record.WriteTo(false, stream);
    stream.Rewind();
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    stream.Read(&text[0], static_cast<int32_t>(text.size()));
    Pairs pairs;
    size_t at = 0;
    // Each round uses four quotation marks, two around the name and two around the value, and goes
    // on behind the last. A quotation mark inside a value would shift all later pairs.
    while ((at = text.find('"', at)) != std::string::npos) {
        size_t nameEnd = text.find('"', at + 1);
        size_t valueStart = text.find('"', nameEnd + 1);
        size_t valueEnd = text.find('"', valueStart + 1);
        std::string name = text.substr(at + 1, nameEnd - at - 1);
        if (name != "handler" && name != "QV_Message_end")
            pairs.emplace_back(name, text.substr(valueStart + 1, valueEnd - valueStart - 1));
        at = valueEnd + 1;
    }
    return pairs;
}

// A missing entry gives an empty string. The text is copied before returning, so it can be taken
// from a temporary record, as in Value(*Receive(), "X_0").
std::string Value(const QV_Message& record, const char* name)
{
    const char* text = "";
    record.GetString(name, text);
    return text;
}

class MultiTouch : public ::testing::Test {
protected:
    void SetUp() override
    {
        gFake = FakeDriver();
        // These tests run without an application, so the fixture opens the queue itself, before
        // the worker can post to it.
        ASSERT_TRUE(Platform::OpenEventQueue());
        SetMultiTouchDriverSource(kFakeDriver);
        // The target comes first: a worker without one sleeps a whole second.
        MultiTouchTarget = &fWindow;
        ASSERT_TRUE(StartMultiTouch());
        ASSERT_NE(gFake.attach, nullptr);
        // Plays the driver reporting the device; without this its reports would be ignored as
        // coming from an unknown one.
        gFake.attach(kCapability, nullptr);
    }

    // The order matters. Without a target no new events are made, and once the worker has stopped
    // nothing more is posted, so the loop below really empties the queue before it closes.
    void TearDown() override
    {
        MultiTouchTarget = nullptr;
        StopMultiTouch();
        // The queue holds bare pointers, so records nobody received must be deleted here.
        while (void* record = Platform::TakeQueuedRecord())
            delete static_cast<QV_Message*>(record);
        Platform::CloseEventQueue();
        SetMultiTouchDriverSource(nullptr);
    }

    // Takes the next posted event as the run loop would, and lets the worker post the next.
    std::unique_ptr<QV_Message> Receive()
    {
        // The limit only makes a broken worker fail the test instead of hanging it; normally the
        // wait ends after a few milliseconds.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Platform::EventWaiting()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "no event arrived";
                // An empty record rather than null, because callers dereference the result without
                // checking it.
                return std::make_unique<QV_Message>();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Platform::Event event {};
        EXPECT_EQ(Platform::GetEvent(&event), 1);
        // Takes ownership: whoever takes an event out of the queue has to delete its record.
        std::unique_ptr<QV_Message> record(static_cast<QV_Message*>(event.record));
        EXPECT_TRUE(IsMultiTouchEvent(*record));
        EXPECT_EQ(record->GetPtr("handler"), static_cast<void*>(&fWindow));
        // The flag is still set when the event arrives. Clearing it is what the run loop does
        // after handling, and until then the worker posts nothing further.
        EXPECT_TRUE(MultiTouchPending);
        MultiTouchPending = false;
        return record;
    }

    // As a busy window does: the worker posts nothing while an event is on its way. The pause
    // lets a pass that began before finish.
    void HoldWorker()
    {
        // No event is really under way, so the test must clear the flag itself before it can
        // receive anything.
        MultiTouchPending = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // Only its address matters in these tests: it is the target, and Receive compares it with the
    // record's "handler" entry.
    QV_Handler fWindow;
};

} // namespace

TEST_F(MultiTouch, StartingInitialisesVersionTwoAndAnAttachedDeviceIsReadFrom)
{
    EXPECT_TRUE(MultiTouchEnabled());
    EXPECT_EQ(gFake.version, 2);
    EXPECT_NE(gFake.detach, nullptr);
    gFake.detach(kDevice, nullptr);
    // Exactly one registration, from the attach in SetUp; detaching does not add another.
    EXPECT_EQ(gFake.fingerDevices, (std::vector<int> { kDevice }));
}

TEST_F(MultiTouch, AnEventListsEachReportedFingerAndThenTheSummaryInOrder)
{
    // The two fingers sit on opposite corners of the device's space: (100, 200) becomes 0, 0 and
    // (150, 225) becomes 1, 1.
    Feed({ Finger(11, Platform::TOUCH_DOWN, 100.0f, 200.0f), Finger(12, Platform::TOUCH_DOWN, 150.0f, 225.0f) });
    std::unique_ptr<QV_Message> event = Receive();
    EXPECT_EQ(event->fWhat, -1014);
    // Compared as an ordered list, so moving an entry fails the test just as changing its value
    // does.
    EXPECT_EQ(ValuesOf(*event), (Pairs {
                                    { "DeviceType", "Wacom Multitouch" },
                                    { "FingerID_0", "11" },
                                    { "X_0", "0.000000" },
                                    { "Y_0", "0.000000" },
                                    { "Width_0", "3.500000" },
                                    { "Height_0", "2.250000" },
                                    { "Sensitivity_0", "700" },
                                    { "Orientation_0", "90.000000" },
                                    { "Confidence_0", "TRUE" },
                                    { "TouchState_0", "1" },
                                    { "FingerID_1", "12" },
                                    { "X_1", "1.000000" },
                                    { "Y_1", "1.000000" },
                                    { "Width_1", "3.500000" },
                                    { "Height_1", "2.250000" },
                                    { "Sensitivity_1", "700" },
                                    { "Orientation_1", "90.000000" },
                                    { "Confidence_1", "TRUE" },
                                    { "TouchState_1", "1" },
                                    { "FingerCount", "2" },
                                    { "FingersTouching", "2" },
                                    { "FingerChange", "TRUE" },
                                    { "MultitouchState", "1" },
                                }));
}

TEST_F(MultiTouch, FingersWithoutConfidenceOrStateAreLeftOutButKeepTheirPlaceInTheNumbering)
{
    // Nothing reported: no event at all.
    Feed({ Finger(1, Platform::TOUCH_DOWN, 110, 210, false) });
    Feed({ Finger(1, Platform::TOUCH_NONE) });
    Feed({ Finger(1, Platform::TOUCH_DOWN), Finger(2, Platform::TOUCH_DOWN, 110, 210, false),
           Finger(3, Platform::TOUCH_DOWN) });
    // The first event to arrive already belongs to the third report, which shows that the two
    // before it made none.
    std::unique_ptr<QV_Message> event = Receive();
    EXPECT_EQ(Value(*event, "FingerID_0"), "1");
    EXPECT_FALSE(event->HasKey("FingerID_1"));
    // The third finger keeps index 2 although the second was left out, so a reader cannot simply
    // run from 0 to FingerCount - 1.
    EXPECT_EQ(Value(*event, "FingerID_2"), "3");
    EXPECT_EQ(Value(*event, "FingerCount"), "2");
}

TEST_F(MultiTouch, TheStateRunsOneWhenFingersComeTwoWhileTheyStayAndThreeWhenNoneTouches)
{
    struct Step {
        std::vector<TouchFinger> fingers;
        const char* touching;
        const char* change;
        const char* state;
    };
    // The steps build on each other and must keep their order. The state is 1 only when touching
    // starts from no finger at all: a second finger joining the first is a change, yet the state
    // stays 2.
    const Step steps[] = {
        { { Finger(1, Platform::TOUCH_DOWN) }, "1", "TRUE", "1" },
        { { Finger(1, Platform::TOUCH_HELD) }, "1", "FALSE", "2" },
        { { Finger(1, Platform::TOUCH_HELD), Finger(2, Platform::TOUCH_DOWN) }, "2", "TRUE", "2" },
        { { Finger(1, Platform::TOUCH_UP), Finger(2, Platform::TOUCH_HELD) }, "1", "TRUE", "2" },
        { { Finger(2, Platform::TOUCH_UP) }, "0", "TRUE", "3" },
        { { Finger(3, Platform::TOUCH_DOWN) }, "1", "TRUE", "1" },
    };
    for (const Step& step : steps) {
        Feed(step.fingers);
        // Each event is received before the next report is fed, so no step can be merged with
        // another.
        std::unique_ptr<QV_Message> event = Receive();
        EXPECT_EQ(Value(*event, "FingersTouching"), step.touching);
        EXPECT_EQ(Value(*event, "FingerChange"), step.change);
        EXPECT_EQ(Value(*event, "MultitouchState"), step.state);
    }
    EXPECT_EQ(MultitouchState, 1);
    // A report without fingers makes no event but leaves the state at 3.
    Feed({});
    EXPECT_EQ(MultitouchState, 3);
}

TEST_F(MultiTouch, AWaitingFingerChangeGoesFirstAndTheMovesBeforeItAreDropped)
{
    Feed({ Finger(1, Platform::TOUCH_DOWN, 101) });
    // Takes the press out of the way first, so that only the reports fed while the worker is held
    // are waiting.
    Receive();
    HoldWorker();
    Feed({ Finger(1, Platform::TOUCH_HELD, 102) });
    Feed({ Finger(1, Platform::TOUCH_HELD, 103) });
    // A new finger makes this the finger change. It overtakes the moves at 102 and 103, which are
    // dropped, and arrives as (104 - 100) / 50 = 0.08.
    Feed({ Finger(1, Platform::TOUCH_HELD, 104), Finger(2, Platform::TOUCH_DOWN, 120) });
    Feed({ Finger(1, Platform::TOUCH_HELD, 105), Finger(2, Platform::TOUCH_HELD, 121) });
    MultiTouchPending = false;
    std::unique_ptr<QV_Message> first = Receive();
    EXPECT_EQ(Value(*first, "FingerChange"), "TRUE");
    EXPECT_EQ(Value(*first, "X_0"), "0.080000");
    // Only the move queued after it is left.
    std::unique_ptr<QV_Message> second = Receive();
    EXPECT_EQ(Value(*second, "X_0"), "0.100000");
    // Had an older move been left in the queue, it would arrive here instead of 0.2.
    Feed({ Finger(1, Platform::TOUCH_HELD, 110) });
    EXPECT_EQ(Value(*Receive(), "X_0"), "0.200000");
}

TEST_F(MultiTouch, OfSeveralWaitingMovesOnlyTheNewestReachesTheWindow)
{
    Feed({ Finger(1, Platform::TOUCH_DOWN, 101) });
    Receive();
    HoldWorker();
    // The moves would give 0.04, 0.06 and 0.08; only the last may arrive.
    for (float x : { 102.0f, 103.0f, 104.0f })
        Feed({ Finger(1, Platform::TOUCH_HELD, x) });
    MultiTouchPending = false;
    EXPECT_EQ(Value(*Receive(), "X_0"), "0.080000");
    Feed({ Finger(1, Platform::TOUCH_HELD, 110) });
    EXPECT_EQ(Value(*Receive(), "X_0"), "0.200000");
}

TEST_F(MultiTouch, ReportsOfUnknownDevicesOrWithoutATargetMakeNoEvent)
{
    Feed({ Finger(1, Platform::TOUCH_DOWN, 101) }, kDevice + 1);
    // The target is looked at when a report comes in, so restoring it afterwards does not bring
    // this report back.
    MultiTouchTarget = nullptr;
    Feed({ Finger(1, Platform::TOUCH_DOWN, 102) });
    MultiTouchTarget = &fWindow;
    Feed({ Finger(1, Platform::TOUCH_DOWN, 103) });
    // Only the third report counts: (103 - 100) / 50 = 0.06.
    EXPECT_EQ(Value(*Receive(), "X_0"), "0.060000");
}

TEST_F(MultiTouch, ADeviceAttachedAgainKeepsItsPlaceSoEightDifferentDevicesStillFit)
{
    // Each repeat registers for fingers again, which with the first attach makes 21 registrations,
    // but takes up no further place in the table.
    for (int i = 0; i < 20; ++i)
        gFake.attach(kCapability, nullptr);
    // Eight new devices, 100 to 107, meet seven free places beside device 7, so 107 is turned away
    // and 106 is the last one registered.
    for (int id = 100; id < 108; ++id)
        gFake.attach(Platform::TouchCapability { id, 0.0f, 0.0f, 10.0f, 10.0f }, nullptr);
    // The table holds 8 devices: the 7 new ones fitted, the eighth new one did not.
    EXPECT_EQ(gFake.fingerDevices.size(), 21u + 7u);
    EXPECT_EQ(gFake.fingerDevices.back(), 106);

    Feed({ Finger(1, Platform::TOUCH_DOWN, 5.0f, 5.0f) }, 107);
    Feed({ Finger(1, Platform::TOUCH_DOWN, 5.0f, 5.0f) }, 106);
    std::unique_ptr<QV_Message> event = Receive();
    // Device 106 starts at 0 and is 10 wide, so 5 lies at 0.5.
    EXPECT_EQ(Value(*event, "X_0"), "0.500000");
    // The device that came back still places fingers in its own space.
    Feed({ Finger(1, Platform::TOUCH_HELD, 125.0f, 200.0f) });
    // Here 0.5 comes from (125 - 100) / 50, so the origin and width of device 7 survived the
    // repeated attaching.
    EXPECT_EQ(Value(*Receive(), "X_0"), "0.500000");
}

TEST_F(MultiTouch, ADeviceWithoutASizePlacesFingersAtZero)
{
    // A width of zero and a negative height: neither can be divided by sensibly, so both
    // coordinates are expected to be 0.
    gFake.attach(Platform::TouchCapability { 9, 0.0f, 0.0f, 0.0f, -1.0f }, nullptr);
    Feed({ Finger(1, Platform::TOUCH_DOWN, 5.0f, 5.0f) }, 9);
    std::unique_ptr<QV_Message> event = Receive();
    EXPECT_EQ(Value(*event, "X_0"), "0.000000");
    EXPECT_EQ(Value(*event, "Y_0"), "0.000000");
}

TEST_F(MultiTouch, StoppingQuitsTheDriverDeletesWaitingEventsAndStartingAgainWorks)
{
    // Keeps the worker from posting, so the reports below are still waiting when multi-touch
    // stops.
    HoldWorker();
    for (int i = 0; i < 9; ++i)
        Feed({ Finger(1, i == 0 ? Platform::TOUCH_DOWN : Platform::TOUCH_HELD) });
    StopMultiTouch();
    EXPECT_EQ(gFake.quitCalls, 1);
    EXPECT_FALSE(MultiTouchEnabled());
    // HoldWorker had set the flag; stopping must clear it, or the worker would post nothing after
    // the next start.
    EXPECT_FALSE(MultiTouchPending);
    EXPECT_EQ(gMultiTouchDriver.WacomMTInitialize, nullptr);
    // Stopping twice is harmless.
    StopMultiTouch();
    EXPECT_EQ(gFake.quitCalls, 1);

    // The driver source set in SetUp is still in place, so starting again binds the same fake
    // driver, which then has to report its device anew.
    ASSERT_TRUE(StartMultiTouch());
    gFake.attach(kCapability, nullptr);
    Feed({ Finger(1, Platform::TOUCH_DOWN, 125.0f) });
    EXPECT_EQ(Value(*Receive(), "X_0"), "0.500000");
}

// Does without the fixture, whose SetUp insists on a successful start.
TEST(MultiTouchStart, AFailedInitialisationLeavesMultiTouchOffAndTheDriverUnbound)
{
    gFake = FakeDriver();
    gFake.initializeResult = 1;
    SetMultiTouchDriverSource(kFakeDriver);
    EXPECT_FALSE(StartMultiTouch());
    EXPECT_FALSE(MultiTouchEnabled());
    // Still null: a failed initialisation ends the start before any callback is registered.
    EXPECT_EQ(gFake.attach, nullptr);
    EXPECT_EQ(gMultiTouchDriver.WacomMTInitialize, nullptr);
    StopMultiTouch();
    // A driver that never initialised must not be told to quit.
    EXPECT_EQ(gFake.quitCalls, 0);
    SetMultiTouchDriverSource(nullptr);
}

TEST(MultiTouchStart, TheSystemDriverWithoutATouchDeviceLeavesMultiTouchOff)
{
    // Null selects the system's driver instead of the fake table, so this test expects a machine
    // without a touch device.
    SetMultiTouchDriverSource(nullptr);
    EXPECT_FALSE(StartMultiTouch());
    EXPECT_FALSE(MultiTouchEnabled());
}

TEST(MultiTouchStart, FrameworkStartUpStartsMultiTouchAndShutDownStopsIt)
{
    gFake = FakeDriver();
    // The source has to be set before the framework starts, since that is when the driver is
    // bound.
    SetMultiTouchDriverSource(kFakeDriver);
    StartFramework();
    EXPECT_TRUE(MultiTouchEnabled());
    StopFramework();
    EXPECT_FALSE(MultiTouchEnabled());
    EXPECT_EQ(gFake.quitCalls, 1);
    SetMultiTouchDriverSource(nullptr);
}

// The run loop's part, with a whole application run.
class MultiTouchRunLoop : public ::testing::Test {
protected:
    MultiTouchRunLoop()
    {
        // Runs after the members are initialised, so the temporary root already exists.
        for (const char* folder : { "cfg", "sys", "run", "program" })
            std::filesystem::create_directories(fRoot.Join(folder));
        QV_App::OverrideProgramFolder(fRoot.Join("program").c_str());
    }
    ~MultiTouchRunLoop() override { QV_App::OverrideProgramFolder(""); }

    // Must stay the first member: the ones below build their paths from it, and members are
    // initialised in the order of their declaration.
    test::TempFolder fRoot { "velmo_touch_app" };
    test::ScopedEnv fConfig { "XDG_CONFIG_HOME", fRoot.Join("cfg").c_str() };
    test::ScopedEnv fShared { "XDG_CONFIG_DIRS", fRoot.Join("sys").c_str() };
    test::ScopedEnv fRuntime { "XDG_RUNTIME_DIR", fRoot.Join("run").c_str() };
};

class TouchWindow : public QV_Handler {
public:
    void HandleMessage(QV_Message* message) override
    {
        fStates.push_back(Value(*message, "TouchState_0"));
        // Notes the flag during handling, not afterwards, to show that the loop releases the
        // worker only once the handler has returned.
        fPendingWhileHandling.push_back(MultiTouchPending);
        if (fOnEvent)
            fOnEvent(*this);
    }
    std::vector<std::string> fStates;
    std::vector<bool> fPendingWhileHandling;
    std::function<void(TouchWindow&)> fOnEvent;
};

// Records without a handler reach the application, which then quits.
class TouchApp : public QV_App {
public:
    void Startup(const char*) override
    {
        if (fOnStartup)
            fOnStartup();
    }
    // Lets a test end the loop by posting a record without a handler behind the ones it wants
    // processed.
    void HandleMessage(QV_Message*) override { PostQuit(); }
    std::function<void()> fOnStartup;
};

TEST_F(MultiTouchRunLoop, TheWindowGetsEachEventAndTheNextIsPostedOnlyOnceItWasHandled)
{
    gFake = FakeDriver();
    SetMultiTouchDriverSource(kFakeDriver);
    TouchWindow window;
    {
        TouchApp app;
        // The first event feeds a second report from inside the handler; the second event ends the
        // run.
        window.fOnEvent = [&app](TouchWindow& self) {
            if (self.fStates.size() == 1)
                Feed({ Finger(1, Platform::TOUCH_UP) });
            else
                app.PostQuit();
        };
        app.fOnStartup = [] {
            ASSERT_TRUE(StartMultiTouch());
            gFake.attach(kCapability, nullptr);
            Feed({ Finger(1, Platform::TOUCH_DOWN) });
        };
        // Set before the run, because reports without a target make no event and the callback
        // feeds one at start-up.
        MultiTouchTarget = &window;
        app.Run();
        MultiTouchTarget = nullptr;
        // Stops the worker while the application still exists, so it cannot post into a queue that
        // is being taken down.
        StopMultiTouch();
    }
    SetMultiTouchDriverSource(nullptr);
    // These are the finger's own states: "1" for the finger coming down and "3" for it lifting.
    EXPECT_EQ(window.fStates, (std::vector<std::string> { "1", "3" }));
    EXPECT_EQ(window.fPendingWhileHandling, (std::vector<bool> { true, true }));
    EXPECT_FALSE(MultiTouchPending);
}

TEST_F(MultiTouchRunLoop, AnEventForAWindowThatIsNoLongerTheTargetIsDropped)
{
    TouchWindow former;
    TouchWindow current;
    {
        TouchApp app;
        app.fOnStartup = [&] {
            MultiTouchTarget = &current;
            // Set by hand, as it would be with an event on its way, so the last check can see it
            // being cleared.
            MultiTouchPending = true;
            QV_Message* event = new QV_Message(-1014);
            event->Set("DeviceType", "Wacom Multitouch");
            event->SetPtr("handler", &former);
            ASSERT_TRUE(Platform::PostRecord(event));
            // Queued behind the touch event and without a handler, so it ends the run only after
            // the touch event was dealt with.
            ASSERT_TRUE(Platform::PostRecord(new QV_Message(1)));
        };
        // Another handler's -1014 records from other devices are not multi-touch events.
        QV_Message pen(-1014);
        // The code -1014 alone does not make a multi-touch event; the device type has to match as
        // well.
        pen.Set("DeviceType", "Pen");
        EXPECT_FALSE(IsMultiTouchEvent(pen));
        app.Run();
    }
    MultiTouchTarget = nullptr;
    EXPECT_TRUE(former.fStates.empty());
    EXPECT_TRUE(current.fStates.empty());
    // A dropped event must clear the flag too; otherwise the worker would wait for good and the
    // current target would get nothing.
    EXPECT_FALSE(MultiTouchPending);
}
