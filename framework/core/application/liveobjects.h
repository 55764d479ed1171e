// A thread-safe list of live objects, each with the serial number it was given when listed.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

// A freed object's address is soon given to a new, unrelated object, so a pointer kept past
// its object's deletion cannot tell the two apart. Serials can: they come from one counter for
// the whole process and are never reused. Whoever keeps a loose pointer keeps the serial beside
// it and asks with both.
class LiveObjects {
public:
    LiveObjects() = default;
    LiveObjects(const LiveObjects&) = delete;
    LiveObjects& operator=(const LiveObjects&) = delete;

    // 1, 2, 3, ... across every thread and every list; 0 is never given.
    static uint64_t NextSerial();

    // Lists the object under a new serial, which it answers. Listing it again replaces it.
    uint64_t Add(const void* object);
    void Remove(const void* object);
    // Whether any object lives at the address.
    bool Contains(const void* object) const;
    // Whether the object listed under that serial still lives at the address.
    bool Contains(const void* object, uint64_t serial) const;
    // The serial of the object living at the address; 0 when none does.
    uint64_t SerialOf(const void* object) const;

private:
    mutable std::mutex fMutex;
    std::unordered_map<const void*, uint64_t> fSerials;
};
