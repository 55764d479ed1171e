// Binding the multi-touch driver by name: all twelve entry points or none, the unbound
// stand-ins, and the initialisation entry that binds on demand.
#include "framework/core/application/multitouchdriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Platform::TouchEntryPoint;
using Platform::TouchProcedure;

// Every fake counts its calls; each answers a number of its own so that a test can tell which
// one ran.
int gCalls = 0;
// Keeps the version the Initialize fake was last handed. SetUp clears the call count but not this,
// so it means something only after a call in the same test.
int gLastVersion = 0;

// The answer depends on the argument, so it shows which version arrived: 7 gives 21. BlobWindow
// answers a fixed 21 as well, and gLastVersion tells the two apart.
int Initialize(int version)
{
    ++gCalls;
    gLastVersion = version;
    return version * 3;
}
// With no result to return, the raised count is the one trace this fake leaves.
void Quit()
{
    ++gCalls;
}
int AttachedDevices(int*, int)
{
    ++gCalls;
    return 13;
}
int Capabilities(int, Platform::TouchCapability*)
{
    ++gCalls;
    return 14;
}
int Attach(Platform::TouchAttachCallback, void*)
{
    ++gCalls;
    return 15;
}
int Detach(Platform::TouchDetachCallback, void*)
{
    ++gCalls;
    return 16;
}
int FingerRead(int, const Platform::TouchRect*, int, Platform::TouchFingerCallback, void*)
{
    ++gCalls;
    return 17;
}
int BlobRead(int, const Platform::TouchRect*, int, Platform::TouchBlobCallback, void*)
{
    ++gCalls;
    return 18;
}
int RawRead(int, int, Platform::TouchRawCallback, void*)
{
    ++gCalls;
    return 19;
}
int FingerWindow(int, int, Platform::NativeWindow*, int)
{
    ++gCalls;
    return 20;
}
int BlobWindow(int, int, Platform::NativeWindow*, int)
{
    ++gCalls;
    return 21;
}
int RawWindow(int, int, Platform::NativeWindow*, int)
{
    ++gCalls;
    return 22;
}

// Brings twelve different signatures to one pointer type so that they fit one table and can be
// compared. The result is for storing and comparing; a call has to go through the entry's own type
// again.
template <typename Entry>
TouchProcedure P(Entry entry)
{
    return reinterpret_cast<TouchProcedure>(entry);
}

// In the driver's order.
const std::vector<TouchEntryPoint> kAllTwelve = {
    { "WacomMTInitialize", P(Initialize) },
    { "WacomMTQuit", P(Quit) },
    { "WacomMTGetAttachedDeviceIDs", P(AttachedDevices) },
    { "WacomMTGetDeviceCapabilities", P(Capabilities) },
    { "WacomMTRegisterAttachCallback", P(Attach) },
    { "WacomMTRegisterDetachCallback", P(Detach) },
    { "WacomMTRegisterFingerReadCallback", P(FingerRead) },
    { "WacomMTRegisterBlobReadCallback", P(BlobRead) },
    { "WacomMTRegisterRawReadCallback", P(RawRead) },
    { "WacomMTRegisterFingerReadHWND", P(FingerWindow) },
    { "WacomMTRegisterBlobReadHWND", P(BlobWindow) },
    { "WacomMTRegisterRawReadHWND", P(RawWindow) },
};

// A table as the binding reads it: ended by an entry without name.
std::vector<TouchEntryPoint> Exports(std::vector<TouchEntryPoint> entries)
{
    // The terminator goes in last because reading stops at the entry without a name. The table is
    // taken by value, so kAllTwelve itself never gains one.
    entries.push_back(TouchEntryPoint { nullptr, nullptr });
    return entries;
}

// The bound pointers in the driver's order.
std::vector<TouchProcedure> Bound()
{
    // Reads the global table afresh on each call, so a result taken before a load or unload is out
    // of date afterwards. The order has to match kAllTwelve, since the two lists are compared
    // place by place.
    const MultiTouchDriver& d = gMultiTouchDriver;
    return { P(d.WacomMTInitialize),
             P(d.WacomMTQuit),
             P(d.WacomMTGetAttachedDeviceIDs),
             P(d.WacomMTGetDeviceCapabilities),
             P(d.WacomMTRegisterAttachCallback),
             P(d.WacomMTRegisterDetachCallback),
             P(d.WacomMTRegisterFingerReadCallback),
             P(d.WacomMTRegisterBlobReadCallback),
             P(d.WacomMTRegisterRawReadCallback),
             P(d.WacomMTRegisterFingerReadHWND),
             P(d.WacomMTRegisterBlobReadHWND),
             P(d.WacomMTRegisterRawReadHWND) };
}

int NoFingers(Platform::TouchFingerReport*, void*)
{
    return 0;
}

// The bound driver and its source are global, so each test has to hand them back as it found them.
// Otherwise the test that expects a driver never loaded would depend on what ran before it.
class DriverBinding : public ::testing::Test {
protected:
    void SetUp() override { gCalls = 0; }
    void TearDown() override
    {
        // The tables the tests hand over are locals of the test bodies and are already gone here.
        // The source pointer must therefore be dropped before another load could read it.
        UnloadMultiTouchDriver();
        SetMultiTouchDriverSource(nullptr);
    }

