// QV_LuaState: the interpreter, its marks, script files, the console functions and the time
// limit of document scripts.
//
// Design note: nothing here may raise a Lua error outside a protected call, since Lua 5.1 then
// ends the process. Globals are therefore read and written raw (no metamethods run), and the
// only ordinary indexed read, a call's method lookup, runs protected (QV_LuaCall).
#include "scripting/qv_luastate.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <lua.hpp>
#include <tolua++.h>

#include "framework/core/application/scriptmutex.h"
#include "framework/core/text/localize.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/gui/interfacecolors.h"
#include "platform/system/platform_file.h"
#include "scripting/luacollector.h"
#include "scripting/scriptconsole.h"

namespace {

// Every live state, in order of construction; changed under the script mutex.
QV_ArrayList& States()
{
    static QV_ArrayList states;
    return states;
}

// How many virtual-machine instructions run between two looks at the clock.
const int kHookInstructions = 1000;

void PushGlobal(lua_State* interpreter, const char* name)
{
    lua_pushstring(interpreter, name);
    lua_rawget(interpreter, LUA_GLOBALSINDEX);
}

void SetGlobalFunction(lua_State* interpreter, const char* name, lua_CFunction function)
{
    lua_pushstring(interpreter, name);
    lua_pushcfunction(interpreter, function);
    lua_rawset(interpreter, LUA_GLOBALSINDEX);
}

bool IsPrintable(lua_State* interpreter, int index)
{
    const int type = lua_type(interpreter, index);
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

// print: text and number arguments, each after a tab unless it is the first argument.
int Print(lua_State* interpreter)
{
    const int count = lua_gettop(interpreter);
    std::string line;
    for (int i = 1; i <= count; ++i) {
        if (!IsPrintable(interpreter, i))
            continue;
        if (i > 1)
            line += '\t';
        size_t length = 0;
        const char* text = lua_tolstring(interpreter, i, &length);
        line.append(text, length);
    }
    ScriptConsolePrint(line.c_str(), InterfaceColor(IC_TEXT));
    return 0;
}

// _ALERT: each text or number argument as an entry of its own; as a call's error function it
// receives the message and returns nothing.
int Alert(lua_State* interpreter)
{
    const int count = lua_gettop(interpreter);
    for (int i = 1; i <= count; ++i) {
        if (IsPrintable(interpreter, i))
            ScriptConsolePrint(lua_tostring(interpreter, i), kScriptAlertColor);
    }
    return 0;
}

int Panic(lua_State* interpreter)
{
    const char* message = lua_tostring(interpreter, -1);
    ScriptConsolePrint(message ? message : "", kScriptErrorColor);
    return 0;
}

// Keeps the entries of a module search path that do not depend on the current folder.
std::string AbsoluteEntries(const char* path)
{
    std::string kept;
    const char* start = path;
    while (start && *start) {
        const char* end = std::strchr(start, ';');
        const std::string entry = end ? std::string(start, end) : std::string(start);
        if (!entry.empty() && entry[0] == '/') {
            if (!kept.empty())
                kept += ';';
            kept += entry;
        }
        start = end ? end + 1 : nullptr;
    }
    return kept;
}

} // namespace

bool IsLayerScriptName(const char* name)
{
    if (!name || std::strncmp(name, "LS_", 3) != 0 || name[3] == '\0')
        return false;
    for (const char* c = name + 3; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

void PrintScriptMessage(lua_State* interpreter, int index)
{
    const char* message = lua_tostring(interpreter, index);
    ScriptConsolePrint(message ? message : "(error object is not a string)", kScriptAlertColor);
}

QV_LuaState::QV_LuaState()
    : fInterpreter(nullptr)
    , fMarkCount(0)
    , fAllocatedBytes(0)
    , fHasDeadline(false)
    , fCollectorReadable(false)
{
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    States().Add(this);
    std::memset(fMarks, 0, sizeof fMarks);
    // Lua's own allocation rule, through a function of ours so the state can be found from
    // its interpreter and its bytes counted.
    fInterpreter = lua_newstate(Allocate, this);
    if (!fInterpreter)
        return;
    lua_atpanic(fInterpreter, Panic);
    luaL_openlibs(fInterpreter);
    tolua_open(fInterpreter);
    lua_settop(fInterpreter, 0);
    RegisterConsoleFunctions();
    RemoveCurrentFolderFromModulePaths();
    fCollectorReadable = CollectorLayoutMatches(fInterpreter, Allocate, this, fAllocatedBytes);
}

QV_LuaState::~QV_LuaState()
{
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    if (fInterpreter)
        lua_close(fInterpreter);
    fInterpreter = nullptr;
    States().Remove(this);
}

void* QV_LuaState::Allocate(void* self, void* block, size_t oldSize, size_t newSize)
{
    QV_LuaState* state = static_cast<QV_LuaState*>(self);
    if (!block)
        oldSize = 0;
    if (newSize == 0) {
        std::free(block);
        state->fAllocatedBytes -= oldSize;
        return nullptr;
    }
    void* result = std::realloc(block, newSize);
    if (result)
        state->fAllocatedBytes = state->fAllocatedBytes - oldSize + newSize;
    return result;
}

void QV_LuaState::RegisterConsoleFunctions()
{
    SetGlobalFunction(fInterpreter, "_ALERT", Alert);
    SetGlobalFunction(fInterpreter, "print", Print);
}

void QV_LuaState::RemoveCurrentFolderFromModulePaths()
{
    // A document's or a download's folder may be the current one: nothing is loaded from it.
    PushGlobal(fInterpreter, "package");
    if (lua_istable(fInterpreter, -1)) {
        for (const char* field : {"path", "cpath"}) {
            lua_pushstring(fInterpreter, field);
            lua_rawget(fInterpreter, -2);
            const std::string kept = AbsoluteEntries(lua_tostring(fInterpreter, -1));
            lua_pop(fInterpreter, 1);
            lua_pushstring(fInterpreter, field);
            lua_pushstring(fInterpreter, kept.c_str());
            lua_rawset(fInterpreter, -3);
        }
    }
    lua_pop(fInterpreter, 1);
}

QV_LuaState* QV_LuaState::FromInterpreter(lua_State* interpreter)
{
    if (!interpreter)
        return nullptr;
    void* self = nullptr;
    lua_getallocf(interpreter, &self);
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    return States().Contains(self) ? static_cast<QV_LuaState*>(self) : nullptr;
}

int32_t QV_LuaState::CountStates()
{
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    return States().CountItems();
}

QV_LuaState* QV_LuaState::StateAt(int32_t index)
{
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    if (index < 0 || index >= States().CountItems())
        return nullptr;
    return static_cast<QV_LuaState*>(States().ItemAt(index));
}

void QV_LuaState::PushMark()
{
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    if (fMarkCount >= kMaxMarks || !fInterpreter)
        return;
    fMarks[fMarkCount++] = lua_gettop(fInterpreter);
}

void QV_LuaState::PopMark()
{
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    if (fMarkCount <= 0 || !fInterpreter)
        return;
    --fMarkCount;
    // A mark above the present height (values popped by hand since) leaves the stack alone
    // instead of filling it with nils.
    if (fMarks[fMarkCount] <= lua_gettop(fInterpreter))
        lua_settop(fInterpreter, fMarks[fMarkCount]);
}

int32_t QV_LuaState::RunFile(const char* path)
{
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    // Only regular files: reading a pipe or a device would hold the script mutex for good.
    if (!fInterpreter || !path || !Platform::IsReadableRegularFile(path))
        return -6;
    int status = luaL_loadfile(fInterpreter, path);
    if (status == LUA_ERRFILE) {
        lua_pop(fInterpreter, 1);
        return -6;
    }
    if (status == 0)
        status = lua_pcall(fInterpreter, 0, LUA_MULTRET, 0);
    if (status != 0) {
        PrintScriptMessage(fInterpreter, -1);
        lua_pop(fInterpreter, 1);
        return -5;
    }
    return 0;
}

int32_t QV_LuaState::ScriptName(QV_String& out)
{
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    out.Set("");
    if (!fInterpreter)
        return -4;
    PushGlobal(fInterpreter, "ScriptName");
    int32_t result = -4;
    if (IsPrintable(fInterpreter, -1)) {
        out.Set(lua_tostring(fInterpreter, -1));
        result = 0;
    }
    lua_pop(fInterpreter, 1);
    return result;
}

int32_t QV_LuaState::BindLayerScript(const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    // Set through the interpreter's interface, never as source text: only a layer's own
    // "LS_" number can be bound, whatever the caller passes.
    if (!fInterpreter || !IsLayerScriptName(name))
        return -5;
    PushGlobal(fInterpreter, "LayerScript");
    if (lua_isnil(fInterpreter, -1)) {
        lua_pop(fInterpreter, 1);
        return -4;
    }
    lua_pushstring(fInterpreter, name);
    lua_insert(fInterpreter, -2);
    lua_rawset(fInterpreter, LUA_GLOBALSINDEX);
    return 0;
}

void QV_LuaState::UnbindLayerScript(const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    if (!fInterpreter || !IsLayerScriptName(name))
        return;
    lua_pushstring(fInterpreter, name);
    lua_pushnil(fInterpreter);
    lua_rawset(fInterpreter, LUA_GLOBALSINDEX);
}

void (*QV_LuaState::CollectionStepHook)(QV_LuaState* state) = nullptr;

void QV_LuaState::CollectGarbageStep()
{
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    if (CollectionStepHook)
        CollectionStepHook(this);
    if (!fInterpreter)
        return;
    if (fCollectorReadable && CollectorThresholdReached(fInterpreter, fAllocatedBytes))
        lua_gc(fInterpreter, LUA_GCSTEP, 0);
}

void QV_LuaState::CountHook(lua_State* interpreter, lua_Debug*)
{
    void* self = nullptr;
    lua_getallocf(interpreter, &self);
    QV_LuaState* state = static_cast<QV_LuaState*>(self);
    if (state && state->fHasDeadline && std::chrono::steady_clock::now() >= state->fDeadline)
        luaL_error(interpreter, "%s",
                   Localize("/Scripts/ScriptTimeLimit=The script ran longer than its time limit and was stopped."));
}

QV_LuaState::TimeLimit::TimeLimit(QV_LuaState& state, double seconds)
    : fState(state)
    , fHadDeadline(false)
{
    ScriptMutex().lock();
    fHadDeadline = state.fHasDeadline;
    fPreviousDeadline = state.fDeadline;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    if (!fHadDeadline || deadline < fPreviousDeadline)
        state.fDeadline = deadline;
    state.fHasDeadline = true;
    if (state.fInterpreter)
        lua_sethook(state.fInterpreter, CountHook, LUA_MASKCOUNT, kHookInstructions);
}

QV_LuaState::TimeLimit::~TimeLimit()
{
    fState.fHasDeadline = fHadDeadline;
    fState.fDeadline = fPreviousDeadline;
    if (!fHadDeadline && fState.fInterpreter)
        lua_sethook(fState.fInterpreter, nullptr, 0, 0);
    ScriptMutex().unlock();
}
