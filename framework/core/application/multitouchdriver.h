// The multi-touch driver binding: the table of the driver's entry points that multi-touch
// input calls, bound while the driver is loaded.
#pragma once

#include "platform/platform_touch.h"

// The bound entry points. While no driver is bound, Initialize and Quit are null and the
// registrations are harmless stand-ins that do nothing and answer 0.
extern Platform::TouchDriver gMultiTouchDriver;

// Binds the driver: true only when every entry point is there; otherwise nothing stays bound.
bool LoadMultiTouchDriver();
// Unbinds the driver, so that later calls through the table are harmless.
void UnloadMultiTouchDriver();

// The driver that LoadMultiTouchDriver binds: the system's touch driver unless tests set one
// of their own (null restores the system's). The table must outlive its binding.
void SetMultiTouchDriverSource(const Platform::TouchDriver* driver);
