// The base of every receiver of messages: windows, views and the application object.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"

// Every handler is listed as live from its construction to its destruction, so that a record
// posted from another thread, or a timer tick, whose receiver has gone since is dropped instead
// of being dispatched to freed memory.
class QV_Handler {
public:
    QV_Handler();
    virtual ~QV_Handler();
    QV_Handler(const QV_Handler&) = delete;
    QV_Handler& operator=(const QV_Handler&) = delete;

    // The record stays the caller's.
    virtual void DispatchMessage(QV_Message* message);
    // Builds a record holding only the code, dispatches it and destroys it.
    virtual void SendWhat(int32_t what);
    virtual void HandleMessage(QV_Message* message);

    // Whether the pointer names a handler that is still alive. Any thread may ask; the answer
    // holds only as long as the handler's own thread does not delete it.
    static bool IsLive(const void* handler);
};
