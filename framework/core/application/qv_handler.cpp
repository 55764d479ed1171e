// QV_Handler: dispatch goes straight to HandleMessage unless a subclass routes it.
#include "framework/core/application/qv_handler.h"

#include <limits>

#include "framework/core/application/liveobjects.h"
#include "framework/core/records/qv_message.h"

namespace {

const char* const kHandlerName = "handler";
// Given to a record addressed to a handler that is not live: the counter never gets there.
const uint64_t kGoneSerial = std::numeric_limits<uint64_t>::max();

// Never destroyed: handlers with static storage may outlive any other static object.
LiveObjects& LiveHandlers()
{
    static LiveObjects* handlers = new LiveObjects;
    return *handlers;
}

} // namespace

QV_Handler::QV_Handler() : fSerial(LiveHandlers().Add(this)) {}

QV_Handler::~QV_Handler()
{
    LiveHandlers().Remove(this);
}

bool QV_Handler::IsLive(const void* handler)
{
    return LiveHandlers().Contains(handler);
}

bool QV_Handler::IsLive(const void* handler, uint64_t serial)
{
    return LiveHandlers().Contains(handler, serial);
}

void QV_Handler::AddressRecord(QV_Message* record, QV_Handler* handler)
{
    const uint64_t serial = LiveHandlers().SerialOf(handler);
    record->SetPtr(kHandlerName, handler, serial != 0 ? serial : kGoneSerial);
}

QV_Handler* QV_Handler::Receiver(const QV_Message& record)
{
    void* handler = nullptr;
    uint64_t serial = 0;
    if (!record.FindPtr(kHandlerName, handler, serial))
        return nullptr;
    const bool live = serial != 0 ? IsLive(handler, serial) : IsLive(handler);
    return live ? static_cast<QV_Handler*>(handler) : nullptr;
}

void QV_Handler::DispatchMessage(QV_Message* message)
{
    HandleMessage(message);
}

void QV_Handler::SendWhat(int32_t what)
{
    QV_Message message(what);
    DispatchMessage(&message);
}

void QV_Handler::HandleMessage(QV_Message*)
{
}
