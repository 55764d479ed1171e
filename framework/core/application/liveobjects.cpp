// LiveObjects: the process-wide serial counter and the guarded address list.
#include "framework/core/application/liveobjects.h"

#include <atomic>

// Hands out process-wide serials and maps each listed address to its latest one under a lock; both
// Contains questions go through SerialOf, whose 0 means not listed.
uint64_t LiveObjects::NextSerial()
{
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

uint64_t LiveObjects::Add(const void* object)
{
    const uint64_t serial = NextSerial();
    std::lock_guard<std::mutex> lock(fMutex);
    fSerials[object] = serial;
    return serial;
}

void LiveObjects::Remove(const void* object)
{
    std::lock_guard<std::mutex> lock(fMutex);
    fSerials.erase(object);
}

bool LiveObjects::Contains(const void* object) const
{
    return SerialOf(object) != 0;
}

bool LiveObjects::Contains(const void* object, uint64_t serial) const
{
    // Zero is refused first: SerialOf answers 0 for an unlisted address, and two zeros would
    // otherwise match.
    return object && serial != 0 && SerialOf(object) == serial;
}

uint64_t LiveObjects::SerialOf(const void* object) const
{
    std::lock_guard<std::mutex> lock(fMutex);
    auto found = fSerials.find(object);
    return found == fSerials.end() ? 0 : found->second;
}
