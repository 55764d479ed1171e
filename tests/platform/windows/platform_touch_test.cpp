// The system's touch driver without a touch device.
#include "platform/windows/platform_touch.h"

#include <gtest/gtest.h>

namespace {

// This callback and NoFingers do nothing; they give the registration calls a real function, so
// that a refusal is not due to a null callback.
void NoAttach(Platform::TouchCapability, void*)
{
}

int NoFingers(Platform::TouchFingerReport*, void*)
{
    return 0;
}

} // namespace

// Looks an entry up by name and casts it to the type the caller states. The cast checks nothing,
// so the type must match the signature behind that name. A missing entry is reported with EXPECT
// because ASSERT cannot be used in a function that returns a value.
template <typename Entry>
Entry Find(const char* name)
{
    Platform::TouchProcedure procedure = Platform::FindTouchEntryPoint(Platform::SystemTouchDriver(), name);
    EXPECT_NE(procedure, nullptr) << name;
    return reinterpret_cast<Entry>(procedure);
}

TEST(SystemTouchDriver, WithoutATouchDeviceItDoesNotStartAndRegistersNothing)
{
    auto initialize = Find<Platform::TouchInitializeEntry>("WacomMTInitialize");
    ASSERT_NE(initialize, nullptr);
    // Zero means success for these entries, so any other value shows that the driver did not
    // start.
    EXPECT_NE(initialize(2), 0);
    EXPECT_NE(Find<Platform::TouchAttachEntry>("WacomMTRegisterAttachCallback")(NoAttach, nullptr), 0);
    EXPECT_NE(Find<Platform::TouchFingerReadEntry>("WacomMTRegisterFingerReadCallback")(1, nullptr, 0, NoFingers,
                                                                                         nullptr),
              0);
    // The -1 values show whether the driver wrote to the array; with no devices it must return 0
    // and leave them alone.
    int ids[2] = { -1, -1 };
    EXPECT_EQ(Find<Platform::TouchAttachedDevicesEntry>("WacomMTGetAttachedDeviceIDs")(ids, 2), 0);
    EXPECT_EQ(ids[0], -1);
    Platform::TouchCapability capability {};
    EXPECT_NE(Find<Platform::TouchCapabilitiesEntry>("WacomMTGetDeviceCapabilities")(1, &capability), 0);
    // Quitting what never started is harmless.
    Find<Platform::TouchQuitEntry>("WacomMTQuit")();
}

// These entries exist and can be called, but they must answer with this exact code and not just
// with some error.
TEST(SystemTouchDriver, BlobAndRawReadingAndReadingIntoWindowsAreNotSupported)
{
    EXPECT_EQ(Find<Platform::TouchBlobReadEntry>("WacomMTRegisterBlobReadCallback")(1, nullptr, 0, nullptr, nullptr),
              Platform::TOUCH_NOT_SUPPORTED);
    EXPECT_EQ(Find<Platform::TouchRawReadEntry>("WacomMTRegisterRawReadCallback")(1, 0, nullptr, nullptr),
              Platform::TOUCH_NOT_SUPPORTED);
    // The three window variants share one signature, so a single type serves the loop.
    for (const char* name : { "WacomMTRegisterFingerReadHWND", "WacomMTRegisterBlobReadHWND",
                              "WacomMTRegisterRawReadHWND" })
        EXPECT_EQ(Find<Platform::TouchWindowReadEntry>(name)(1, 0, nullptr, 8), Platform::TOUCH_NOT_SUPPORTED) << name;
}

// Another letter case or a trailing space must not match, and a null name or a null table gives
// null.
TEST(SystemTouchDriver, EntryPointsAreFoundByTheirExactNameOnly)
{
    const Platform::TouchEntryPoint* table = Platform::SystemTouchDriver();
    EXPECT_EQ(Platform::FindTouchEntryPoint(table, "WacomMTinitialize"), nullptr);
    EXPECT_EQ(Platform::FindTouchEntryPoint(table, "WacomMTInitialize "), nullptr);
    EXPECT_EQ(Platform::FindTouchEntryPoint(table, nullptr), nullptr);
    EXPECT_EQ(Platform::FindTouchEntryPoint(nullptr, "WacomMTInitialize"), nullptr);
}
