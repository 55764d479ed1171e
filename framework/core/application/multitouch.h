// Multi-touch input: finger reports of the touch driver become input-device event records
// (code -1014), queued and handed to the main window one at a time by a worker thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/core/forward.h"
#include "platform/windows/platform_touch.h"

// The window that receives the events; the main window sets itself while it exists. Without a
// target no event is made and the worker waits.
extern std::atomic<QV_Handler*> MultiTouchTarget;
// Set from posting an event until the run loop has handled it: one event at a time is on its way.
extern std::atomic<bool> MultiTouchPending;
// 1 in the first event after every finger was up, 2 while fingers stay down, 3 once none
// touches; 3 at start.
extern std::atomic<int32_t> MultitouchState;

// Binds and initialises the driver; true when multi-touch is on. Framework start-up calls it.
bool StartMultiTouch();
// Quits and unbinds the driver, stops the worker and deletes the events still queued.
void StopMultiTouch();
bool MultiTouchEnabled();

// Called by the driver: a device attached, a finger report arrived.
void MultiTouchAttached(Platform::TouchCapability capability, void* userData);
int MultiTouchFingersRead(Platform::TouchFingerReport* report, void* userData);
// The worker that posts the queued events.
void MultiTouchThread(void* argument);

// For the run loop, which clears MultiTouchPending once it has handled a multi-touch event
// and drops one addressed to a window that is no longer the target.
bool IsMultiTouchEvent(const QV_Message& record);
bool IsMultiTouchTarget(const void* handler);
