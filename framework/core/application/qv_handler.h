// The base of every receiver of messages: windows, views and the application object.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"

// Every handler is listed as live from its construction to its destruction, so that a record
// posted from another thread, or a timer tick, whose receiver has gone since is dropped instead
// of being dispatched to freed memory. A new handler may take a deleted one's address, so
// whoever keeps a handler past the moment keeps its serial too, and asks with both.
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
    // Whether the handler that had that serial still lives at the address.
    static bool IsLive(const void* handler, uint64_t serial);

    // Unique in the process and never reused, unlike the address.
    uint64_t Serial() const { return fSerial; }

    // Names the receiver of a record about to be posted: its address as the pointer value
    // "handler", with its serial kept beside the pointer. Any thread may address a record: the
    // serial comes from the live list, never from the handler, which its own thread may be
    // deleting meanwhile. A record addressed to a handler that is not live reaches nobody.
    static void AddressRecord(QV_Message* record, QV_Handler* handler);
    // The handler a posted record names, while that very handler lives; null when the record
    // names none, or when the one it named has gone, even if a new one took over its address.
    // A record that names a handler but no serial is taken on the address alone.
    static QV_Handler* Receiver(const QV_Message& record);

private:
    uint64_t fSerial;
};