    // Initialize and Quit null; the other ten answer 0 and reach no driver.
    void ExpectUnbound(const std::string& context)
    {
        const MultiTouchDriver& d = gMultiTouchDriver;
        EXPECT_EQ(d.WacomMTInitialize, nullptr) << context;
        EXPECT_EQ(d.WacomMTQuit, nullptr) << context;
        int ids[4] = { -1, -1, -1, -1 };
        Platform::TouchCapability capability {};
        Platform::TouchRect rect { 0, 0, 1, 1 };
        // The ten matching fakes answer 13 to 22, so a 0 cannot have come from one of them.
        const int results[] = {
            d.WacomMTGetAttachedDeviceIDs(ids, 4),
            d.WacomMTGetDeviceCapabilities(1, &capability),
            d.WacomMTRegisterAttachCallback(nullptr, nullptr),
            d.WacomMTRegisterDetachCallback(nullptr, nullptr),
            d.WacomMTRegisterFingerReadCallback(1, &rect, 0, NoFingers, nullptr),
            d.WacomMTRegisterBlobReadCallback(1, &rect, 0, nullptr, nullptr),
            d.WacomMTRegisterRawReadCallback(1, 0, nullptr, nullptr),
            d.WacomMTRegisterFingerReadHWND(1, 0, nullptr, 8),
            d.WacomMTRegisterBlobReadHWND(1, 0, nullptr, 8),
            d.WacomMTRegisterRawReadHWND(1, 0, nullptr, 8),
        };
        for (int result : results)
            EXPECT_EQ(result, 0) << context;
        EXPECT_EQ(ids[0], -1) << context << ": the stand-in writes nothing";
        // Holds only if the count was zero on entry, so a test that has called through a bound
        // pointer must clear it first.
        EXPECT_EQ(gCalls, 0) << context;
    }
};

} // namespace

TEST_F(DriverBinding, BeforeLoadingEveryEntryPointIsAHarmlessStandIn)
{
    ExpectUnbound("never loaded");
}

TEST_F(DriverBinding, ADriverOfferingAllTwelveNamesIsBoundAndUnloadingRestoresTheStandIns)
{
    // Bound by name, whatever order the table lists them in.
    std::vector<TouchEntryPoint> reversed(kAllTwelve.rbegin(), kAllTwelve.rend());
    // The source receives a bare pointer into this vector, so the vector has to stay alive and
    // unchanged while the driver is loaded from it.
    std::vector<TouchEntryPoint> exports = Exports(reversed);
    SetMultiTouchDriverSource(exports.data());
    ASSERT_TRUE(LoadMultiTouchDriver());
    std::vector<TouchProcedure> expected;
    for (const TouchEntryPoint& entry : kAllTwelve)
        expected.push_back(entry.procedure);
    EXPECT_EQ(Bound(), expected);
    EXPECT_EQ(gMultiTouchDriver.WacomMTRegisterRawReadHWND(1, 0, nullptr, 8), 22);
    // The call just made was counted, and ExpectUnbound demands a count of zero.
    gCalls = 0;
    UnloadMultiTouchDriver();
    ExpectUnbound("after unloading");
}

TEST_F(DriverBinding, ADriverLackingAnyOneNameIsNotUsedAtAll)
{
    // Twelve rounds, each leaving out one name: round 0 lacks WacomMTInitialize and round 11 lacks
    // WacomMTRegisterRawReadHWND.
    for (size_t missing = 0; missing < kAllTwelve.size(); ++missing) {
        std::vector<TouchEntryPoint> entries = kAllTwelve;
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(missing));
        std::vector<TouchEntryPoint> exports = Exports(entries);
        // A complete driver bound before is unbound by the failed attempt.
        std::vector<TouchEntryPoint> complete = Exports(kAllTwelve);
        SetMultiTouchDriverSource(complete.data());
        ASSERT_TRUE(LoadMultiTouchDriver());
        SetMultiTouchDriverSource(exports.data());
        EXPECT_FALSE(LoadMultiTouchDriver()) << kAllTwelve[missing].name;
        ExpectUnbound(std::string("without ") + kAllTwelve[missing].name);
    }
}

TEST_F(DriverBinding, AnEntryPointUnderAnotherNameDoesNotCount)
{
    std::vector<TouchEntryPoint> entries = kAllTwelve;
    // Entry 11 is the last one, and the new name differs only in the case of its final letters.
    // The names must match exactly, and eleven good ones do not make up for it.
    entries[11].name = "WacomMTRegisterRawReadHwnd";
    std::vector<TouchEntryPoint> exports = Exports(entries);
    SetMultiTouchDriverSource(exports.data());
    EXPECT_FALSE(LoadMultiTouchDriver());
    ExpectUnbound("misspelt name");
}

TEST_F(DriverBinding, InitialisingAnswersOneWithoutADriverElseTheDriversAnswerToTheCallersVersion)
{
    // Offers just Initialize and Quit. A binding content with these two would call the fake and
    // answer 2 * 3 = 6 instead of 1.
    std::vector<TouchEntryPoint> incomplete = Exports({ kAllTwelve[0], kAllTwelve[1] });
    SetMultiTouchDriverSource(incomplete.data());
    EXPECT_EQ(MultiTouchInitialize(2), 1);
    EXPECT_EQ(gCalls, 0) << "nothing is called when the driver cannot be bound";

    std::vector<TouchEntryPoint> complete = Exports(kAllTwelve);
    SetMultiTouchDriverSource(complete.data());
    // The test never loads the driver itself, so this call has to bind it first. The version 7
    // then reaches the fake, which answers 7 * 3 = 21 after a single call.
    EXPECT_EQ(MultiTouchInitialize(7), 21);
    EXPECT_EQ(gLastVersion, 7);
    EXPECT_EQ(gCalls, 1);
    EXPECT_EQ(gMultiTouchDriver.WacomMTInitialize, Initialize) << "initialising leaves the driver bound";
}

TEST_F(DriverBinding, TheSystemTouchLayerExportsAllTwelveAndBindsByDefault)
{
    EXPECT_TRUE(LoadMultiTouchDriver());
    for (TouchProcedure procedure : Bound())
        EXPECT_NE(procedure, nullptr);
}
