// The interpreter's own collection rule: a step is due once the allocated bytes reach the
// collector's threshold, which Lua 5.1 keeps to itself.
#pragma once

#include <cstddef>

#include "scripting/forward.h"

using LuaAllocator = void* (*)(void* userData, void* block, size_t oldSize, size_t newSize);

// Whether the interpreter's record lies as this file expects: its allocator, user data and byte
// count are the ones given. Only then may CollectorThresholdReached read it.
bool CollectorLayoutMatches(lua_State* interpreter, LuaAllocator allocator, void* userData, size_t allocatedBytes);
// True when the interpreter's byte count has reached its collection threshold. The count must
// agree with allocatedBytes, else the answer is false.
bool CollectorThresholdReached(lua_State* interpreter, size_t allocatedBytes);
