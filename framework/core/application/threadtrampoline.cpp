// Worker threads over std::thread. The starter keeps the handle and either waits for the
// thread or lets it go; the thread never closes it, so a handle stays valid however short
// the thread's work.
#include "framework/core/application/threadtrampoline.h"

#include "platform/system/platform_thread.h"

#include <system_error>
#include <thread>

struct ThreadHandle {
    std::thread thread;
};

ThreadHandle* StartThread(ThreadFunction function, void* argument, ThreadPriority priority)
{
    if (!function)
        return nullptr;
    ThreadStartRecord* record = new ThreadStartRecord { function, argument, priority };
    ThreadHandle* handle = new ThreadHandle;
    try {
        handle->thread = std::thread(ThreadTrampoline, record);
    } catch (const std::system_error&) {
        delete record;
        delete handle;
        return nullptr;
    }
    return handle;
}

int ThreadTrampoline(ThreadStartRecord* record)
{
    if (!record)
        return 0;
    // Linux keeps a priority per thread, so only the thread itself can set its own cleanly.
    if (record->fPriority == THREAD_PRIORITY_BELOW_NORMAL)
        Platform::LowerCurrentThreadPriority();
    record->fFunction(record->fArgument);
    delete record;
    return 0;
}

void WaitForThread(ThreadHandle* handle)
{
    if (!handle)
        return;
    if (handle->thread.joinable() && handle->thread.get_id() != std::this_thread::get_id())
        handle->thread.join();
    else if (handle->thread.joinable())
        handle->thread.detach();
    delete handle;
}

void ReleaseThread(ThreadHandle* handle)
{
    if (!handle)
        return;
    if (handle->thread.joinable())
        handle->thread.detach();
    delete handle;
}

int GetProcessorCount()
{
    static const int count = Platform::ProcessorCount();
    return count;
}
