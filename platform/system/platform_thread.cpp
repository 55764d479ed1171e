// Per-thread priorities through setpriority on the thread id; processors through sysconf.
#include "platform/system/platform_thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace Platform {

namespace {

const int kBelowNormalStep = 5;
const int kLowestPriority = 19;

// On Linux the nice value belongs to each thread, named by its thread id.
id_t CurrentThreadId()
{
    return static_cast<id_t>(syscall(SYS_gettid));
}

} // namespace

bool LowerCurrentThreadPriority()
{
    errno = 0;
    int priority = getpriority(PRIO_PROCESS, CurrentThreadId());
    if (priority == -1 && errno != 0)
        return false;
    int lowered = priority + kBelowNormalStep;
    if (lowered > kLowestPriority)
        lowered = kLowestPriority;
    return setpriority(PRIO_PROCESS, CurrentThreadId(), lowered) == 0;
}

int CurrentThreadPriority()
{
    errno = 0;
    int priority = getpriority(PRIO_PROCESS, CurrentThreadId());
    return (priority == -1 && errno != 0) ? 0 : priority;
}

int ProcessorCount()
{
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count < 1 ? 1 : static_cast<int>(count);
}

long long PhysicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<long long>(pages) * size : 0;
}

} // namespace Platform
