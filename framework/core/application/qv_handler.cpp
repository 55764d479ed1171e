// QV_Handler: dispatch goes straight to HandleMessage unless a subclass routes it.
#include "framework/core/application/qv_handler.h"

#include "framework/core/records/qv_message.h"

#include <mutex>
#include <unordered_set>

namespace {

// Never destroyed: handlers with static storage may outlive any other static object.
std::mutex& LiveMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::unordered_set<const void*>& LiveHandlers()
{
    static std::unordered_set<const void*>* handlers = new std::unordered_set<const void*>;
    return *handlers;
}

} // namespace

QV_Handler::QV_Handler()
{
    std::lock_guard<std::mutex> lock(LiveMutex());
    LiveHandlers().insert(this);
}

QV_Handler::~QV_Handler()
{
    std::lock_guard<std::mutex> lock(LiveMutex());
    LiveHandlers().erase(this);
}

bool QV_Handler::IsLive(const void* handler)
{
    if (!handler)
        return false;
    std::lock_guard<std::mutex> lock(LiveMutex());
    return LiveHandlers().count(handler) != 0;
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
