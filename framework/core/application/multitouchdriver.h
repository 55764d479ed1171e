// The multi-touch driver binding: the table of the driver's twelve entry points, bound by name
// while the driver is loaded.
#pragma once

#include "platform/windows/platform_touch.h"

// One pointer per entry point, named as the driver exports them.
struct MultiTouchDriver {
    Platform::TouchInitializeEntry WacomMTInitialize;
    Platform::TouchQuitEntry WacomMTQuit;
    Platform::TouchAttachedDevicesEntry WacomMTGetAttachedDeviceIDs;
    Platform::TouchCapabilitiesEntry WacomMTGetDeviceCapabilities;
    Platform::TouchAttachEntry WacomMTRegisterAttachCallback;
    Platform::TouchDetachEntry WacomMTRegisterDetachCallback;
    Platform::TouchFingerReadEntry WacomMTRegisterFingerReadCallback;
    Platform::TouchBlobReadEntry WacomMTRegisterBlobReadCallback;
    Platform::TouchRawReadEntry WacomMTRegisterRawReadCallback;
    Platform::TouchWindowReadEntry WacomMTRegisterFingerReadHWND;
    Platform::TouchWindowReadEntry WacomMTRegisterBlobReadHWND;
    Platform::TouchWindowReadEntry WacomMTRegisterRawReadHWND;
};

// The bound entry points. While no driver is bound, WacomMTInitialize and WacomMTQuit are null
// and the other ten are stand-ins that do nothing and answer 0.
extern MultiTouchDriver gMultiTouchDriver;

// Binds the driver's entry points by name, in the order above, stopping at the first that is
// missing: true when all twelve are there; otherwise nothing stays bound.
bool LoadMultiTouchDriver();
// Unbinds the driver, so that later calls through the table are harmless.
void UnloadMultiTouchDriver();
// Binds the driver and calls its WacomMTInitialize with the version; 1, without calling
// anything, when the driver cannot be bound.
int MultiTouchInitialize(int version);

// The exports that LoadMultiTouchDriver binds from (a table ended by an entry without name):
// the system's touch driver unless tests set one of their own (null restores the system's).
// The table must outlive its binding.
void SetMultiTouchDriverSource(const Platform::TouchEntryPoint* exports);
