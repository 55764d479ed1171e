// The collector's threshold, read from the interpreter's record.
//
// Design note: Lua 5.1 offers no call that tells whether a collection step is due, and the host
// must not run steps that are not. The records below repeat the leading fields of Lua 5.1.5's
// lua_State and global_State (lstate.h) up to the byte count. The layout is trusted only after
// the allocator, its user data and the byte count were all found where expected, and the byte
// count is compared again on every read.
#include "scripting/luacollector.h"

#include <cstdint>

#include <lua.hpp>

namespace {

struct StringTableRecord {
    void** hash;
    LUAI_UINT32 used;
    int size;
};

struct BufferRecord {
    char* buffer;
    size_t length;
    size_t size;
};

struct GlobalRecord {
    StringTableRecord strings;
    lua_Alloc allocator;
    void* userData;
    unsigned char currentWhite;
    unsigned char collectorState;
    int sweptStrings;
    void* rootObjects;
    void** sweepPosition;
    void* gray;
    void* grayAgain;
    void* weak;
    void* toFinalize;
    BufferRecord buffer;
    LUAI_UMEM threshold;
    LUAI_UMEM totalBytes;
};

struct StateRecord {
    void* next;
    unsigned char type;
    unsigned char marked;
    unsigned char status;
    void* top;
    void* base;
    GlobalRecord* global;
};

const GlobalRecord* GlobalOf(lua_State* interpreter)
{
    return reinterpret_cast<const StateRecord*>(interpreter)->global;
}

} // namespace

bool CollectorLayoutMatches(lua_State* interpreter, LuaAllocator allocator, void* userData, size_t allocatedBytes)
{
    static_assert(LUA_VERSION_NUM == 501, "the record layout is Lua 5.1's");
    if (!interpreter)
        return false;
    const GlobalRecord* global = GlobalOf(interpreter);
    return global && global->allocator == allocator && global->userData == userData &&
           global->totalBytes == allocatedBytes;
}

bool CollectorThresholdReached(lua_State* interpreter, size_t allocatedBytes)
{
    const GlobalRecord* global = GlobalOf(interpreter);
    return global->totalBytes == allocatedBytes && global->totalBytes >= global->threshold;
}
